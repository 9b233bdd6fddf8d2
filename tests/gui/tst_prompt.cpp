#include "app/QtTranslations.h"
#include "helpers/ADOHelper.h"
#include "helpers/DialogFolder.h"
#include "helpers/SettingKeys.h"
#include "support/TestFolder.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QSize size;
    int textWidth = 0; // the width of the label that shows the text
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
        seen->size = box->size();
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == seen->text)
                seen->textWidth = label->width();
        }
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

    // Every box is wide enough for its caption and its text: "保存成功" in a box of its own width would cut
    // the caption off beside the title bar's buttons.
    void boxesAreWideEnoughForCaptionAndText_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("short text") << "完成"
                                    << "保存成功";
        QTest::newRow("long caption") << "一个相当长的标题：学生信息导入结果"
                                      << "已导入";
        QTest::newRow("long text")
            << "提示"
            << "无法打开文件“学生信息（导出日期2026-12-14）.xls”：这台电脑上没有设置打开这类文件的程序。";
    }
    void boxesAreWideEnoughForCaptionAndText() {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        SeenBox seen;
        AnswerNextBox(&seen);
        m_prompt.Message(UiPrompt::Kind::Tip, caption, text);
        QCOMPARE(seen.caption, caption);
        const QFontMetrics metrics(QApplication::font("QMessageBox"));
        // The caption with room for the title bar's icon and buttons (a bold, larger title font included).
        QVERIFY2(seen.size.width() >= metrics.horizontalAdvance(caption) * 5 / 4 + 120,
                 qPrintable(QStringLiteral("box %1 wide").arg(seen.size.width())));
        // The text is shown whole: on one line where it fits, else wrapped inside the box.
        QVERIFY(seen.textWidth > 0 && seen.textWidth < seen.size.width());
        QVERIFY(seen.size.height() >= metrics.height() + 40);
    }

    // A note goes to the main window's status bar for a while; it needs no answer.
    void notesGoToTheStatusBar() {
        QMainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        m_prompt.Notify(QStringLiteral("已导出 3 行到：/tmp/x.xls"));
        QCOMPARE(main.statusBar()->currentMessage(), QStringLiteral("已导出 3 行到：/tmp/x.xls"));
        QVERIFY(!QApplication::activeModalWidget());
        main.hide();
        m_prompt.Notify(
            QStringLiteral("没有主窗口：写到 stderr")); // no window: nothing shows, nothing blocks
        QVERIFY(main.statusBar()->currentMessage() != QStringLiteral("没有主窗口：写到 stderr"));
    }

    // File dialogs start in the documents folder, then in the folder of the last file chosen — never in the
    // program folder; an export keeps the name it proposes.
    void fileDialogsStartInTheLastFolderUsed() {
        TestFolder program;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(documents.startsWith(QDir::homePath()) && QDir().mkpath(documents));
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        QVERIFY(DeleteSetting(Setting::LastFolder));

        QString startedIn, proposedName;
        const auto answerWith = [&](const QString& chosen) {
            QTimer::singleShot(0, [&, chosen] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                startedIn = dialog->directory().absolutePath();
                proposedName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                if (chosen.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(chosen);
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                for (QAbstractButton* button : buttons->buttons()) {
                    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                        button->click(); // "保存" / "打开"
                }
            });
        };
        const QString name = QStringLiteral("学生信息（导出日期2026-12-14）.xls");
        answerWith(elsewhere.filePath(name));
        QCOMPARE(m_prompt.SaveFileName(QStringLiteral("导出"), name, QStringLiteral("Excel (*.xls)")),
                 elsewhere.filePath(name));
        QCOMPARE(startedIn, QDir(documents).absolutePath());
        QCOMPARE(proposedName, name);
        QCOMPARE(ReadSetting(Setting::LastFolder), QDir(elsewhere.path()).absolutePath());

        answerWith(QString());
        QCOMPARE(m_prompt.OpenFileName(QStringLiteral("选择图片"), QString(), QStringLiteral("图片 (*.png)")),
                 QString());
        QCOMPARE(startedIn, QDir(elsewhere.path()).absolutePath());
        QCOMPARE(DialogFolder::StartPath(name), QDir(elsewhere.path()).filePath(name));

        // A template saved into the program's own folders is not where the clerk's files go next.
        const QString templ = program.DataPath("Data/Template/新模板.fr3");
        QVERIFY(QDir().mkpath(QFileInfo(templ).absolutePath()));
        answerWith(templ);
        QCOMPARE(m_prompt.SaveFileName(QStringLiteral("模板另存为"), templ, QStringLiteral("模板 (*.fr3)")),
                 templ);
        QCOMPARE(startedIn, QFileInfo(templ).absolutePath()); // a full path is kept as it is
        QCOMPARE(DialogFolder::StartFolder(), QDir(elsewhere.path()).absolutePath());

        // The remembered folder is gone: back to the documents folder.
        QVERIFY(elsewhere.remove());
        QCOMPARE(DialogFolder::StartFolder(), documents);
    }

    // Qt's own texts in Chinese: the standard buttons, the edit boxes' context menu and the file dialog.
    void qtTextsAreChinese() {
        const QString file = QtTranslations::Folder() + QStringLiteral("/qtbase_zh_CN.qm");
        if (!QFileInfo::exists(file))
            QSKIP(qPrintable(QStringLiteral("%1 is missing: install qt6-translations-l10n").arg(file)));
        QVERIFY(QtTranslations::Install());

        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));

        QLineEdit edit(QStringLiteral("王小明"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                items << action->text().section(u'\t', 0, 0); // without the shortcut ("Ctrl+Z")
        }
        QVERIFY2(items.size() >= 6, qPrintable(items.join(u' ')));
        for (const QString& item : items) {
            QVERIFY2(!item.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))), qPrintable(item));
        }
        QVERIFY2(items.join(u' ').contains(QStringLiteral("复制")), qPrintable(items.join(u' ')));

        QFileDialog dialog(nullptr, QStringLiteral("导出"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            texts << button->text();
        const QString all = texts.join(u'|');
        for (const char* english : {"Look in", "File name", "Files of type", "&Save", "Cancel"})
            QVERIFY2(!all.contains(QLatin1String(english)), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("保存")) && all.contains(QStringLiteral("取消")),
                 qPrintable(all));
    }

private:
    WidgetPrompt m_prompt;
};

QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
