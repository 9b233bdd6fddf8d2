/*
 * Checks the report that accounts for each receipt number in a range of days, from reading single
 * numbers up to the output of the finished program. AddDay fills the session's database with
 * receipts in known states; the report is then built in this process and compared row by row, or
 * the program is started on the same data folder and its output and exit code are compared. Each
 * test and data row gets its own session, and the connection is closed before the program starts.
 */
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "receipts/AuditTrail.h"
#include "receipts/NumberReport.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/RecycleBin.h"
#include "support/ProgramRun.h"
#include "support/TestSession.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QDate kDay(2027, 1, 15);

// A void reason is stored only with the void status and is NULL otherwise. The defaults describe
// an ordinary receipt, so a test names just what differs.
bool AddReceipt(const QString& number, const QString& date, const QString& status = QStringLiteral("正常"),
                const QString& pupil = QStringLiteral("张小明"), double actual = 1800) {
    return ExecSQL(QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, Status, VoidReason, "
                                  "StudentName, Grade, Actual) values (?, ?, ?, ?, ?, '小一班', ?)"),
                   {number, date, status,
                    status == ReceiptList::VoidStatus() ? QVariant(QStringLiteral("写错金额")) : QVariant(),
                    pupil, actual});
}

// The scheme SF + yyyyMMdd + four digits, and on 2027-01-15: 0001 live, 0002 void, 0003 in the bin, 0004
// removed for good, 0005 never stored, 0006 live, 0007 dated the day before (modified), 0008 live, nothing
// from 0009 to 0019, 0020 live, and the imported IMP-77. On the 16th 0001 and 0003; 0010 of the 10th was
// removed for good too.
bool AddDay() {
    // Build receives nothing but dates, so the scheme that decides which numbers belong together
    // has to be in this row beforehand.
    if (!ExecSQL(QStringLiteral(
            "update tb_ReceiptNO set CustomText = 'SF', FormatDate = 'yyyyMMdd', NumLong = 4")))
        return false;
    // The && chain stops at the first insert that fails. 0004 gets its own pupil and amount so
    // that its row can be recognised after removal, and the times 00:00:00 and 23:59:59 check that
    // both ends of the day belong to it.
    const QString on15 = QStringLiteral("2027-01-15 09:00:00");
    bool ok =
        AddReceipt("SF202701150001", on15) && AddReceipt("SF202701150002", on15, ReceiptList::VoidStatus()) &&
        AddReceipt("SF202701150003", on15) && AddReceipt("SF202701150004", on15, "正常", "李小红", 950.5) &&
        AddReceipt("SF202701150006", on15) && AddReceipt("SF202701150007", "2027-01-14 17:00:00") &&
        AddReceipt("SF202701150008", "2027-01-15 23:59:59") && AddReceipt("SF202701150020", on15) &&
        AddReceipt("IMP-77", "2027-01-15 00:00:00", "批量导入") &&
        AddReceipt("SF202701160001", "2027-01-16 08:00:00") &&
        AddReceipt("SF202701160003", "2027-01-16 08:00:00") &&
        AddReceipt("SF202701100010", "2027-01-10 08:00:00");
    const QDateTime now = AppEnvironment::Now();
    // Removal for good works on receipts already in the bin, so the three deletions come first.
    // 0003 is deleted but not removed, which leaves it in the bin; the result 2 confirms that both
    // others are gone.
    return ok &&
           (ReceiptList::DeleteReceipt(ReceiptVersion("SF202701150003"), "王会计", now) ==
            AuditTrail::Outcome::Done) &&
           (ReceiptList::DeleteReceipt(ReceiptVersion("SF202701150004"), "王会计", now) ==
            AuditTrail::Outcome::Done) &&
           (ReceiptList::DeleteReceipt(ReceiptVersion("SF202701100010"), "王会计", now) ==
            AuditTrail::Outcome::Done) &&
           RecycleBin::RemoveForGood({"SF202701150004", "SF202701100010"}) == 2;
}

// Reduces each row to number and category, such as SF202701150001 正常, keeping the order of the
// report so that sorting is checked as well.
QStringList RowTexts(const NumberReport::Report& report) {
    QStringList texts;
    for (const NumberReport::Row& row : report.rows)
        texts << row.number + QLatin1Char(' ') + NumberReport::CategoryName(row.category);
    return texts;
}

// The leading :: names the shared three-argument helper, not this shorter wrapper, which fixes the
// program path and the last argument for the tests here.
ProgramRun RunProgram(const QStringList& arguments) {
    return ::RunProgram(QStringLiteral(RECEIPTDESK_PATH), arguments, QStringLiteral("no-such-platform"));
}

} // namespace

