#pragma once

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Receipt numbers: a prefix, the date (and time) in a pattern, and a running number padded with zeros, from
// the one row of tb_ReceiptNO. A number is not reserved when it is issued: the counter is stored pointing at
// the number just issued, and the generator moves past a number only when a receipt already carries it.

// The widths a running number may be padded to. A wider number is still written in full (the generator
// widens by itself), but no stored width pads beyond 12 digits: a longer one would make numbers no receipt
// can hold, and a width of millions of digits would stall the program.
inline constexpr int kMinNumberWidth = 1;
inline constexpr int kMaxNumberWidth = 12;

// Why width cannot be stored, named by caption ("递增数长度不能大于12"); empty text when it can.
QString NumberWidthProblem(qint64 width, const QString& caption = QStringLiteral("递增数长度"));

// The settings the numbering dialog stores.
struct NumberingSettings {
    QString prefix;  // stored trimmed
    QString pattern; // date pattern
    qint64 width = 4;
    bool overAgain = false; // restart at 1 every day
    qint64 start = 1;       // the running number the next generation starts from
};
// Stores the settings into the row of tb_ReceiptNO (CurrDay is not written), with a line "修改编号规则" in
// the audit trail naming every setting that changed, old → new (settings saved unchanged write none). A
// width that NumberWidthProblem refuses stores nothing: the answer is then the reason; so is a database
// failure ("保存失败：…", nothing stored). Empty text when stored.
QString SaveNumberingSettings(const NumberingSettings& settings);

// The next free receipt number; stores the counter (width, day, running number). Reads the clock through
// AppEnvironment. A stored width outside 1 to 12 (left by an older version or the developer console) is
// taken as the nearest of the two. Empty text when the settings row cannot be read or the counter cannot be
// stored (a database error has been shown).
QString NextReceiptNo();
// True when some receipt (also one in the recycle bin) carries number.
bool ReceiptNoExists(const QString& number);
// The number the settings would give now, without widening, daily restart or existence check; a width
// outside 1 to 12 is taken as the nearest of the two.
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

// Reads receipt numbers back as a numbering scheme makes them: the prefix (trimmed), the date piece of the
// pattern, then the running number (every digit after the date piece). A number that does not read so does
// not follow the scheme (another prefix or pattern, an imported number). Where a pattern of one-digit fields
// ("yy-M-d") can be read in more than one way, the reading that names likelyDay (the receipt's date) and
// whose running number has width digits is taken.
class ReceiptNoScheme {
public:
    ReceiptNoScheme(const QString& prefix, const QString& pattern, int width = 4);

    struct Parts {
        QString fixed;      // the prefix and the date piece
        qint64 running = 0; // the running number
        int digits = 0;     // how many digits it is written with
        QDate day;          // the date the date piece names; invalid when it names no whole date
        QString group;      // the numbers counted together: the year, month and day the piece names
                            // ("2026-03-02"; "2026-03" for a pattern without the day; "" without a date)
    };
    // Nothing when number does not follow the scheme (also a date piece that is no date, like 20260231).
    std::optional<Parts> Parse(const QString& number, const QDate& likelyDay = QDate()) const;

private:
    enum class Capture { Year2, Year4, Month, MonthName, Day };
    // The parts a match of the date piece gives, the last digits of number being the running number.
    std::optional<Parts> PartsOf(const QRegularExpressionMatch& match, const QString& number,
                                 int digits) const;

    int m_width = 4;
    QRegularExpression m_whole;      // prefix, date piece, running number
    QRegularExpression m_fixedLong;  // prefix and date piece, fields as long as they go
    QRegularExpression m_fixedShort; // the same, fields as short as they go
    QList<Capture> m_captures;       // what each capture of the date piece holds, in order
    QStringList m_monthNames;
};

// number written with at least width digits, zeros on the left (after the sign); a wider number is written
// in full.
QString PadReceiptNumber(qint64 number, qint64 width);
