/*
 * Reads dates and times back from text in fixed formats, one reader lenient about blanks and a
 * time part, the other strict.
 */
#include "helpers/DateFormats.h"

#include <QRegularExpression>

QDateTime ReadDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    for (const QString& format :
         {kDateTimeFormat, QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")}) {
        const QDateTime value = QDateTime::fromString(trimmed, format);
        if (value.isValid())
            return value;
    }
    // Reached only when no format with a time fitted; "2024-03-05" becomes midnight of that day.
    const QDate date = QDate::fromString(trimmed, kDateFormat);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QDate ReadStrictDate(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The text is not trimmed, so a leading or trailing space already fails here.
    if (!shape.match(text).hasMatch())
        return QDate();
    return QDate::fromString(text, kDateFormat);
}
