#pragma once

#include <QString>

#include <optional>

// Dates as a workbook brings them, in the forms the receipt editor stores: "2026-1-5", "2026/01/05",
// "2026.1.5" and "2026年1月5日" (the separators the same throughout, 日 optional), each alone or followed by
// a time "H:mm" or "H:mm:ss" after a space (or a "T"; after 日 the space may be left out); the readers' own
// forms "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss" are among them. Blanks around the text are ignored,
// full-width digits and marks are read as ordinary ones. Nothing for a text that is no real date
// ("2026-02-30", "25:00", a year before 1900, a word, a bare number) or is empty. Milliseconds after
// the seconds are left out.
namespace ImportDates {

// "yyyy-MM-dd HH:mm:ss"; a date without a time is at 00:00:00.
std::optional<QString> NormaliseDateTime(const QString& text);
// "yyyy-MM-dd"; a time after the date is left out.
std::optional<QString> NormaliseDate(const QString& text);

} // namespace ImportDates
