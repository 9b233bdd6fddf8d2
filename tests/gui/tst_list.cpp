#include "app/CurrentUser.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/GridHelper.h"
#include "helpers/ReceiptGrid.h"
#include "receipts/ListFrm.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptMain.h"
#include "support/ClerkActions.h"
#include "support/PdfPrinter.h"
#include "support/TestSession.h"
#include "support/TestTemplates.h"
#include "widgets/DataGridView.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace ClerkActions;

namespace {

// What another workstation does: the statements on a connection of its own to the same database.
void OnOtherWorkstation(const QString& sql) {
    SqlConnection other;
    SqlError error;
    qint64 changes = 0;
    QVERIFY2(other.Open(DatabaseSession::CurrentOptions(), &error) &&
                 other.Execute(sql, {}, &changes, &error),
             qPrintable(error.message));
}

void AddReceipt(const QString& number, const QString& date, const QString& status,
                const QVariant& deleted = {}, const QString& pupil = QStringLiteral("学生")) {
    QVERIFY(
        ExecSQL("insert into tb_ReceiptMain (Selected, ReceiptNO, ReceiptDate, Status, StudentName, Total, "
                "IsDeleted, DeleteTime, Deleter) values (0, ?, ?, ?, ?, 100, ?, ?, ?)",
                {number, date, status, pupil, deleted,
                 deleted.isValid() ? QVariant("2026-01-01 08:00:00") : QVariant(),
                 deleted.isValid() ? QVariant("原删除人") : QVariant()}));
}

QStringList Shown(const TfrmList& list) {
    QStringList numbers;
    for (int r : list.tvList->Model()->ShownRecords())
        numbers << list.tvList->Value(r, "ReceiptNo");
    return numbers;
}

QString Stored(const QString& sql, const QVariantList& params = {}) {
    ResultSet rs;
    return GetQuery(rs, sql, params) && rs.RecordCount() > 0 ? rs.Text(0, 0) : QStringLiteral("<none>");
}

// Status|IsDeleted|PrintCount of every receipt, in number order: what a command changed, and where.
QString StoredState() {
    ResultSet rs;
    if (!GetQuery(rs, "select ReceiptNo || ':' || Status || '/' || coalesce(IsDeleted, 0) || '/' || "
                      "coalesce(PrintCount, 0) from tb_ReceiptMain order by ReceiptNo"))
        return QStringLiteral("<error>");
    QStringList rows;
    for (int r = 0; r < rs.RecordCount(); ++r)
        rows << rs.Text(r, 0);
    return rows.join(QLatin1Char(' '));
}

// Status|VoidReason|StatusEditCount|LastStatusEditor of a receipt.
QString StatusOf(const QString& number) {
    return Stored("select Status || '|' || coalesce(VoidReason, '') || '|' || StatusEditCount || '|' || "
                  "coalesce(LastStatusEditor, '') from tb_ReceiptMain where ReceiptNo = ?",
                  {number});
}

// Every stored value of every receipt but one: what a command must leave alone.
QString OtherReceipts(const QString& number) {
    ResultSet rs;
    if (!GetQuery(rs, "select * from tb_ReceiptMain where ReceiptNo <> ? order by Id", {number}))
        return QStringLiteral("<error>");
    QStringList rows;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < rs.FieldCount(); ++f)
            cells << (rs.TypeAt(r, f) == ResultSet::Type::Null ? QStringLiteral("<null>") : rs.Text(r, f));
        rows << cells.join(u'|');
    }
    return rows.join(u'\n');
}

// The receipts printed so far: the number line of every page printed.
QStringList PrintedNumbers(const PdfPrinter& printer) {
    QStringList numbers;
    for (const PdfPrinter::Job& job : printer.Jobs()) {
        for (const QStringList& page : job.texts) {
            for (const QString& text : page) {
                if (text.startsWith(QStringLiteral("No. ")))
                    numbers << text.mid(4);
            }
        }
    }
    return numbers;
}

} // namespace

