#include "receipts/ReceiptNumbering.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/DateFormats.h"
#include "receipts/AuditTrail.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QString kSettingsSql = QStringLiteral(" select *  \n"
                                            " from   tb_ReceiptNO \n");

const QString kStoreCounterSql = QStringLiteral(" update tb_ReceiptNo set \n"
                                                " NumLong = ?\n"
                                                ",CurrDay = ?\n"
                                                ",CurrNum = ?\n");

const QString kSaveSettingsSql = QStringLiteral(" update tb_ReceiptNO set \n"
                                                " CustomText = ?\n"
                                                ",FormatDate = ?\n"
                                                ",NumLong    = ?\n"
                                                ",OverAgain  = ?\n"
                                                ",CurrNum    = ?\n");

// The stored numbers in [from, to) in index order, at most `limit` of them.
const QString kTakenSql = QStringLiteral(" select ReceiptNO \n"
                                         " from   tb_ReceiptMain \n"
                                         " where  ReceiptNO >= ? \n"
                                         " and    ReceiptNO <  ? \n"
                                         " order  by ReceiptNO \n"
                                         " limit  ? \n");

constexpr int kFirstPage = 256;
constexpr int kLargestPage = 65536;

qint64 UsableWidth(qint64 width) {
    return std::clamp<qint64>(width, kMinNumberWidth, kMaxNumberWidth);
}

// The day as the number yyyyMMdd.
qint64 DayNumber(const QDate& date) {
    return qint64(date.year()) * 10000 + date.month() * 100 + date.day();
}

QString Padded(qint64 value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

const QLocale& ChineseLocale() {
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

bool IsPatternLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The receipt numbers already stored from a candidate on, up to the end of its fixed part (prefix and date
// text), read from the unique index in pages, so that a long run of taken numbers costs a handful of
// queries instead of one per number. A candidate is the fixed part followed by a digit or a minus sign, so
// all candidates of one fixed part lie below the fixed part followed by ':' (the character after '9').
// Texts are compared as UTF-8 bytes, the order of the index. What was read covers a range of texts
// completely, so a candidate inside it is answered exactly as a look-up of that one number would have been
// at the moment of the read; a candidate outside it (the clock moved the date text on, or the number
// outgrew the width and sorts lower) is read anew.
class TakenNumbers {
public:
    // True when a stored receipt carries exactly candidate, which begins with fixed. False after a failed
    // read (the error has been shown), so that the candidate is issued.
    bool Contains(const QString& fixed, const QString& candidate) {
        const QByteArray key = candidate.toUtf8();
        if (!Covers(key) && !Read(fixed, candidate, key))
            return false;
        return m_numbers.contains(candidate);
    }

private:
    bool Covers(const QByteArray& key) const {
        if (!m_valid || key < m_from)
            return false;
        return m_reachedEnd ? key < m_end : key <= m_last;
    }

    bool Read(const QString& fixed, const QString& from, const QByteArray& key) {
        // A further page of the same fixed part is read larger; a new fixed part starts small again.
        m_page = m_valid && fixed == m_fixed ? std::min(m_page * 2, kLargestPage) : kFirstPage;
        m_valid = false;
        const QString end = fixed + QLatin1Char(':');
        ResultSet rows;
        if (!GetQuery(rows, kTakenSql, {from, end, m_page}))
            return false;
        m_fixed = fixed;
        m_from = key;
        m_end = end.toUtf8();
        m_reachedEnd = rows.RecordCount() < m_page;
        m_numbers.clear();
        m_numbers.reserve(rows.RecordCount());
        for (int row = 0; row < rows.RecordCount(); ++row)
            m_numbers.insert(rows.Text(row, 0));
        m_last = rows.RecordCount() > 0 ? rows.Utf8(rows.RecordCount() - 1, 0).toByteArray() : m_from;
        m_valid = true;
        return true;
    }

    bool m_valid = false;
    QString m_fixed;
    QByteArray m_from;
    QByteArray m_last;
    QByteArray m_end;
    bool m_reachedEnd = false;
    int m_page = kFirstPage;
    QSet<QString> m_numbers;
};

} // namespace

QString PadReceiptNumber(qint64 number, qint64 width) {
    QString digits = QString::number(number);
    const bool negative = number < 0;
    if (negative)
        digits.remove(0, 1);
    if (width > digits.size())
        digits.prepend(QString(width - digits.size(), QLatin1Char('0')));
    return negative ? QLatin1Char('-') + digits : digits;
}

namespace {

// One piece of a date pattern: a text copied as it stands, or a field (letter upper case, "N" for a minute
// written "m" after an hour) repeated count times.
struct PatternPiece {
    QString literal;
    QChar letter;  // null for a literal
    QChar written; // the letter as the pattern writes it (a letter that is no field stands for itself)
    qsizetype count = 0;
};

QList<PatternPiece> PatternPieces(const QString& pattern) {
    QList<PatternPiece> pieces;
    QChar lastLetter; // upper case; decides whether "m" is the month or the minute
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            pieces.append({pattern.mid(i + 1, end - i - 1), QChar(), QChar(), 0});
            i = close < 0 ? end : close + 1;
            continue;
        }
        if (!IsPatternLetter(c)) {
            pieces.append({QString(c), QChar(), QChar(), 0});
            ++i;
            continue;
        }
        qsizetype count = 1;
        while (i + count < pattern.size() && pattern[i + count] == c)
            ++count;
        i += count;
        QChar letter = c.toUpper();
        if (letter == QLatin1Char('M') && lastLetter == QLatin1Char('H'))
            letter = QLatin1Char('N');
        lastLetter = letter;
        pieces.append({QString(), letter, c, count});
    }
    return pieces;
}

} // namespace

