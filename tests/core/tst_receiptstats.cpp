/*
 * Checks the receipt statistics from two sides: the query and summing functions called in this
 * process, and the built program started with command-line arguments. The in-process tests build a
 * Fixture, which fills a fresh test database with the same five receipts, so the expected numbers
 * and sums can be worked out by hand from that table. Filters are written as short "name=value"
 * texts and turned into a filter object just before use. The tests that start the program first
 * close this process's database connection, then compare exit code, output and error text.
 */
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "receipts/ReceiptStats.h"
#include "support/ProgramRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// One row of tb_ReceiptMain in plain literals. The texts are UTF-8 bytes and become QString only
// when AddReceipts binds them; the amounts are in yuan.
struct Receipt {
    const char* number;
    const char* date;
    const char* inDate;
    const char* paytype;
    const char* accountant;
    const char* term;
    const char* payee;
    const char* creator;
    const char* status;
    const char* grade;
    double total, discount, actual, prepay, unpay;
    QVariant deleted; // null, 0 or 1: only 1 is in the recycle bin
};

// B-1 lies in the recycle bin and matches nearly every filter the others match; 孙老师 is its payee alone.
const Receipt kReceipts[] = {
    {"S-1", "2024-03-04 23:59:59", "2018-08-30", "现金", "张会计", "2024春", "李老师", "王园长", "正常",
     "小一班", 1200.5, 100, 1100.5, 0, 0, QVariant()},
    {"S-2", "2024-03-05 00:00:00", "2018-08-30 00:00:00", "现金、微信", "张会计", "2024春", "李老师",
     "王园长", "作废", "小一班", 800, 0, 800, 0, 0, 0},
    {"S-3", "2024-03-05 16:00:00", "2019-09-01", "微信", "赵会计", "2024秋", "周老师", "王园长", "正常",
     "大一班", 640, 40, 500, 100, 0, QVariant()},
    {"S-4", "2024-04-01 08:00:00", "2018-08-31", "现金", "张会计", "2024春", "李老师", "陈老师", "正常",
     "大一班", 950.25, 0, 900, 0, 50.25, QVariant()},
    {"B-1", "2024-03-05 10:00:00", "2018-08-30", "现金、微信", "张会计", "2024春", "孙老师", "王园长", "作废",
     "小一班", 999, 0, 999, 0, 0, 1},
};

// Stops at the first insert that fails and returns false, which ends up in Fixture::ready. A test
// that went on with half the rows would report wrong sums instead of the real cause.
bool AddReceipts() {
    for (const Receipt& r : kReceipts) {
        // The sixteen placeholders are filled by position, so the value list must keep the order
        // of the column list. Two text columns swapped by mistake would still insert without an
        // error and show up later as filters matching the wrong receipts.
        if (!ExecSQL(QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, InDate, Paytype, "
                                    "Accountant, Term, Payee, Creator, Status, Grade, Total, Discount, "
                                    "Actual, Prepay, Unpay, IsDeleted) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QString::fromUtf8(r.number), QString::fromUtf8(r.date), QString::fromUtf8(r.inDate),
                      QString::fromUtf8(r.paytype), QString::fromUtf8(r.accountant),
                      QString::fromUtf8(r.term), QString::fromUtf8(r.payee), QString::fromUtf8(r.creator),
                      QString::fromUtf8(r.status), QString::fromUtf8(r.grade), r.total, r.discount, r.actual,
                      r.prepay, r.unpay, r.deleted}))
            return false;
    }
    return true;
}

// A database holding kReceipts, with every message box recorded instead of shown.
struct Fixture {
    // The members are initialised in the order they are declared: the database first, then the
    // prompt, then the inserts that need the database. With the prompt already in place,
    // Messages() can also show a box raised by those inserts. Keep `ready` last.
    TestDatabase db;
    ScriptedPrompt prompt;
    // The && skips the inserts when the database is not valid. Tests therefore check the database
    // first and `ready` second, so that a failure names the right cause.
    bool ready = db.IsValid() && AddReceipts();
};