class TestList : public QObject {
    Q_OBJECT

private slots:
    void quickChoicesCoverTheirDays_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        const QDateTime jan(QDate(2027, 1, 15), QTime(10, 0));
        const QDateTime leap(QDate(2028, 2, 10), QTime(0, 30));
        QTest::newRow("today") << jan << 1 << QDate(2027, 1, 15) << QDate(2027, 1, 15);
        QTest::newRow("last 7 days") << jan << 2 << QDate(2027, 1, 9) << QDate(2027, 1, 15);
        QTest::newRow("last 30 days") << jan << 3 << QDate(2026, 12, 17) << QDate(2027, 1, 15);
        QTest::newRow("this month") << jan << 4 << QDate(2027, 1, 1) << QDate(2027, 1, 31);
        QTest::newRow("last month in January") << jan << 5 << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        QTest::newRow("this year") << jan << 6 << QDate(2027, 1, 1) << QDate(2027, 12, 31);
        QTest::newRow("February of a leap year") << leap << 4 << QDate(2028, 2, 1) << QDate(2028, 2, 29);
        QTest::newRow("last month in March")
            << QDateTime(QDate(2027, 3, 31), QTime(9, 0)) << 5 << QDate(2027, 2, 1) << QDate(2027, 2, 28);
    }
    void quickChoicesCoverTheirDays() {
        QFETCH(QDateTime, now);
        QFETCH(int, choice);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        const ReceiptList::DateRange range =
            ReceiptList::QuickChoiceRange(static_cast<ReceiptList::QuickChoice>(choice), now, {});
        QCOMPARE(range.begin.date(), begin);
        QCOMPARE(range.end.date(), end);
    }

    void init() {
        if (QTest::currentTestFunction() == QByteArray("quickChoicesCoverTheirDays"))
            return;
        m_session = std::make_unique<TestSession>();
        QVERIFY_TEST_DATABASE(*m_session);
        m_printer = std::make_unique<PdfPrinter>(m_session->Path() + QStringLiteral("printed"));
        QVERIFY(!TestTemplates::Install(TestTemplates::Receipt(), QStringLiteral("收据")).isEmpty());
        AddReceipt("A1", "2026-12-31 23:59:59", "正常", {}, "Alice");
        AddReceipt("A2", "2027-01-01 00:00:00", "作废", {}, "Bob");
        AddReceipt("A3", "2027-01-15 08:00:00", "正常", {}, "Carol");
        AddReceipt("A4", "2027-01-15 09:00:00", "正常", 0, "Dan"); // IsDeleted 0 is live
        AddReceipt("D1", "2027-01-15 09:30:00", "正常", 1, "Eve"); // in the recycle bin
        m_othersThanA3 = OtherReceipts("A3");
        m_list = std::make_unique<TfrmList>();
        m_list->resize(1200, 600);
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    }
    void cleanup() {
        m_list.reset();
        m_printer.reset();
        m_session.reset();
    }

    void startsWithEveryLiveReceiptNewestFirst() {
        TfrmList& l = *m_list;
        QCOMPARE(Shown(l), QStringList({"A4", "A3", "A2", "A1"}));
        QVERIFY(!l.dtpBegin->isEnabled() && !l.dtpEnd->isEnabled());
        QCOMPARE(l.dtpBegin->dateTime(), QDateTime(QDate(2027, 1, 15), QTime(0, 0)));
        QCOMPARE(l.dtpEnd->dateTime(), QDateTime(QDate(2027, 1, 15), QTime(23, 59, 59)));
        QCOMPARE(l.cbbStatus->itemText(0), QStringLiteral("全部状态"));
        QCOMPARE(l.cbbStatus->count(), 4);
        QCOMPARE(l.tvList->Model()->Column(1).caption, QStringLiteral("序号"));
        QVERIFY(!l.tvList->IsColumnVisible(1));
        QCOMPARE(l.tvList->Model()->columnCount(), 44);
        QVERIFY(l.btnPrint->isEnabled() && !l.btnImport->isEnabled() && l.btnExport->isEnabled());
        QStringList statuses;
        for (QAction* item : l.mniStatus->actions())
            statuses << item->text();
        QCOMPARE(statuses, QStringList({"正常", "作废", "批量导入"}));
    }

    void filtersCombine() {
        TfrmList& l = *m_list;
        l.cbbQuick->setCurrentIndex(1); // today
        QVERIFY(l.dtpBegin->isEnabled());
        QCOMPARE(Shown(l), QStringList({"A4", "A3"}));
        QCOMPARE(CurrentReceipt().BeginDate, QStringLiteral("'2027-01-15 00:00:00'"));
        QCOMPARE(CurrentReceipt().EndDate, QStringLiteral("'2027-01-15 23:59:59'"));
        l.cbbQuick->setCurrentIndex(5); // last month
        QCOMPARE(Shown(l), QStringList({"A1"}));
        l.cbbQuick->setCurrentIndex(4); // this month, and only void receipts
        l.cbbStatus->setCurrentIndex(2);
        QCOMPARE(Shown(l), QStringList({"A2"}));
        // A picker changed by hand reloads with its day; the quick choice keeps its item.
        l.dtpBegin->setDate(QDate(2026, 12, 1));
        l.cbbStatus->setCurrentIndex(0);
        QCOMPARE(Shown(l), QStringList({"A4", "A3", "A2", "A1"}));
        QCOMPARE(l.cbbQuick->currentIndex(), 4);
        // Back to every receipt: pickers disabled and left as they were.
        l.cbbQuick->setCurrentIndex(0);
        QVERIFY(!l.dtpBegin->isEnabled());
        QCOMPARE(l.dtpBegin->date(), QDate(2026, 12, 1));
        QCOMPARE(Shown(l).size(), 4);
    }

    // Whatever moves the highlight — the start, keys, left and right clicks — the receipt acted on is the
    // highlighted one, for printing, a status and deletion alike.
    void commandsActOnTheHighlightedRow() {
        TfrmList& l = *m_list;
        const QString untouched = StoredState();
        // Straight after the start the first row is highlighted, and it is what 打印 prints.
        QCOMPARE(Highlighted(l.tvList, "ReceiptNo"), QStringLiteral("A4"));
        QTest::mouseClick(l.btnPrint, Qt::LeftButton);
        QCOMPARE(PrintedNumbers(*m_printer), QStringList({"A4"}));

        // Arrow keys.
        PressKey(l.tvList, Qt::Key_Down, 2);
        QCOMPARE(Highlighted(l.tvList, "ReceiptNo"), QStringLiteral("A2"));
        QTest::mouseClick(l.btnPrint, Qt::LeftButton);
        QCOMPARE(PrintedNumbers(*m_printer), QStringList({"A4", "A2"}));

        // A left click on A1, then a right click on Bob's row and a status from its menu: Bob's changes.
        QVERIFY(ClickRow(l.tvList, "A1"));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A2", {"修改单据状态为", "正常"}));
        QCOMPARE(Stored("select Status from tb_ReceiptMain where ReceiptNo = 'A2'"), QStringLiteral("正常"));
        QCOMPARE(Stored("select StatusEditCount from tb_ReceiptMain where ReceiptNo = 'A1'"),
                 QStringLiteral("0"));

        // A right click on Carol, then 删除所选收据: the question names her receipt, and hers goes.
        m_session->Prompt().AnswerNextQuestion(true);
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"删除所选收据"}));
        QCOMPARE(m_session->Prompt().Messages().last().text,
                 QStringLiteral(
                     "确定要删除吗？\n\n单据编号：A3    姓名：Carol\n\n选【是】继续删除，选【否】取消操作"));
        QCOMPARE(Shown(l), QStringList({"A4", "A2", "A1"}));
        QCOMPARE(Stored("select IsDeleted from tb_ReceiptMain where ReceiptNo = 'A3'"), QStringLiteral("1"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain where coalesce(IsDeleted, 0) = 1"),
                 QStringLiteral("2"));
        // The row that took Carol's place is highlighted, and it is the one printed now.
        QCOMPARE(Highlighted(l.tvList, "ReceiptNo"), QStringLiteral("A2"));
        QTest::mouseClick(l.btnPrint, Qt::LeftButton);
        QCOMPARE(PrintedNumbers(*m_printer).last(), QStringLiteral("A2"));
        QVERIFY(untouched != StoredState());
    }

    // Another receipt window (the recycle bin) may have set the current receipt since the list was clicked:
    // the list still acts on its own highlighted row, and never on a receipt in the recycle bin.
    void aCurrentReceiptSetElsewhereIsNotActedOn() {
        TfrmList& l = *m_list;
        QVERIFY(ClickRow(l.tvList, "A3"));
        CurrentReceipt().ReceiptNo = QStringLiteral("D1");
        QVERIFY(ChooseFromRowMenu(l.tvList, "A2", {"修改单据状态为", "批量导入"}));
        QCOMPARE(Stored("select Status from tb_ReceiptMain where ReceiptNo = 'A2'"),
                 QStringLiteral("批量导入"));
        CurrentReceipt().ReceiptNo = QStringLiteral("D1");
        QTest::mouseClick(l.btnPrint, Qt::LeftButton);
        QCOMPARE(PrintedNumbers(*m_printer), QStringList({"A2"}));
        QCOMPARE(
            Stored(
                "select Status || StatusEditCount || PrintCount from tb_ReceiptMain where ReceiptNo = 'D1'"),
            QStringLiteral("正常00"));
        // The statements themselves leave a receipt in the recycle bin alone.
        QCOMPARE(
            ReceiptList::SetReceiptStatus(ReceiptVersion("D1"), "作废", "错开", "王会计", m_session->Now()),
            AuditTrail::Outcome::Unchanged);
        QCOMPARE(ReceiptList::DeleteReceipt(ReceiptVersion("D1"), "王会计", m_session->Now()),
                 AuditTrail::Outcome::Unchanged);
        QCOMPARE(Stored("select Status || '|' || Deleter from tb_ReceiptMain where ReceiptNo = 'D1'"),
                 QStringLiteral("正常|原删除人"));
    }

    // A search or a filter that hides the highlighted row moves the highlight to what is shown; with nothing
    // shown there is no current receipt, and every command says so instead of acting on a hidden receipt.
    void hiddenRowsAreNeverActedOn() {
        TfrmList& l = *m_list;
        QVERIFY(ClickRow(l.tvList, "A3"));
        TypeSearch(l.tvList, "Bob");
        QCOMPARE(Shown(l), QStringList({"A2"}));
        QCOMPARE(Highlighted(l.tvList, "ReceiptNo"), QStringLiteral("A2"));
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("A2"));

        const QString before = StoredState();
        TypeSearch(l.tvList, "nobody");
        QCOMPARE(Shown(l), QStringList());
        QVERIFY(CurrentReceipt().ReceiptNo.isEmpty());
        QTest::mouseClick(l.btnPrint, Qt::LeftButton);
        QVERIFY(ChooseFromMenuAt(l.tvList, QPoint(20, 10), {"修改单据状态为", "作废"}));
        QVERIFY(ChooseFromMenuAt(l.tvList, QPoint(20, 10), {"删除所选收据"}));
        QCOMPARE(m_session->Prompt().Messages().size(), 3);
        QCOMPARE(m_session->Prompt().Messages()[0].text, QStringLiteral("请先选择要打印的单据"));
        QCOMPARE(m_session->Prompt().Messages()[1].text, QStringLiteral("请先选择单据"));
        QCOMPARE(m_session->Prompt().Messages()[2].text, QStringLiteral("请先选择单据"));
        QCOMPARE(StoredState(), before);
        QVERIFY(m_printer->Jobs().isEmpty());

        // The status filter hides the clicked receipt: the highlight, and so the target, is a void one.
        TypeSearch(l.tvList, QString());
        QVERIFY(ClickRow(l.tvList, "A4"));
        l.cbbStatus->setCurrentIndex(2); // 作废
        QCOMPARE(Shown(l), QStringList({"A2"}));
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("A2"));
    }

    void statusChangesAreCountedAndStamped() {
        TfrmList& l = *m_list;
        QVERIFY(ExecSQL("insert into tb_Status (Name) values ('暂''停')"));
        l.InitPopupStatus();
        // An ordinary user may change a status.
        CurrentUser().Power = kRoleUser;
        QCOMPARE(l.mniStatus->actions().last()->text(), QStringLiteral("暂'停"));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"修改单据状态为", "暂'停"}));
        QCOMPARE(Stored("select Status || '|' || StatusEditCount || '|' || LastStatusEditor || '|' || "
                        "LastStatusEditTime from tb_ReceiptMain where ReceiptNO = 'A3'"),
                 QStringLiteral("暂'停|1|王会计|2027-01-15 10:00:00"));
        QCOMPARE(Highlighted(l.tvList, "Status"), QStringLiteral("暂'停")); // reloaded, still on A3
    }

    // 刷新 shows what other workstations stored and deleted since the list was loaded.
    void refreshShowsWhatOtherWorkstationsDid() {
        TfrmList& l = *m_list;
        OnOtherWorkstation(
            "insert into tb_ReceiptMain (Selected, ReceiptNO, ReceiptDate, Status, StudentName, "
            "Total) values (0, 'B1', '2027-01-15 09:45:00', '正常', '别处', 80)");
        OnOtherWorkstation("update tb_ReceiptMain set IsDeleted = 1 where ReceiptNo = 'A1'");
        QCOMPARE(Shown(l), QStringList({"A4", "A3", "A2", "A1"}));
        QTest::mouseClick(l.btnRefresh, Qt::LeftButton);
        QCOMPARE(Shown(l), QStringList({"B1", "A4", "A3", "A2"}));
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // Another workstation changed the receipt after the list was loaded: a status or a deletion chosen on
    // the row as listed changes nothing, the clerk is told what happened (before a void reason is asked),
    // and the list shows what is stored now, on which the command then works.
    void commandsOnAReceiptChangedElsewhereAreRefused_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("stored");
        QTest::newRow("modified, then voided")
            << "update tb_ReceiptMain set StudentName = 'Carola', DataEditCount = DataEditCount + 1, "
               "LastDataEditor = '钱老师', LastDataEditTime = '2027-01-15 09:58:00' where ReceiptNo = 'A3'"
            << QStringList({"修改单据状态为", "作废"})
            << "单据 A3 已被修改过（修改人：钱老师，修改时间：2027-01-15 "
               "09:58:00），与列表中显示的不同，未作修改。"
               "\n\n列表已刷新，请核对后再试。"
            << "正常|0|Carola";
        QTest::newRow("status changed, then deleted")
            << "update tb_ReceiptMain set Status = '批量导入', StatusEditCount = StatusEditCount + 1, "
               "LastStatusEditor = '钱老师', LastStatusEditTime = '2027-01-15 09:59:00' where ReceiptNo = "
               "'A3'"
            << QStringList({"删除所选收据"})
            << "单据 A3 的状态已被改为“批量导入”（修改人：钱老师，修改时间：2027-01-15 "
               "09:59:00），与列表中显示"
               "的不同，未作修改。\n\n列表已刷新，请核对后再试。"
            << "批量导入|0|Carol";
        QTest::newRow("removed for good and the number given again, then set 正常")
            << "delete from tb_ReceiptMain where ReceiptNo = 'A3'; insert into tb_ReceiptMain (Selected, "
               "ReceiptNO, ReceiptDate, Status, StudentName, Total) values (0, 'A3', '2027-01-15 09:59:30', "
               "'作废', '新的', 5)"
            << QStringList({"修改单据状态为", "正常"})
            << "单据 A3 已不在历史记录中（可能已被删除），未作修改。"
            << "作废|0|新的";
    }
    void commandsOnAReceiptChangedElsewhereAreRefused() {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, command);
        QFETCH(QString, told);
        QFETCH(QString, stored);
        TfrmList& l = *m_list;
        OnOtherWorkstation(meanwhile);
        m_session->Prompt().AnswerNextQuestion(true);
        m_session->Prompt().AnswerNextInput(QStringLiteral("填错"));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", command));
        QCOMPARE(m_session->Prompt().Messages().last().text, told);
        const QString state = "select Status || '|' || coalesce(IsDeleted, 0) || '|' || StudentName from "
                              "tb_ReceiptMain where ReceiptNo = 'A3'";
        QCOMPARE(Stored(state), stored);
        QCOMPARE(OtherReceipts("A3"), m_othersThanA3);
        // The list shows A3 as stored now; the same command on it goes through.
        QCOMPARE(Highlighted(l.tvList, "ReceiptNo"), QStringLiteral("A3"));
        QCOMPARE(Highlighted(l.tvList, "StudentName"), stored.section(u'|', 2));
        m_session->Prompt().Clear();
        m_session->Prompt().AnswerNextQuestion(true);
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", command));
        QVERIFY(Stored(state) != stored);
    }

    // 删除全部收据 moves the receipts it counted in its question: one that another workstation stores while
    // the clerk reads it stays, and the clerk is told.
    void deletingEveryReceiptLeavesThoseStoredAfterTheQuestion() {
        TfrmList& l = *m_list;
        m_session->Prompt().WhenAsked([this] {
            OnOtherWorkstation(
                "insert into tb_ReceiptMain (Selected, ReceiptNO, ReceiptDate, Status, "
                "StudentName, Total) values (0, 'B1', '2027-01-15 09:45:00', '正常', '别处', 80)");
        });
        m_session->Prompt().AnswerNextQuestion(true);
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"删除全部收据"}));
        QVERIFY(m_session->Prompt().Messages().first().text.contains(QStringLiteral("共 4 张收据")));
        QCOMPARE(m_session->Prompt().Messages().last().text,
                 QStringLiteral("有 1 张收据是在您确认删除之后才保存的，没有删除，仍在历史记录中。"));
        QCOMPARE(Shown(l), QStringList({"B1"}));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain where IsDeleted = 1"), QStringLiteral("5"));
    }

    // A receipt moved to the recycle bin elsewhere after the list was loaded: the command says so and the
    // list shows what is stored now.
    void aReceiptDeletedMeanwhileIsReported() {
        TfrmList& l = *m_list;
        QVERIFY(ExecSQL("update tb_ReceiptMain set IsDeleted = 1 where ReceiptNo = 'A3'"));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"修改单据状态为", "作废"}));
        QCOMPARE(m_session->Prompt().OnlyMessage(),
                 QStringLiteral("单据 A3 已不在历史记录中（可能已被删除），未作修改。"));
        QCOMPARE(Shown(l), QStringList({"A4", "A2", "A1"}));
        QCOMPARE(Stored("select Status || StatusEditCount from tb_ReceiptMain where ReceiptNo = 'A3'"),
                 QStringLiteral("正常0"));
    }

    void ordinaryUsersMayNotDeleteOrModify() {
        TfrmList& l = *m_list;
        int opened = 0;
        l.SetHooks({[&] { ++opened; }, {}, {}});
        CurrentUser().Power = kRoleUser;
        QVERIFY(DoubleClickRow(l.tvList, "A3"));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"删除所选收据"}));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"删除全部收据"}));
        QCOMPARE(opened, 0);
        QCOMPARE(m_session->Prompt().Messages().size(), 3);
        QCOMPARE(m_session->Prompt().Messages()[0].text, QStringLiteral("只有管理员权限才能修改单据"));
        QCOMPARE(m_session->Prompt().Messages()[1].text, QStringLiteral("只有管理员权限才能删除单据"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain where coalesce(IsDeleted,0) <> 1"),
                 QStringLiteral("4"));
        CurrentUser().Power = kRoleAdmin;
        QVERIFY(DoubleClickRow(l.tvList, "A2"));
        QCOMPARE(opened, 1);
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("A2"));
    }

    void deletingEverythingMovesTheLiveReceiptsToTheBin() {
        TfrmList& l = *m_list;
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"删除全部收据"})); // answered "no"
        QCOMPARE(
            m_session->Prompt().OnlyMessage(),
            QStringLiteral("将删除全部收据，删除后不能恢复\n\n共 4 张收据（包括当前筛选条件未显示的收据）\n\n"
                           "选【是】继续删除，选【否】取消操作"));
        QCOMPARE(Shown(l).size(), 4);

        // The grid empties at once; receipts already in the bin keep who deleted them and when; with no row
        // left there is nothing to print.
        m_session->Prompt().AnswerNextQuestion(true);
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"删除全部收据"}));
        QCOMPARE(l.tvList->RecordCount(), 0);
        QVERIFY(CurrentReceipt().ReceiptNo.isEmpty());
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain where coalesce(IsDeleted,0) <> 1"),
                 QStringLiteral("0"));
        QCOMPARE(Stored("select DeleteTime || '|' || Deleter from tb_ReceiptMain where ReceiptNO = 'D1'"),
                 QStringLiteral("2026-01-01 08:00:00|原删除人"));
        QCOMPARE(Stored("select DeleteTime || '|' || Deleter from tb_ReceiptMain where ReceiptNO = 'A3'"),
                 QStringLiteral("2027-01-15 10:00:00|王会计"));
        QTest::mouseClick(l.btnPrint, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().Messages().last().text, QStringLiteral("请先选择要打印的单据"));
        QVERIFY(m_printer->Jobs().isEmpty());
    }

    // Ticks by clicks in the tick column and by the menu's commands; a reload shows the stored ticks and
    // forgets the ones made on screen.
    void ticksFromClicksAndCommands() {
        TfrmList& l = *m_list;
        QVERIFY(ClickRow(l.tvList, "A1", Qt::LeftButton, "Selected"));
        QVERIFY(ClickRow(l.tvList, "A3", Qt::LeftButton, "Selected"));
        QCOMPARE(CurrentReceipt().ReceiptNos, QStringLiteral("'A3','A1'")); // as delivered, not as clicked
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("A3"));
        QVERIFY(ClickRow(l.tvList, "A3", Qt::LeftButton, "Selected"));
        QCOMPARE(CurrentReceipt().ReceiptNos, QStringLiteral("'A1'"));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A2", {"反选"}));
        QCOMPARE(CurrentReceipt().ReceiptNos, QStringLiteral("'A4','A3','A2'"));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A2", {"全选"}));
        QCOMPARE(CurrentReceipt().ReceiptNos, QStringLiteral("'A4','A3','A2','A1'"));
        QTest::mouseClick(l.btnBatchPrint, Qt::LeftButton);
        QCOMPARE(PrintedNumbers(*m_printer), QStringList({"A4", "A3", "A2", "A1"}));
        QCOMPARE(l.tvList->Value(0, "Selected"), QStringLiteral("0")); // the print reloaded the list
        QVERIFY(CurrentReceipt().ReceiptNos.isEmpty());
        QVERIFY(ChooseFromRowMenu(l.tvList, "A2", {"全选"}));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A2", {"取消"}));
        QVERIFY(CurrentReceipt().ReceiptNos.isEmpty());
        ReceiptGrid::SetTicks(l.tvList, ReceiptGrid::Ticks::All);
        QTest::mouseClick(l.btnRefresh, Qt::LeftButton);
        QVERIFY(CurrentReceipt().ReceiptNos.isEmpty());
    }

    // 作废 from the row menu asks for the reason of the row right-clicked; only a reason (without the blanks
    // around it) voids the receipt, in one change with the status. An empty answer says so, a cancelled box
    // says nothing; either way no receipt changes.
    void voidingNeedsAReason_data() {
        QTest::addColumn<QString>("answer"); // null: the box is cancelled
        QTest::addColumn<QString>("stored"); // Status|VoidReason|StatusEditCount|LastStatusEditor of A3
        QTest::addColumn<QString>("message");
        QTest::newRow("a reason") << "  家长重复缴费，已退款 "
                                  << "作废|家长重复缴费，已退款|1|王会计"
                                  << "";
        QTest::newRow("blanks only") << " \t "
                                     << "正常||0|"
                                     << "未填写作废原因，单据状态未修改";
        QTest::newRow("nothing typed") << ""
                                       << "正常||0|"
                                       << "未填写作废原因，单据状态未修改";
        QTest::newRow("cancelled") << QString() << "正常||0|"
                                   << "";
    }
    void voidingNeedsAReason() {
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        TfrmList& l = *m_list;
        const QString others = OtherReceipts("A3");
        QVERIFY(ClickRow(l.tvList, "A1"));
        m_session->Prompt().AnswerNextInput(answer.isNull() ? std::nullopt : std::optional<QString>(answer));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"修改单据状态为", "作废"}));
        QCOMPARE(m_session->Prompt().LastInput().first, QStringLiteral("作废原因"));
        QCOMPARE(m_session->Prompt().LastInput().second,
                 QStringLiteral("单据编号：A3    姓名：Carol\n\n请输入作废原因（必填）："));
        QCOMPARE(StatusOf("A3"), stored);
        QCOMPARE(OtherReceipts("A3"), others);
        if (message.isEmpty()) {
            QVERIFY(m_session->Prompt().Messages().isEmpty());
        } else {
            QCOMPARE(m_session->Prompt().OnlyMessage(), message);
            QCOMPARE(m_session->Prompt().Messages().first().kind, UiPrompt::Kind::Tip);
        }
        // The list shows what is stored, on the same row.
        QCOMPARE(Highlighted(l.tvList, "ReceiptNo"), QStringLiteral("A3"));
        QCOMPARE(Highlighted(l.tvList, "VoidReason"), stored.section(u'|', 1, 1));
    }

    // Voiding a void receipt again asks again, with the reason it has, and the new reason replaces it; any
    // other status takes the reason away, so that only a void receipt shows one.
    void theReasonFollowsTheStatus() {
        TfrmList& l = *m_list;
        const QString others = OtherReceipts("A3");
        m_session->Prompt().AnswerNextInput(QStringLiteral("收错班级"));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"修改单据状态为", "作废"}));
        m_session->SetNow(m_session->Now().addSecs(60));
        m_session->Prompt().AnswerNextInput(QStringLiteral("金额填错"));
        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"修改单据状态为", "作废"}));
        QVERIFY(m_session->Prompt().LastInput().second.contains(
            QStringLiteral("此单据已作废，填写的原因将取代原来的原因。")));
        QCOMPARE(StatusOf("A3"), QStringLiteral("作废|金额填错|2|王会计"));
        QCOMPARE(Stored("select LastStatusEditTime from tb_ReceiptMain where ReceiptNo = 'A3'"),
                 QStringLiteral("2027-01-15 10:01:00"));

        QVERIFY(ChooseFromRowMenu(l.tvList, "A3", {"修改单据状态为", "正常"}));
        QCOMPARE(StatusOf("A3"), QStringLiteral("正常||3|王会计"));
        QCOMPARE(Stored("select VoidReason is null from tb_ReceiptMain where ReceiptNo = 'A3'"),
                 QStringLiteral("1"));
        QCOMPARE(OtherReceipts("A3"), others);
        QVERIFY(m_session->Prompt().Messages().isEmpty());
        // The statement itself refuses a void status without a reason.
        QCOMPARE(
            ReceiptList::SetReceiptStatus(ReceiptVersion("A3"), "作废", "  ", "王会计", m_session->Now()),
            AuditTrail::Outcome::Unchanged);
        QCOMPARE(StatusOf("A3"), QStringLiteral("正常||3|王会计"));
    }

    // A layout saved before the list had the reason column leaves it shown, with its width.
    void aLayoutWithoutTheReasonColumnKeepsItShown() {
        const int reasonColumn = m_list->tvList->ColumnOfField("VoidReason");
        QVERIFY(reasonColumn > 0);
        m_list->tvList->MoveColumn(m_list->tvList->ColumnOfField("StudentName"), 2);
        SaveGridLayouts({m_list->tvList});
        const QString path = m_session->Database().DataPath("Data/Grid/tvList.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString ini = QString::fromUtf8(file.readAll());
        file.close();
        const qsizetype from = ini.indexOf(QStringLiteral("[Column:VoidReason]"));
        QVERIFY(from > 0);
        ini.remove(from, ini.indexOf(u'[', from + 1) - from);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini.toUtf8());
        file.close();

        m_list = std::make_unique<TfrmList>();
        m_list->resize(1200, 600);
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
        DataGridView* grid = m_list->tvList;
        QCOMPARE(grid->VisualPosition(grid->ColumnOfField("StudentName")), 2); // the layout was applied
        QVERIFY(grid->IsColumnVisible(reasonColumn));
        QCOMPARE(grid->ColumnWidth(reasonColumn), 150);
        QCOMPARE(grid->Model()->Column(reasonColumn).caption, QStringLiteral("作废原因"));
    }

    void voidReceiptsAreRed() {
        TfrmList& l = *m_list;
        for (int r = 0; r < l.tvList->RecordCount(); ++r) {
            QStyleOptionViewItem option;
            option.palette.setColor(QPalette::Text, Qt::black);
            HighlightVoidReceipt(l.tvList, r, option);
            const bool isVoid = l.tvList->Value(r, "Status") == QStringLiteral("作废");
            QCOMPARE(option.palette.color(QPalette::Text), isVoid ? QColor(Qt::red) : QColor(Qt::black));
        }
    }

    void exportProposesTheListsCaption() {
        QTest::mouseClick(m_list->btnExport, Qt::LeftButton); // cancelled
        QVERIFY(m_session->Prompt().LastFileDialog().path.endsWith(
            QStringLiteral("历史记录（导出日期2027-01-15）.xls")));
    }

private:
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<PdfPrinter> m_printer;
    std::unique_ptr<TfrmList> m_list;
    QString m_othersThanA3; // every stored value of the receipts other than A3 at the start
};

QTEST_MAIN(TestList)
#include "tst_list.moc"
