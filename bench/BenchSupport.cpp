/*
 * Shared groundwork for the benchmarks: it reads the command line, prepares a folder, fills a new
 * encrypted database with made-up receipts and offers timing, printing and shell helpers. Main
 * parses the arguments, picks the folder and hands both to the benchmark's run function, which
 * builds the database through BuildReceiptDatabaseInChild and then opens it with
 * OpenProgramFolder. The build reads the real columns of tb_ReceiptMain, maps each one to a field
 * or printed text of a receipt, and writes the rows in one transaction. Schedule supplies date and
 * number, ReceiptMaker the rest, both repeatable because the seeds are fixed. The build has to
 * come before the parent creates its own QCoreApplication, since the forked child creates one too.
 */
#include "bench/BenchSupport.h"
#include "app/CurrentUser.h"

#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/ResultSet.h"
#include "db/SqlConnection.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/MyHelper.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Bench {

namespace {
// Prefix of the messages of Fail. Only the pointer is kept, so the string given to SetName has to
// outlive every later Fail; a string literal does.
const char* g_name = "bench";
// Receipts per INSERT statement during the build: 1050 rows make five statements of 200 and one of
// 50.
constexpr int kRowsPerStatement = 200;
} // namespace

void SetName(const char* name) {
    g_name = name;
}

// ---------------------------------------------------------------------------------------------------------
// Output and measuring

void Print(const QString& text) {
    std::printf("%s\n", qUtf8Printable(text));
}

// Flushes stdout first, so that when both streams go to the same place the error appears after the
// figures printed before it.
void Fail(const QString& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", g_name, qUtf8Printable(text));
}

// Reads the timer without stopping or restarting it, so one timer can give several intermediate
// times.
double Seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

double Mb(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

// The highest resident memory of this process so far; it never goes down again. RUSAGE_SELF leaves
// out child processes, which is why work that should not count is run through InChild.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // Linux counts in KB
}

