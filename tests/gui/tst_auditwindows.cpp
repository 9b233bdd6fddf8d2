/*
 * Works the audit log and the number report as a user would, with menu choices, key presses and
 * mouse clicks, and compares the grids, messages, stored rows and exported workbook with fixed
 * expectations. A new TestSession before each test supplies the database, the clock and the
 * scripted prompt that stands in for dialogs. Tests put their receipts in the database first, then
 * build the main window through ShowMain or OpenAuditLog, so the windows open on that data.
 * Answers to file and input dialogs have to be queued before the click that raises them.
 */
#include "app/MainFrm.h"
#include "helpers/ADOHelper.h"
#include "receipts/AuditLogFrm.h"
#include "receipts/AuditTrail.h"
#include "receipts/EditFrm.h"
#include "receipts/NumberReportFrm.h"
#include "receipts/ReceiptList.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "widgets/DataGridView.h"
#include "widgets/DateRangeBox.h"
#include "widgets/LookupComboBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace ClerkActions;

namespace {

QString Stored(const QString& sql) {
    ResultSet rs;
    return GetQuery(rs, sql) && rs.RecordCount() > 0 ? rs.Text(0, 0) : QStringLiteral("<none>");
}

// The values of field in the rows the grid shows, top to bottom.
QStringList Shown(const DataGridView* grid, const QString& field) {
    QStringList values;
    // ShownRecords gives record indexes after filtering and sorting, and Value takes such an
    // index, so the list follows what is on screen and not the order of loading.
    for (int record : grid->Model()->ShownRecords())
        values << grid->Value(record, field);
    return values;
}

// Writes the row straight into the table, past the code that keeps the audit trail, so the receipt
// itself adds no audit line. The date is the day of the session's default clock, which puts the
// receipt in a range that covers today.
bool AddReceipt(const QString& number, const QString& status = QStringLiteral("正常")) {
    return ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, Status, StudentName, Actual) "
                   "values (?, '2027-01-15 09:00:00', ?, '张小明', 1800)",
                   {number, status});
}

} // namespace

