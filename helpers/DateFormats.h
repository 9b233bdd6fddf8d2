#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The program's one way of writing dates and times as text, and of reading them back: "yyyy-MM-dd" and
// "HH:mm:ss" (separators "-" and ":"), whatever the machine's locale says.

inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString kTimeFormat = QStringLiteral("HH:mm:ss");
inline const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

inline QString DateText(const QDate& date) {
    return date.toString(kDateFormat);
}
inline QString TimeText(const QTime& time) {
    return time.toString(kTimeFormat);
}
inline QString DateTimeText(const QDateTime& dateTime) {
    return dateTime.toString(kDateTimeFormat);
}
// A date or date-time text read back: "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" (also without seconds); an
// invalid value when the text is neither.
QDateTime ReadDateTime(const QString& text);
inline QDate ReadDate(const QString& text) {
    return ReadDateTime(text).date();
}
// A date written exactly yyyy-MM-dd that exists (2024-02-30 does not), as a command line must give it; an
// invalid value otherwise.
QDate ReadStrictDate(const QString& text);