QString Num(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Takes its own copy of the values because it sorts them; Describe and the callers still need the
// runs in the order they happened.
Summary Summarize(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // For an even count this is the lower of the two middle values, not their mean: with 4 runs
    // the index is (4 - 1) / 2 = 1, the second fastest. The median is thus a time that was really
    // measured.
    return {values.front(), values[(values.size() - 1) / 2]};
}

// The runs are listed in measuring order, so a slow first round (cold caches) stays visible beside
// the best and the median.
QString Describe(const std::vector<double>& seconds) {
    const Summary s = Summarize(seconds);
    QStringList runs;
    for (const double v : seconds)
        runs << Num(v, 3);
    return QStringLiteral("best %1 s, median %2 s (runs %3)")
        .arg(Num(s.best, 3), Num(s.median, 3), runs.join(QLatin1Char(' ')));
}

namespace {

// ---------------------------------------------------------------------------------------------------------
// Realistic receipts

QStringList Words(const char* utf8) {
    return QString::fromUtf8(utf8).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The amounts of a receipt, in the order of kAmountNames.
constexpr int kAmountCount = 13;
// ColumnsOf turns a column name into an index by its place in this list, and Make fills the
// amounts by the constants below. The order of the names and those constants have to change
// together.
const QStringList kAmountNames = Words("Item1 Item2 Item3 Item4 Item5 Item6 Item7 Item8 "
                                       "Total Discount Actual Prepay Unpay");
constexpr int kTotal = 8, kDiscount = 9, kActual = 10, kPrepay = 11, kUnpay = 12;

// One receipt as plain values. ColumnsOf refers to the text fields through member pointers, so a
// new text field reaches the database only when it is also listed there.
struct Receipt {
    QString status, receiptNo, receiptDate, chargeBegin, chargeEnd;
    QString studentName, sex, grade, inDate, fatherPhone, motherPhone, weixin, qq, address;
    QString term, paytype, accountant, payee, creator;
    std::array<double, kAmountCount> amounts{};
};

// The fixed facts about one child, drawn once and repeated on each of the child's receipts. The
// level picks both the class names and the monthly fee, so it has to stay within 0 to 4.
struct Pupil {
    QString name, sex, grade, inDate, fatherPhone, motherPhone, weixin, qq, address;
    int level = 0; // 0 托班 … 4 学前班
    bool boarder = false;
    bool bus = false;
};

// Every text a receipt prints for one amount: the digit boxes (digits[0] = 分 … digits[11]), the amount in
// capital numerals and the capital numerals one by one (capitalDigits[0] = 分 …).
struct AmountTexts {
    std::array<QString, 12> digits;
    QString capital;
    std::array<QString, 8> capitalDigits;
};

// Receipts repeat a few hundred distinct amounts, so their texts are worked out once per amount.
const AmountTexts& TextsOf(double amount) {
    // Keyed by whole 分 rather than by the double, so a tiny rounding difference does not make a
    // second entry. References into an unordered_map stay valid when more entries are added, so a
    // returned reference can be kept while other amounts are looked up.
    static std::unordered_map<qint64, AmountTexts> cache;
    const qint64 cents = std::llround(amount * 100.0);
    const auto found = cache.find(cents);
    if (found != cache.end())
        return found->second;
    AmountTexts texts;
    const QString nineDecimals = QString::asprintf("%.9f", amount);
    for (int k = 1; k <= 12; ++k)
        texts.digits[k - 1] = MoneyDigitAt(nineDecimals, k + 7);
    texts.capital = MoneyToCapital(amount);
    // The numerals are taken from the right, so index 0 is the last character. An amount with only
    // 6 numerals leaves entries 6 and 7 as empty strings, which the build writes as '' and not as
    // NULL.
    const QString numerals = MoneyToCapitalDigits(amount);
    for (int k = 1; k <= 8; ++k)
        texts.capitalDigits[k - 1] =
            k <= numerals.size() ? QString(numerals[numerals.size() - k]) : QString();
    return cache.emplace(cents, texts).first->second;
}

// Makes the receipts of a kindergarten whose pupils pay monthly or by the term. Seeded, so two runs make the
// same receipts.
class ReceiptMaker {
public:
    // The pupils are drawn from the same generator as the receipts, so changing their number also
    // changes each receipt that follows. At least one pupil is needed, because Make picks one with
    // Below(size).
    ReceiptMaker(std::uint32_t seed, int pupils) : m_random(seed) {
        m_pupils.reserve(pupils);
        for (int i = 0; i < pupils; ++i)
            m_pupils.push_back(MakePupil());
    }

    // Each call moves the random generator on. Adding, removing or reordering a Below call
    // therefore changes all later receipts, and figures from before and after such a change are no
    // longer measured on the same data.
    Receipt Make(const QDateTime& when, const QString& number) {
        static const QString normal = QStringLiteral("正常");
        static const QStringList terms = Words("春季学期 秋季学期 暑假班 寒假班");
        // Repeated entries are weights: 微信 is drawn 3 times in 9, 支付宝 and 现金 twice each, the other
        // two once.
        static const QStringList paytypes = Words("微信 微信 微信 支付宝 支付宝 现金 现金 银行卡 转账");
        static const QStringList accountants = Words("刘晓红 周静");
        static const QStringList payees = Words("王丽 赵敏 孙倩");
        static const QStringList creators = Words("超级管理员 王丽 赵敏");
        // Yuan per month, indexed by Pupil::level.
        static const int monthlyFee[] = {2600, 2200, 2100, 2000, 1900};

        const Pupil& pupil = m_pupils[Below(int(m_pupils.size()))];
        const QDate day = when.date();
        const int month = day.month();
        const int year = day.year();

        Receipt r;
        r.status = normal;
        r.receiptNo = number;
        r.receiptDate = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        r.studentName = pupil.name;
        r.sex = pupil.sex;
        r.grade = pupil.grade;
        r.inDate = pupil.inDate;
        r.fatherPhone = pupil.fatherPhone;
        r.motherPhone = pupil.motherPhone;
        r.weixin = pupil.weixin;
        r.qq = pupil.qq;
        r.address = pupil.address;

        const bool spring = month >= 3 && month <= 6;
        const bool autumn = month >= 9 || month == 1;
        // March to June is the spring term, September to January the autumn term, February the
        // winter class, and July and August the summer class.
        r.term = spring ? terms[0] : autumn ? terms[1] : month == 2 ? terms[3] : terms[2];
        // A quarter of the receipts pay the whole term (four months), the rest one month.
        const bool wholeTerm = (spring || autumn) && Below(4) == 0;
        const int months = wholeTerm ? 4 : 1;
        QDate begin(year, month, 1);
        // First day of the next month minus one day gives the last day of this month, whatever its
        // length.
        QDate end = begin.addMonths(1).addDays(-1);
        if (wholeTerm && spring) {
            begin = QDate(year, 3, 1);
            end = QDate(year, 6, 30);
        } else if (wholeTerm) {
            // The autumn term crosses the new year, so a January receipt belongs to the term that
            // began the September before: January 2026 gives 2025-09-01 to 2026-01-31, and so does
            // October 2025.
            const int from = month == 1 ? year - 1 : year;
            begin = QDate(from, 9, 1);
            end = QDate(from + 1, 1, 31);
        }
        r.chargeBegin = begin.toString(Qt::ISODate);
        r.chargeEnd = end.toString(Qt::ISODate);

        // Amounts in 分, so that the sums are exact.
        std::array<qint64, kAmountCount> cents{};
        const bool termStart = month == 3 || month == 9;
        // A pupil of level 1 paying one month owes 2200 * 100 * 1 = 220000 分, that is 2200.00; for
        // a whole term it is 880000.
        cents[0] = qint64(monthlyFee[pupil.level]) * 100 * months; // 保教费
        // 18 to 22 days a month. The number of days is drawn once, so the months of a whole term
        // all have the same: 18 days over 4 months give 4 * 18 * 2150 = 154800 分.
        cents[1] = qint64(months) * (18 + Below(5)) * 2150;        // 伙食费, 21.50 a day
        cents[2] = pupil.boarder ? 60000LL * months : 0;           // 住宿费
        cents[3] = pupil.bus ? 28000LL * months : 0;               // 校车接送费
        cents[4] = termStart && Below(3) == 0 ? 36000 : 0;         // 园服费
        cents[5] = wholeTerm || Below(4) == 0 ? 15000 : 0;         // 资料费
        cents[6] = Below(6) == 0 ? 8550 : 0;                       // 生活用品费
        cents[7] = termStart || Below(10) == 0 ? 15000 : 0;        // 保险费
        for (int i = 0; i < 8; ++i)
            cents[kTotal] += cents[i];
        // One receipt in twelve has a reduction: half of these a round 100, 200 or 300 yuan, the
        // others 5 % of the first amount, such as 11000 分 of 220000. The first amount is at least
        // 190000 分, so the reduction stays below the total.
        if (Below(12) == 0)
            cents[kDiscount] = Below(2) ? 10000LL * (1 + Below(3)) : cents[0] * 5 / 100;
        // As the editor computes them: actual = total - reduction; usually all of it is paid now, now and
        // then part of it stays unpaid.
        cents[kActual] = cents[kTotal] - cents[kDiscount];
        cents[kPrepay] = cents[kActual];
        // One receipt in thirty leaves 200 yuan unpaid. The min keeps the paid part from going
        // below zero should the fees ever be made that small. Total = discount + prepay + unpay
        // holds in every case.
        if (Below(30) == 0)
            cents[kPrepay] -= std::min<qint64>(20000, cents[kActual]);
        cents[kUnpay] = cents[kActual] - cents[kPrepay];
        for (int i = 0; i < kAmountCount; ++i)
            r.amounts[i] = double(cents[i]) / 100.0;

        r.paytype = paytypes[Below(int(paytypes.size()))];
        r.accountant = accountants[Below(int(accountants.size()))];
        r.payee = payees[Below(int(payees.size()))];
        r.creator = creators[Below(int(creators.size()))];
        return r;
    }

private:
    // A number from 0 to n - 1; the distribution includes its upper bound, hence the - 1. n has to
    // be at least 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // The first digit may be 0, so a number that must not start with 0 needs its own first digit
    // in front, as the QQ number has.
    QString Digits(int count) {
        QString text;
        text.reserve(count);
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + Below(10));
        return text;
    }

    // A two-digit prefix and nine random digits make the usual 11.
    QString Phone() {
        static const char* prefixes[] = {"13", "15", "17", "18", "19"};
        return QLatin1String(prefixes[Below(5)]) + Digits(9);
    }

    Pupil MakePupil() {
        static const QStringList surnames = Words(
            "王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹 欧阳");
        static const QStringList given = Words(
            "子 涵 欣 怡 梓 轩 浩 宇 一 诺 雨 泽 思 彤 佳 琪 俊 熙 晨 阳 可 馨 博 文 嘉 芮 安 乐 瑶 睿");
        static const QStringList classes[] = {Words("托一班 托二班"), Words("小一班 小二班 小三班"),
                                              Words("中一班 中二班 中三班"), Words("大一班 大二班 大三班"),
                                              Words("学前一班 学前二班")};
        static const QStringList districts = Words("东湖区 西城区 南湖区 北山区 滨江区");
        static const QStringList roads = Words("建设路 人民路 解放大道 新华街 和平路 朝阳路 文化路 长江路");
        static const QStringList estates = Words("锦绣花园 阳光小区 翠湖苑 金色家园 书香门第 幸福里 江景湾");

        Pupil p;
        // One given-name character for every pupil and, for two in three, a second one, so the
        // names have the usual mix of lengths.
        p.name = surnames[Below(int(surnames.size()))] + given[Below(int(given.size()))];
        if (Below(3) != 0)
            p.name += given[Below(int(given.size()))];
        p.sex = Below(2) ? QStringLiteral("男") : QStringLiteral("女");
        p.level = Below(5);
        const QStringList& names = classes[p.level];
        p.grade = names[Below(int(names.size()))];
        // Older classes joined earlier: level 4 gives 2025 - 3 = 2022, level 1 gives 2025. The max
        // keeps level 0 at 2025 as well, where level - 1 alone would give 2026.
        p.inDate = QDate(2025 - std::max(p.level - 1, 0), 9, 1 + Below(10)).toString(Qt::ISODate);
        p.fatherPhone = Phone();
        p.motherPhone = Phone();
        const int weixin = Below(10);
        // Half of the pupils use the father's phone as weixin, three in ten the mother's, and the
        // rest have none, so the column also holds empty texts.
        p.weixin = weixin < 5 ? p.fatherPhone : weixin < 8 ? p.motherPhone : QString();
        if (Below(5) < 2)
            p.qq = QString::number(1 + Below(9)) + Digits(8 + Below(2));
        // The two-argument arg fills %1 and %2 together; each later call fills the lowest marker
        // still left, so the calls have to stay in the order of the address. The room number is
        // floor * 100 + 1 to 4, at most 1804.
        p.address = QStringLiteral("江州市%1%2%3号%4%5栋%6单元%7室")
                        .arg(districts[Below(int(districts.size()))], roads[Below(int(roads.size()))])
                        .arg(1 + Below(300))
                        .arg(estates[Below(int(estates.size()))])
                        .arg(1 + Below(20))
                        .arg(1 + Below(4))
                        .arg((1 + Below(18)) * 100 + 1 + Below(4));
        p.boarder = Below(10) == 0;
        p.bus = Below(10) < 3;
        return p;
    }

    std::mt19937 m_random;
    std::vector<Pupil> m_pupils;
};

// When receipt `index` of `count` was written and its number: the receipts are spread evenly over `days`
// days from `first`, written between 07:30 and 18:00 and numbered yyMMdd + a four-digit counter that
// restarts every day.
struct Schedule {
    // Rounds up, so that no day gets more than m_perDay receipts: 100000 over 365 days give 274.
    // At relies on this to stay before 18:00.
    Schedule(int count, QDate first, int days) : m_count(count), m_first(first), m_days(days) {
        m_perDay = std::max(1, (count + days - 1) / days);
    }

    // Has to be called with index 0, 1, 2 and so on, without gaps or repeats: the counter of the
    // day counts calls and is not worked out from the index.
    void At(int index, QDateTime* when, QString* number) {
        // Multiplied in 64 bits, because 100 million receipts times 365 days does not fit an int.
        // With 100000 receipts, index 273 still falls on day 0 and index 274 on day 1.
        const int day = int(qint64(index) * m_days / m_count);
        if (day != m_day) {
            m_day = day;
            m_counter = 0;
        }
        const QDate date = m_first.addDays(day);
        // 27000 s is 07:30 and 37800 s are the 10.5 hours up to 18:00. The last of 274 receipts
        // gets 27000 + 273 * 37800 / 274 = 64662 s, that is 17:57:42.
        const int second = 7 * 3600 + 1800 + int(qint64(m_counter) * 37800 / m_perDay);
        *when = QDateTime(date, QTime(0, 0).addSecs(second));
        *number = date.toString(QStringLiteral("yyMMdd")) +
                  QString::number(m_counter + 1).rightJustified(4, QLatin1Char('0'));
        ++m_counter;
    }

private:
    int m_count;
    QDate m_first;
    int m_days;
    int m_perDay = 1;
    int m_day = -1;
    int m_counter = 0;
};

// ---------------------------------------------------------------------------------------------------------
// The columns of tb_ReceiptMain and how a new receipt fills them

struct Column {
    // The kind decides which other fields count: Text uses the member pointer, Amount and Capital
    // the amount index, Digit and CapitalDigit the amount index and the position. ValueOf reads no
    // others.
    enum class Kind { Text, Zero, Amount, Digit, Capital, CapitalDigit, Unknown };
    QString name;
    Kind kind = Kind::Unknown;
    QString Receipt::*text = nullptr;
    // Index into kAmountNames and Receipt::amounts.
    int amount = -1;
    int position = 0; // digit box or capital numeral, 1 = 分
};

struct ReceiptColumns {
    // Every column of the table, including those the insert leaves out; used for the printed
    // figures.
    int tableColumns = 0;
    QList<Column> insert; // what an insert of a new receipt fills
    QStringList unknown;  // filled with NULL: columns this program does not know
};

// Works out the insert columns from the answer of PRAGMA table_info(tb_ReceiptMain). Left out: the row
// id and the columns that record what happened to a receipt later (printing, edits, deletion).
ReceiptColumns ColumnsOf(const ResultSet& info) {
    static const std::pair<const char*, QString Receipt::*> textFields[] = {
        {"Status", &Receipt::status},
        {"ReceiptNO", &Receipt::receiptNo},
        {"ReceiptDate", &Receipt::receiptDate},
        {"ChargeBegin", &Receipt::chargeBegin},
        {"ChargeEnd", &Receipt::chargeEnd},
        {"StudentName", &Receipt::studentName},
        {"Sex", &Receipt::sex},
        {"Grade", &Receipt::grade},
        {"InDate", &Receipt::inDate},
        {"FatherPhone", &Receipt::fatherPhone},
        {"MotherPhone", &Receipt::motherPhone},
        {"Weixin", &Receipt::weixin},
        {"QQ", &Receipt::qq},
        {"Address", &Receipt::address},
        {"Term", &Receipt::term},
        {"Paytype", &Receipt::paytype},
        {"Accountant", &Receipt::accountant},
        {"Payee", &Receipt::payee},
        {"Creator", &Receipt::creator},
    };
    static const QRegularExpression history(QStringLiteral("^(Last.*|IsDeleted|DeleteTime|Deleter)$"));
    static const QRegularExpression amountPart(
        QStringLiteral("^(Item[1-8]|Total|Discount|Actual|Prepay|Unpay)(_|Big)?([0-9]*)$"));

    const int nameField = info.FieldIndex(QStringLiteral("name"));
    const int typeField = info.FieldIndex(QStringLiteral("type"));
    const int notNullField = info.FieldIndex(QStringLiteral("notnull"));
    const int defaultField = info.FieldIndex(QStringLiteral("dflt_value"));
    const int pkField = info.FieldIndex(QStringLiteral("pk"));

    ReceiptColumns result;
    result.tableColumns = info.RecordCount();
    for (int row = 0; row < info.RecordCount(); ++row) {
        Column column;
        column.name = info.Text(row, nameField);
        // Skipped columns do not appear in the INSERT at all, so the database gives the row id and
        // the defaults.
        if (info.Integer(row, pkField) != 0 || history.match(column.name).hasMatch())
            continue;
        for (const auto& [name, member] : textFields) {
            if (column.name == QLatin1String(name)) {
                column.kind = Column::Kind::Text;
                column.text = member;
                break;
            }
        }
        // Counters and flags (NOT NULL INTEGER DEFAULT 0) start at 0.
        if (column.kind == Column::Kind::Unknown &&
            info.Text(row, typeField).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 &&
            info.Integer(row, notNullField) != 0 && info.Text(row, defaultField) == QLatin1String("0"))
            column.kind = Column::Kind::Zero;

        // Examples: Item3 is an amount, Item3_4 its digit box 4, Total5 digit box 5 of the total,
        // TotalBig the total in capitals and TotalBig5 its fifth numeral. A name that fits the
        // pattern but no branch, such as Item3_9, stays Unknown.
        const QRegularExpressionMatch match = amountPart.match(column.name);
        if (column.kind == Column::Kind::Unknown && match.hasMatch()) {
            const bool item = match.captured(1).startsWith(QLatin1String("Item"));
            const QString separator = match.captured(2);
            const int k = match.captured(3).toInt();
            // Always found, because the pattern accepts just the names in kAmountNames.
            column.amount = int(kAmountNames.indexOf(match.captured(1)));
            // 0 when the name has no digits at the end, which is why the branches below test k >=
            // 1.
            column.position = k;
            if (separator.isEmpty() && match.captured(3).isEmpty())
                column.kind = Column::Kind::Amount;
            else if (item && separator == QLatin1String("_") && k >= 1 && k <= 8)
                column.kind = Column::Kind::Digit;
            else if (!item && separator.isEmpty() && k >= 1 && k <= 12)
                column.kind = Column::Kind::Digit;
            else if (!item && separator == QLatin1String("Big") && match.captured(3).isEmpty())
                column.kind = Column::Kind::Capital;
            else if (!item && separator == QLatin1String("Big") && k >= 1 && k <= 8)
                column.kind = Column::Kind::CapitalDigit;
        }
        if (column.kind == Column::Kind::Unknown)
            result.unknown << column.name;
        // Unknown columns are inserted as well, so the list of names and the list of values keep
        // the same length and order.
        result.insert << column;
    }
    return result;
}

// Serves both ways of inserting: AppendLiteral writes the value into the SQL text,
// MakeReceiptInserts passes it on as a parameter.
QVariant ValueOf(const Column& column, const Receipt& receipt) {
    switch (column.kind) {
    case Column::Kind::Text:
        return receipt.*column.text;
    case Column::Kind::Zero:
        return 0;
    case Column::Kind::Amount:
        return receipt.amounts[column.amount];
    case Column::Kind::Digit:
        return TextsOf(receipt.amounts[column.amount]).digits[column.position - 1];
    case Column::Kind::Capital:
        return TextsOf(receipt.amounts[column.amount]).capital;
    case Column::Kind::CapitalDigit:
        return TextsOf(receipt.amounts[column.amount]).capitalDigits[column.position - 1];
    case Column::Kind::Unknown:
        break;
    }
    // An invalid QVariant stands for NULL.
    return QVariant();
}

// The value as an SQL literal (for the bulk statements of the build, whose values are all made here).
void AppendLiteral(QString& sql, const QVariant& value) {
    // Tests isValid and not isNull, so an empty text such as a missing QQ number becomes '' and
    // only Unknown columns become NULL.
    if (!value.isValid()) {
        sql += QLatin1String("NULL");
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
        sql += QString::number(value.toInt());
        return;
    case QMetaType::Double:
        // The shortest digits that read back as the same double, so 85.5 is written as 85.5
        // without a tail of rounding digits.
        sql += QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return;
    default: {
        QString text = value.toString();
        if (text.contains(QLatin1Char('\'')))
            text.replace(QLatin1Char('\''), QLatin1String("''"));
        sql += QLatin1Char('\'') + text + QLatin1Char('\'');
        return;
    }
    }
}

// Ends right after VALUES; the caller adds either whole rows of literals or one row of
// placeholders, with the values in the order of these columns.
QString InsertHead(const QList<Column>& columns) {
    QStringList names;
    for (const Column& c : columns)
        names << QuoteIdentifier(c.name);
    return QStringLiteral("INSERT INTO tb_ReceiptMain (%1) VALUES ").arg(names.join(QLatin1Char(',')));
}

// ---------------------------------------------------------------------------------------------------------
// [1] Building the database (in a child process, so that its memory does not count in the peak of [2])

} // namespace

static int BuildDatabase(int argc, char* argv[], const QString& folder, int rows) {
    QCoreApplication app(argc, argv);
    // The calls below are not given the folder, so it has to be set before the first of them.
    AppEnvironment::SetProgramFolder(folder);
    QElapsedTimer timer;
    timer.start();

    const DatabaseSetup::InitResult init = DatabaseSetup::InitDataFolder();
    if (!init.ok) {
        Fail(init.message);
        return 1;
    }
    SqlConnection db;
    SqlError error;
    ResultSet info;
    if (!db.Open(DatabaseSession::CurrentOptions(), &error) ||
        !db.Query(QStringLiteral("PRAGMA table_info(tb_ReceiptMain)"), {}, &info, &error)) {
        Fail(error.message);
        return 1;
    }
    const ReceiptColumns columns = ColumnsOf(info);
    const QString head = InsertHead(columns.insert);

    // One pupil per 100 receipts, but 300 to 3000: 100000 receipts share 1000 pupils. Below 30100
    // receipts the number stays at 300.
    ReceiptMaker maker(20260101, std::clamp(rows / 100, 300, 3000));
    Schedule schedule(rows, QDate(2026, 1, 1), 365);
    qint64 changes = 0;
    // One transaction around all inserts; otherwise SQLite would commit each statement by itself.
    // Every error path returns before the COMMIT, so a build that fails midway leaves no receipts
    // committed.
    if (!db.Execute(db.Dialect().BeginWrite(), {}, &changes, &error)) {
        Fail(error.message);
        return 1;
    }
    for (int first = 0; first < rows; first += kRowsPerStatement) {
        QString sql = head;
        const int last = std::min(rows, first + kRowsPerStatement);
        for (int i = first; i < last; ++i) {
            QDateTime when;
            QString number;
            schedule.At(i, &when, &number);
            const Receipt receipt = maker.Make(when, number);
            sql += i == first ? QLatin1String("(") : QLatin1String(",(");
            for (qsizetype c = 0; c < columns.insert.size(); ++c) {
                if (c)
                    sql += QLatin1Char(',');
                AppendLiteral(sql, ValueOf(columns.insert[c], receipt));
            }
            sql += QLatin1Char(')');
        }
        if (!db.Execute(sql, {}, &changes, &error)) {
            Fail(error.message);
            return 1;
        }
    }
    if (!db.Execute(QStringLiteral("COMMIT"), {}, &changes, &error)) {
        Fail(error.message);
        return 1;
    }
    // Closed before the clock and the file size are read, so that both include what closing still
    // writes.
    db.Close();
    const double seconds = Seconds(timer);

    Print(QStringLiteral("[1] Build (child process): tb_ReceiptMain has %1 columns, %2 filled per receipt")
              .arg(columns.tableColumns)
              .arg(columns.insert.size()));
    if (!columns.unknown.isEmpty())
        Print(QStringLiteral("    left NULL (unknown to this benchmark): %1")
                  .arg(columns.unknown.join(QLatin1String(", "))));
    Print(QStringLiteral("    %1 receipts in %2 s (%3 rows/s), one transaction, %4 rows per statement")
              .arg(rows)
              .arg(Num(seconds, 2), Num(rows / seconds, 0))
              .arg(kRowsPerStatement));
    Print(
        QStringLiteral("    file %1 MB").arg(Num(Mb(QFileInfo(DatabaseSession::DatabasePath()).size()), 1)));
    return 0;
}

// Prepares rows for a benchmark that measures the inserts itself, so the cost of making them falls
// outside its timing. Returns one parameter list per receipt, in the column order of *sql. If the
// table cannot be read the result is empty and *sql and *columnCount are left as they were.
std::vector<QList<QVariant>> MakeReceiptInserts(int count, QString* sql, int* columnCount) {
    ResultSet info;
    if (!GetQuery(info, QStringLiteral("PRAGMA table_info(tb_ReceiptMain)")))
        return {};
    const ReceiptColumns columns = ColumnsOf(info);
    *sql = InsertHead(columns.insert) + QLatin1Char('(') + Placeholders(int(columns.insert.size())) +
           QLatin1Char(')');
    *columnCount = int(columns.insert.size());
    ReceiptMaker maker(20270104, 300);
    // All on one day after the 365 days of the build, which end on 2026-12-31. The numbers start
    // with 270104 and so do not repeat any number in the built database.
    Schedule schedule(count, QDate(2027, 1, 4), 1);
    std::vector<QList<QVariant>> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        QDateTime when;
        QString number;
        schedule.At(i, &when, &number);
        const Receipt receipt = maker.Make(when, number);
        QList<QVariant> params;
        params.reserve(columns.insert.size());
        for (const Column& c : columns.insert)
            params << ValueOf(c, receipt);
        rows.push_back(std::move(params));
    }
    return rows;
}

