/*
 * Exercises the receipt number generator, its preview, its settings save and its formatting
 * helpers against a test database. The single row of tb_ReceiptNO holds both the settings and the
 * counter: a test writes that row, stores receipts that occupy numbers, asks for a number and then
 * compares the text returned and the counter left behind. Around each test and each data row, init
 * and cleanup supply the database, a prompt that collects messages and a clock that stands still
 * until a test moves or replaces it. A message still held by the prompt at the end fails the test.
 */
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "receipts/ReceiptNumbering.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <QTest>

namespace {

// Expected texts such as 20180101 and the 0930 in the preview rows are derived from this moment,
// so changing it means changing them too.
const QDateTime kNewYear(QDate(2018, 1, 1), QTime(9, 30));

// The counter columns of tb_ReceiptNO as one comparable value. The defaults of -1 mark a row that
// could not be read; no expected counter in these tests contains -1, so a failed read shows up as
// a mismatch.
struct Counter {
    qint64 numLong = -1;
    qint64 currDay = -1;
    qint64 currNum = -1;
    bool operator==(const Counter&) const = default;
};

// QCOMPARE finds this overload through the namespace of Counter and prints its text when two
// counters differ. Qt Test releases the result with delete[], which is why it is a qstrdup copy
// and not a pointer into the temporary byte array.
char* toString(const Counter& c) {
    return qstrdup(QStringLiteral("NumLong %1, CurrDay %2, CurrNum %3")
                       .arg(c.numLong)
                       .arg(c.currDay)
                       .arg(c.currNum)
                       .toUtf8()
                       .constData());
}

// Reads the counter from the table, not from anything the generator returns. No row, or more than
// one, gives the -1 defaults just as a failed query does.
Counter StoredCounter() {
    ResultSet row;
    if (!GetQuery(row, "select NumLong, CurrDay, CurrNum from tb_ReceiptNO") || row.RecordCount() != 1)
        return {};
    return {row.AsInteger("NumLong"), row.AsInteger("CurrDay"), row.AsInteger("CurrNum")};
}

// Overwrites settings and counter together. There is no where clause, because the table is
// expected to hold one row; with an empty table nothing would be stored. A true overAgain is
// stored as -1, not 1, and the test of the settings save expects the same value.
bool SetNumbering(const QString& prefix, const QString& pattern, int width, bool overAgain, qint64 currDay,
                  qint64 currNum) {
    return ExecSQL("update tb_ReceiptNO set CustomText = ?, FormatDate = ?, NumLong = ?, OverAgain = ?,"
                   " CurrDay = ?, CurrNum = ?",
                   {prefix, pattern, width, overAgain ? -1 : 0, currDay, currNum});
}

// A receipt outside the recycle bin gets NULL in IsDeleted, not 0. The number is the only other
// column filled in, which is enough for it to count as taken.
bool AddReceipt(const QString& number, bool inRecycleBin = false) {
    return ExecSQL("insert into tb_ReceiptMain (ReceiptNO, IsDeleted) values (?, ?)",
                   {number, inRecycleBin ? QVariant(1) : QVariant()});
}

// Receipts numbered fixed + first ... fixed + last, each running number padded to width.
bool AddReceiptRun(const QString& fixed, int first, int last, int width) {
    QList<SqlParams> rows;
    // Both ends are included, and rightJustified does not cut longer numbers. With fixed 180101,
    // first 1, last 5 and width 4 the run is 1801010001 to 1801010005.
    for (int i = first; i <= last; ++i)
        rows.append({fixed + QString::number(i).rightJustified(width, QLatin1Char('0'))});
    // The whole run goes in through one call, which matters for the runs of nearly ten thousand
    // receipts below.
    return InsertRows(QStringLiteral("tb_ReceiptMain"), {QStringLiteral("ReceiptNO")}, rows);
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no counter
    // or receipt carries over from one row to the next.
    void init() {
        // The date pattern and padding tests need no database, and making one takes a while.
        static const QSet<QByteArray> withoutDatabase{
            "formatReceiptDate", "formatReceiptDateUsesTheTwentyFourHourClock", "padReceiptNumber"};
        // Names are compared as text with the running function. A renamed test that is missing
        // from the set still works but pays for a database, while a listed test that starts using
        // the database would find m_db null.
        if (!withoutDatabase.contains(QTest::currentTestFunction())) {
            m_db = std::make_unique<TestDatabase>();
            QVERIFY_TEST_DATABASE(*m_db);
        }
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_now = kNewYear;
        // The lambda reads m_now at each call, so a test moves the time by assigning m_now and
        // need not install a clock again.
        AppEnvironment::SetClock([this] { return m_now; });
    }
    void cleanup() {
        // The clock goes first: it refers to this object or, in the tests that install their own,
        // to local variables that no longer exist once the test function has returned.
        AppEnvironment::SetClock({});
        // Tests that provoke messages have to clear the prompt before they end. value(0) is used
        // for the text because it also works on an empty list, where first() would not be allowed.
        QVERIFY2(m_prompt->Messages().isEmpty(), qPrintable(m_prompt->Messages().value(0).text));
        m_prompt.reset();
        m_db.reset();
    }

    // The number is issued again until a receipt carries it.
    void sameNumberUntilAReceiptTakesIt() {
        // CurrNum holds the number issued last, not the next free one, and a generation begins by
        // trying it again. That is why the second call still returns 0001, and why the counter
        // moves to 2 only after a receipt has been stored with 0001.
        QVERIFY(SetNumbering("", "yyyyMMdd", 4, true, 0, 1));
        QCOMPARE(NextReceiptNo(), QStringLiteral("201801010001"));
        QCOMPARE(StoredCounter(), (Counter{4, 20180101, 1}));
        QCOMPARE(NextReceiptNo(), QStringLiteral("201801010001"));
        QVERIFY(AddReceipt("201801010001"));
        QCOMPARE(NextReceiptNo(), QStringLiteral("201801010002"));
        QCOMPARE(StoredCounter(), (Counter{4, 20180101, 2}));
    }

    // The running number restarts at 1 when overAgain is on and the stored CurrDay is earlier than
    // today. With an equal or later CurrDay, or with overAgain off, it goes on from CurrNum.
    void dailyRestart_data() {
        QTest::addColumn<bool>("overAgain");
        QTest::addColumn<qint64>("currDay");
        QTest::addColumn<qint64>("currNum");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qint64>("storedNum");

        const QDateTime jan2(QDate(2018, 1, 2), QTime(8, 0));
        // A start number saved in the settings dialog leaves CurrDay as it was, so the first number of the
        // day still starts from 1.
        QTest::newRow("on, first of a new day")
            << true << qint64(20180101) << qint64(57) << QStringList() << jan2 << "201801020001" << qint64(1);
        // The restart sets the number to 1 and the search for a free one follows, so 1 and 2 are
        // stepped past and 3 is both issued and stored.
        QTest::newRow("on, new day, 1 and 2 already taken")
            << true << qint64(20180101) << qint64(57) << QStringList{"201801020001", "201801020002"} << jan2
            << "201801020003" << qint64(3);
        QTest::newRow("on, same day continues") << true << qint64(20180102) << qint64(57) << QStringList()
                                                << jan2 << "201801020057" << qint64(57);
        // A CurrDay of 0 counts as earlier than 20180102, so it causes a restart like any past
        // day.
        QTest::newRow("on, CurrDay never written")
            << true << qint64(0) << qint64(57) << QStringList() << jan2 << "201801020001" << qint64(1);
        QTest::newRow("off, new day continues") << false << qint64(20180101) << qint64(57) << QStringList()
                                                << jan2 << "201801020057" << qint64(57);
        // 20180105 is later than 20180102. Restarting on any difference, and not just on an
        // earlier day, would give 0001 here.
        QTest::newRow("on, clock gone back: no restart")
            << true << qint64(20180105) << qint64(57) << QStringList() << jan2 << "201801020057"
            << qint64(57);
        // Days are compared as yyyyMMdd integers, which keep their order across a year end:
        // 20171231 is less than 20180101.
        QTest::newRow("on, new year") << true << qint64(20171231) << qint64(300) << QStringList() << kNewYear
                                      << "201801010001" << qint64(1);
    }
    void dailyRestart() {
        QFETCH(bool, overAgain);
        QFETCH(qint64, currDay);
        QFETCH(qint64, currNum);
        QFETCH(QStringList, taken);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        QFETCH(qint64, storedNum);
        QVERIFY(SetNumbering("", "yyyyMMdd", 4, overAgain, currDay, currNum));
        for (const QString& number : taken)
            QVERIFY(AddReceipt(number));
        // Replaces the time set by init, and has to happen before the number is requested.
        m_now = now;
        QCOMPARE(NextReceiptNo(), expected);
        // CurrDay is today's date, also when the clock has gone back.
        QCOMPARE(StoredCounter(), (Counter{4, now.date().toString("yyyyMMdd").toLongLong(), storedNum}));
    }

    // A number wider than the width is written in full; the width grows by one at the next generation.
    void widening() {
        // The width check looks at the CurrNum a generation starts from, not at the number it ends
        // with. The first call starts from 9999, which fits four digits, so NumLong stays 4
        // although 10000 is issued; the second starts from 10000 and raises NumLong to 5.
        QVERIFY(SetNumbering("", "yyyyMMdd", 4, true, 20180101, 9999));
        QVERIFY(AddReceipt("201801019999"));
        QCOMPARE(NextReceiptNo(), QStringLiteral("2018010110000"));
        QCOMPARE(StoredCounter(), (Counter{4, 20180101, 10000}));
        QCOMPARE(NextReceiptNo(), QStringLiteral("2018010110000"));
        QCOMPARE(StoredCounter(), (Counter{5, 20180101, 10000}));
        // The daily restart resets the number but not the width, so the next day begins with 00001
        // in five digits.
        m_now = m_now.addDays(1);
        QCOMPARE(NextReceiptNo(), QStringLiteral("2018010200001"));
        QCOMPARE(StoredCounter(), (Counter{5, 20180102, 1}));
    }

    // The numbering dialog's settings: a width outside 1 to 12 stores nothing and says why.
    void savingRefusesWidthsOutsideTheRange_data() {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<QString>("problem");
        // An empty problem text means the width is accepted. The rows sit on both sides of each
        // limit: 0 is refused and 1 accepted, 12 accepted and 13 refused.
        QTest::newRow("zero") << qint64(0) << "递增数长度不能小于1";
        QTest::newRow("negative") << qint64(-3) << "递增数长度不能小于1";
        QTest::newRow("one") << qint64(1) << "";
        QTest::newRow("twelve") << qint64(12) << "";
        QTest::newRow("thirteen") << qint64(13) << "递增数长度不能大于12";
        QTest::newRow("the width that stalled the dialog") << qint64(99999999) << "递增数长度不能大于12";
    }
    void savingRefusesWidthsOutsideTheRange() {
        QFETCH(qint64, width);
        QFETCH(QString, problem);
        // Apart from CurrDay, each stored value differs from the one about to be saved, so a
        // refused save that still wrote part of the settings would be noticed.
        QVERIFY(SetNumbering("SJ", "yyyyMMdd", 5, false, 20171231, 12));
        NumberingSettings settings;
        // The blanks around the prefix are removed on saving; the stored text is expected to be
        // NEU.
        settings.prefix = QStringLiteral("  NEU ");
        settings.pattern = QStringLiteral("yyMM");
        settings.width = width;
        settings.overAgain = true;
        settings.start = 42;
        QCOMPARE(SaveNumberingSettings(settings), problem);
        // The check can also be called by itself and must give the same text as the save.
        QCOMPARE(NumberWidthProblem(width), problem);
        ResultSet row;
        QVERIFY(GetQuery(
            row, "select CustomText, FormatDate, NumLong, OverAgain, CurrDay, CurrNum from tb_ReceiptNO"));
        QStringList stored;
        for (int field = 0; field < row.FieldCount(); ++field)
            stored << row.Text(0, field);
        // For width 12 the row reads NEU|yyMM|12|-1|20171231|42. The start value lands in CurrNum,
        // while CurrDay keeps its old 20171231, which is what lets a daily restart override a
        // newly saved start number.
        QCOMPARE(stored.join(u'|'), problem.isEmpty()
                                        ? QStringLiteral("NEU|yyMM|%1|-1|20171231|42").arg(width)
                                        : QStringLiteral("SJ|yyyyMMdd|5|0|20171231|12"));
    }

    // A width stored before widths were checked (or through the developer console) pads no further than 12
    // digits, and the generator stores the width it used.
    void storedWidthBeyondTheRangePadsTwelveDigits() {
        // The 7 is padded to 000000000007 behind 180101, and NumLong comes back as 12 in place of
        // the stored value.
        QVERIFY(SetNumbering("", "yyMMdd", 99999999, false, 20180101, 7));
        QCOMPARE(NextReceiptNo(), QStringLiteral("180101000000000007"));
        QCOMPARE(StoredCounter(), (Counter{12, 20180101, 7}));
        // The preview applies the same upper limit to the width it is given. A width of 0 is not
        // raised to 1 there; it just means no padding, hence 1801017.
        QCOMPARE(PreviewReceiptNo("", "yyMMdd", 7, 999999), QStringLiteral("180101000000000007"));
        QCOMPARE(PreviewReceiptNo("", "yyMMdd", 7, 0), QStringLiteral("1801017"));
    }

    void wideningIsOneDigitPerGeneration() {
        // The number has seven digits, yet NumLong goes from 4 to 5 and then to 6 instead of
        // jumping to 7. The issued text is the same both times, because padding to 5 or 6 does not
        // change a seven-digit number.
        QVERIFY(SetNumbering("", "yyyyMMdd", 4, false, 20180101, 1234567));
        QCOMPARE(NextReceiptNo(), QStringLiteral("201801011234567"));
        QCOMPARE(StoredCounter(), (Counter{5, 20180101, 1234567}));
        QCOMPARE(NextReceiptNo(), QStringLiteral("201801011234567"));
        QCOMPARE(StoredCounter(), (Counter{6, 20180101, 1234567}));
    }

    // A start number below the numbers in use is harmless: every taken number is stepped past.
    void takenNumbersAreSteppedPast() {
        // The gap at 6 is used before anything after 7. Once 6 is taken too, the next call starts
        // from the stored 6, passes 6 and 7 and stops at 8.
        QVERIFY(SetNumbering("", "yyMMdd", 4, false, 20180101, 1));
        QVERIFY(AddReceiptRun("180101", 1, 5, 4));
        QVERIFY(AddReceipt("1801010007"));
        QCOMPARE(NextReceiptNo(), QStringLiteral("1801010006"));
        QVERIFY(AddReceipt("1801010006"));
        QCOMPARE(NextReceiptNo(), QStringLiteral("1801010008"));
        QCOMPARE(StoredCounter(), (Counter{4, 20180101, 8}));
    }

    // Ten thousand numbers in a row, past the point where the number outgrows the width (…10000 sorts
    // before …9999 as text), with look-alikes of other lengths and days around them.
    void longRunOfTakenNumbers() {
        QVERIFY(SetNumbering("", "yyMMdd", 4, false, 20180101, 1));
        QVERIFY(AddReceiptRun("180101", 1, 9999, 4));
        // Numbers above 9999 are stored with five digits, as the generator writes them at width 4,
        // so these three continue the taken run and leave 10003 as the first free number.
        QVERIFY(AddReceiptRun("180101", 10000, 10002, 5));
        QVERIFY(AddReceiptRun("180101", 1, 20, 6));   // 180101000001 …
        QVERIFY(AddReceiptRun("180101", 1, 20, 3));   // 180101001 …
        QVERIFY(AddReceiptRun("180102", 1, 100, 4));  // the next day
        // These have eleven characters, like 18010110000, but end in 00001 to 00100. At width 4
        // the generator writes such small numbers with four digits, so none of these equals a
        // candidate.
        QVERIFY(AddReceiptRun("1801010", 1, 100, 4)); // 18010100001 …
        // Begins with the number that should be found free. A look-up matching only the beginning
        // of the text would skip 10003.
        QVERIFY(AddReceipt("18010110003x"));
        QCOMPARE(NextReceiptNo(), QStringLiteral("18010110003"));
        QCOMPARE(StoredCounter(), (Counter{4, 20180101, 10003}));
        // The first call started from 1 and left the width at 4. This one starts from 10003, so
        // the width becomes 5 while the number, still unused, is repeated.
        QCOMPARE(NextReceiptNo(), QStringLiteral("18010110003"));
        QCOMPARE(StoredCounter(), (Counter{5, 20180101, 10003}));
    }

    void recycleBinKeepsItsNumbers() {
        // Deleted and live receipts alternate here, and all three block their number. Otherwise a
        // receipt restored from the bin could share its number with a newer one.
        QVERIFY(SetNumbering("", "yyyyMMdd", 4, false, 20180101, 1));
        QVERIFY(AddReceipt("201801010001", /*inRecycleBin=*/true));
        QVERIFY(AddReceipt("201801010002"));
        QVERIFY(AddReceipt("201801010003", /*inRecycleBin=*/true));
        QCOMPARE(NextReceiptNo(), QStringLiteral("201801010004"));
    }

    // Only a receipt with exactly the same text takes a number.
    void onlyTheExactTextIsTaken_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        // The lower-case receipt does not occupy SJ-1801010001, so number 1 is issued even though
        // number 2 is taken.
        QTest::newRow("letters, other case")
            << "SJ-" << QStringList{"sj-1801010001", "SJ-1801010002"} << "SJ-1801010001";
        QTest::newRow("trailing blank, longer, shorter")
            << "SJ" << QStringList{"SJ1801010001 ", "SJ18010100010", "SJ180101001", " SJ1801010001"}
            << "SJ1801010001";
        // The quote, percent sign and underscore are compared as plain characters. The first
        // receipt takes number 1; the second has an x where the quote belongs, so number 2 is
        // free.
        QTest::newRow("quote and LIKE characters")
            << "O'K%_" << QStringList{"O'K%_1801010001", "OxK%_1801010002"} << "O'K%_1801010002";
        QTest::newRow("Chinese prefix")
            << "收据" << QStringList{"收据1801010001", "收据1801010002"} << "收据1801010003";
        // The full number is 18, then 180101, then the running part. 1801010001 is the same number
        // without the prefix and takes nothing.
        QTest::newRow("prefix of digits")
            << "18" << QStringList{"181801010001", "1801010001"} << "181801010002";
    }
    void onlyTheExactTextIsTaken() {
        QFETCH(QString, prefix);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QVERIFY(SetNumbering(prefix, "yyMMdd", 4, false, 20180101, 1));
        for (const QString& number : taken)
            QVERIFY(AddReceipt(number));
        QCOMPARE(NextReceiptNo(), expected);
    }

