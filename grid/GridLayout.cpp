/*
 * Turns a grid's layout into INI text and back. ToIni writes a [View] section and one section per
 * column, leaving out values that are not set. FromIni goes line by line, remembers which column
 * section it is in and skips what it cannot read, so fields missing from the text keep Column's
 * defaults. Escape and Unescape keep the search text on one line, and kSummaryNames serves both
 * directions.
 */
#include "grid/GridLayout.h"

#include <QStringList>

namespace {

// Indexed by the numeric value of SummaryKind, so the order must match the enum. A new kind needs
// a name here and a higher bound in SummaryFromName.
const char* const kSummaryNames[] = {"none", "sum", "count", "min", "max", "average"};

QString SummaryName(SummaryKind kind) {
    return QString::fromLatin1(kSummaryNames[static_cast<int>(kind)]);
}

std::optional<SummaryKind> SummaryFromName(const QString& name) {
    for (int i = 0; i < 6; ++i) {
        if (name == QLatin1String(kSummaryNames[i]))
            return static_cast<SummaryKind>(i);
    }
    return std::nullopt;
}

// One value on one line: line breaks and backslashes are escaped.
QString Escape(QString text) {
    // Backslashes go first. Were they doubled last, the one just put in for a line break would be
    // doubled too, and Unescape would read back a backslash and an n.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

QString Unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash and the character after it are read as one unit, so an escaped backslash
        // followed by n gives a backslash and an n, not a line break. A lone backslash at the end
        // is kept.
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                   : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                              : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

QString GridLayout::ToIni() const {
    QStringList lines;
    // Written even for a layout without columns, since FromIni rejects text that lacks this
    // section.
    lines << QStringLiteral("[View]");
    if (searchText)
        lines << QStringLiteral("Search=") + Escape(*searchText);
    for (const Column& c : columns) {
        lines << QString() << QStringLiteral("[Column:%1]").arg(c.field);
        if (c.position >= 0)
            lines << QStringLiteral("Position=%1").arg(c.position);
        if (c.width >= 0)
            lines << QStringLiteral("Width=%1").arg(c.width);
        if (c.visible)
            lines << QStringLiteral("Visible=%1").arg(*c.visible ? 1 : 0);
        lines << QStringLiteral("SortIndex=%1").arg(c.sortIndex);
        lines << QStringLiteral("SortOrder=%1")
                     .arg(c.sortOrder == Qt::DescendingOrder ? QStringLiteral("desc")
                                                             : QStringLiteral("asc"));
        lines << QStringLiteral("GroupIndex=%1").arg(c.groupIndex);
        if (c.summary)
            lines << QStringLiteral("Summary=") + SummaryName(*c.summary);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::optional<GridLayout> GridLayout::FromIni(const QString& text) {
    GridLayout layout;
    bool sawView = false;
    Column* column = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return left over from Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString section = line.mid(1, line.size() - 2);
            // Cleared at each section header, so that keys under an unknown section cannot change
            // the column before it.
            column = nullptr;
            if (section == QLatin1String("View")) {
                sawView = true;
            } else if (section.startsWith(QLatin1String("Column:"))) {
                layout.columns.append(Column());
                // Points into the list, which may move its elements when it grows. That is fine
                // here because the pointer is set again right after each append.
                column = &layout.columns.last();
                column->field = section.mid(7);
            }
            continue;
        }
        // The first '=' splits the line, so "Search=a=b" gives the value a=b.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = false;
        // For text that is no number ok stays false, so "Width=abc" is ignored and the width keeps
        // its default.
        const int number = value.toInt(&ok);
        if (!column) {
            if (key == QLatin1String("Search"))
                layout.searchText = Unescape(value);
            continue;
        }
        if (key == QLatin1String("Position") && ok)
            column->position = number;
        else if (key == QLatin1String("Width") && ok && number >= 0)
            column->width = number;
        else if (key == QLatin1String("Visible") && ok)
            column->visible = number != 0;
        else if (key == QLatin1String("SortIndex") && ok)
            column->sortIndex = number;
        else if (key == QLatin1String("SortOrder"))
            column->sortOrder = value == QLatin1String("desc") ? Qt::DescendingOrder : Qt::AscendingOrder;
        else if (key == QLatin1String("GroupIndex") && ok)
            column->groupIndex = number;
        else if (key == QLatin1String("Summary"))
            column->summary = SummaryFromName(value);
    }
    if (!sawView)
        return std::nullopt;
    return layout;
}