// Runs work in a forked copy of this process and waits for it. True only if the child ended by
// itself with code 0; a child killed by a signal counts as failed. What work changes in memory is
// lost, so results have to go through files or the output.
bool InChild(const std::function<int()>& work) {
    // Text still in the buffer would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        Fail(QStringLiteral("fork failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (child == 0) {
        const int code = work();
        // _exit does not flush the stdio buffers, so without these two calls the output of the
        // child could be lost.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code); // no destructors: the temporary folder belongs to the parent
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// On failure the child has usually printed the cause already; the line added here says which step
// it belonged to.
bool BuildReceiptDatabaseInChild(int argc, char* argv[], const QString& folder, int rows) {
    if (!InChild([&] { return BuildDatabase(argc, argv, folder, rows); })) {
        Fail(QStringLiteral("building the database failed"));
        return false;
    }
    return true;
}

// Returns nothing for any argument it does not understand, and Main then prints the usage. If an
// option is given twice, the last one counts.
std::optional<Arguments> ParseArguments(int argc, char* argv[], int defaultRows) {
    Arguments args;
    args.rows = defaultRows;
    for (int i = 1; i < argc; ++i) {
        // An option at the very end without its value falls through to the last branch and is
        // refused.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--rows") == 0 && hasValue) {
            char* end = nullptr;
            const long rows = std::strtol(argv[++i], &end, 10);
            // Refuses trailing characters (12x), an empty value (read as 0) and numbers too large
            // for strtol, which come back as the largest long. The upper limit also makes the
            // conversion to int exact.
            if (*end != '\0' || rows < 1 || rows > 100000000)
                return std::nullopt;
            args.rows = int(rows);
        } else if (std::strcmp(argv[i], "--folder") == 0 && hasValue) {
            args.folder = QFile::decodeName(argv[++i]);
        } else {
            return std::nullopt;
        }
    }
    return args;
}