// A filter from "name=value" entries: from, to, in (dates) and paytype, accountant, term, payee, creator,
// status (texts, spaces kept).
ReceiptStats::Filter MakeFilter(const QStringList& entries) {
    // Starts from a default filter, so a condition that no entry names keeps its default state. An
    // empty list gives the filter that the "none" row uses.
    ReceiptStats::Filter f;
    for (const QString& entry : entries) {
        const QString name = entry.section(u'=', 0, 0);
        // Takes everything after the first "=", so a value may itself contain "=". Nothing is
        // trimmed here: "term= 2024春 " hands over the text with both blanks, which the rows about
        // surrounding spaces depend on.
        const QString value = entry.section(u'=', 1);
        // Both helpers switch the condition on (the leading true) and store the value in one step.
        // A text that is not an ISO date would give an invalid QDate here without any error.
        const auto date = [&value](ReceiptStats::DateFilter& target) {
            target = {true, QDate::fromString(value, Qt::ISODate)};
        };
        const auto text = [&value](ReceiptStats::TextFilter& target) { target = {true, value}; };
        if (name == "from")
            date(f.beginDate);
        else if (name == "to")
            date(f.endDate);
        else if (name == "in")
            date(f.inDate);
        else if (name == "paytype")
            text(f.paytype);
        else if (name == "accountant")
            text(f.accountant);
        else if (name == "term")
            text(f.term);
        else if (name == "payee")
            text(f.payee);
        else if (name == "creator")
            text(f.creator);
        else if (name == "status")
            text(f.status);
        else
            qFatal("unknown filter %s", qPrintable(name));
    }
    return f;
}

// The built program, run without any display: should it make a window, it cannot start.
ProgramRun RunProgram(const QStringList& arguments) {
    // The leading :: picks the general helper with three arguments from the global namespace
    // rather than this wrapper of the same name.
    return ::RunProgram(QStringLiteral(RECEIPTDESK_PATH), arguments, QStringLiteral("no-such-platform"));
}

} // namespace

