#pragma once

#include <QDateTime>
#include <QString>

// Receipt numbers: a prefix, the date (and time) in a pattern, and a running number padded with zeros, from
// the one row of tb_ReceiptNO. A number is not reserved when it is issued: the counter is stored pointing at
// the number just issued, and the generator moves past a number only when a receipt already carries it.

// The next free receipt number; stores the counter (width, day, running number). Reads the clock through
// AppEnvironment. Empty text when the settings row cannot be read (a database error has been shown).
QString NextReceiptNo();
// True when some receipt (also one in the recycle bin) carries number.
bool ReceiptNoExists(const QString& number);
// The number the settings would give now, without widening, daily restart or existence check.
QString PreviewReceiptNo(const QString& prefix, const QString& pattern, int start, int width);

// The date piece of a receipt number. Pattern letters are not case-sensitive; a run of one character
// repeated is one field ("yyyy" and "YYYY" alike; "Yyyy" is the two fields "Y" and "yyy"):
//   y, yy  two-digit year          yyy, yyyy  four-digit year
//   m      month 1-12              mm         month 01-12       mmm, mmmm  month name (3月, 三月)
//   d      day 1-31                dd         day 01-31         ddd, dddd  weekday name (周日, 星期日)
//                                  ddddd      the date as yyyy-MM-dd      dddddd  the long date
//                                  (2018年3月4日)
//   h      hour 0-23               hh         hour 00-23
//   n      minute 0-59             nn         minute 00-59
//   s      second 0-59             ss         second 00-59
//   z, zz  millisecond 0-999       zzz        millisecond 000-999
// "m" and "mm" stand for the minute instead of the month when the pattern letter before them was an hour
// ("hhmm", "hh:mm"; quoted text and other characters in between do not count, other letters do). Text in
// single or double quotes is copied without its quotes; every other character stands for itself.
QString FormatReceiptDate(const QString& pattern, const QDateTime& when);

// number written with at least width digits, zeros on the left (after the sign); a wider number is written
// in full.
QString PadReceiptNumber(qint64 number, qint64 width);
