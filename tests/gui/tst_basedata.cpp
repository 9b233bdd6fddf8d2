#include "app/MainFrm.h"
#include "helpers/ADOHelper.h"
#include "receipts/EditFrm.h"
#include "receipts/ListFrm.h"
#include "reference/AccountantFrm.h"
#include "reference/PayeeFrm.h"
#include "reference/PaytypeFrm.h"
#include "reference/StatusFrm.h"
#include "reference/TermFrm.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "widgets/CheckComboBox.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace ClerkActions;

namespace {

using Factory = std::function<TfrmBaseData*()>;

// The names of a list as stored, in the database's order.
QStringList Stored(const QString& table) {
    ResultSet rs;
    if (!GetQuery(rs, QStringLiteral("select Name from %1 order by ID").arg(table)))
        return {QStringLiteral("<error>")};
    QStringList names;
    for (int r = 0; r < rs.RecordCount(); ++r)
        names << rs.Text(r, 0);
    return names;
}

QStringList Shown(const StringGrid* grid) {
    QStringList names;
    for (int r = 0; r < grid->rowCount(); ++r)
        names << grid->Text(r, 2);
    return names;
}

QStringList Captions(const CheckComboBox* box) {
    QStringList captions;
    for (int i = 0; i < box->Count(); ++i)
        captions << box->Caption(i);
    return captions;
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList MenuItems(const QMenu* menu) {
    QStringList items;
    for (const QAction* item : menu->actions())
        items << item->text();
    return items;
}

// The clerk clears the name field, types and presses Enter.
void TypeAndEnter(TfrmBaseData& form, const QString& text) {
    QTest::mouseClick(form.btnClean, Qt::LeftButton);
    TypeText(form.edtName, text);
    QTest::keyClick(form.edtName, Qt::Key_Return);
}

void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestBaseData : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
    }
    void cleanup() { m_session.reset(); }

