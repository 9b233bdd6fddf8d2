#include "app/DeveloperFrm.h"
#include "app/MainFrm.h"
#include "customisation/EditTranslateFrm.h"
#include "customisation/TranslateFrm.h"
#include "helpers/ADOHelper.h"
#include "helpers/MaintenancePassword.h"
#include "helpers/TranslateHelper.h"
#include "receipts/DeletedFrm.h"
#include "receipts/EditFrm.h"
#include "receipts/ListFrm.h"
#include "receipts/StatFrm.h"
#include "reference/BaseDataFrm.h"
#include "reference/GradeFrm.h"
#include "reference/StudentFrm.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "widgets/DataGridView.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Runs a statement that changes the table's make rather than its rows (ExecSQL answers false for it).
bool Alter(ScriptedPrompt& prompt, const QString& sql) {
    ExecSQL(sql);
    return prompt.Messages().isEmpty();
}

bool SetTextInUse(const QString& column, const QString& text) {
    return ExecSQL(QStringLiteral("update tb_Translate set %1 = ? where id = 2").arg(column), {text});
}

QString Caption(const DataGridView* view, const QString& field) {
    const int column = view->ColumnOfField(field);
    return column >= 0 ? view->Model()->Column(column).caption : QStringLiteral("(no column)");
}

// Every label text of a window, for "is this caption shown anywhere on it".
QStringList LabelTexts(const QWidget* window) {
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

QTableWidgetItem* CellOf(QTableWidget* grid, const QString& field, int column) {
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->item(row, TfrmTranslate::ColField)->text() == field)
            return grid->item(row, column);
    }
    return nullptr;
}

QPoint PointOf(QTableWidget* grid, QTableWidgetItem* item) {
    grid->scrollToItem(item);
    return grid->visualItemRect(item).center();
}

void DoubleClickCell(QTableWidget* grid, QTableWidgetItem* item) {
    const QPoint point = PointOf(grid, item);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
}

// Clicks the cell, opens it with F2 and types over what it holds, as a clerk does.
void TypeIntoCell(QTableWidget* grid, QTableWidgetItem* item, const QString& text) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, PointOf(grid, item));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* box = QApplication::focusWidget();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    ClerkActions::TypeText(box, text);
}

void PressEnter() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents(); // the cell takes the text when its box closes
}

// The receipt editor of a main window on screen, in its tab.
TfrmEdit* ShowEditor(TfrmMain& main) {
    main.resize(1200, 860);
    main.show();
    main.PageControl1->setCurrentIndex(1);
    return main.Editor();
}

// A double-click on a caption of the receipt editor: the window "修改文字" it opens.
TfrmEditTranslate* EditCaption(TfrmMain& main, QLabel* caption) {
    QTest::mouseDClick(caption, Qt::LeftButton);
    return qobject_cast<TfrmEditTranslate*>(main.Windows().Existing("TfrmEditTranslate"));
}

bool IsRed(const QTableWidgetItem* item) {
    return item->foreground().color() == QColor(Qt::red);
}

} // namespace

