#include "helpers/MyHelper.h"

#include "helpers/SettingKeys.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace {

const QString kNumerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

// Answer for an amount no receipt can carry: 10^13 yuan or more, or not a number at all.
const QString kOutOfRange = QStringLiteral("金额超出范围");

// A double times 100 needs at most 53 + 7 bits of mantissa, so with 64 bits the product carries no
// rounding error of its own and only the final rounding to 分 decides.
static_assert(std::numeric_limits<long double>::digits >= 60,
              "the amount in 分 must be formed exactly in extended precision");

// The amount in 分, rounded to the nearest whole 分; halfway values go to the even 分. Written out rather
// than left to rintl so that a rounding mode changed elsewhere cannot alter a receipt.
long double RoundedCents(double amount) {
    const long double cents = static_cast<long double>(amount) * 100.0L;
    long double whole = std::floor(cents);
    const long double fraction = cents - whole; // exact: whole and cents are within one of each other
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L))
        whole += 1.0L;
    return whole;
}

// The decimal digits of value (finite, not negative) in 分, at least ten of them. The value is taken at
// 18 significant digits and that decimal text is rounded to two decimals, a 5 in the third decimal rounding
// up. So 2.675, stored as 2.67499999999999982…, gives 267, while 1000.005, stored as 1000.00499999999999545…,
// reads 1000.00500000000000 at 18 digits and gives 100001.
std::string CentsDigits(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 17);
    // d.ddddddddddddddddde±XX: eighteen significant digits and a decimal exponent.
    const std::string_view text(buffer, result.ptr - buffer);
    const std::size_t e = text.find('e');
    std::string significant(1, text[0]);
    significant.append(text.substr(2, e - 2));
    int exponent = 0;
    for (std::size_t i = e + 2; i < text.size(); ++i)
        exponent = exponent * 10 + (text[i] - '0');
    if (text[e + 1] == '-')
        exponent = -exponent;

    // The digits down to the second decimal: exponent + 1 integer digits and two decimals.
    const long keep = exponent + 3L;
    const long available = static_cast<long>(significant.size());
    std::string cents;
    if (keep > 0) {
        cents = significant.substr(0, std::min(keep, available));
        if (keep > available)
            cents.append(keep - available, '0');
    }
    if (keep >= 0 && keep < available && significant[keep] >= '5') {
        auto digit = cents.rbegin();
        while (digit != cents.rend() && *digit == '9')
            *digit++ = '0';
        if (digit == cents.rend())
            cents.insert(cents.begin(), '1');
        else
            ++*digit;
    }
    if (cents.size() < 10)
        cents.insert(0, 10 - cents.size(), '0');
    return cents;
}

} // namespace

QString MoneyToCapital(double amount) {
    const QString negative = QStringLiteral("不能为负数");
    if (std::isinf(amount) && amount < 0)
        return negative;
    if (!std::isfinite(amount))
        return kOutOfRange;
    // Rounded to 分 first: an amount that rounds to 0 (-0.0, -0.0000000004) is no negative amount.
    const long double cents = RoundedCents(amount);
    if (cents < 0)
        return negative;
    // Fifteen places reach up to 万亿; an amount that needs a sixteenth has no unit for its highest digit.
    if (cents >= 1e15L)
        return kOutOfRange;

    static const QString units = QStringLiteral("万仟佰拾亿仟佰拾万仟佰拾元角分");
    const QString digits = QString::number(static_cast<qint64>(cents)).rightJustified(units.size(), u' ');
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (digits[i] == u' ')
            continue;
        text += kNumerals[digits[i].digitValue()];
        text += units[i];
    }

    // Every place got a numeral and a unit; drop the units of zero places and run the zeros together.
    // Each step replaces every occurrence, and the order matters.
    static const std::pair<QString, QString> tidying[] = {
        {QStringLiteral("零元"), QStringLiteral("元")}, {QStringLiteral("零拾"), QStringLiteral("零")},
        {QStringLiteral("零佰"), QStringLiteral("零")}, {QStringLiteral("零仟"), QStringLiteral("零")},
        {QStringLiteral("零万"), QStringLiteral("万")}, {QStringLiteral("零亿"), QStringLiteral("亿")},
        {QStringLiteral("亿万"), QStringLiteral("亿")}, {QStringLiteral("零零零"), QStringLiteral("零")},
        {QStringLiteral("零零"), QStringLiteral("零")}, {QStringLiteral("零万"), QStringLiteral("万")},
        {QStringLiteral("零亿"), QStringLiteral("亿")}, {QStringLiteral("亿万"), QStringLiteral("亿")},
        {QStringLiteral("零元"), QStringLiteral("元")},
    };
    for (const auto& [from, to] : tidying)
        text.replace(from, to);

    // A text still holding 零分 has no 分 to show: a 零角 before it means whole yuan and becomes 整. Without
    // 零分 a 零角 stands before a 分 digit and is read as a plain 零 (壹仟元零伍分).
    static const QString zeroFen = QStringLiteral("零分");
    text.replace(QStringLiteral("零角"),
                 text.contains(zeroFen) ? QStringLiteral("整") : QStringLiteral("零"));
    text.remove(zeroFen);
    return text;
}

QString MoneyToCapitalDigits(double amount) {
    if (!std::isfinite(amount))
        return kOutOfRange;
    const std::string digits = CentsDigits(std::fabs(amount));
    // An amount that rounds to 0 分 carries no sign.
    const bool negative = amount < 0 && digits.find_first_not_of('0') != std::string::npos;
    QString text;
    for (const char digit : digits) {
        if (negative)
            text += u'负';
        text += kNumerals[digit - '0'];
    }
    return text;
}

QString MoneyDigitAt(const QString& amountText, int position) {
    QString digits = amountText;
    const qsizetype point = digits.indexOf(u'.');
    if (point >= 0)
        digits.remove(point, 1);
    const qsizetype length = digits.size();
    if (position >= 1 && position <= length)
        return QString(digits[length - position]);
    if (position == length + 1)
        return kCurrencySign;
    return QString();
}

bool IsAmountInput(const QString& text) {
    int points = 0;
    int minuses = 0;
    int decimals = 0;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            if (points > 0)
                ++decimals;
        } else if (c == u'.') {
            ++points;
        } else if (c == u'-') {
            ++minuses;
        } else {
            return false;
        }
    }
    return points <= 1 && minuses <= 1 && decimals <= kAmountDecimals;
}
