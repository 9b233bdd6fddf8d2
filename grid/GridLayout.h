#pragma once

#include "grid/GridColumn.h"

#include <QList>
#include <QString>

#include <optional>

// How a user arranged a grid: per column its place, width, visibility, sorting, grouping and footer summary,
// and the search text. Saved as a small INI text in Data/Grid/<view name>.ini. A column the layout does not
// mention is left as it is when the layout is applied.
struct GridLayout {
    struct Column {
        QString field;
        int position = -1; // visual position, -1: not stored
        int width = -1;    // -1: not stored
        std::optional<bool> visible;
        int sortIndex = -1; // place among the sort keys, -1: not sorted
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        int groupIndex = -1; // place among the grouping columns, -1: not grouped
        std::optional<SummaryKind> summary;
    };
    QList<Column> columns;
    std::optional<QString> searchText;

    QString ToIni() const;
    // Nothing when the text is not a layout at all.
    static std::optional<GridLayout> FromIni(const QString& text);
};
