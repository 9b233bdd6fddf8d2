#include "helpers/ADOHelper.h"
#include "helpers/GridHelper.h"
#include "helpers/IniHelper.h"
#include "receipts/StatFrm.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "widgets/CheckComboBox.h"
#include "widgets/DataGridView.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace ClerkActions;

namespace {

struct Receipt {
    const char* number;
    const char* date;
    const char* accountant;
    const char* status;
    const char* grade;
    const char* total;
    int binned;
};

// Today is 2027-01-15. Every receipt carries the first name of each list (现金, 春季学期, 李老师, the
// creator 超级管理员, entry date 2018-08-30) unless its number says otherwise.
const Receipt kReceipts[] = {
    {"T1", "2027-01-15 08:00:00", "王会计", "正常", "小一班", "1200.10", 0},
    {"T2-accountant", "2027-01-15 09:00:00", "张会计", "正常", "小一班", "800.20", 0},
    {"T3-void", "2027-01-15 10:00:00", "王会计", "作废", "大班", "300.30", 0},
    {"Y1-yesterday", "2027-01-14 23:59:59", "王会计", "正常", "大班", "0.10", 0},
    {"O1-older", "2027-01-13 00:00:00", "王会计", "正常", "大班", "0.20", 0},
    {"B1-binned", "2027-01-15 08:30:00", "王会计", "正常", "小一班", "5000.00", 1},
};

void AddFixture() {
    QVERIFY(ExecSQL("insert into tb_Accountant (Name) values ('王会计'), ('张会计')"));
    QVERIFY(ExecSQL("insert into tb_Payee (Name) values ('李老师')"));
    for (const Receipt& r : kReceipts) {
        QVERIFY(
            ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, Accountant, Status, Grade, Total, "
                    "Actual, IsDeleted, Paytype, Term, Payee, Creator, InDate) values (?, ?, ?, ?, ?, ?, ?, "
                    "?, '现金', '春季学期', '李老师', '超级管理员', '2018-08-30')",
                    {r.number, r.date, r.accountant, r.status, r.grade, r.total, r.total, r.binned}));
    }
}

QStringList Listed(const TfrmStat& form) {
    QStringList numbers;
    for (int r = 0; r < form.tvStat->RecordCount(); ++r)
        numbers << form.tvStat->Value(r, "ReceiptNo");
    numbers.sort();
    return numbers;
}

// A click on the tick box itself, as a clerk aims at it.
void ClickTick(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Replaces the text of an editable drop-down or a date picker by typing.
void Retype(QWidget* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    TypeText(box, text);
}

// Whether the row of this receipt is drawn with red text.
bool HasRedText(DataGridView* grid, const QString& number) {
    QTreeView* tree = grid->TreeView();
    tree->doItemsLayout();
    const QModelIndex cell =
        grid->Model()->IndexOfRecord(RecordOf(grid, number), grid->ColumnOfField("Status"));
    const QRect row(0, tree->visualRect(cell).top(), tree->viewport()->width(),
                    tree->visualRect(cell).height());
    const QImage image = tree->viewport()->grab(row).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    }
    return false;
}

} // namespace

