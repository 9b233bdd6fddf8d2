#include "app/MainFrm.h"
#include "helpers/ADOHelper.h"
#include "receipts/EditFrm.h"
#include "receipts/ListFrm.h"
#include "receipts/ReceiptMain.h"
#include "reference/GradeFrm.h"
#include "reference/GradeList.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "widgets/DataGridView.h"
#include "widgets/LookupComboBox.h"
#include "widgets/StringGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace ClerkActions;

namespace {

const QString kDeleteQuestion =
    QStringLiteral("确定要删除吗？\n\n班级：%1\n\n选【是】继续删除，选【否】取消操作");
const QString kDeleteAllQuestion =
    QStringLiteral("将删除全部数据，删除后不能恢复！\n\n选【是】继续删除，选【否】取消操作");

void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks into the box, takes away what it holds and types text.
void Retype(QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    TypeText(box, text);
}

// Every class as stored: name, the eight prices, the reduction.
QList<QStringList> Stored() {
    QList<TGrade> grades;
    GradeList::LoadGrades(grades);
    QList<QStringList> rows;
    for (const TGrade& grade : grades)
        rows << (QStringList{grade.Name} + QStringList(grade.Price.begin(), grade.Price.end()) +
                 QStringList{grade.Discount});
    return rows;
}

QStringList Texts(const QList<QLineEdit*>& boxes) {
    QStringList texts;
    for (const QLineEdit* box : boxes)
        texts << box->text();
    return texts;
}

QList<QLineEdit*> AmountBoxes(const TfrmGrade& f) {
    QList<QLineEdit*> boxes(f.edtPrice.begin(), f.edtPrice.end());
    boxes << f.edtDiscount;
    return boxes;
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Opens the drop-down and clicks the entry, as a clerk picks from a list.
void Pick(QComboBox* box, const QString& text) {
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    const int row = box->findText(text);
    QVERIFY2(row >= 0, qPrintable(text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
    QTRY_VERIFY(!list->isVisible());
}

const QStringList kZeros(9, QStringLiteral("0"));

} // namespace

class TestGrade : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
    }
    void cleanup() {
        m_form.reset();
        m_session.reset();
    }

    // The window as it opens: the fields, the buttons in their order, the grid of the classes.
    void opensWithTheClassesAndTheirPrices() {
        TfrmGrade& f = Open();
        QCOMPARE(f.windowTitle(), QStringLiteral("班级"));
        QCOMPARE(f.ItemName->text(), QStringLiteral("班级"));
        QCOMPARE(f.ItemDiscount->text(), QStringLiteral("减免金额"));
        QCOMPARE(f.lblMsg->text(), QStringLiteral("提示:"));
        for (const QLineEdit* box : AmountBoxes(f)) {
            QVERIFY2(box->alignment() & Qt::AlignRight, qPrintable(box->objectName()));
            QVERIFY(box->text().isEmpty());
        }
        QStringList order;
        int left = -1;
        for (QPushButton* button : {f.btnDeleteAll, f.btnDelete, f.btnClean, f.btnEdit, f.btnAdd}) {
            QVERIFY(button->x() > left);
            left = button->x();
            order << button->text();
        }
        QCOMPARE(order, QStringList({"全部删除", "删除", "清空", "修改", "增加"}));
        QVERIFY(!f.btnEdit->isEnabled() && !f.btnDelete->isEnabled());
        QVERIFY(f.btnAdd->isEnabled() && f.btnClean->isEnabled() && f.btnDeleteAll->isEnabled());

        StringGrid* sg = f.sg;
        QStringList headers;
        QList<int> widths;
        for (int c = 0; c < sg->columnCount(); ++c) {
            headers << sg->horizontalHeaderItem(c)->text();
            widths << (sg->isColumnHidden(c) ? -1 : sg->columnWidth(c));
        }
        QCOMPARE(headers, QStringList({"序号", "ID", "班级", "保教费", "伙食费", "住宿费", "校车接送费",
                                       "园服费", "资料费", "生活用品费", "保险费", "减免金额"}));
        QCOMPARE(widths, QList<int>({50, -1, 150, 100, 100, 100, 100, 100, 100, 100, 100, 100}));
        QCOMPARE(sg->rowCount(), 1);
        QStringList row;
        for (int c = 0; c < sg->columnCount(); ++c)
            row << sg->Text(0, c);
        QCOMPARE(row.mid(2), QStringList({"小一班", "1800", "450", "0", "300", "0", "100", "0", "50", "0"}));
        QCOMPARE(row.at(0), QStringLiteral("1"));
        QCOMPARE(sg->item(0, 0)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
        for (int c = 2; c < sg->columnCount(); ++c)
            QCOMPARE(sg->item(0, c)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.isVisible());
    }

    // Each of the nine amount boxes takes what an amount is made of and nothing else.
    void amountBoxesTakeOnlyAmounts_data() {
        QTest::addColumn<QString>("box");
        for (int n = 1; n <= 8; ++n)
            QTest::newRow(qPrintable(QStringLiteral("edtPrice%1").arg(n)))
                << QStringLiteral("edtPrice%1").arg(n);
        QTest::newRow("edtDiscount") << QStringLiteral("edtDiscount");
    }
    void amountBoxesTakeOnlyAmounts() {
        QFETCH(QString, box);
        TfrmGrade& f = Open();
        auto* edit = f.findChild<QLineEdit*>(box);
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        // Letters, a blank, a second "-" and a second "." never get in.
        TypeText(edit, QStringLiteral("-a-1 2.5.0b"));
        QCOMPARE(edit->text(), QStringLiteral("-12.50"));
        TypeText(edit, QStringLiteral("7")); // a third decimal neither
        QCOMPARE(edit->text(), QStringLiteral("-12.50"));
    }

    // A class typed in is stored with its amounts; a taken name, an empty name and an amount that is no
    // number are refused on the message line with the cursor in the box.
    void addingAClass() {
        TfrmGrade& f = Open();
        QSignalSpy changed(&f, &TfrmGrade::gradesChanged);
        QTest::mouseClick(f.edtName, Qt::LeftButton);
        TypeText(f.edtName, QStringLiteral(" 中一班 "));
        Retype(f.edtPrice[0], QStringLiteral("1500.5"));
        Retype(f.edtPrice[1], QStringLiteral("300"));
        Retype(f.edtDiscount, QStringLiteral("100"));
        Click(f.btnAdd);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("保存成功"));
        QCOMPARE(Stored().last(),
                 QStringList({"中一班", "1500.5", "300", "0", "0", "0", "0", "0", "0", "100"}));
        QCOMPARE(f.sg->rowCount(), 2);
        QCOMPARE(f.sg->Text(1, 2), QStringLiteral("中一班"));
        QCOMPARE(f.edtName->text(), QString());
        QCOMPARE(Texts(AmountBoxes(f)), kZeros);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!f.btnEdit->isEnabled() && !f.btnDelete->isEnabled());

        TypeText(f.edtName, QStringLiteral("中一班"));
        Click(f.btnAdd);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("已存在班级: 中一班"));
        QVERIFY(f.focusWidget() == f.edtName);