// The caller owns the temporary folder: it is deleted when the optional is destroyed, so that has
// to live as long as the returned path is used. It stays empty when a folder was given, and that
// folder is kept.
std::optional<QString> PrepareFolder(const Arguments& args, std::optional<QTemporaryDir>& temporary,
                                     const char* prefix) {
    if (args.folder.isEmpty()) {
        temporary.emplace(QDir::tempPath() + QLatin1Char('/') + QLatin1String(prefix) +
                          QStringLiteral("-XXXXXX"));
        if (!temporary->isValid()) {
            Fail(QStringLiteral("cannot create a temporary folder: %1").arg(temporary->errorString()));
            return std::nullopt;
        }
        return temporary->path();
    }
    // Made absolute, so a later change of the working directory does not matter.
    const QString folder = QFileInfo(args.folder).absoluteFilePath();
    if (!QDir().mkpath(folder)) {
        Fail(QStringLiteral("cannot create the folder %1").arg(folder));
        return std::nullopt;
    }
    // The build has to start from nothing: an existing database would spoil the figures and would
    // receive the made-up receipts.
    if (QFileInfo::exists(folder + QStringLiteral("/Data/Data.dll"))) {
        Fail(QStringLiteral("%1 already holds a database; give an empty or new folder").arg(folder));
        return std::nullopt;
    }
    return folder;
}

