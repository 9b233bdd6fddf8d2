#pragma once

#include <QString>
#include <Qt>

// What a grid column's footer shows about the rows the grid shows.
enum class SummaryKind { None, Sum, Count, Min, Max, Average };

// One column of a grid, bound to a field of the grid's result by name.
struct GridColumn {
    QString field;
    QString caption;
    int width = 120;
    bool visible = true;
    // Empty: numbers right, everything else left.
    Qt::Alignment alignment = {};
    // A tick box showing "1" as ticked and anything else as not ticked.
    bool checkBox = false;
    // Decimals shown for numbers (amounts: 2); -1 shows a number as it is stored.
    int decimals = -1;
    SummaryKind summary = SummaryKind::None;
};

// A visible column of a field, its caption and width (decimals for numbers: -1 as stored).
inline GridColumn MakeGridColumn(const char* field, const char* caption, int width, int decimals = -1) {
    GridColumn column;
    column.field = QString::fromLatin1(field);
    column.caption = QString::fromUtf8(caption);
    column.width = width;
    column.decimals = decimals;
    return column;
}

// A number as a column shows it: with the column's decimals, else whole numbers without a fraction and the
// rest with up to 15 significant digits. The grid and every export of its rows write numbers this way.
QString ColumnNumberText(double value, int decimals);
