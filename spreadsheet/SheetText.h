#pragma once

#include <QString>

// Texts as a workbook carries them.
namespace SheetText {

// text cut to at most maxLength UTF-16 units without parting a surrogate pair, with every character that an
// XML 1.0 document cannot hold (control characters other than tab, line feed and carriage return, U+FFFE,
// U+FFFF and lone surrogates) replaced by U+FFFD. An .xlsx sheet holding such a character is not
// well-formed and Excel refuses the whole file; the .xls writer stores the same text, so that both exports
// of a list read alike.
QString Cleaned(const QString& text, qsizetype maxLength);

} // namespace SheetText