class TestTranslate : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>(TestSession::SuperAdmin());
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
    }
    void cleanup() { m_session.reset(); }

    // Replacement goes by text: every caption of the window that shows "收款人" is renamed, whatever holds
    // it; hints, tabs, look-alike texts and what other windows hold are left alone.
    void renamesEveryMatchingCaptionOfTheWindow() {
        QVERIFY(SetTextInUse("Payee", "收费员"));
        QVERIFY(SetTextInUse("Accountant", "财务"));
        QWidget form;
        form.setObjectName("frmFixture");
        form.setWindowTitle("收款人");
        auto* label = new QLabel("收款人", &form);
        label->setToolTip("收款人");
        auto* almost = new QLabel("收款人 ", &form);
        auto* group = new QGroupBox("收款人", &form);
        auto* push = new QPushButton("收款人", group);
        auto* check = new QCheckBox("收款人", group);
        auto* radio = new QRadioButton("会计", group);
        auto* tool = new QToolButton(&form);
        tool->setText("收款人");
        auto* menu = new QMenu("会计", &form);
        QAction* item = menu->addAction("收款人");
        QMenu* sub = menu->addMenu("收款人");
        auto* grid = new StringGrid(&form);
        grid->SetColumns({{"序号", 50}, {"收款人", 100}, {"会计", 100}});
        auto* tabs = new QTabWidget(&form);
        tabs->addTab(new QWidget, "收款人");
        auto* view = new DataGridView("tvFixture", &form);
        auto* other = new DataGridView("tvOther", &form);
        for (DataGridView* v : {view, other})
            v->SetColumns({{"Payee", "收款人"}, {"Accountant", "会计"}, {"Term", "学期"}});
        auto* embedded = new QWidget(&form);
        embedded->setObjectName("frmInner");
        auto* inner = new QLabel("收款人", embedded);
        auto* owned = new QWidget(&form, Qt::Window);
        auto* ownedLabel = new QLabel("收款人", owned);

        ApplyTranslate(&form, {view});
        QCOMPARE(form.windowTitle(), QStringLiteral("收费员"));
        for (const QString& text :
             {label->text(), group->title(), push->text(), check->text(), item->text(), sub->title(),
              grid->horizontalHeaderItem(1)->text(), Caption(view, "Payee")})
            QCOMPARE(text, QStringLiteral("收费员"));
        for (const QString& text : {radio->text(), menu->title(), grid->horizontalHeaderItem(2)->text(),
                                    Caption(view, "Accountant")})
            QCOMPARE(text, QStringLiteral("财务"));
        QCOMPARE(Caption(view, "Term"), QStringLiteral("学期"));
        for (const QString& text : {label->toolTip(), tool->text(), tabs->tabText(0), Caption(other, "Payee"),
                                    inner->text(), ownedLabel->text()})
            QCOMPARE(text, QStringLiteral("收款人"));
        QCOMPARE(almost->text(), QStringLiteral("收款人 "));
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("序号"));

        // Applied again after another change: the new text at once, also where the earlier one showed; a
        // caption the program has set since is taken as it now is.
        QVERIFY(SetTextInUse("Payee", "出纳"));
        check->setText("会计");
        ApplyTranslate(&form, {view});
        QCOMPARE(label->text(), QStringLiteral("出纳"));
        QCOMPARE(Caption(view, "Payee"), QStringLiteral("出纳"));
        QCOMPARE(check->text(), QStringLiteral("财务"));
        // Back to the defaults: every caption as the window was built.
        QVERIFY(ExecSQL("update tb_Translate set Payee = '收款人', Accountant = '会计' where id = 2"));
        ApplyTranslate(&form, {view});
        QCOMPARE(label->text(), QStringLiteral("收款人"));
        QCOMPARE(radio->text(), QStringLiteral("会计"));
        QCOMPARE(Caption(view, "Payee"), QStringLiteral("收款人"));
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // A text column whose default text is empty gives every empty caption its text in use.
    void anEmptyDefaultTextFillsEmptyCaptions() {
        QVERIFY(Alter(m_session->Prompt(), "alter table tb_Translate add column Motto text"));
        QVERIFY(ExecSQL("update tb_Translate set Motto = case id when 1 then '' else '快乐成长' end"));
        QWidget form;
        auto* empty = new QLabel(&form);
        auto* full = new QLabel("收款人", &form);
        auto* grid = new StringGrid(&form);
        grid->SetColumns({{"序号", 50}, {QString(), 100}});
        ApplyTranslate(&form);
        QCOMPARE(empty->text(), QStringLiteral("快乐成长"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("快乐成长"));
        QCOMPARE(full->text(), QStringLiteral("收款人"));
    }

    // The kindergarten's wording reaches every translated window, each translating only what it holds; a
    // window shown again shows the same captions, chains included.
    void renamesReachEveryTranslatedWindow() {
        // Item 1 is now 餐费, item 2 takes the old name of item 1: translated once more, item 2 would chain
        // on to 餐费.
        QVERIFY(SetTextInUse("Item1", "餐费"));
        QVERIFY(SetTextInUse("Item2", "保教费"));
        QVERIFY(SetTextInUse("Payee", "收费员"));
        QVERIFY(SetTextInUse("Grade", "年级"));
        QVERIFY(SetTextInUse("Total", "应收金额"));
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.N3->text(), QStringLiteral("收费员"));
        QCOMPARE(main.N26->text(), QStringLiteral("年级"));
        QCOMPARE(main.N19->text(), QStringLiteral("会计"));
        const DataGridView* list = main.List()->tvList;
        QCOMPARE(Caption(list, "Item1"), QStringLiteral("餐费"));
        QCOMPARE(Caption(list, "Item2"), QStringLiteral("保教费"));
        QCOMPARE(Caption(list, "Total"), QStringLiteral("应收金额"));
        QCOMPARE(Caption(list, "Grade"), QStringLiteral("年级"));

        TfrmEdit* editor = main.Editor();
        for (int round = 0; round < 3; ++round) {
            main.PageControl1->setCurrentIndex(1);
            QCOMPARE(editor->pnlItem[0]->text(), QStringLiteral("餐费"));
            QCOMPARE(editor->pnlItem[1]->text(), QStringLiteral("保教费"));
            QCOMPARE(editor->lblPayee->text(), QStringLiteral("收费员"));
            QCOMPARE(editor->lblGrade->text(), QStringLiteral("年级"));
            QVERIFY(LabelTexts(editor).contains(QStringLiteral("应收金额")));
            main.PageControl1->setCurrentIndex(0);
        }

        main.N8->trigger();
        auto* stat = qobject_cast<TfrmStat*>(main.Windows().Existing("TfrmStat"));
        QVERIFY(stat);
        QCOMPARE(stat->chkPayee->text(), QStringLiteral("收费员"));
        QCOMPARE(Caption(stat->tvStat, "Item1"), QStringLiteral("餐费"));
        QCOMPARE(Caption(stat->tvStat, "Total"), QStringLiteral("应收金额"));
        main.N1->trigger();
        auto* bin = qobject_cast<TfrmDeleted*>(main.Windows().Existing("TfrmDeleted"));
        QVERIFY(bin);
        QCOMPARE(Caption(bin->tvDeleted, "Item1"), QStringLiteral("餐费"));
        main.N26->trigger();
        auto* grades = qobject_cast<TfrmGrade*>(main.Windows().Existing("TfrmGrade"));
        QVERIFY(grades);
        QCOMPARE(grades->windowTitle(), QStringLiteral("年级"));
        QCOMPARE(grades->ItemName->text(), QStringLiteral("年级"));
        QCOMPARE(grades->ItemPrice[0]->text(), QStringLiteral("餐费"));
        QCOMPARE(grades->sg->horizontalHeaderItem(3)->text(), QStringLiteral("餐费"));
        main.N4->trigger();
        auto* pupils = qobject_cast<TfrmStudent*>(main.Windows().Existing("TfrmStudent"));
        QVERIFY(pupils);
        QCOMPARE(Caption(pupils->tvStudent, "Grade"), QStringLiteral("年级"));
        main.N3->trigger();
        QWidget* payees = main.Windows().Existing("TfrmPayee");
        QVERIFY(payees);
        QCOMPARE(payees->windowTitle(), QStringLiteral("收费员"));
        // Shown again: the same.
        grades->close();
        main.N26->trigger();
        QCOMPARE(grades->ItemPrice[1]->text(), QStringLiteral("保教费"));
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // "更改界面文字": a row per text with what a template prints for it; a changed text is red; a
    // double-click copies the template pair or puts the default text back; typed texts are saved, Enter
    // moving on.
    void theGridEditsTheTextsInUse() {
        QVERIFY(SetTextInUse("Payee", "收费员"));
        TfrmMain main;
        main.N27->trigger();
        auto* form = qobject_cast<TfrmTranslate*>(main.Windows().Existing("TfrmTranslate"));
        QVERIFY(form && form->isVisible() && !form->isModal());
        QCOMPARE(form->windowTitle(), QStringLiteral("更改界面文字"));
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTableWidget* sg = form->sg;
        QCOMPARE(sg->rowCount(), 26);
        QCOMPARE(sg->item(0, TfrmTranslate::ColNumber)->text(), QStringLiteral("1"));
        QCOMPARE(sg->item(0, TfrmTranslate::ColTemplate)->text(),
                 QStringLiteral("[t.\"Title\"]：[d.\"Title\"]"));
        QVERIFY(sg->isColumnHidden(TfrmTranslate::ColField));
        QTableWidgetItem* payee = CellOf(sg, "Payee", TfrmTranslate::ColNewText);
        QCOMPARE(CellOf(sg, "Payee", TfrmTranslate::ColOldText)->text(), QStringLiteral("收款人"));
        QCOMPARE(payee->text(), QStringLiteral("收费员"));
        QVERIFY(IsRed(payee) && IsRed(CellOf(sg, "Payee", TfrmTranslate::ColTemplate)));
        QVERIFY(!IsRed(CellOf(sg, "Title", TfrmTranslate::ColNewText)));
        QVERIFY(!(CellOf(sg, "Payee", TfrmTranslate::ColOldText)->flags() & Qt::ItemIsEditable));

        DoubleClickCell(sg, CellOf(sg, "Total", TfrmTranslate::ColTemplate));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[t.\"Total\"]：[d.\"Total\"]"));
        QCOMPARE(form->lblMsg->text(), QStringLiteral("已复制 [t.\"Total\"]：[d.\"Total\"]"));
        DoubleClickCell(sg, CellOf(sg, "Payee", TfrmTranslate::ColOldText));
        QCOMPARE(payee->text(), QStringLiteral("收款人"));
        QVERIFY(!IsRed(payee));

        TypeIntoCell(sg, CellOf(sg, "Item1", TfrmTranslate::ColNewText), "托管费");
        PressEnter();
        QCOMPARE(CellOf(sg, "Item1", TfrmTranslate::ColNewText)->text(), QStringLiteral("托管费"));
        QCOMPARE(sg->currentItem(), CellOf(sg, "Item2", TfrmTranslate::ColNewText));
        QVERIFY(IsRed(CellOf(sg, "Item1", TfrmTranslate::ColNewText)));
        // Meanwhile the title was changed through "修改文字": the rows not touched here are not written.
        QVERIFY(SetTextInUse("Title", "阳光幼儿园收据"));
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().OnlyMessage(),
                 QStringLiteral("提示: 保存成功，重新打开软件才能看到变化！"));
        QCOMPARE(m_session->Prompt().Messages().first().kind, UiPrompt::Kind::Plain);
        QCOMPARE(StoredInterfaceText("Item1", 2), QStringLiteral("托管费"));
        QCOMPARE(StoredInterfaceText("Payee", 2), QStringLiteral("收款人"));
        QCOMPARE(StoredInterfaceText("Title", 2), QStringLiteral("阳光幼儿园收据"));
        QCOMPARE(StoredInterfaceText("Item1", 1), QStringLiteral("保教费"));
        QVERIFY(!form->IsModified());

        // Shown again, it reads the table anew.
        form->close();
        main.N27->trigger();
        QCOMPARE(CellOf(sg, "Title", TfrmTranslate::ColNewText)->text(), QStringLiteral("阳光幼儿园收据"));
    }

    // The default texts change only through the hidden switch; windows made afterwards match their captions
    // against the new defaults. A text typed with Ctrl+S still in its cell is saved with it.
    void theHiddenSwitchChangesTheDefaultTexts() {
        TfrmTranslate form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.chkModifyOldText->isHidden());
        QTest::mouseDClick(form.lblEditOldText, Qt::LeftButton);
        QVERIFY(form.chkModifyOldText->isVisible());
        QTest::mouseClick(form.chkModifyOldText, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(form.chkModifyOldText->isChecked());
        QTableWidgetItem* old = CellOf(form.sg, "Payee", TfrmTranslate::ColOldText);
        QVERIFY(old->flags() & Qt::ItemIsEditable);
        TypeIntoCell(form.sg, old, "收款员");
        PressEnter();
        TypeIntoCell(form.sg, CellOf(form.sg, "Payee", TfrmTranslate::ColNewText), "收费员");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_session->Prompt().OnlyMessage(),
                 QStringLiteral("提示: 保存成功，重新打开软件才能看到变化！"));
        QCOMPARE(StoredInterfaceText("Payee", 1), QStringLiteral("收款员"));
        QCOMPARE(StoredInterfaceText("Payee", 2), QStringLiteral("收费员"));

        QWidget later;
        auto* built = new QLabel("收款员", &later);
        auto* designed = new QLabel("收款人", &later);
        ApplyTranslate(&later);
        QCOMPARE(built->text(), QStringLiteral("收费员"));
        QCOMPARE(designed->text(), QStringLiteral("收款人"));

        // Hidden again, the switch is off: the default texts cannot be changed unseen.
        QTest::mouseDClick(form.lblEditOldText, Qt::LeftButton);
        QVERIFY(form.chkModifyOldText->isHidden() && !form.chkModifyOldText->isChecked());
        QVERIFY(!(old->flags() & Qt::ItemIsEditable));
    }

    // A row the database refuses is named; the others are written, and the window does not claim success.
    // Closing with that change still unsaved asks first.
    void aRowThatFailsIsNamedAndKept() {
        QVERIFY(Alter(m_session->Prompt(),
                      "create trigger stop_remark before update of Remark on tb_Translate "
                      "begin select raise(abort, '磁盘已满'); end"));
        TfrmTranslate form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TypeIntoCell(form.sg, CellOf(form.sg, "Remark", TfrmTranslate::ColNewText), "请保管");
        PressEnter();
        TypeIntoCell(form.sg, CellOf(form.sg, "Title", TfrmTranslate::ColNewText), "新标题");
        PressEnter();
        QVERIFY(!form.btnSaveClick());
        const QString shown = m_session->Prompt().OnlyMessage();
        QCOMPARE(m_session->Prompt().Messages().first().kind, UiPrompt::Kind::Error);
        QVERIFY2(shown.contains(QStringLiteral("第 3 行（Remark）")) &&
                     shown.contains(QStringLiteral("磁盘已满")),
                 qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("Title")));
        QCOMPARE(StoredInterfaceText("Title", 2), QStringLiteral("新标题"));
        QVERIFY(form.IsModified());

        m_session->Prompt().Clear();
        m_session->Prompt().AnswerNextChoice(UiPrompt::Answer::Cancel);
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(m_session->Prompt().OnlyMessage(), QStringLiteral("界面文字已修改，是否保存？"));
        m_session->Prompt().AnswerNextChoice(UiPrompt::Answer::No);
        form.close();
        QVERIFY(!form.isVisible());
        QCOMPARE(StoredInterfaceText("Remark", 2),
                 QStringLiteral("本收据是接受教学服务凭证，专人专用，请妥善保管。"));
    }

    // The developer console opens with today's whole maintenance password only; the input box hides what is
    // typed, and cancelling it does nothing.
    void theDeveloperDoor_data() {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<bool>("opens");
        const QString today = MaintenancePassword(TestSession::DefaultNow().date());
        QTest::newRow("today's") << std::optional<QString>(today) << true;
        QTest::newRow("with blanks around") << std::optional<QString>(" " + today + " ") << true;
        QTest::newRow("a part of it") << std::optional<QString>(today.left(9)) << false;
        QTest::newRow("yesterday's") << std::optional<QString>(
                                            MaintenancePassword(TestSession::DefaultNow().date().addDays(-1)))
                                     << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("cancelled") << std::optional<QString>() << false;
    }
    void theDeveloperDoor() {
        QFETCH(std::optional<QString>, typed);
        QFETCH(bool, opens);
        TfrmTranslate form;
        form.show();
        QCOMPARE(form.lblDeveloper->text(), QStringLiteral("."));
        QCOMPARE(form.lblDeveloper->toolTip(), QStringLiteral("打开开发者维护窗口"));
        m_session->Prompt().AnswerNextInput(typed);
        QTest::mouseDClick(form.lblDeveloper, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().LastInput(),
                 qMakePair(QStringLiteral("请输入"), QStringLiteral("密码")));
        QVERIFY(m_session->Prompt().LastInputWasSecret());
        QCOMPARE(form.Developer() != nullptr, opens);
        if (opens) {
            QVERIFY(form.Developer()->isVisible() && !form.Developer()->isModal());
            QCOMPARE(form.Developer()->windowTitle(), QStringLiteral("开发者维护"));
            QVERIFY(m_session->Prompt().Messages().isEmpty());
        } else if (typed) {
            QCOMPARE(m_session->Prompt().OnlyMessage(), QStringLiteral("密码错误"));
            QCOMPARE(m_session->Prompt().Messages().first().kind, UiPrompt::Kind::Error);
        } else {
            QVERIFY(m_session->Prompt().Messages().isEmpty());
        }
    }

    // One try a second after a wrong one; the console is made once.
    void theDeveloperDoorTakesOneTryASecond() {
        const QString today = MaintenancePassword(m_session->Now().date());
        TfrmTranslate form;
        form.show();
        for (const QString& typed : {QStringLiteral("guess"), today})
            m_session->Prompt().AnswerNextInput(typed);
        QTest::mouseDClick(form.lblDeveloper, Qt::LeftButton);
        QTest::mouseDClick(form.lblDeveloper, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().Messages().last().text, MaintenancePasswordGate::TooSoonMessage());
        QVERIFY(!form.Developer());
        m_session->SetNow(m_session->Now().addSecs(1));
        m_session->Prompt().AnswerNextInput(today);
        QTest::mouseDClick(form.lblDeveloper, Qt::LeftButton);
        TfrmDeveloper* console = form.Developer();
        QVERIFY(console && console->isVisible());
        console->close();
        m_session->Prompt().AnswerNextInput(today);
        QTest::mouseDClick(form.lblDeveloper, Qt::LeftButton);
        QCOMPARE(form.Developer(), console);
        QVERIFY(console->isVisible());
    }

    // A clerk double-clicks a caption of the receipt editor, types the new text over several lines and saves:
    // it is stored with its line breaks and shown at once, also the second time; the list follows a renamed
    // fee item.
    void aCaptionOfTheEditorIsChangedWhereItIs() {
        TfrmMain main;
        TfrmEdit* editor = ShowEditor(main);
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TfrmEditTranslate* form = EditCaption(main, editor->lblRemark);
        QVERIFY(form && form->isVisible() && !form->isModal());
        QCOMPARE(form->windowTitle(), QStringLiteral("修改文字"));
        QCOMPARE(form->Memo1->toPlainText(),
                 QStringLiteral("本收据是接受教学服务凭证，专人专用，请妥善保管。"));
        QCOMPARE(form->Field(), QStringLiteral("Remark"));
        QCOMPARE(form->lblMsg->text(), QStringLiteral("提示: "));
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
        ClerkActions::TypeText(form->Memo1, QStringLiteral("本收据是缴费凭证"));
        QTest::keyClick(form->Memo1, Qt::Key_Return);
        ClerkActions::TypeText(form->Memo1, QStringLiteral("请妥善保管"));
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        const QString twoLines = QStringLiteral("本收据是缴费凭证\n请妥善保管");
        QCOMPARE(StoredInterfaceText("Remark", 2), twoLines);
        QCOMPARE(editor->lblRemark->text(), twoLines);
        QVERIFY(editor->lblRemark->sizeHint().height() >= 2 * editor->lblRemark->fontMetrics().height());
        QCOMPARE(form->lblMsg->text(), QStringLiteral("提示: 保存成功，重新打开软件生效10:00:00"));
        QVERIFY(m_session->Prompt().Messages().isEmpty());

        // The same caption again: what it shows now, changed and shown at once (Ctrl+S saves).
        QTest::mouseDClick(editor->lblRemark, Qt::LeftButton);
        QCOMPARE(form->Memo1->toPlainText(), twoLines);
        QTRY_COMPARE(QApplication::activeWindow(), form);
        QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
        ClerkActions::TypeText(form->Memo1, QStringLiteral("！"));
        QTest::keyClick(form->Memo1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(editor->lblRemark->text(), twoLines + QStringLiteral("！"));

        // A fee item: the editor and the list's column are renamed.
        QTest::mouseDClick(editor->pnlItem[0], Qt::LeftButton);
        QCOMPARE(form->Field(), QStringLiteral("Item1"));
        QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
        ClerkActions::TypeText(form->Memo1, QStringLiteral("托管费"));
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        QCOMPARE(editor->pnlItem[0]->text(), QStringLiteral("托管费"));
        QCOMPARE(Caption(main.List()->tvList, "Item1"), QStringLiteral("托管费"));
        QCOMPARE(StoredInterfaceText("Item1", 1), QStringLiteral("保教费"));
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    // Another caption double-clicked while a typed text is not saved: kept unless the clerk gives it up.
    void anUnsavedTextIsNotDroppedUnasked() {
        TfrmMain main;
        TfrmEdit* editor = ShowEditor(main);
        TfrmEditTranslate* form = EditCaption(main, editor->lblTitle);
        QVERIFY(form);
        ClerkActions::TypeText(form->Memo1, QStringLiteral("阳光"));
        m_session->Prompt().AnswerNextQuestion(false);
        QTest::mouseDClick(editor->lblPayee, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().Messages().size(), 1);
        QCOMPARE(form->Field(), QStringLiteral("Title"));
        QVERIFY(form->Memo1->toPlainText().contains(QStringLiteral("阳光")));
        m_session->Prompt().AnswerNextQuestion(true);
        QTest::mouseDClick(editor->lblPayee, Qt::LeftButton);
        QCOMPARE(form->Field(), QStringLiteral("Payee"));
        QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("收款人"));
    }

    // A caption whose column the table lacks: the save is reported as failed and nothing changes.
    void aMissingColumnIsReported() {
        QVERIFY(Alter(m_session->Prompt(),
                      "alter table tb_Translate rename to tb_Old; create table tb_Translate as "
                      "select id, Title, Label, Remark, Payee from tb_Old"));
        TfrmMain main;
        TfrmEdit* editor = ShowEditor(main);
        TfrmEditTranslate* form = EditCaption(main, editor->lblSignet);
        QVERIFY(form);
        ClerkActions::TypeText(form->Memo1, QStringLiteral("盖章"));
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        const QString shown = m_session->Prompt().OnlyMessage();
        QCOMPARE(m_session->Prompt().Messages().first().kind, UiPrompt::Kind::Error);
        QVERIFY2(shown.contains(QStringLiteral("【方法】")) && shown.contains(QStringLiteral("Signet")),
                 qPrintable(shown));
        QCOMPARE(form->lblMsg->text(), QStringLiteral("提示: "));
        QCOMPARE(editor->lblSignet->text(), QStringLiteral("收款单位盖章"));
    }

private:
    std::unique_ptr<TestSession> m_session;
};

QTEST_MAIN(TestTranslate)
#include "tst_translate.moc"