    // Settings changed between two generations take effect at the next one; stored numbers stay.
    void settingsChangesApplyToTheNextNumber() {
        QVERIFY(SetNumbering("", "yyMMdd", 4, false, 20180101, 1));
        QVERIFY(AddReceipt(NextReceiptNo()));
        // Only the text settings change; CurrNum stays 1. The number 1 is then issued a second
        // time, because A2018-01-01/0001 is a different text from the stored 1801010001.
        QVERIFY(ExecSQL("update tb_ReceiptNO set CustomText = ?, FormatDate = ?", {"A", "yyyy-MM-dd/"}));
        QCOMPARE(NextReceiptNo(), QStringLiteral("A2018-01-01/0001"));
        ResultSet rows;
        QVERIFY(GetQuery(rows, "select ReceiptNO from tb_ReceiptMain"));
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.Text(0, 0), QStringLiteral("1801010001"));
    }

    // Every candidate reads the clock again. The clock here moves on a minute per reading, and the first
    // five running numbers are taken at every minute of the hour; the sixth is free. The day is read once,
    // then each candidate reads once, so the sixth candidate carries the seventh reading's minute.
    void eachCandidateReadsTheClock() {
        QVERIFY(SetNumbering("", "HHmm", 4, false, 20180101, 1));
        // Fills 10000001 to 10000005, 10010001 to 10010005 and so on up to minute 59, so the
        // outcome does not depend on the minute a candidate carries.
        for (int minute = 0; minute < 60; ++minute)
            QVERIFY(AddReceiptRun(QStringLiteral("10%1").arg(minute, 2, 10, QLatin1Char('0')), 1, 5, 4));
        QDateTime clock(QDate(2018, 1, 1), QTime(10, 0));
        int readings = 0;
        // Returns the time before moving it on, so reading 1 gives 10:00 and reading 7 gives
        // 10:06. The variables are captured by reference and live only as long as this test
        // function.
        AppEnvironment::SetClock([&] {
            ++readings;
            const QDateTime now = clock;
            clock = clock.addSecs(60);
            return now;
        });
        QCOMPARE(NextReceiptNo(), QStringLiteral("10060006"));
        QCOMPARE(readings, 7);
        QCOMPARE(StoredCounter(), (Counter{4, 20180101, 6}));
    }

    // When the day changes while the generator steps, the new day's receipts are the ones looked at.
    void dayChangesWhileStepping() {
        // 201801010003 is free, but by the third candidate the date has become January 2nd, where
        // 0003 is taken. A date kept from the start of the call would give 201801010003 instead.
        QVERIFY(SetNumbering("", "yyyyMMdd", 4, false, 20180101, 1));
        for (const char* number : {"201801010001", "201801010002", "201801020003"})
            QVERIFY(AddReceipt(number));
        QDateTime clock(QDate(2018, 1, 1), QTime(23, 59, 59, 997));
        AppEnvironment::SetClock([&] {
            const QDateTime now = clock;
            clock = clock.addMSecs(1);
            return now;
        });
        // The day at .997, 0001 at .998, 0002 at .999, 0003 and 0004 on the new day.
        QCOMPARE(NextReceiptNo(), QStringLiteral("201801020004"));
        // CurrDay comes from the first reading, so it still says January 1st although the issued
        // number carries the 2nd.
        QCOMPARE(StoredCounter(), (Counter{4, 20180101, 4}));
    }

    // A failed look-up is reported and the candidate issued; an unreadable settings row gives no number.
    void databaseFailures() {
        QVERIFY(SetNumbering("", "yyyyMMdd", 4, false, 20180101, 5));
        // Without the receipt table the look-up for taken numbers fails, while the settings row
        // stays readable.
        ExecSQL("drop table tb_ReceiptMain");
        QCOMPARE(NextReceiptNo(), QStringLiteral("201801010005"));
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().kind, UiPrompt::Kind::Error);
        // (A server names the table as it keeps it, in lower case.)
        QVERIFY(m_prompt->Messages().first().text.contains("tb_ReceiptMain", Qt::CaseInsensitive));
        // The direct look-up also answers false on failure and adds a second message, so false
        // alone does not prove that a number is free.
        QVERIFY(!ReceiptNoExists("201801010005"));
        QCOMPARE(m_prompt->Messages().size(), 2);
        QCOMPARE(StoredCounter(), (Counter{4, 20180101, 5}));

        m_prompt->Clear();
        // A missing row gives an empty number and no message, whereas a missing table further down
        // gives an empty number and one message. Callers have to test for the empty text itself.
        QVERIFY(ExecSQL("delete from tb_ReceiptNO"));
        QCOMPARE(NextReceiptNo(), QString());
        QVERIFY(m_prompt->Messages().isEmpty());
        ExecSQL("drop table tb_ReceiptNO");
        QCOMPARE(NextReceiptNo(), QString());
        QCOMPARE(m_prompt->Messages().size(), 1);
        // Empties the prompt again, since cleanup fails on any message left in it.
        m_prompt->Clear();
    }

    // The look-up finds receipts in the recycle bin too, and it treats case, a trailing blank and
    // a missing last digit as differences. The last text contains quotes and is compared as an
    // ordinary value, so it matches no receipt.
    void receiptNoExists() {
        QVERIFY(AddReceipt("SJ0001"));
        QVERIFY(AddReceipt("SJ0002", /*inRecycleBin=*/true));
        QVERIFY(ReceiptNoExists("SJ0001"));
        QVERIFY(ReceiptNoExists("SJ0002"));
        QVERIFY(!ReceiptNoExists("sj0001"));
        QVERIFY(!ReceiptNoExists("SJ0001 "));
        QVERIFY(!ReceiptNoExists("SJ000"));
        QVERIFY(!ReceiptNoExists("' or '1'='1"));
    }

    void formatReceiptDate_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // 2018-03-04 (a Sunday) 05:06:07.089: every field is a single digit or shorter than its width.
        QTest::newRow("yyMMdd") << "yyMMdd"
                                << "180304";
        QTest::newRow("yyyyMMdd") << "yyyyMMdd"
                                  << "20180304";
        QTest::newRow("yyyyMMddHH") << "yyyyMMddHH"
                                    << "2018030405";
        QTest::newRow("yyyyMMddHHmm") << "yyyyMMddHHmm"
                                      << "201803040506";
        QTest::newRow("yyyyMMddHHmmss") << "yyyyMMddHHmmss"
                                        << "20180304050607";
        QTest::newRow("yyyyMMddHHmmssZZZ") << "yyyyMMddHHmmssZZZ"
                                           << "20180304050607089";
        // Letters work in either case, so mm has to be told apart by position: after yyyy it is
        // the month, 03, and directly after hh it is the minute, 06.
        QTest::newRow("lower case") << "yyyymmddhhmmsszzz"
                                    << "20180304050607089";
        QTest::newRow("upper case") << "YYYYMMDDHHMMSSZZZ"
                                    << "20180304050607089";
        QTest::newRow("mm alone is the month") << "mm"
                                               << "03";
        QTest::newRow("mm before the hour is the month") << "mmhh"
                                                         << "0305";
        // A separator or quoted text between hour and mm keeps the minute meaning, but a letter
        // that is no field, like the x below, ends it and mm is the month again.
        QTest::newRow("mm after hour and separator") << "hh:mm"
                                                     << "05:06";
        QTest::newRow("mm after hour and quoted text") << "hh'h'mm"
                                                       << "05h06";
        QTest::newRow("mm after another letter") << "hhxmm"
                                                 << "05x03";
        // After the hour even four m give the two-digit minute, 06, and not the name of the month.
        QTest::newRow("long m run after the hour") << "hhmmmmdd"
                                                   << "050604";
        QTest::newRow("separators") << "yyyy-MM-dd HH:nn:ss.zzz"
                                    << "2018-03-04 05:06:07.089";
        // A single letter writes the value without padding, so 89 milliseconds appear as 89 where
        // zzz gives 089.
        QTest::newRow("single letters") << "y/m/d h:n:s.z"
                                        << "18/3/4 5:6:7.89";
        QTest::newRow("four-digit year from three letters") << "yyy"
                                                            << "2018";
        // A change of case ends a run: Y alone gives 18, and the following yyy gives 2018.
        QTest::newRow("mixed-case run is two fields") << "Yyyy"
                                                      << "182018";
        QTest::newRow("quoted text") << "'No.'yyyy\"年dd\"MM"
                                     << "No.2018年dd03";
        // An unclosed quote makes the rest of the pattern literal, and the quote itself is not
        // printed.
        QTest::newRow("unclosed quote") << "yyyy'MM"
                                        << "2018MM";
        QTest::newRow("empty quotes") << "yy''MM"
                                      << "1803";
        QTest::newRow("Chinese literals") << "yyyy年MM月dd日"
                                          << "2018年03月04日";
        QTest::newRow("other letters are literal") << "ABC-yy"
                                                   << "ABC-18";
        QTest::newRow("names") << "mmm mmmm ddd dddd"
                               << "3月 三月 周日 星期日";
        // Five d give the short date and six the long one, unlike the day and weekday names of
        // shorter runs.
        QTest::newRow("dates") << "ddddd|dddddd"
                               << "2018-03-04|2018年3月4日";
        QTest::newRow("empty") << ""
                               << "";
    }
    void formatReceiptDate() {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(FormatReceiptDate(pattern, QDateTime(QDate(2018, 3, 4), QTime(5, 6, 7, 89))), expected);
    }

    // An afternoon time is needed here, since 05:06 reads the same on both clocks. A bare h gives
    // 23, not 11.
    void formatReceiptDateUsesTheTwentyFourHourClock() {
        const QDateTime evening(QDate(2018, 12, 31), QTime(23, 59, 58, 999));
        QCOMPARE(FormatReceiptDate("yyyyMMddHHmmssZZZ", evening), QStringLiteral("20181231235958999"));
        QCOMPARE(FormatReceiptDate("h", evening), QStringLiteral("23"));
    }

    void padReceiptNumber_data() {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << qint64(7) << qint64(4) << "0007";
        QTest::newRow("exact") << qint64(1234) << qint64(4) << "1234";
        QTest::newRow("wider") << qint64(12345) << qint64(4) << "12345";
        QTest::newRow("zero") << qint64(0) << qint64(3) << "000";
        QTest::newRow("no width") << qint64(5) << qint64(0) << "5";
        // The minus sign does not count towards the width: -5 at width 4 becomes -0005, five
        // characters long.
        QTest::newRow("negative") << qint64(-5) << qint64(4) << "-0005";
    }
    void padReceiptNumber() {
        QFETCH(qint64, number);
        QFETCH(qint64, width);
        QFETCH(QString, expected);
        QCOMPARE(PadReceiptNumber(number, width), expected);
    }

    void preview_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults") << ""
                                  << "yyMMdd" << 1 << 4 << "1801010001";
        QTest::newRow("prefix trimmed") << "  SJ "
                                        << "yyyyMMdd" << 12 << 4 << "SJ201801010012";
        // The time comes from the test clock at 09:30: A, then 201801010930, then 3 padded to 03.
        QTest::newRow("with time") << "A"
                                   << "yyyyMMddHHmm" << 3 << 2 << "A20180101093003";
        QTest::newRow("wider start, no widening") << ""
                                                  << "yyMMdd" << 123456 << 4 << "180101123456";
    }
    // The preview neither restarts, widens, looks for taken numbers nor stores anything.
    void preview() {
        QFETCH(QString, prefix);
        QFETCH(QString, pattern);
        QFETCH(int, start);
        QFETCH(int, width);
        QFETCH(QString, expected);
        // The stored row has a past CurrDay with overAgain on, which would make the generator
        // restart and change the counter. The preview works from its arguments and must leave the
        // row as it is.
        QVERIFY(SetNumbering("", "yyMMdd", 4, true, 20171231, 9999));
        // The very number expected is already taken, so a preview that looked for free numbers
        // would return another one.
        QVERIFY(AddReceipt(expected));
        QCOMPARE(PreviewReceiptNo(prefix, pattern, start, width), expected);
        QCOMPARE(StoredCounter(), (Counter{4, 20171231, 9999}));
    }

private:
    // Null in the tests that init lists as needing no database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    QDateTime m_now;
};

// Runs the tests with a core application only, without a GUI. The moc include that follows is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