// Each private slot is a test. A slot whose name ends in _data fills the table for the test it is
// named after, and Qt Test runs that test once per row, with a new Fixture each time.
class TestReceiptStats : public QObject {
    Q_OBJECT

private slots:
    // The expected lists follow from kReceipts. Each row aims at one condition, and the receipts
    // are chosen so that a near miss lies next to each match.
    void filtersReceipts_data() {
        QTest::addColumn<QStringList>("filter");
        QTest::addColumn<QStringList>("numbers"); // sorted
        QTest::newRow("none: every live receipt, a void one too")
            << QStringList{} << QStringList{"S-1", "S-2", "S-3", "S-4"};
        // S-2 is dated exactly 00:00:00 on the first day and must be in; S-1 is one second earlier
        // and must be out.
        QTest::newRow("from: its whole first day")
            << QStringList{"from=2024-03-05"} << QStringList{"S-2", "S-3", "S-4"};
        // S-1 at 23:59:59 is still inside the last day. An end compared as the bare text
        // "2024-03-04" would lose it, because the longer text with a time sorts after it.
        QTest::newRow("to: its whole last day") << QStringList{"to=2024-03-04"} << QStringList{"S-1"};
        QTest::newRow("one day") << QStringList{"from=2024-03-05", "to=2024-03-05"}
                                 << QStringList{"S-2", "S-3"};
        // S-1 stores the bare date and S-2 the same date followed by a time, so an equality test
        // would miss S-2. S-4, entered one day later, must stay out.
        QTest::newRow("entry date: a prefix, time after it or not")
            << QStringList{"in=2018-08-30"} << QStringList{"S-1", "S-2"};
        // S-2 was paid with 现金、微信, which contains 现金, yet it must not appear: the whole text is
        // compared, not a part of it.
        QTest::newRow("paytype: exactly that combination")
            << QStringList{"paytype=现金"} << QStringList{"S-1", "S-4"};
        QTest::newRow("paytype: two names") << QStringList{"paytype=现金、微信"} << QStringList{"S-2"};
        QTest::newRow("accountant") << QStringList{"accountant=张会计"} << QStringList{"S-1", "S-2", "S-4"};
        // The accountant is compared as given, blanks included, while term and status in the rows
        // below are trimmed first. The difference is intended by these rows, so a common trimming
        // step for all texts would break this one.
        QTest::newRow("accountant with surrounding spaces: no match")
            << QStringList{"accountant= 张会计 "} << QStringList{};
        QTest::newRow("term with surrounding spaces: matches")
            << QStringList{"term= 2024春 "} << QStringList{"S-1", "S-2", "S-4"};
        QTest::newRow("term with full-width spaces (a Chinese input method's): matches")
            << QStringList{"term=\u30002024春\u3000"} << QStringList{"S-1", "S-2", "S-4"};
        QTest::newRow("status with surrounding spaces: matches")
            << QStringList{"status= 作废"} << QStringList{"S-2"};
        QTest::newRow("payee") << QStringList{"payee=周老师"} << QStringList{"S-3"};
        QTest::newRow("creator") << QStringList{"creator=陈老师"} << QStringList{"S-4"};
        QTest::newRow("only a binned receipt matches") << QStringList{"payee=孙老师"} << QStringList{};
        // Put into the SQL text, the quote would end the literal and the query would fail. As a
        // bound value it is an ordinary name that no receipt has, so the result is empty and
        // without error.
        QTest::newRow("a quote in a value") << QStringList{"accountant=O'Brien"} << QStringList{};
        QTest::newRow("all nine") << QStringList{"from=2024-03-05",    "to=2024-03-05",     "in=2018-08-30",
                                                 "paytype=现金、微信", "accountant=张会计", "term=2024春 ",
                                                 "payee=李老师",       "creator=王园长",    "status=作废"}
                                  << QStringList{"S-2"};
        // Same as the row above except for the status: S-2 is the one live receipt that meets the
        // other eight conditions, and its status is 作废. An empty result shows that the conditions
        // are joined with "and".
        QTest::newRow("all nine, one value off")
            << QStringList{"from=2024-03-05",    "to=2024-03-05",     "in=2018-08-30",
                           "paytype=现金、微信", "accountant=张会计", "term=2024春",
                           "payee=李老师",       "creator=王园长",    "status=正常"}
            << QStringList{};
    }
    void filtersReceipts() {
        QFETCH(QStringList, filter);
        QFETCH(QStringList, numbers);
        Fixture f;
        QVERIFY_TEST_DATABASE(f.db);
        QVERIFY(f.ready);
        const ReceiptStats::Filter value = MakeFilter(filter);

        const ReceiptStats::Query query = ReceiptStats::RowsQuery(value);
        // One parameter per question mark. A condition that adds its text but forgets its value,
        // or the reverse, shifts all later parameters, and this catches it before the query runs.
        QCOMPARE(query.params.size(), query.sql.count(u'?'));
        // The trimmed value is searched for, because that is the form a trimming filter would use.
        // An entry needs a non-empty value here, since every text contains the empty text and the
        // check would fail.
        for (const QString& entry : filter) {
            const QString text = entry.section(u'=', 1).trimmed();
            QVERIFY2(!query.sql.contains(text), qPrintable(query.sql)); // bound, never in the text
        }
        ResultSet rows;
        QVERIFY(GetQuery(rows, query.sql, query.params));
        QStringList found;
        for (int r = 0; r < rows.RecordCount(); ++r)
            found << rows.Text(r, rows.FieldIndex(QStringLiteral("ReceiptNo")));
        // The order in which the query returns rows is not under test here, so the found numbers
        // are sorted like the expected ones.
        std::sort(found.begin(), found.end());
        QCOMPARE(found, numbers);

        // The counting goes through the same conditions.
        const ReceiptStats::Result sums = ReceiptStats::Summarise(value, QString());
        QVERIFY2(sums.ok, qPrintable(sums.error));
        // With an empty group column there is one group even when nothing matches. The rows that
        // expect no receipts therefore still see one group, with a count of 0.
        QCOMPARE(sums.groups.size(), 1);
        QCOMPARE(sums.total.count, qint64(numbers.size()));
        QCOMPARE(f.prompt.Messages().size(), 0);
    }