class TestNumberReport : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
    }
    void cleanup() { m_session.reset(); }

    // A number reads back as the scheme wrote it, whatever the pattern: the day it names and its running
    // number.
    void schemeReadsBackWhatItWrote_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("group");
        // The pattern doubles as the row name. Some results are ambiguous by themselves: yyMd
        // writes 27115, which could also be January 15th, yet the day expected back is the one
        // passed to Parse.
        for (const char* pattern :
             {"yyMMdd", "yyyyMMdd", "yyyyMMddHH", "yyyyMMddHHmm", "yyyyMMddHHmmss", "yyyyMMddHHmmssZZZ",
              "'No.'yy-M-d", "yyMd", "yyyymmmdd", "dddddd", "ddddd dddd"})
            QTest::newRow(pattern) << "SF" << pattern << "2027-11-05";
        QTest::newRow("a month without the day") << ""
                                                 << "yyyyMM"
                                                 << "2027-11";
        QTest::newRow("no date at all") << ""
                                        << ""
                                        << "";
    }
    void schemeReadsBackWhatItWrote() {
        QFETCH(QString, prefix);
        QFETCH(QString, pattern);
        QFETCH(QString, group);
        const QDateTime when(QDate(2027, 11, 5), QTime(13, 4, 5, 6));
        // Builds the number from the same formatting helpers that the numbering tests check. For
        // yyMMdd it is SF, 271105 and 0027.
        const QString number = prefix + FormatReceiptDate(pattern, when) + PadReceiptNumber(27, 4);
        const std::optional<ReceiptNoScheme::Parts> parts =
            ReceiptNoScheme(prefix, pattern).Parse(number, when.date());
        QVERIFY2(parts, qPrintable(number));
        QCOMPARE(parts->running, qint64(27));
        QCOMPARE(parts->digits, 4);
        QCOMPARE(parts->group, group);
        // A group of ten characters is a full date like 2027-11-05. A shorter one names a month or
        // nothing, and then the day must be a null QDate.
        QCOMPARE(parts->day, group.size() == 10 ? when.date() : QDate());
        // The fixed part is everything before the running digits, prefix included.
        QCOMPARE(parts->fixed, number.chopped(4));
    }

    void numbersOfOtherSchemes_data() {
        QTest::addColumn<QString>("number");
        QTest::newRow("another prefix") << "XX202701150001";
        QTest::newRow("no running number") << "SF20270115";
        // The shape is right, but February 30th does not exist, so the digits cannot be taken for
        // a date.
        QTest::newRow("no such day") << "SF202702300001";
        QTest::newRow("letters after the date") << "SF20270115A001";
        QTest::newRow("an imported number") << "IMP-77";
    }
    void numbersOfOtherSchemes() {
        QFETCH(QString, number);
        QVERIFY(!ReceiptNoScheme(QStringLiteral("SF"), QStringLiteral("yyyyMMdd")).Parse(number));
    }

    // One day with every fate a number can have: each is listed under its category, by running number, the
    // numbers of other schemes apart, and counted.
    void dayWithEveryCategory() {
        QVERIFY(AddDay());
        const NumberReport::Report report = NumberReport::Build(kDay, kDay);
        QVERIFY2(report.ok, qPrintable(report.error));
        // 0007 appears neither as a receipt nor as missing: it exists, but its receipt date is the
        // 14th. Neighbouring missing numbers share one row, and nothing is reported as missing
        // after 0020, the highest number known.
        QCOMPARE(RowTexts(report),
                 QStringList({"SF202701150001 正常", "SF202701150002 作废", "SF202701150003 回收站",
                              "SF202701150004 彻底删除", "SF202701150005 缺号", "SF202701150006 正常",
                              "SF202701150008 正常", "SF202701150009 ～ SF202701150019 缺号",
                              "SF202701150020 正常", "IMP-77 不符合当前编号规则"}));
        const NumberReport::Counts& c = report.counts;
        // The 12 missing are 0005 and the 11 from 0009 to 0019. Issued is 4 normal, 1 void and 1
        // in the bin, which makes 6; removed, missing and foreign numbers are left out.
        QCOMPARE(QList<qint64>({c.normal, c.voided, c.binned, c.purged, c.missing, c.offScheme, c.Issued()}),
                 QList<qint64>({4, 1, 1, 1, 12, 1, 6}));
        QCOMPARE(NumberReport::CountsLine(c),
                 QStringLiteral("已开出 6 张（正常 4，作废 1，回收站 1）；彻底删除 1 张；缺号 12 个；"
                                "不符合当前编号规则 1 张"));
        // The removed receipt as the trail kept it, with who removed it and when.
        const NumberReport::Row& purged = report.rows.at(3);
        QCOMPARE(purged.pupil + ' ' + purged.actual + ' ' + purged.receiptDate,
                 QStringLiteral("李小红 950.50 2027-01-15 09:00:00"));
        QCOMPARE(purged.note, QStringLiteral("2027-01-15 10:00:00 由 王会计 彻底删除"));
        QCOMPARE(report.rows.at(1).voidReason, QStringLiteral("写错金额"));
        // Row 7 is the combined gap, 19 - 9 + 1 = 11 numbers. Having no receipt, it shows the day
        // alone, without a time.
        QCOMPARE(report.rows.at(7).note, QStringLiteral("缺 11 个号"));
        QCOMPARE(report.rows.at(7).receiptDate, QStringLiteral("2027-01-15"));
    }

    // The range is one of receipt dates: a day's numbers outside it are not listed, and the whole range of
    // days is gone through, each day with its own running numbers.
    void rangeOfDays() {
        QVERIFY(AddDay());
        NumberReport::Report report = NumberReport::Build(kDay.addDays(1), kDay.addDays(1));
        QCOMPARE(RowTexts(report),
                 QStringList({"SF202701160001 正常", "SF202701160002 缺号", "SF202701160003 正常"}));
        // Only 0010 is known for this day, and 0001 to 0009 are not reported as missing: gaps are
        // looked for between known numbers, not below the lowest one.
        report = NumberReport::Build(QDate(2027, 1, 10), QDate(2027, 1, 10));
        QCOMPARE(RowTexts(report), QStringList({"SF202701100010 彻底删除"}));
        // Null dates leave the range open. Missing is then 12 from the 15th and 1 from the 16th;
        // issued is the 6 of the 15th, 0007 dated the 14th and two of the 16th, so 9.
        report = NumberReport::Build(QDate(), QDate());
        QCOMPARE(report.counts.missing, 13);
        QCOMPARE(report.counts.Issued(), 9);
    }

    void programPrintsTheTable() {
        QVERIFY(AddDay());
        // Ends this process's use of the database before another process opens it.
        DatabaseSession::CloseConnection();
        // Passes one option value as a separate argument and the other after an equals sign, so
        // both spellings are covered.
        const ProgramRun run = RunProgram(
            {"--number-report", "--from", "2027-01-16", "--to=2027-01-16", "--data", m_session->Path()});
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // Nine tab-separated columns. A missing number still writes its empty ones, so the note
        // stays in the last column; a blank line separates the rows from the totals.
        QCOMPARE(run.out, QStringLiteral(
                              "单据编号\t类别\t制单日期\t单据状态\t作废原因\t姓名\t班级\t实收\t说明\n"
                              "SF202701160001\t正常\t2027-01-16 08:00:00\t正常\t\t张小明\t小一班\t1800.00\t\n"
                              "SF202701160002\t缺号\t2027-01-16\t\t\t\t\t\t缺 1 个号\n"
                              "SF202701160003\t正常\t2027-01-16 08:00:00\t正常\t\t张小明\t小一班\t1800.00\t\n"
                              "\n类别\t个数\n正常\t2\n作废\t0\n回收站\t0\n彻底删除\t0\n缺号\t1\n"
                              "不符合当前编号规则\t0\n已开出\t2\n"));
    }

    // Exit code 2 goes with arguments that are refused, 1 with a database that cannot be read.
    void programRefuses_data() {
        QTest::addColumn<QStringList>("arguments"); // DATA stands for the folder
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("no such day") << QStringList{"--number-report", "--from", "2027-02-30", "--data",
                                                    "DATA"}
                                     << true << 2 << "选项 --from 的日期不对：2027-02-30";
        QTest::newRow("range the wrong way round")
            << QStringList{"--number-report", "--from", "2027-01-16", "--to", "2027-01-15", "--data", "DATA"}
            << true << 2 << "开始日期 2027-01-16 晚于结束日期 2027-01-15";
        QTest::newRow("an unknown option")
            << QStringList{"--number-report", "--status", "作废"} << true << 2 << "未知的选项：--status";
        QTest::newRow("a value for the mode")
            << QStringList{"--number-report=today"} << true << 2 << "选项 --number-report 后面不带值";
        QTest::newRow("no database") << QStringList{"--number-report", "--data", "DATA"} << false << 1
                                     << "无法读取数据库";
    }
    void programRefuses() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDatabase);
        QFETCH(int, exitCode);
        QFETCH(QString, fragment);
        DatabaseSession::CloseConnection();
        QTemporaryDir empty;
        // The replacement is case-sensitive, so the option --data stays as it is and only the DATA
        // placeholder becomes a folder. Without a database that folder is an empty temporary one,
        // deleted when the test function ends.
        arguments.replaceInStrings(QStringLiteral("DATA"), withDatabase ? m_session->Path() : empty.path());
        const ProgramRun run = RunProgram(arguments);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, exitCode);
        // A refused run prints nothing to standard output, so a caller that redirects it gets no
        // partial table.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(fragment), qPrintable(run.err));
        // After a wrong argument the last line of the error output must mention --number-report; a
        // database failure does not have to.
        if (exitCode == 2)
            QVERIFY(run.err.trimmed().split(u'\n').last().contains(QStringLiteral("--number-report")));
    }

private:
    std::unique_ptr<TestSession> m_session;
};

QTEST_MAIN(TestNumberReport)
#include "tst_numberreport.moc"