class TestStat : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY_TEST_DATABASE(*m_session);
        AddFixture();
        m_form = std::make_unique<TfrmStat>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() {
        m_form.reset();
        m_session.reset();
    }

    // At the first showing every filter is on, the pickers say today and the first names are chosen; the
    // paytype is ticked by the clerk. "统计" then lists today's receipts with the first accountant and
    // status. Unticking "会计" widens the list; the unticked box is still unticked in the next run.
    void allFiltersAreOnAtFirstAndTicksAreRemembered() {
        TfrmStat& f = *m_form;
        for (QCheckBox* box : f.findChildren<QCheckBox*>())
            QVERIFY2(box->isChecked(), qPrintable(box->text()));
        QCOMPARE(f.dtpBeginDate->date(), QDate(2027, 1, 15));
        QCOMPARE(f.dtpEndDate->date(), QDate(2027, 1, 15));
        QCOMPARE(f.dtpInDate->date(), QDate(2018, 8, 30));
        QCOMPARE(f.cbbAccountant->currentText(), QStringLiteral("王会计"));
        QCOMPARE(f.cbbCreater->currentText(), QStringLiteral("超级管理员"));
        QCOMPARE(f.cbbStatus->currentText(), QStringLiteral("正常"));
        QCOMPARE(f.tvStat->RecordCount(), 0); // nothing is queried at showing

        // Nothing ticked in the payment box: no receipt has an empty payment method.
        QTest::mouseClick(f.btnStat, Qt::LeftButton);
        QCOMPARE(Listed(f), QStringList());
        QTest::keyClick(f.cbbPaytype, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* list = f.cbbPaytype->view();
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(f.isVisible());
        QTest::mouseClick(f.btnStat, Qt::LeftButton);
        QCOMPARE(Listed(f), QStringList{"T1"});

        ClickTick(f.chkAccountant);
        QVERIFY(!f.cbbAccountant->isEnabled());
        QCOMPARE(IniReadString(kMainSection, "StatAccountant", "missing"), QStringLiteral("0"));
        QTest::mouseClick(f.btnStat, Qt::LeftButton);
        QCOMPARE(Listed(f), QStringList({"T1", "T2-accountant"}));
        QVERIFY(m_session->Prompt().Messages().isEmpty());

        TfrmStat next;
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QVERIFY(!next.chkAccountant->isChecked());
        QVERIFY(!next.cbbAccountant->isEnabled());
        QVERIFY(next.chkStatus->isChecked());
    }

    // No filter on: every receipt outside the recycle bin, void ones included and drawn red. A void receipt
    // leaves only when "单据状态" asks for another status.
    void withoutFiltersEveryLiveReceiptCounts() {
        TfrmStat& f = *m_form;
        for (QCheckBox* box : f.findChildren<QCheckBox*>())
            ClickTick(box);
        QTest::mouseClick(f.btnStat, Qt::LeftButton);
        QCOMPARE(Listed(f), QStringList({"O1-older", "T1", "T2-accountant", "T3-void", "Y1-yesterday"}));
        QCOMPARE(f.tvStat->Model()->SummaryText(f.tvStat->ColumnOfField("Total")),
                 QStringLiteral("合计：2300.90"));
        QCOMPARE(f.tvStat->Model()->SummaryText(f.tvStat->ColumnOfField("ReceiptNo")),
                 QStringLiteral("计数：5"));
        QVERIFY(HasRedText(f.tvStat, "T3-void"));
        QVERIFY(!HasRedText(f.tvStat, "T1"));

        ClickTick(f.chkStatus);
        QTest::mouseClick(f.btnStat, Qt::LeftButton);
        QCOMPARE(Listed(f), QStringList({"O1-older", "T1", "T2-accountant", "Y1-yesterday"}));
    }

    // Filters whose values the clerk types: the begin date alone takes that whole day and every later one;
    // a term typed with spaces around it still matches, an accountant typed so does not.
    void typedValuesFilterAsTheClerkMeansThem() {
        TfrmStat& f = *m_form;
        for (QCheckBox* box : f.findChildren<QCheckBox*>()) {
            if (box != f.chkBeginDate)
                ClickTick(box);
        }
        Retype(f.dtpBeginDate, "2027-01-14");
        QCOMPARE(f.dtpBeginDate->date(), QDate(2027, 1, 14));
        QTest::mouseClick(f.btnStat, Qt::LeftButton);
        QCOMPARE(Listed(f), QStringList({"T1", "T2-accountant", "T3-void", "Y1-yesterday"}));

        ClickTick(f.chkTerm);
        Retype(f.cbbTerm, QStringLiteral("  春季学期 "));
        QTest::mouseClick(f.btnStat, Qt::LeftButton);
        QCOMPARE(Listed(f).size(), 4);
        ClickTick(f.chkAccountant);
        Retype(f.cbbAccountant, QStringLiteral(" 王会计 "));
        QTest::mouseClick(f.btnStat, Qt::LeftButton);
        QCOMPARE(Listed(f), QStringList());
        Retype(f.cbbAccountant, QStringLiteral("王会计"));
        QTest::keyClick(f.cbbAccountant, Qt::Key_Return); // Enter presses "统计"
        QCOMPARE(Listed(f), QStringList({"T1", "T3-void", "Y1-yesterday"}));
    }

    // The accountant's month: group by 班级 through the header menu, read each class's total on its group
    // row, export the grouped grid with the group rows and their sums under the window's caption.
    void groupRowsShowEachClassTotalAndAreExported() {
        TfrmStat& f = *m_form;
        for (QCheckBox* box : f.findChildren<QCheckBox*>())
            ClickTick(box);
        QTest::mouseClick(f.btnStat, Qt::LeftButton);
        const int grade = f.tvStat->ColumnOfField("Grade");
        QTreeView* tree = f.tvStat->TreeView();
        const QPoint header(tree->header()->sectionViewportPosition(grade) + 10,
                            tree->header()->height() / 2);
        RightClick(tree->header()->viewport(), header);
        QVERIFY(ChooseFromOpenMenu({"按此列分组"}));
        GridModel* model = f.tvStat->Model();
        QCOMPARE(model->rowCount(), 2);
        const int total = f.tvStat->ColumnOfField("Total");
        QCOMPARE(model->GroupText(model->index(0, 0)), QStringLiteral("班级: 大班 (3)"));
        QCOMPARE(model->index(0, total).data().toString(), QStringLiteral("合计：300.60"));
        QCOMPARE(model->index(1, total).data().toString(), QStringLiteral("合计：2000.30"));

        const QString path = m_session->Database().DataPath("stat.xls");
        m_session->Prompt().AnswerNextFile(path);
        QTest::mouseClick(f.btnExport, Qt::LeftButton);
        QVERIFY(m_session->Prompt().LastFileDialog().path.endsWith(
            QStringLiteral("单据统计（导出日期2027-01-15）.xls")));
        QCOMPARE(m_session->Prompt().Opened(), QStringList{path});
        const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadXls(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.rows.size(), 1 + 2 + 5);
        const int totalColumn = int(read.rows[0].indexOf(QStringLiteral("应收")));
        QVERIFY(totalColumn > 0);
        QCOMPARE(read.rows[1][0], QStringLiteral("班级: 大班 (3)"));
        QCOMPARE(read.rows[1][totalColumn], QStringLiteral("300.6"));
        QCOMPARE(read.rows[5][0], QStringLiteral("班级: 小一班 (2)"));
        QCOMPARE(read.rows[5][totalColumn], QStringLiteral("2000.3"));
    }

    // The footer summaries the clerk chooses stay with the saved layout, also where the clerk took one of
    // the first ones away.
    void chosenSummariesStayWithTheSavedLayout() {
        TfrmStat& f = *m_form;
        const int actual = f.tvStat->ColumnOfField("Actual");
        const int grade = f.tvStat->ColumnOfField("Grade");
        QWidget* footer = f.tvStat->Footer();
        auto footerPoint = [&](int column) {
            return QPoint(f.tvStat->TreeView()->header()->sectionViewportPosition(column) +
                              f.tvStat->TreeView()->viewport()->x() + 10,
                          footer->height() / 2);
        };
        RightClick(footer, footerPoint(actual));
        QVERIFY(ChooseFromOpenMenu({"无"}));
        RightClick(footer, footerPoint(grade));
        QVERIFY(ChooseFromOpenMenu({"计数"}));
        QVERIFY(ChooseFromMenuAt(f.tvStat, QPoint(10, 10), {"保存显示格式"}));

        TfrmStat next;
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QCOMPARE(next.tvStat->Model()->Column(actual).summary, SummaryKind::None);
        QCOMPARE(next.tvStat->Model()->Column(grade).summary, SummaryKind::Count);
        QCOMPARE(next.tvStat->Model()->Column(next.tvStat->ColumnOfField("Total")).summary, SummaryKind::Sum);
    }

private:
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<TfrmStat> m_form;
};

QTEST_MAIN(TestStat)
#include "tst_stat.moc"
