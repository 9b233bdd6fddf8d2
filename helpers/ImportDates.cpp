#include "helpers/ImportDates.h"

#include "helpers/DateFormats.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace ImportDates {

namespace {

struct DateAndTime {
    QDate date;
    QTime time;
};

std::optional<DateAndTime> ReadImportDate(const QString& text) {
    // Full-width digits, colons, slashes and dots (typed with a Chinese input method) become ASCII.
    const QString plain = text.normalized(QString::NormalizationForm_KC).trimmed();
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4})\\s*([-/.年])\\s*(\\d{1,2})\\s*([-/.月])\\s*(\\d{1,2})(\\s*日)?"
                       "(?:(?:\\s+|\\s*T\\s*|(?<=日))(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d{1,3})?)?)?$"));
    const QRegularExpressionMatch match = shape.match(plain);
    if (!match.hasMatch())
        return std::nullopt;
    const QString first = match.captured(2);
    const QString second = match.captured(4);
    const bool chinese = first == QStringLiteral("年");
    if (chinese ? second != QStringLiteral("月") : (second != first || match.hasCaptured(6)))
        return std::nullopt;
    const int year = match.captured(1).toInt();
    const QDate date(year, match.captured(3).toInt(), match.captured(5).toInt());
    if (year < 1900 || !date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (match.hasCaptured(7)) {
        time = QTime(match.captured(7).toInt(), match.captured(8).toInt(),
                     match.hasCaptured(9) ? match.captured(9).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    return DateAndTime{date, time};
}

} // namespace

std::optional<QString> NormaliseDateTime(const QString& text) {
    const std::optional<DateAndTime> value = ReadImportDate(text);
    if (!value)
        return std::nullopt;
    return DateText(value->date) + u' ' + TimeText(value->time);
}

std::optional<QString> NormaliseDate(const QString& text) {
    const std::optional<DateAndTime> value = ReadImportDate(text);
    if (!value)
        return std::nullopt;
    return DateText(value->date);
}

} // namespace ImportDates
