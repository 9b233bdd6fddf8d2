#pragma once

#include <QDateTime>
#include <QString>

// Receipt numbers: a prefix, the date (and time) in a pattern, and a running number padded with zeros, from
// the one row of tb_ReceiptNO. A number is not reserved when it is issued: the counter is stored pointing at
// the number just issued, and the generator moves past a number only when a receipt already carries it.

// The next free receipt number; stores the counter (width, day, running number). Reads the clock through
// AppEnvironment.
QString NextReceiptNo();
// True when some receipt (also one in the recycle bin) carries number.
bool ReceiptNoExists(const QString& number);
// The number the settings would give now, without widening, daily restart or existence check.
QString PreviewReceiptNo(const QString& prefix, const QString& pattern, int start, int width);

// The date piece of a receipt number: pattern letters are not case-sensitive; "yyyy"/"yy" year, "MM" month,
// "dd" day, "HH" hour, "mm" directly after an hour the minute (elsewhere the month), "ss" second, "zzz"
// millisecond; other characters stand for themselves.
QString FormatReceiptDate(const QString& pattern, const QDateTime& when);