class TestAuditWindows : public QObject {
    Q_OBJECT

private slots:
    // When a check fails here, Qt Test skips the test function, so no test runs on a session that
    // could not be set up.
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
    }
    void cleanup() {
        // The windows work on the session's database and prompt, so they have to be gone before
        // the session is.
        m_main.reset();
        m_session.reset();
    }

    // An administrator opens "操作日志" from the menu: today's lines, newest first, narrowed to one action
    // or widened to more days; nothing in it can be changed.
    void auditLogFromTheMenu() {
        QVERIFY(AddReceipt("A1") && AddReceipt("A2"));
        // The clock goes back a day so that the deletion of A2 is logged on the 14th, outside the
        // range the window opens with. It comes into view further down, when the range is widened.
        m_session->SetNow(QDateTime(QDate(2027, 1, 14), QTime(16, 0)));
        QVERIFY((ReceiptList::DeleteReceipt(ReceiptVersion("A2"), "王会计", m_session->Now()) ==
                 AuditTrail::Outcome::Done));
        m_session->SetNow(TestSession::DefaultNow());
        QVERIFY((ReceiptList::SetReceiptStatus(ReceiptVersion("A1"), "作废", "重复开具", "王会计",
                                               m_session->Now()) == AuditTrail::Outcome::Done));
        // A minute between the two changes gives them different times, 10:00:00 and 10:01:00, so
        // the order newest first can be checked.
        m_session->SetNow(m_session->Now().addSecs(60));
        QVERIFY((ReceiptList::SetReceiptStatus(ReceiptVersion("A1"), "正常", QString(), "王会计",
                                               m_session->Now()) == AuditTrail::Outcome::Done));

        TfrmAuditLog* opened = OpenAuditLog();
        QVERIFY(opened);
        TfrmAuditLog& log = *opened;
        QCOMPARE(Shown(log.tvAuditLog, "Action"), QStringList({"修改状态", "作废"}));
        QCOMPARE(Shown(log.tvAuditLog, "LogTime"),
                 QStringList({"2027-01-15 10:01:00", "2027-01-15 10:00:00"}));
        QCOMPARE(Shown(log.tvAuditLog, "UserName"), QStringList({"王会计", "王会计"}));
        QCOMPARE(Shown(log.tvAuditLog, "ReceiptNos"), QStringList({"A1", "A1"}));
        // With the newest line first, last() is the voiding at 10:00:00. Its details give each
        // changed field as old value → new value, with an empty old reason written out as "（空）".
        QCOMPARE(Shown(log.tvAuditLog, "Details").last(),
                 QStringLiteral("状态：正常 → 作废；作废原因：（空） → 重复开具"));

        log.cbbAction->setFocus();
        // Starting from the first entry, as many Down presses as the entry's index reach it. If
        // the text were not in the list, findText would give -1, no key would be pressed and the
        // comparison below would fail.
        for (int i = 0; i < log.cbbAction->findText(QStringLiteral("作废")); ++i)
            QTest::keyClick(log.cbbAction, Qt::Key_Down);
        QCOMPARE(log.cbbAction->currentText(), QStringLiteral("作废"));
        QCOMPARE(Shown(log.tvAuditLog, "Action"), QStringList({"作废"}));
        // Takes the action filter off again, so that the next check depends on the dates alone.
        QTest::keyClick(log.cbbAction, Qt::Key_Home);
        QCOMPARE(log.cbbAction->currentText(), QStringLiteral("全部操作"));
        // The new begin date takes effect at once, without a button: the 14th to the 15th now
        // covers all three lines, the deletion being the oldest and therefore last.
        log.pnlRange->dtpBegin->setDate(QDate(2027, 1, 14));
        QCOMPARE(Shown(log.tvAuditLog, "Action"), QStringList({"修改状态", "作废", "删除到回收站"}));
        TypeSearch(log.tvAuditLog, QStringLiteral("A2"));
        QCOMPARE(Shown(log.tvAuditLog, "Action"), QStringList({"删除到回收站"}));

        // A double click reads the line whole.
        const QPoint cell =
            CellPoint(log.tvAuditLog, log.tvAuditLog->Model()->ShownRecords().front(), "Details");
        // An item view receives its mouse events on the viewport, so the clicks go there and not
        // to the tree view itself. The search has left one row, which is the front record used for
        // the cell.
        QTest::mouseClick(log.tvAuditLog->TreeView()->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(log.tvAuditLog->TreeView()->viewport(), Qt::LeftButton, {}, cell);
        const QString line = m_session->Prompt().OnlyMessage();
        QVERIFY2(line.startsWith(QStringLiteral(
                     "时间：2027-01-14 16:00:00\n操作人：王会计\n操作：删除到回收站\n单据编号（1 张）：A2")),
                 qPrintable(line));
        // With no edit triggers set, neither a double click nor a key can open an editor in a
        // cell.
        QVERIFY(!log.tvAuditLog->TreeView()->editTriggers());
    }

    // The export proposes the window's caption and writes the rows shown.
    void auditLogExport() {
        QVERIFY(AddReceipt("A1"));
        QVERIFY((ReceiptList::DeleteReceipt(ReceiptVersion("A1"), "王会计", m_session->Now()) ==
                 AuditTrail::Outcome::Done));
        TfrmAuditLog* log = OpenAuditLog();
        QVERIFY(log);
        const QString path = m_session->Path() + QStringLiteral("日志.xls");
        // The answer differs from the proposed name on purpose: the proposal is checked through
        // LastFileDialog, and the workbook is read from the path given here.
        m_session->Prompt().AnswerNextFile(path);
        QTest::mouseClick(log->btnExport, Qt::LeftButton);
        QVERIFY(m_session->Prompt().LastFileDialog().path.endsWith(
            QStringLiteral("操作日志（导出日期2027-01-15）.xls")));
        const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadWorkbook(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        // The heading row and the single deletion logged above.
        QCOMPARE(read.rows.size(), 2);
        QCOMPARE(read.rows.at(0).mid(0, 5), QStringList({"时间", "操作人", "操作", "单据编号", "详情"}));
        QCOMPARE(read.rows.at(1).mid(2, 2), QStringList({"删除到回收站", "A1"}));
    }

    // An ordinary user has no "操作日志" in the menu, and should the window be reached, it refuses and shows
    // nothing.
    void ordinaryUsersHaveNoAuditLog() {
        // The administrator's session is destroyed before the ordinary user's is made. Assigning
        // the new one directly would construct it while the old one still existed.
        m_session.reset();
        m_session = std::make_unique<TestSession>(TestSession::Ordinary());
        QVERIFY(AddReceipt("A1"));
        QVERIFY((ReceiptList::DeleteReceipt(ReceiptVersion("A1"), "王会计", m_session->Now()) ==
                 AuditTrail::Outcome::Done));
        ShowMain();
        QVERIFY(!ChooseFromMenuBar(m_main->menuBar(), {"帮助", "操作日志"}));
        // A neighbouring entry of the same menu can be chosen, so the failure above means that the
        // entry is absent and not that the menu could not be reached.
        QVERIFY(ChooseFromMenuBar(m_main->menuBar(), {"帮助", "号码核对"}));
        // Asks for the window by its class name, which goes round the menu and tests the window's
        // own refusal.
        auto* log = qobject_cast<TfrmAuditLog*>(m_main->Windows().Show(QStringLiteral("TfrmAuditLog")));
        QVERIFY(log);
        QCOMPARE(m_session->Prompt().OnlyMessage(), QStringLiteral("只有管理员才能查看操作日志"));
        // The deletion above did write an audit line, so an empty grid means that the line was
        // withheld.
        QCOMPARE(log->tvAuditLog->RecordCount(), 0);
        // The window may close only once events are processed, hence the wait of up to two
        // seconds.
        QVERIFY(QTest::qWaitFor([log] { return !log->isVisible(); }, 2000));
    }

    // "号码核对" from the menu: today's numbers with what became of each, counted; another range after
    // "统计"; the export.
    void numberReportFromTheMenu() {
        // Each regular number is the date as yyMMdd and a four-digit count: 270115 and 0001.
        // Leaving out 0003 makes the gap, and OLD-9 does not fit the scheme at all.
        QVERIFY(AddReceipt("2701150001") && AddReceipt("2701150002", "作废") && AddReceipt("2701150004") &&
                AddReceipt("OLD-9"));
        ShowMain();
        QVERIFY(ChooseFromMenuBar(m_main->menuBar(), {"帮助", "号码核对"}));
        auto* report =
            qobject_cast<TfrmNumberReport*>(m_main->Windows().Existing(QStringLiteral("TfrmNumberReport")));
        QVERIFY(report && report->isVisible());
        // Four receipts give five rows, because the missing 2701150003 gets a row of its own.
        QCOMPARE(Shown(report->tvNumbers, "ReceiptNo"),
                 QStringList({"2701150001", "2701150002", "2701150003", "2701150004", "OLD-9"}));
        QCOMPARE(Shown(report->tvNumbers, "Category"),
                 QStringList({"正常", "作废", "缺号", "正常", "不符合当前编号规则"}));
        // The three issued are the two normal ones and the voided one. OLD-9 is counted apart and
        // is not among them, although its status is normal too.
        QCOMPARE(report->lblCounts->text(),
                 QStringLiteral("已开出 3 张（正常 2，作废 1，回收站 0）；彻底删除 0 张；缺号 1 个；"
                                "不符合当前编号规则 1 张"));
        QVERIFY(report->lblScheme->text().contains(QStringLiteral("日期格式“yyMMdd”")));

        report->pnlRange->dtpBegin->setDate(QDate(2027, 1, 16));
        QCOMPARE(report->pnlRange->To(), QDate(2027, 1, 16)); // the end goes along
        QCOMPARE(report->tvNumbers->RecordCount(), 5);        // until "统计" is pressed
        QTest::mouseClick(report->btnStat, Qt::LeftButton);
        QCOMPARE(report->tvNumbers->RecordCount(), 0);
        QVERIFY(report->lblCounts->text().startsWith(QStringLiteral("已开出 0 张")));

        QTest::mouseClick(report->btnExport, Qt::LeftButton); // cancelled
        // The proposed name carries the session's date, the 15th, although the range now stands on
        // the 16th.
        QVERIFY(m_session->Prompt().LastFileDialog().path.endsWith(
            QStringLiteral("号码核对（导出日期2027-01-15）.xls")));
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // A new receipt saved with the status "作废" in the editor asks for the reason as the list does: with one
    // it is stored with the receipt and in the audit trail; without one, or cancelled, nothing is saved.
    void editorVoidsANewReceiptOnlyWithAReason_data() {
        QTest::addColumn<QString>("answer"); // null: the box is cancelled
        QTest::addColumn<QString>("stored"); // Status|VoidReason of the receipt, or <none>
        QTest::addColumn<QString>("message");
        // The blanks around the answer are there to be trimmed: the stored reason has none.
        QTest::newRow("a reason") << " 家长放弃入园 "
                                  << "作废|家长放弃入园"
                                  << "保存成功";
        QTest::newRow("blanks only") << "  "
                                     << "<none>"
                                     << "未填写作废原因，收据未保存";
        // A null answer stands for cancelling and gets no message, unlike the blank answer above,
        // which is told that the reason is missing.
        QTest::newRow("cancelled") << QString() << "<none>"
                                   << "";
    }
    void editorVoidsANewReceiptOnlyWithAReason() {
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        ShowMain();
        TfrmEdit& e = *m_main->Editor();
        QTabBar* tabs = m_main->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QVERIFY(QTest::qWaitFor([&e] { return e.isVisible(); }, 2000));
        e.cbbStatus->setFocus();
        QTest::keyClick(e.cbbStatus, Qt::Key_Down);
        QCOMPARE(e.cbbStatus->currentText(), QStringLiteral("作废"));
        TypeText(e.cbbStudentName->LineEdit(), QStringLiteral("王小丫"));
        // nullopt makes the scripted input box act as cancelled. A plain empty string would count
        // as an answer that was given.
        m_session->Prompt().AnswerNextInput(answer.isNull() ? std::nullopt : std::optional<QString>(answer));
        QTest::mouseClick(e.btnSave, Qt::LeftButton);

        QCOMPARE(m_session->Prompt().LastInput().first, QStringLiteral("作废原因"));
        QCOMPARE(m_session->Prompt().LastInput().second,
                 QStringLiteral("单据编号：2701150001    姓名：王小丫\n\n请输入作废原因（必填）："));
        QCOMPARE(Stored("select Status || '|' || VoidReason from tb_ReceiptMain"), stored);
        if (message.isEmpty())
            QVERIFY(m_session->Prompt().Messages().isEmpty());
        else
            QCOMPARE(m_session->Prompt().OnlyMessage(), message);
        if (stored == QLatin1String("<none>")) {
            // A refused save leaves no audit line behind either.
            QCOMPARE(Stored("select count(*) from tb_AuditLog"), QStringLiteral("0"));
            // Nothing typed is lost: the clerk can give a reason and save again.
            QCOMPARE(e.cbbStudentName->Text(), QStringLiteral("王小丫"));
            QCOMPARE(e.cbbStatus->currentText(), QStringLiteral("作废"));
        } else {
            // The trail records the creation of a receipt, not a separate voiding; the status and
            // its reason are in the details. The numbers are kept as a JSON array, even for one
            // receipt.
            QCOMPARE(Stored("select Action || '|' || ReceiptNos from tb_AuditLog"),
                     QStringLiteral("新增收据|[\"2701150001\"]"));
            QVERIFY(Stored("select Details from tb_AuditLog")
                        .contains(QStringLiteral("状态：作废；作废原因：家长放弃入园")));
        }
    }

private:
    void ShowMain() {
        m_main = std::make_unique<TfrmMain>();
        m_main->resize(1200, 800);
        m_main->show();
        // A failed check returns from this helper alone and the calling test runs on, which is why
        // OpenAuditLog looks at isVisible afterwards.
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }

    // The main window, and "操作日志" opened from its menu; nullptr when it could not be.
    TfrmAuditLog* OpenAuditLog() {
        ShowMain();
        if (!m_main->isVisible() || !ChooseFromMenuBar(m_main->menuBar(), {"帮助", "操作日志"}))
            return nullptr;
        auto* log = qobject_cast<TfrmAuditLog*>(m_main->Windows().Existing(QStringLiteral("TfrmAuditLog")));
        return log && log->isVisible() ? log : nullptr;
    }

    // Declared before m_main, so that the window is also destroyed first when the test object
    // itself goes away.
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<TfrmMain> m_main;
};

QTEST_MAIN(TestAuditWindows)
#include "tst_auditwindows.moc"