QString FormatReceiptDate(const QString& pattern, const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    QString out;
    for (const PatternPiece& piece : PatternPieces(pattern)) {
        const qsizetype count = piece.count;
        switch (piece.letter.unicode()) {
        case 0:
            out += piece.literal;
            break;
        case 'Y':
            out += count <= 2 ? Padded(date.year() % 100, 2) : Padded(date.year(), 4);
            break;
        case 'M':
            if (count <= 2)
                out += Padded(date.month(), int(count));
            else
                out += ChineseLocale().monthName(date.month(),
                                                 count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'D':
            if (count <= 2)
                out += Padded(date.day(), int(count));
            else if (count <= 4)
                out += ChineseLocale().dayName(date.dayOfWeek(),
                                               count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else if (count == 5)
                out += DateText(date);
            else
                out += date.toString(QStringLiteral("yyyy年M月d日"));
            break;
        case 'H':
            out += Padded(time.hour(), count == 1 ? 1 : 2);
            break;
        case 'N':
            out += Padded(time.minute(), count == 1 ? 1 : 2);
            break;
        case 'S':
            out += Padded(time.second(), count == 1 ? 1 : 2);
            break;
        case 'Z':
            out += Padded(time.msec(), count <= 2 ? 1 : 3);
            break;
        default:
            out += QString(count, piece.written);
            break;
        }
    }
    return out;
}

ReceiptNoScheme::ReceiptNoScheme(const QString& prefix, const QString& pattern, int width) : m_width(width) {
    QList<Capture>& captures = m_captures;
    QString expression = QRegularExpression::escape(prefix.trimmed());
    const auto names = [](QLocale::FormatType format, bool months) {
        QStringList list;
        for (int n = 1; n <= (months ? 12 : 7); ++n)
            list << QRegularExpression::escape(months ? ChineseLocale().monthName(n, format)
                                                      : ChineseLocale().dayName(n, format));
        return list;
    };
    for (const PatternPiece& piece : PatternPieces(pattern)) {
        const qsizetype count = piece.count;
        switch (piece.letter.unicode()) {
        case 0:
            expression += QRegularExpression::escape(piece.literal);
            break;
        case 'Y':
            expression += count <= 2 ? QStringLiteral("(\\d{2})") : QStringLiteral("(\\d{4})");
            captures << (count <= 2 ? Capture::Year2 : Capture::Year4);
            break;
        case 'M':
            if (count <= 2) {
                expression += count == 1 ? QStringLiteral("(\\d{1,2})") : QStringLiteral("(\\d{2})");
                captures << Capture::Month;
            } else {
                const QLocale::FormatType format = count == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
                m_monthNames = names(format, true);
                // The longest names first, so that "十一月" is not read as "十一" and a rest.
                QStringList ordered = m_monthNames;
                std::sort(ordered.begin(), ordered.end(),
                          [](const QString& a, const QString& b) { return a.size() > b.size(); });
                expression += QLatin1Char('(') + ordered.join(QLatin1Char('|')) + QLatin1Char(')');
                captures << Capture::MonthName;
            }
            break;
        case 'D':
            if (count <= 2) {
                expression += count == 1 ? QStringLiteral("(\\d{1,2})") : QStringLiteral("(\\d{2})");
                captures << Capture::Day;
            } else if (count <= 4) {
                expression += QStringLiteral("(?:") +
                              names(count == 3 ? QLocale::ShortFormat : QLocale::LongFormat, false)
                                  .join(QLatin1Char('|')) +
                              QLatin1Char(')');
            } else {
                expression += count == 5 ? QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})")
                                         : QStringLiteral("(\\d{4})年(\\d{1,2})月(\\d{1,2})日");
                captures << Capture::Year4 << Capture::Month << Capture::Day;
            }
            break;
        case 'H':
        case 'N':
        case 'S':
            expression += count == 1 ? QStringLiteral("\\d{1,2}") : QStringLiteral("\\d{2}");
            break;
        case 'Z':
            expression += count <= 2 ? QStringLiteral("\\d{1,3}") : QStringLiteral("\\d{3}");
            break;
        default:
            expression += QRegularExpression::escape(QString(count, piece.written));
            break;
        }
    }
    // The running number: every digit after the date piece (at most 18, so that it fits a number).
    m_whole.setPattern(QRegularExpression::anchoredPattern(expression + QStringLiteral("(\\d{1,18})")));
    // The date piece alone, its fields of one or two digits taken as long (and, again, as short) as they go.
    m_fixedLong.setPattern(QRegularExpression::anchoredPattern(expression));
    QString shortest = expression;
    shortest.replace(QStringLiteral("{1,2}"), QStringLiteral("{1,2}?"));
    shortest.replace(QStringLiteral("{1,3}"), QStringLiteral("{1,3}?"));
    m_fixedShort.setPattern(QRegularExpression::anchoredPattern(shortest));
}