// The time runs from before the start of the program to its end, so it includes start-up, opening
// the file and reading the script. If the program cannot be started, only the error is filled in.
ShellRun RunShell(const QString& program, const QString& path, const QByteArray& script) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    ShellRun run;
    QElapsedTimer timer;
    timer.start();
    // -init /dev/null: a ~/.sqliterc of the developer must not change what the shell does.
    process.start(program, {QStringLiteral("-init"), QStringLiteral("/dev/null"), path});
    if (!process.waitForStarted(-1)) {
        run.error = process.errorString();
        return run;
    }
    process.write(script);
    // The shell reads its commands from standard input and ends at the end of it. Qt closes the
    // channel only after the script has been written in full.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    run.seconds = Seconds(timer);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // Any text on the error stream counts as a failure, even with exit code 0.
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && errors.isEmpty();
    if (!run.ok)
        run.error = errors.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode()) : errors;
    return run;
}

// The key has to come before anything that reads the database, and the page size after the key but
// before the first read, or SQLCipher cannot decrypt the file. A quote inside the key is doubled,
// so ab'c becomes 'ab''c'. The statement is given without its closing semicolon.
QByteArray ShellScript(const SqlConnection::Options& options, const QString& statement) {
    QByteArray script;
    if (options.useKey) {
        QByteArray key = options.key;
        key.replace('\'', "''");
        script += "PRAGMA key = '" + key + "';\n";
        script += "PRAGMA cipher_page_size = 4096;\n";
    }
    script += ".output /dev/null\n";
    script += statement.toUtf8() + ";\n";
    return script;
}

