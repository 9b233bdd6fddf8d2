// bench_numbering: how long the receipt-number generator takes when it has to step past a long run of
// numbers that are already taken.
//
//   bench_numbering [--rows N] [--folder DIR]
//
// Builds a fresh encrypted database holding N realistic receipts (default 100000, a year of days numbered
// yyMMdd + four digits) in DIR (default: a temporary folder, removed afterwards), then takes every running
// number 1 ... 10000 of one day of that year (the day's usual receipts plus the rest), points the counter
// at 1 and times
//   [2] NextReceiptNo, which steps past the 10,000 taken numbers,
//   [3] the same walk with one existence look-up (ReceiptNoExists) per candidate, for comparison,
//   [4] NextReceiptNo when the first candidate is free (the everyday case),
//   [5] the update that stores the counter, part of each of the above.
// The clock is fixed to that day. It prints figures and asserts nothing.

#include "bench/BenchSupport.h"
#include "db/DatabaseSession.h"
#include "db/SqlConnection.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "receipts/ReceiptNumbering.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

using namespace Bench;

namespace {

constexpr int kTaken = 10000;
constexpr int kRounds = 7;      // runs of [2] and [4]
constexpr int kPlainRounds = 3; // runs of [3]

const QDateTime kBusyDay(QDate(2026, 6, 15), QTime(14, 0));
const QString kExpected = QStringLiteral("26061510001");

bool ResetCounter(qint64 currNum) {
    return ExecSQL(
        QStringLiteral("update tb_ReceiptNO set CustomText = '', FormatDate = 'yyMMdd', NumLong = 4,"
                       " OverAgain = 0, CurrDay = 20260615, CurrNum = ?"),
        {currNum});
}

// The generator as a plain loop: one look-up per candidate.
QString PlainNextReceiptNo() {
    ResultSet row;
    if (!GetQuery(row, QStringLiteral("select * from tb_ReceiptNO")) || row.RecordCount() == 0)
        return QString();
    const QString prefix = row.AsString(QStringLiteral("CustomText"));
    const QString pattern = row.AsString(QStringLiteral("FormatDate"));
    qint64 width = row.AsInteger(QStringLiteral("NumLong"));
    qint64 number = row.AsInteger(QStringLiteral("CurrNum"));
    if (QString::number(number).size() > width)
        ++width;
    const QDate today = AppEnvironment::Now().date();
    auto candidate = [&] {
        return prefix + FormatReceiptDate(pattern, AppEnvironment::Now()) + PadReceiptNumber(number, width);
    };
    QString result = candidate();
    while (ReceiptNoExists(result)) {
        ++number;
        result = candidate();
    }
    ExecSQL(QStringLiteral("update tb_ReceiptNo set NumLong = ?, CurrDay = ?, CurrNum = ?"),
            {width, today.toString(QStringLiteral("yyyyMMdd")).toLongLong(), number});
    return result;
}

// Times `runs` calls of generate, each after the counter was put back to currNum; false after a wrong number.
bool Time(int runs, qint64 currNum, const QString& expected, QString (*generate)(), std::vector<double>* ms) {
    for (int i = 0; i < runs; ++i) {
        if (!ResetCounter(currNum))
            return false;
        QElapsedTimer timer;
        timer.start();
        const QString number = generate();
        ms->push_back(Seconds(timer) * 1000.0);
        if (number != expected) {
            Fail(QStringLiteral("got %1, expected %2").arg(number, expected));
            return false;
        }
    }
    return true;
}

QString DescribeMs(const std::vector<double>& ms) {
    const Summary s = Summarize(ms);
    QStringList runs;
    for (const double v : ms)
        runs << Num(v, 2);
    return QStringLiteral("best %1 ms, median %2 ms (runs %3)")
        .arg(Num(s.best, 2), Num(s.median, 2), runs.join(QLatin1Char(' ')));
}

int Run(int argc, char* argv[], const QString& folder, int rows) {
    // [1] in a child process; the parent has no threads yet, so forking is safe.
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;

    QCoreApplication app(argc, argv);
    AppEnvironment::SetProgramFolder(folder);
    AppEnvironment::SetClock([] { return kBusyDay; });
    DatabaseSession::LoadSettings();
    SqlError error;
    if (!DatabaseSession::Connection(&error)) {
        Fail(error.message);
        return 1;
    }

    ResultSet count;
    if (!GetQuery(count,
                  QStringLiteral("select count(*) from tb_ReceiptMain where ReceiptNO like '260615%'")))
        return 1;
    const qint64 usual = count.Integer(0, 0);
    QElapsedTimer fill;
    fill.start();
    if (!ExecSQL(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?)"
                                " insert or ignore into tb_ReceiptMain (ReceiptNO)"
                                " select '260615' || printf('%04d', i) from n"),
                 {kTaken})) {
        Fail(QStringLiteral("filling the busy day failed"));
        return 1;
    }
    Print(QStringLiteral("    2026-06-15 had %1 receipts; running numbers 1 ... %2 now all taken (%3 s)")
              .arg(usual)
              .arg(kTaken)
              .arg(Num(Seconds(fill), 2)));

    std::vector<double> stepping, plain, free;
    if (!Time(kRounds, 1, kExpected, &NextReceiptNo, &stepping) ||
        !Time(kPlainRounds, 1, kExpected, &PlainNextReceiptNo, &plain) ||
        !Time(kRounds, kTaken + 1, kExpected, &NextReceiptNo, &free))
        return 1;
    std::vector<double> write;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!ResetCounter(1))
            return 1;
        write.push_back(Seconds(timer) * 1000.0);
    }

    Print(QStringLiteral("[2] NextReceiptNo stepping past %1 taken numbers (gives %2)")
              .arg(kTaken)
              .arg(kExpected));
    Print(QStringLiteral("    %1 (target <= 100 ms)").arg(DescribeMs(stepping)));
    Print(QStringLiteral("[3] the same walk with one ReceiptNoExists per candidate"));
    Print(QStringLiteral("    %1").arg(DescribeMs(plain)));
    Print(QStringLiteral("    plain / NextReceiptNo: %1x (medians)")
              .arg(Num(Summarize(plain).median / Summarize(stepping).median, 1)));
    Print(QStringLiteral("[4] NextReceiptNo, first candidate free"));
    Print(QStringLiteral("    %1").arg(DescribeMs(free)));
    Print(QStringLiteral("[5] the update of tb_ReceiptNO alone, which each of [2] to [4] makes once"));
    Print(QStringLiteral("    %1").arg(DescribeMs(write)));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_numbering", QStringLiteral("Numbering benchmark: %1 receipts"), Run,
                100000, true);
}