    void rowsHaveTheListsColumnsWithoutTicks() {
        Fixture f;
        QVERIFY_TEST_DATABASE(f.db);
        QVERIFY(f.ready);
        ResultSet rows;
        const ReceiptStats::Query query = ReceiptStats::RowsQuery({});
        QVERIFY(GetQuery(rows, query.sql, query.params));
        QStringList fields;
        for (const GridColumn& c : ReceiptStats::Columns())
            fields << c.field;
        // SQLite names a plain column as the table declares it ("Id" for "id").
        QStringList names = rows.FieldNames();
        // Both lists are lowered, so letter case does not count, but the order does: the
        // comparison goes element by element. A column added to the query must be added at the
        // same place in Columns().
        for (QString& name : names)
            name = name.toLower();
        for (QString& field : fields)
            field = field.toLower();
        QCOMPARE(names, fields);
        QVERIFY(!fields.contains(QStringLiteral("selected")));
        // Fixes the first five positions by name, because the comparison above would still pass if
        // both lists were reordered together.
        QCOMPARE(fields.mid(0, 5), QStringList({"id", "status", "voidreason", "receiptno", "receiptdate"}));
    }

    // The sums can be checked against kReceipts without B-1. For all receipts, 应收 is 1200.50 + 800
    // + 640 + 950.25 = 3590.75; counting the binned 999 as well would give 4589.75.
    void sumsPerGroup_data() {
        QTest::addColumn<QString>("groupBy");
        QTest::addColumn<QStringList>("lines"); // TableLines without the header
        QTest::newRow("all") << ""
                             << QStringList{"全部单据\t4\t3590.75\t140.00\t3300.50\t100.00\t50.25",
                                            "合计\t4\t3590.75\t140.00\t3300.50\t100.00\t50.25"};
        // S-3 and S-4 give 640 + 950.25 = 1590.25 for 大一班, S-1 and S-2 give 2000.50 for 小一班. The
        // closing 合计 line is the same in every grouping, as grouping may not change the total.
        QTest::newRow("class") << "Grade"
                               << QStringList{"大一班\t2\t1590.25\t40.00\t1400.00\t100.00\t50.25",
                                              "小一班\t2\t2000.50\t100.00\t1900.50\t0.00\t0.00",
                                              "合计\t4\t3590.75\t140.00\t3300.50\t100.00\t50.25"};
        // "Month" is a group name without a column of that name in the inserted data: its labels
        // are the year and month of ReceiptDate. S-1 to S-3 fall in 2024-03, S-4 in 2024-04.
        QTest::newRow("month") << "Month"
                               << QStringList{"2024-03\t3\t2640.50\t140.00\t2400.50\t100.00\t0.00",
                                              "2024-04\t1\t950.25\t0.00\t900.00\t0.00\t50.25",
                                              "合计\t4\t3590.75\t140.00\t3300.50\t100.00\t50.25"};
        QTest::newRow("status") << "Status"
                                << QStringList{"作废\t1\t800.00\t0.00\t800.00\t0.00\t0.00",
                                               "正常\t3\t2790.75\t140.00\t2500.50\t100.00\t50.25",
                                               "合计\t4\t3590.75\t140.00\t3300.50\t100.00\t50.25"};
    }
    void sumsPerGroup() {
        QFETCH(QString, groupBy);
        QFETCH(QStringList, lines);
        Fixture f;
        QVERIFY_TEST_DATABASE(f.db);
        QVERIFY(f.ready);
        const ReceiptStats::Result result = ReceiptStats::Summarise({}, groupBy);
        QVERIFY2(result.ok, qPrintable(result.error));
        // The grouping is passed again because the header's first title depends on it. That title
        // is left out of the check below; the test of the program's output shows it for "Month",
        // as 月份.
        const QStringList table = ReceiptStats::TableLines(result, groupBy);
        QCOMPARE(table.mid(1), lines);
        QVERIFY(table.first().endsWith(QStringLiteral("\t张数\t应收\t减免\t实收\t预付\t未收")));
    }