    // Every list window is the same screen with its own caption and table.
    void screenOfEachList_data() {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("nameCaption");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("records");
        QTest::newRow("accountants") << Factory([] { return new TfrmAccountant; }) << "会计"
                                     << "名称"
                                     << "tb_Accountant" << 0;
        QTest::newRow("payees") << Factory([] { return new TfrmPayee; }) << "收款人"
                                << "名称"
                                << "tb_Payee" << 0;
        QTest::newRow("payment methods") << Factory([] { return new TfrmPaytype; }) << "收款方式"
                                         << "名称"
                                         << "tb_Paytype" << 5;
        QTest::newRow("terms") << Factory([] { return new TfrmTerm; }) << "学期"
                               << "名称"
                               << "tb_Term" << 4;
        QTest::newRow("statuses") << Factory([] { return new TfrmStatus; }) << "单据状态"
                                  << "单据状态"
                                  << "tb_Status" << 3;
    }
    void screenOfEachList() {
        QFETCH(Factory, make);
        QFETCH(QString, caption);
        QFETCH(QString, nameCaption);
        QFETCH(QString, table);
        QFETCH(int, records);
        std::unique_ptr<TfrmBaseData> form(make());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->TableName(), table);
        QVERIFY(!form->isModal());
        QCOMPARE(form->grpEdit->title(), QStringLiteral("编辑"));
        QCOMPARE(form->lblName->text(), nameCaption);
        QCOMPARE(form->lblMsg->text(), QStringLiteral("提示"));
        QList<QPushButton*> buttons{form->btnAdd, form->btnEdit, form->btnClean, form->btnDelete,
                                    form->btnDeleteAll};
        std::sort(buttons.begin(), buttons.end(),
                  [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
        QStringList order;
        for (const QPushButton* button : buttons)
            order << button->text();
        QCOMPARE(order, QStringList({"全部删除", "删除", "清空", "修改", "增加"}));
        QVERIFY(form->btnAdd->isDefault());
        QVERIFY(!form->btnEdit->isEnabled() && !form->btnDelete->isEnabled());
        QVERIFY(form->btnAdd->isEnabled() && form->btnClean->isEnabled() && form->btnDeleteAll->isEnabled());

        QCOMPARE(form->grpRecords->title(), QStringLiteral("记录: %1").arg(records));
        QCOMPARE(form->sg->rowCount(), records);
        QCOMPARE(Shown(form->sg), Stored(table));
        QCOMPARE(form->sg->horizontalHeaderItem(0)->text(), QStringLiteral("序号"));
        QCOMPARE(form->sg->horizontalHeaderItem(1)->text(), QStringLiteral("ID"));
        QCOMPARE(form->sg->horizontalHeaderItem(2)->text(), caption);
        QVERIFY(form->sg->isColumnHidden(1));
        QCOMPARE(form->sg->columnWidth(0), 50);
        // The name column takes what the row numbers leave, also after the window is made wider.
        QCOMPARE(form->sg->columnWidth(2), form->sg->width() - 99);
        const int before = form->sg->width();
        form->resize(form->width() + 200, form->height());
        QTRY_VERIFY(form->sg->width() > before);
        QCOMPARE(form->sg->columnWidth(2), form->sg->width() - 99);

        // Esc closes the window (it is kept for the next opening).
        QTest::keyClick(form->edtName, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    // A clerk keeps the payment methods: types and presses Enter, chooses rows, renames, deletes with the
    // question answered either way, deletes all; each outcome is on the message line.
    void clerkKeepsTheList() {
        TfrmPaytype form;
        QSignalSpy changed(&form, &TfrmBaseData::listChanged);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ScriptedPrompt& prompt = m_session->Prompt();

        // Enter adds what is typed, without the blanks around it.
        TypeAndEnter(form, QStringLiteral("  云闪付 "));
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 增加成功"));
        QCOMPARE(Stored("tb_Paytype"), QStringList({"现金", "微信", "支付宝", "银行卡", "转账", "云闪付"}));
        QCOMPARE(Shown(form.sg), Stored("tb_Paytype"));
        QCOMPARE(form.grpRecords->title(), QStringLiteral("记录: 6"));
        QCOMPARE(form.edtName->text(), QString());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("tb_Paytype"));

        // A name already there, and blanks only, are refused.
        TypeAndEnter(form, QStringLiteral("现金"));
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 名称已存在 现金"));
        TypeAndEnter(form, QStringLiteral("   "));
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 请填写名称"));
        QVERIFY(form.edtName->hasFocus());
        QCOMPARE(Stored("tb_Paytype").size(), 6);
        QCOMPARE(changed.count(), 1);

        // A row chosen: its name comes into the field and it can be renamed, also to a name another has.
        QVERIFY(ClickGridRow(form.sg, 2, "微信"));
        QCOMPARE(form.edtName->text(), QStringLiteral("微信"));
        QVERIFY(form.btnEdit->isEnabled() && form.btnDelete->isEnabled());
        QTest::mouseClick(form.btnClean, Qt::LeftButton);
        QCOMPARE(form.edtName->text(), QString());
        TypeText(form.edtName, QStringLiteral("现金"));
        Click(form.btnEdit);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 修改成功"));
        QCOMPARE(Stored("tb_Paytype"), QStringList({"现金", "现金", "支付宝", "银行卡", "转账", "云闪付"}));
        QVERIFY(!form.btnEdit->isEnabled() && !form.btnDelete->isEnabled());
        QCOMPARE(form.edtName->text(), QString());
        QCOMPARE(changed.count(), 2);
        // A blank name does not rename.
        QVERIFY(ClickGridRow(form.sg, 2, "支付宝"));
        QTest::mouseClick(form.btnClean, Qt::LeftButton);
        Click(form.btnEdit);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 请填写名称"));
        QCOMPARE(Stored("tb_Paytype")[2], QStringLiteral("支付宝"));

        // Delete: "否" keeps the entry, "是" deletes the chosen one; the question names it.
        QVERIFY(ClickGridRow(form.sg, 2, "银行卡"));
        prompt.AnswerNextQuestion(false);
        Click(form.btnDelete);
        QCOMPARE(prompt.Messages().last().text,
                 QStringLiteral("确定要删除吗？\n\n收款方式：银行卡\n\n选【是】继续删除，选【否】取消操作"));
        QCOMPARE(Stored("tb_Paytype").size(), 6);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 请填写名称"));
        prompt.AnswerNextQuestion(true);
        Click(form.btnDelete);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 删除成功"));
        QCOMPARE(Stored("tb_Paytype"), QStringList({"现金", "现金", "支付宝", "转账", "云闪付"}));
        QVERIFY(!form.btnEdit->isEnabled() && !form.btnDelete->isEnabled());
        QCOMPARE(changed.count(), 3);

        // The chosen row stays chosen (and highlighted) while another name is added; delete takes it, not the
        // new one.
        QVERIFY(ClickGridRow(form.sg, 2, "转账"));
        TypeAndEnter(form, QStringLiteral("Pay"));
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 增加成功"));
        QCOMPARE(form.sg->Text(form.sg->currentRow(), 2), QStringLiteral("转账"));
        QVERIFY(form.btnDelete->isEnabled());
        prompt.AnswerNextQuestion(true);
        Click(form.btnDelete);
        QCOMPARE(Stored("tb_Paytype"), QStringList({"现金", "现金", "支付宝", "云闪付", "Pay"}));

        // Sorted by a header click, the rows still choose their own entry.
        QHeaderView* header = form.sg->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        QVERIFY(ClickGridRow(form.sg, 2, "Pay"));
        TypeText(form.edtName, QStringLiteral("Pal"));
        Click(form.btnEdit);
        QCOMPARE(Stored("tb_Paytype"), QStringList({"现金", "现金", "支付宝", "云闪付", "PayPal"}));

        // Delete all: "否" keeps everything; "是" empties the list; on an empty list it fails.
        prompt.AnswerNextQuestion(false);
        Click(form.btnDeleteAll);
        QCOMPARE(prompt.Messages().last().text,
                 QStringLiteral("将删除全部数据，删除后不能恢复！\n\n收款方式：共 5 "
                                "条\n\n选【是】继续删除，选【否】取消操作"));
        QCOMPARE(Stored("tb_Paytype").size(), 5);
        prompt.AnswerNextQuestion(true);
        Click(form.btnDeleteAll);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 全部删除成功"));
        QCOMPARE(form.grpRecords->title(), QStringLiteral("记录: 0"));
        QCOMPARE(form.sg->rowCount(), 0);
        QVERIFY(Stored("tb_Paytype").isEmpty());
        const int changes = int(changed.count());
        prompt.AnswerNextQuestion(true);
        Click(form.btnDeleteAll);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 全部删除失败"));
        QCOMPARE(changed.count(), changes);
        QCOMPARE(prompt.Count(UiPrompt::Kind::Error), 0);

        // Shown again: the list as stored now, nothing chosen.
        QVERIFY(ExecSQL("insert into tb_Paytype (Name) values ('现金')"));
        form.hide();
        form.show();
        QCOMPARE(Shown(form.sg), QStringList{"现金"});
        QCOMPARE(form.grpRecords->title(), QStringLiteral("记录: 1"));
        QVERIFY(!form.btnEdit->isEnabled() && !form.btnDelete->isEnabled());
    }

    // Through the real main window: a change of a list is offered at once by the editor's and the list's
    // pickers, and the list's status menu follows the status list.
    void pickersFollowTheLists() {
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (Selected, ReceiptNO, ReceiptDate, Status, StudentName, "
                        "Total) values (0, 'R1', '2027-01-15 09:00:00', '正常', '学生', 100)"));
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        ScriptedPrompt& prompt = m_session->Prompt();
        TfrmEdit* editor = main.Editor();
        TfrmList* list = main.List();
        main.PageControl1->setCurrentIndex(1);
        editor->cbbPaytype->SetCheckedItems({1, 3}); // 微信, 银行卡
        editor->cbbTerm->setCurrentIndex(editor->cbbTerm->findText(QStringLiteral("秋季学期")));

        // A new payment method is offered by the editor's tick box at once; the ticks stay.
        main.N2->trigger();
        auto* paytypes = qobject_cast<TfrmBaseData*>(main.Windows().Existing(QStringLiteral("TfrmPaytype")));
        QVERIFY(paytypes && paytypes->isVisible());
        TypeAndEnter(*paytypes, QStringLiteral("云闪付"));
        QCOMPARE(Captions(editor->cbbPaytype),
                 QStringList({"现金", "微信", "支付宝", "银行卡", "转账", "云闪付"}));
        QCOMPARE(editor->cbbPaytype->CheckedText(), QStringLiteral("微信、银行卡"));
        // A ticked method deleted: it is neither offered nor ticked any more.
        QVERIFY(ClickGridRow(paytypes->sg, 2, "微信"));
        prompt.AnswerNextQuestion(true);
        Click(paytypes->btnDelete);
        QCOMPARE(Captions(editor->cbbPaytype), QStringList({"现金", "支付宝", "银行卡", "转账", "云闪付"}));
        QCOMPARE(editor->cbbPaytype->CheckedText(), QStringLiteral("银行卡"));

        // A new term: offered, and the chosen term stays chosen; the chosen term renamed: the first is shown.
        main.N28->trigger();
        auto* terms = qobject_cast<TfrmBaseData*>(main.Windows().Existing(QStringLiteral("TfrmTerm")));
        QVERIFY(terms);
        TypeAndEnter(*terms, QStringLiteral("学前班"));
        QCOMPARE(Items(editor->cbbTerm), QStringList({"春季学期", "秋季学期", "暑假班", "寒假班", "学前班"}));
        QCOMPARE(editor->cbbTerm->currentText(), QStringLiteral("秋季学期"));
        QVERIFY(ClickGridRow(terms->sg, 2, "秋季学期"));
        Click(terms->btnClean);
        TypeText(terms->edtName, QStringLiteral("秋季"));
        Click(terms->btnEdit);
        QCOMPARE(editor->cbbTerm->currentText(), QStringLiteral("春季学期"));
        QVERIFY(Items(editor->cbbTerm).contains(QStringLiteral("秋季")));

        // A new status: the editor and the list's filter offer it, the filter starts again from "全部状态",
        // and the list's menu "修改单据状态为" offers it at once.
        list->cbbStatus->setCurrentIndex(1);
        main.miStatus->trigger();
        auto* statuses = qobject_cast<TfrmStatus*>(main.Windows().Existing(QStringLiteral("TfrmStatus")));
        QVERIFY(statuses);
        QCOMPARE(statuses->windowTitle(), QStringLiteral("单据状态"));
        QCOMPARE(statuses->lblName->text(), QStringLiteral("单据状态"));
        TypeAndEnter(*statuses, QStringLiteral("暂停"));
        QCOMPARE(Items(editor->cbbStatus), QStringList({"正常", "作废", "批量导入", "暂停"}));
        QCOMPARE(Items(list->cbbStatus), QStringList({"全部状态", "正常", "作废", "批量导入", "暂停"}));
        QCOMPARE(list->cbbStatus->currentIndex(), 0);
        QCOMPARE(MenuItems(list->mniStatus), QStringList({"正常", "作废", "批量导入", "暂停"}));
        main.PageControl1->setCurrentIndex(0);
        QVERIFY(ChooseFromRowMenu(list->tvList, "R1", {"修改单据状态为", "暂停"}));
        ResultSet status;
        QVERIFY(GetQuery(status, "select Status from tb_ReceiptMain where ReceiptNO = 'R1'"));
        QCOMPARE(status.Text(0, 0), QStringLiteral("暂停"));

        // The menu is built again after every button of the status window, whatever came of it: here a
        // status stored meanwhile shows after a delete answered "否".
        QVERIFY(ExecSQL("insert into tb_Status (Name) values ('退费')"));
        QVERIFY(ClickGridRow(statuses->sg, 2, "作废"));
        prompt.AnswerNextQuestion(false);
        Click(statuses->btnDelete);
        QCOMPARE(MenuItems(list->mniStatus), QStringList({"正常", "作废", "批量导入", "暂停", "退费"}));
    }

private:
    std::unique_ptr<TestSession> m_session;
};

QTEST_MAIN(TestBaseData)
#include "tst_basedata.moc"