std::optional<ReceiptNoScheme::Parts> ReceiptNoScheme::PartsOf(const QRegularExpressionMatch& match,
                                                               const QString& number, int digits) const {
    if (!match.hasMatch())
        return std::nullopt;
    int year = -1;
    int month = -1;
    int day = -1;
    for (qsizetype i = 0; i < m_captures.size(); ++i) {
        const QString text = match.captured(int(i) + 1);
        switch (m_captures.at(i)) {
        case Capture::Year2:
            year = 2000 + text.toInt();
            break;
        case Capture::Year4:
            year = text.toInt();
            break;
        case Capture::Month:
            month = text.toInt();
            break;
        case Capture::MonthName:
            month = int(m_monthNames.indexOf(QRegularExpression::escape(text))) + 1;
            break;
        case Capture::Day:
            day = text.toInt();
            break;
        }
    }
    Parts parts;
    parts.fixed = number.left(number.size() - digits);
    parts.running = number.right(digits).toLongLong();
    parts.digits = digits;
    if (year >= 0 && month >= 0 && day >= 0) {
        parts.day = QDate(year, month, day);
        if (!parts.day.isValid())
            return std::nullopt; // a date piece that is no date: the number does not follow the scheme
    } else if (month > 12 || month == 0 || day > 31 || day == 0) {
        return std::nullopt;
    }
    QStringList key;
    for (const int value : {year, month, day}) {
        if (value >= 0)
            key << QString::number(value).rightJustified(2, QLatin1Char('0'));
    }
    parts.group = key.join(QLatin1Char('-'));
    return parts;
}

std::optional<ReceiptNoScheme::Parts> ReceiptNoScheme::Parse(const QString& number,
                                                             const QDate& likelyDay) const {
    const auto fits = [&likelyDay](const Parts& parts) {
        return !likelyDay.isValid() || !parts.day.isValid() || parts.day == likelyDay;
    };
    // The plain case: the date piece as long as it goes, the running number at least the width.
    const QRegularExpressionMatch whole = m_whole.match(number);
    if (whole.hasMatch()) {
        const int digits = int(whole.capturedLength(int(m_captures.size()) + 1));
        if (const std::optional<Parts> parts = PartsOf(whole, number, digits);
            parts && digits >= m_width && fits(*parts))
            return parts;
    }
    // A pattern with fields of one or two digits ("M", "d") can be read more than one way: every split of
    // the digits at the end into date piece and running number is tried, and the one taken names the likely
    // day and has a running number of the width (else the fewest digits above it, else the most below it).
    qsizetype trailing = 0;
    while (trailing < number.size() && trailing < 18 && number.at(number.size() - 1 - trailing).isDigit())
        ++trailing;
    std::optional<Parts> best;
    const auto rank = [&](const Parts& parts) {
        const int width = parts.digits >= m_width ? parts.digits - m_width : 100 + (m_width - parts.digits);
        return (fits(parts) ? 0 : 1000) + width;
    };
    for (int digits = 1; digits <= trailing; ++digits) {
        const QString fixed = number.left(number.size() - digits);
        for (const QRegularExpression* expression : {&m_fixedLong, &m_fixedShort}) {
            const std::optional<Parts> parts = PartsOf(expression->match(fixed), number, digits);
            if (parts && (!best || rank(*parts) < rank(*best)))
                best = parts;
        }
    }
    return best;
}

bool ReceiptNoExists(const QString& number) {
    return Exists(QStringLiteral("tb_ReceiptMain"), QStringLiteral("ReceiptNO"), number);
}