    // A column name cannot be bound as a parameter and has to stand in the SQL text, so unknown
    // names must be refused before any query is built. Accepted names are matched with their
    // letter case: "grade" is refused although "Grade" is valid.
    void refusesUnknownGroupColumn() {
        Fixture f;
        QVERIFY_TEST_DATABASE(f.db);
        QVERIFY(f.ready);
        for (const QString& column : {QStringLiteral("StudentName"), QStringLiteral("grade"),
                                      QStringLiteral("Grade; drop table tb_ReceiptMain")}) {
            QVERIFY(!ReceiptStats::SumsQuery({}, column));
            const ReceiptStats::Result result = ReceiptStats::Summarise({}, column);
            QVERIFY(!result.ok);
            QVERIFY2(result.error.contains(QStringLiteral("不能按")), qPrintable(result.error));
        }
    }

    // Amounts whose cents a double holds just below the whole fen (0.29 * 100 = 28.999…): truncating them
    // or adding them as floating point loses cents.
    void sumsAreExactToTheCent() {
        Fixture f;
        QVERIFY_TEST_DATABASE(f.db);
        QVERIFY(f.ready);
        QList<SqlParams> rows;
        // The numbers run from N00001 to N03000, padded to five digits, so each receipt has its
        // own number.
        for (int i = 1; i <= 3000; ++i)
            rows.append({QStringLiteral("N%1").arg(i, 5, 10, QLatin1Char('0')), "2024-05-01 08:00:00",
                         "中一班", 0.29, 1.15, 0.57, 0.1, 0.2});
        QVERIFY(InsertRows(
            "tb_ReceiptMain",
            {"ReceiptNO", "ReceiptDate", "Grade", "Total", "Discount", "Actual", "Prepay", "Unpay"}, rows));
        ReceiptStats::Filter filter;
        // The fixture's receipts are dated March and April, so starting at 1 May leaves just the
        // 3000 rows added above, all in one class and therefore in one group.
        filter.beginDate = {true, QDate(2024, 5, 1)};
        const ReceiptStats::Result result = ReceiptStats::Summarise(filter, QStringLiteral("Grade"));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.groups.size(), 1);
        QCOMPARE(result.total.count, qint64(3000));
        // The sums are whole fen: 0.29 yuan is 29 fen, and 3000 × 29 = 87000. Cutting 28.999… down
        // to 28 would give 84000.
        QCOMPARE(result.total.total, qint64(87000));
        QCOMPARE(result.total.discount, qint64(345000));
        QCOMPARE(result.total.actual, qint64(171000));
        QCOMPARE(result.total.prepay, qint64(30000));
        QCOMPARE(result.total.unpay, qint64(60000));
    }

    // The sign must survive when the yuan part is zero, as with -5. The last amount has
    // 9007199254740993 yuan, one more than 2 to the power 53, which a double cannot hold, so a
    // conversion by way of floating point would change its digits.
    void writesFenWithTwoDecimals() {
        QCOMPARE(ReceiptStats::FenText(0), QStringLiteral("0.00"));
        QCOMPARE(ReceiptStats::FenText(5), QStringLiteral("0.05"));
        QCOMPARE(ReceiptStats::FenText(-5), QStringLiteral("-0.05"));
        QCOMPARE(ReceiptStats::FenText(-123456), QStringLiteral("-1234.56"));
        QCOMPARE(ReceiptStats::FenText(900719925474099312), QStringLiteral("9007199254740993.12"));
    }

    void programPrintsTheTable() {
        Fixture f;
        QVERIFY_TEST_DATABASE(f.db);
        QVERIFY(f.ready);
        // Closes this process's connection once the receipts are stored, so that the program
        // started below works on the data by itself.
        DatabaseSession::CloseConnection();
        // The term drops S-3 (2024秋), and S-1, S-2 and S-4 remain: 1200.50 + 800 + 950.25 =
        // 2950.75. The blanks around the term show that it is trimmed on this path too.
        const ProgramRun run = RunProgram({"--stats", "--group-by", "Month", "--term", " 2024春 ", "--from",
                                           "2024-03-01", "--data", f.db.Path()});
        // Checked before the exit code, which has a meaning only for a program that ran to its
        // end.
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("月份\t张数\t应收\t减免\t实收\t预付\t未收\n"
                                         "2024-03\t2\t2000.50\t100.00\t1900.50\t0.00\t0.00\n"
                                         "2024-04\t1\t950.25\t0.00\t900.00\t0.00\t50.25\n"
                                         "合计\t3\t2950.75\t100.00\t2800.50\t0.00\t50.25\n"));
    }

    // Exit code 2 stands for a command line that cannot be accepted, 1 for a correct one whose
    // database is not there. The fragment is the part of the message that tells the user what was
    // wrong.
    void programRefuses_data() {
        QTest::addColumn<QStringList>("arguments"); // DATA stands for the folder
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("fragment");
        const QStringList base{"--stats", "--data", "DATA"};
        QTest::newRow("unknown group column")
            << base + QStringList{"--group-by", "StudentName"} << true << 2 << "不能按 StudentName 分组";
        QTest::newRow("group column missing")
            << base + QStringList{"--group-by"} << true << 2 << "--group-by 后面缺少";
        // February 2024 has 29 days, so the text has the right form but is no date. The message
        // must repeat it as typed.
        QTest::newRow("bad date") << base + QStringList{"--from", "2024-02-30"} << true << 2 << "2024-02-30";
        QTest::newRow("from after to")
            << base + QStringList{"--from", "2024-03-06", "--to", "2024-03-05"} << true << 2 << "晚于";
        // Does not build on `base`, because the faulty part is the --stats option itself, which
        // base already holds in its correct form.
        QTest::newRow("a value for --stats")
            << QStringList{"--stats=all", "--data", "DATA"} << true << 2 << "--stats 后面不带值";
        QTest::newRow("unknown option")
            << base + QStringList{"--grade", "小一班"} << true << 2 << "未知的选项：--grade";
        QTest::newRow("option twice")
            << base + QStringList{"--term", "a", "--term", "b"} << true << 2 << "--term 只能给一次";
        QTest::newRow("missing database") << base << false << 1 << "找不到数据库文件";
    }
    void programRefuses() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDatabase);
        QFETCH(int, exitCode);
        QFETCH(QString, fragment);
        Fixture f;
        QVERIFY_TEST_DATABASE(f.db);
        QVERIFY(f.ready);
        DatabaseSession::CloseConnection();
        QTemporaryDir empty;
        // Replaces the text DATA inside every argument. The match is case-sensitive, so the option
        // --data stays as it is. Without a database the folder exists but is empty, which tests a
        // missing file rather than a missing folder.
        arguments.replaceInStrings(QStringLiteral("DATA"), withDatabase ? f.db.Path() : empty.path());
        const ProgramRun run = RunProgram(arguments);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, exitCode);
        // A refusal leaves standard output empty, so a script that reads the table from there gets
        // no error text mixed in.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(fragment), qPrintable(run.err));
        // One message; a wrong command line is followed by how to write it.
        const QStringList lines = run.err.trimmed().split(u'\n');
        // After trimming the final line break, exit code 2 means two lines (message and usage) and
        // exit code 1 just the message, as the usage would not help with a missing file.
        QCOMPARE(lines.size(), exitCode == 2 ? 2 : 1);
        if (exitCode == 2)
            QVERIFY(lines.last().contains(QStringLiteral("--stats")));
    }
};

// Runs the tests with a QCoreApplication and so without a display. The moc file included below is
// needed because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestReceiptStats)
#include "tst_receiptstats.moc"