        Click(f.btnClean);
        QCOMPARE(f.edtName->text(), QString());
        Click(f.btnAdd);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("请填写班级"));
        QVERIFY(f.focusWidget() == f.edtName);

        // A box left with only "-" is no amount; an emptied box is stored as 0.
        TypeText(f.edtName, QStringLiteral("中二班"));
        Retype(f.edtPrice[1], QStringLiteral("-"));
        Retype(f.edtPrice[2], QString());
        Click(f.btnAdd);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("伙食费金额“-”不是数字，请改正后再保存。"));
        QVERIFY(f.focusWidget() == f.edtPrice[1]);
        QCOMPARE(f.edtPrice[1]->selectedText(), QStringLiteral("-"));
        TypeText(f.edtPrice[1], QStringLiteral("260")); // replaces what is selected
        Click(f.btnAdd);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("保存成功"));
        QCOMPARE(Stored().last(), QStringList({"中二班", "0", "260", "0", "0", "0", "0", "0", "0", "0"}));
        QCOMPARE(Stored().size(), 3);
        QCOMPARE(changed.count(), 2);
    }

    // A row clicked goes into the fields; "修改" stores them over that class, "删除" and "全部删除" ask
    // first. A stored amount that is no number (from before the boxes were filtered) must be put right.
    void editingAndDeleting() {
        QVERIFY(ExecSQL(
            "insert into tb_Grade (Name, Price1, Price3, Discount) values ('中班', 1500, 'abc', 20)"));
        TfrmGrade& f = Open();
        QSignalSpy changed(&f, &TfrmGrade::gradesChanged);
        QVERIFY(ClickGridRow(f.sg, 2, "中班"));
        const QString id = f.sg->Text(f.sg->currentRow(), 1);
        QCOMPARE(f.edtName->text(), QStringLiteral("中班"));
        QCOMPARE(Texts(AmountBoxes(f)), QStringList({"1500", "0", "abc", "0", "0", "0", "0", "0", "20"}));
        QVERIFY(f.btnEdit->isEnabled() && f.btnDelete->isEnabled());

        Click(f.btnEdit);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("住宿费金额“abc”不是数字，请改正后再保存。"));
        QVERIFY(f.focusWidget() == f.edtPrice[2]);
        TypeText(f.edtPrice[2], QStringLiteral("5"));
        // The name of another class is taken without a question.
        Retype(f.edtName, QStringLiteral("小一班"));
        Click(f.btnEdit);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("修改成功"));
        QCOMPARE(Stored(),
                 QList<QStringList>({{"小一班", "1800", "450", "0", "300", "0", "100", "0", "50", "0"},
                                     {"小一班", "1500", "0", "5", "0", "0", "0", "0", "0", "20"}}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.edtName->text(), QString());
        QCOMPARE(Texts(AmountBoxes(f)), kZeros);
        // "修改" and "删除" stay with that class, which stays highlighted.
        QVERIFY(f.btnEdit->isEnabled() && f.btnDelete->isEnabled());
        QCOMPARE(f.sg->Text(f.sg->currentRow(), 1), id);

        ScriptedPrompt& prompt = m_session->Prompt();
        prompt.AnswerNextQuestion(false);
        Click(f.btnDelete);
        QCOMPARE(prompt.OnlyMessage(), kDeleteQuestion.arg("小一班"));
        QCOMPARE(Stored().size(), 2);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("修改成功"));
        prompt.Clear();
        prompt.AnswerNextQuestion(true);
        Click(f.btnDelete);
        QCOMPARE(prompt.OnlyMessage(), kDeleteQuestion.arg("小一班"));
        QCOMPARE(f.lblMsg->text(), QStringLiteral("删除成功"));
        QCOMPARE(Stored(),
                 QList<QStringList>({{"小一班", "1800", "450", "0", "300", "0", "100", "0", "50", "0"}}));
        QCOMPARE(f.sg->rowCount(), 1);
        QVERIFY(!f.btnEdit->isEnabled() && !f.btnDelete->isEnabled());
        QCOMPARE(changed.count(), 2);

        prompt.Clear();
        prompt.AnswerNextQuestion(false);
        Click(f.btnDeleteAll);
        QCOMPARE(prompt.OnlyMessage(), kDeleteAllQuestion);
        QCOMPARE(Stored().size(), 1);
        prompt.AnswerNextQuestion(true);
        Click(f.btnDeleteAll);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("全部删除成功"));
        QVERIFY(Stored().isEmpty());
        QCOMPARE(f.sg->rowCount(), 0);
        QCOMPARE(changed.count(), 3);
        prompt.AnswerNextQuestion(true);
        Click(f.btnDeleteAll);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("全部删除失败"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(prompt.Count(UiPrompt::Kind::Error), 0);
    }

    // The main window's class window and the receipt editor: a class added is offered by the editor's class
    // picker at once, and picking it puts its prices on the sheet. A refill keeps the class on the sheet and
    // the amounts the clerk typed; a receipt being changed keeps its class even when it is renamed.
    void theEditorOffersANewClassAtOnce() {
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.PageControl1->setCurrentIndex(1);
        TfrmEdit* editor = main.Editor();
        QCOMPARE(Items(editor->cbbGrade), QStringList{"小一班"});
        Retype(editor->edtItem[0], QStringLiteral("999"));

        QVERIFY(main.N26->isEnabled());
        main.N26->trigger();
        auto* f = qobject_cast<TfrmGrade*>(main.Windows().Existing(QStringLiteral("TfrmGrade")));
        QVERIFY(f && f->isVisible());
        QTest::mouseClick(f->edtName, Qt::LeftButton);
        TypeText(f->edtName, QStringLiteral("大二班"));
        Retype(f->edtPrice[0], QStringLiteral("2100"));
        Retype(f->edtPrice[1], QStringLiteral("520.5"));
        Retype(f->edtPrice[7], QStringLiteral("60"));
        Retype(f->edtDiscount, QStringLiteral("80"));
        Click(f->btnAdd);
        QCOMPARE(f->lblMsg->text(), QStringLiteral("保存成功"));

        QCOMPARE(Items(editor->cbbGrade), QStringList({"小一班", "大二班"}));
        QCOMPARE(editor->cbbGrade->currentText(), QStringLiteral("小一班"));
        QCOMPARE(editor->edtItem[0]->text(), QStringLiteral("999"));
        Pick(editor->cbbGrade, QStringLiteral("大二班"));
        QStringList items;
        for (const QLineEdit* item : editor->edtItem)
            items << item->text();
        QCOMPARE(items, QStringList({"2100", "520.5", "0", "0", "0", "0", "0", "60"}));
        QCOMPARE(editor->edtDiscount->text(), QStringLiteral("80"));
        QCOMPARE(editor->edtTotal->text(), QStringLiteral("2680.5"));
        QCOMPARE(editor->edtActual->text(), QStringLiteral("2600.5"));

        // Another class added: the sheet keeps its class and the amounts the clerk changed.
        Retype(editor->edtItem[1], QStringLiteral("500"));
        Retype(f->edtName, QStringLiteral("托班"));
        Click(f->btnAdd);
        QCOMPARE(Items(editor->cbbGrade), QStringList({"小一班", "大二班", "托班"}));
        QCOMPARE(editor->cbbGrade->currentText(), QStringLiteral("大二班"));
        QCOMPARE(editor->edtItem[1]->text(), QStringLiteral("500"));

        // A receipt of 大二班 is stored and opened again to be changed; the class is then renamed.
        editor->cbbStudentName->SetText(QStringLiteral("李新"));
        Click(editor->btnSave);
        const QString number = CurrentReceipt().ReceiptNo;
        QVERIFY(!number.isEmpty());
        main.PageControl1->setCurrentIndex(0);
        QVERIFY(DoubleClickRow(main.List()->tvList, number));
        QVERIFY(editor->IsModifying());
        QCOMPARE(editor->cbbGrade->currentText(), QStringLiteral("大二班"));
        QVERIFY(ClickGridRow(f->sg, 2, "大二班"));
        Retype(f->edtName, QStringLiteral("大二班（春）"));
        Click(f->btnEdit);
        QCOMPARE(f->lblMsg->text(), QStringLiteral("修改成功"));
        QCOMPARE(editor->cbbGrade->currentText(), QStringLiteral("大二班"));
        QVERIFY(Items(editor->cbbGrade).contains(QStringLiteral("大二班（春）")));
        Click(editor->btnEdit);
        ResultSet stored;
        QVERIFY(GetQuery(stored, "select Grade from tb_ReceiptMain where ReceiptNo = ?", {number}));
        QCOMPARE(stored.AsString("Grade"), QStringLiteral("大二班"));

        // A new receipt whose class was deleted shows the first class; its amounts stay.
        main.PageControl1->setCurrentIndex(1);
        QVERIFY(!editor->IsModifying());
        Pick(editor->cbbGrade, QStringLiteral("托班"));
        Retype(editor->edtItem[0], QStringLiteral("777"));
        m_session->Prompt().AnswerNextQuestion(true);
        QVERIFY(ClickGridRow(f->sg, 2, "托班"));
        Click(f->btnDelete);
        QCOMPARE(Items(editor->cbbGrade), QStringList({"小一班", "大二班（春）"}));
        QCOMPARE(editor->cbbGrade->currentText(), QStringLiteral("小一班"));
        QCOMPARE(editor->edtItem[0]->text(), QStringLiteral("777"));
    }

private:
    TfrmGrade& Open() {
        m_form = std::make_unique<TfrmGrade>();
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            qWarning("the class window was not shown");
        return *m_form;
    }

    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<TfrmGrade> m_form;
};

QTEST_MAIN(TestGrade)
#include "tst_grade.moc"