// Common main function of the benchmarks. Returns 2 for wrong arguments, 1 if the folder cannot be
// used, otherwise the result of run. The title needs a %1 for the number of receipts, and the name
// is used for error messages and for the temporary folder.
int Main(int argc, char* argv[], const char* name, const QString& title, RunFunction run, int defaultRows,
         bool withVersions) {
    SetName(name);
    const std::optional<Arguments> args = ParseArguments(argc, argv, defaultRows);
    if (!args) {
        std::fprintf(stderr,
                     "usage: %s [--rows N] [--folder DIR]\n"
                     "  --rows N      receipts to put in the new database (default %d)\n"
                     "  --folder DIR  build the database in DIR (kept); default a temporary folder\n",
                     argv[0], defaultRows);
        return 2;
    }
    // Lives until run has returned, so the folder is removed only after the benchmark is done with
    // it.
    std::optional<QTemporaryDir> temporary;
    const std::optional<QString> folder = PrepareFolder(*args, temporary, name);
    if (!folder)
        return 1;
    if (withVersions) {
        Print(QString(title).arg(args->rows) +
              QStringLiteral(", SQLCipher %1 (SQLite %2)")
                  .arg(SqlConnection::CipherVersion(), SqlConnection::LibraryVersion()));
        Print(QStringLiteral("    folder %1%2")
                  .arg(*folder, temporary ? QStringLiteral(" (removed afterwards)") : QString()));
    } else {
        Print(QString(title).arg(args->rows));
    }
    return run(argc, argv, *folder, args->rows);
}

// Has to run before the QGuiApplication or QApplication is created, since Qt reads the variable
// then. With either display variable set, nothing is changed.
void UseOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Points this process at the built database and enters a super user as the current user, so
// program code can run without a login. The folder comes first because neither the settings nor
// the connection is told the path. Opening the connection here reports a bad key or file before
// anything is timed.
bool OpenProgramFolder(const QString& folder) {
    AppEnvironment::SetProgramFolder(folder);
    DatabaseSession::LoadSettings();
    CurrentUser() =
        TUser{QStringLiteral("1"), QStringLiteral("超级管理员"), QString(), kRoleSuper, kStatusValid};
    SqlError error;
    if (!DatabaseSession::Connection(&error)) {
        Fail(error.message);
        return false;
    }
    return true;
}

} // namespace Bench
