#include "helpers/ADOHelper.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};

// Looks at the box that is about to be shown and answers it: clicks the button with that text, or presses
// Enter when the text is empty.
void AnswerNextBox(SeenBox* seen, const QString& click = QString()) {
    QTimer::singleShot(0, [seen, click] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *seen = SeenBox();
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen->buttons << button->text();
        if (box->defaultButton())
            seen->defaultButton = box->defaultButton()->text();
        for (QAbstractButton* button : box->buttons()) {
            if (!click.isEmpty() && button->text() == click) {
                button->click();
                return;
            }
        }
        QTest::keyClick(box, Qt::Key_Return);
    });
}

} // namespace

class TestPrompt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UiPrompt::Install(&m_prompt); }
    void cleanupTestCase() { UiPrompt::Install(nullptr); }

    void messageBoxesCarryTheirCaptionAndIcon_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("done") << 0 << "完成" << int(QMessageBox::Information);
        QTest::newRow("error") << 1 << "错误" << int(QMessageBox::Critical);
        QTest::newRow("tip") << 2 << "提示" << int(QMessageBox::Information);
        QTest::newRow("plain") << 3 << "晓舟收费宝" << int(QMessageBox::NoIcon);
    }
    void messageBoxesCarryTheirCaptionAndIcon() {
        QFETCH(int, which);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        SeenBox seen;
        AnswerNextBox(&seen);
        const QString text = QStringLiteral("保存成功");
        switch (which) {
        case 0:
            ShowDone(text);
            break;
        case 1:
            ShowError(text);
            break;
        case 2:
            ShowTip(text);
            break;
        default:
            ShowMessage(text);
            break;
        }
        QCOMPARE(seen.caption, caption);
        QCOMPARE(seen.text, text);
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("确定")});
    }

    // A question is answered Yes only on purpose: Enter alone keeps the default "否".
    void confirmationDefaultsToNo() {
        SeenBox seen;
        AnswerNextBox(&seen);
        QVERIFY(!AskConfirm(QStringLiteral("确定要删除吗？")));
        QCOMPARE(seen.caption, QStringLiteral("确认"));
        QCOMPARE(int(seen.icon), int(QMessageBox::Question));
        QCOMPARE(seen.defaultButton, QStringLiteral("否"));

        AnswerNextBox(&seen, QStringLiteral("是"));
        QVERIFY(AskConfirm(QStringLiteral("确定要删除吗？")));
    }

    // The three-way question: Enter saves (default "是"), each button gives its answer, Esc cancels.
    void threeWayQuestion() {
        using Answer = UiPrompt::Answer;
        const QString text = QStringLiteral("模板已修改，是否保存？");
        SeenBox seen;
        AnswerNextBox(&seen);
        QCOMPARE(UiPrompt::Current().AskYesNoCancel(QStringLiteral("确认"), text), Answer::Yes);
        QCOMPARE(seen.caption, QStringLiteral("确认"));
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.defaultButton, QStringLiteral("是"));
        QVERIFY(seen.buttons.contains(QStringLiteral("否")) && seen.buttons.contains(QStringLiteral("取消")));

        AnswerNextBox(&seen, QStringLiteral("否"));
        QCOMPARE(UiPrompt::Current().AskYesNoCancel(QStringLiteral("确认"), text), Answer::No);
        AnswerNextBox(&seen, QStringLiteral("取消"));
        QCOMPARE(UiPrompt::Current().AskYesNoCancel(QStringLiteral("确认"), text), Answer::Cancel);
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(UiPrompt::Current().AskYesNoCancel(QStringLiteral("确认"), text), Answer::Cancel);
    }

    void methodErrorNamesTheRoutine() {
        SeenBox seen;
        AnswerNextBox(&seen);
        ShowMethodError(QStringLiteral("GetQuery"), QStringLiteral("no such table: x"));
        QCOMPARE(seen.caption, QStringLiteral("错误"));
        QCOMPARE(seen.text, QStringLiteral("【方法】GetQuery\n\n【详情】\nno such table: x"));
    }

private:
    WidgetPrompt m_prompt;
};

QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