QString PreviewReceiptNo(const QString& prefix, const QString& pattern, int start, int width) {
    return prefix.trimmed() + FormatReceiptDate(pattern, AppEnvironment::Now()) +
           PadReceiptNumber(start, UsableWidth(width));
}

QString NumberWidthProblem(qint64 width, const QString& caption) {
    if (width < kMinNumberWidth)
        return caption + QStringLiteral("不能小于%1").arg(kMinNumberWidth);
    if (width > kMaxNumberWidth)
        return caption + QStringLiteral("不能大于%1").arg(kMaxNumberWidth);
    return QString();
}

QString SaveNumberingSettings(const NumberingSettings& settings) {
    const QString problem = NumberWidthProblem(settings.width);
    if (!problem.isEmpty())
        return problem;
    SqlError error;
    const AuditTrail::Outcome outcome = AuditTrail::Run(
        [&](SqlConnection& connection, AuditTrail::Entry* entry, SqlError* failure) {
            ResultSet before;
            if (!connection.Query(kSettingsSql, {}, &before, failure))
                return AuditTrail::Outcome::Failed;
            before.First();
            qint64 changes = 0;
            if (!connection.Execute(kSaveSettingsSql,
                                    {settings.prefix.trimmed(), settings.pattern, settings.width,
                                     settings.overAgain ? -1 : 0, settings.start},
                                    &changes, failure))
                return AuditTrail::Outcome::Failed;
            if (changes == 0) {
                *failure = SqlError::Other(QStringLiteral("编号设置表中没有记录"));
                return AuditTrail::Outcome::Failed;
            }
            const auto yesNo = [](bool on) { return on ? QStringLiteral("是") : QStringLiteral("否"); };
            const std::pair<QString, std::pair<QString, QString>> fields[] = {
                {QStringLiteral("文本前缀"),
                 {before.AsString(QStringLiteral("CustomText")), settings.prefix.trimmed()}},
                {QStringLiteral("日期格式"),
                 {before.AsString(QStringLiteral("FormatDate")), settings.pattern}},
                {QStringLiteral("递增数长度"),
                 {before.AsString(QStringLiteral("NumLong")), QString::number(settings.width)}},
                {QStringLiteral("递增数每天都恢复从 1 开始"),
                 {yesNo(before.AsBool(QStringLiteral("OverAgain"))), yesNo(settings.overAgain)}},
                {QStringLiteral("当前递增数"),
                 {before.AsString(QStringLiteral("CurrNum")), QString::number(settings.start)}},
            };
            QStringList changed;
            for (const auto& [caption, values] : fields) {
                if (values.first != values.second)
                    changed << AuditTrail::Changed(caption, values.first, values.second);
            }
            // Saving the settings as they were changes nothing worth a line.
            if (changed.isEmpty())
                return AuditTrail::Outcome::Unchanged;
            *entry = {AuditTrail::kNumbering, {}, AuditTrail::Joined(changed), {}};
            return AuditTrail::Outcome::Done;
        },
        &error);
    if (outcome == AuditTrail::Outcome::Failed)
        return QStringLiteral("保存失败：%1").arg(error.message);
    return QString();
}

QString NextReceiptNo() {
    ResultSet settings;
    if (!GetQuery(settings, kSettingsSql) || settings.RecordCount() == 0)
        return QString();
    settings.First();
    const QString prefix = settings.AsString(QStringLiteral("CustomText"));
    const QString pattern = settings.AsString(QStringLiteral("FormatDate"));
    qint64 width = UsableWidth(settings.AsInteger(QStringLiteral("NumLong")));
    const bool overAgain = settings.AsBool(QStringLiteral("OverAgain"));
    const qint64 lastDay = settings.AsInteger(QStringLiteral("CurrDay"));
    qint64 number = settings.AsInteger(QStringLiteral("CurrNum"));

    // A number that outgrew the width widens it by one digit per generation.
    if (QString::number(number).size() > width)
        ++width;
    const qint64 today = DayNumber(AppEnvironment::Now().date());
    if (overAgain && today > lastDay)
        number = 1;

    // Each candidate reads the clock afresh: with a time in the pattern the fixed part moves on while the
    // generator steps past taken numbers.
    TakenNumbers taken;
    QString candidate;
    for (;;) {
        const QString fixed = prefix + FormatReceiptDate(pattern, AppEnvironment::Now());
        candidate = fixed + PadReceiptNumber(number, width);
        if (!taken.Contains(fixed, candidate))
            break;
        ++number;
    }
    // A number whose counter could not be stored is not issued (the error has been shown): the next call
    // could hand it out again.
    if (!ExecSQL(kStoreCounterSql, {width, today, number}))
        return QString();
    return candidate;
}
