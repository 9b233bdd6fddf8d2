#pragma once

#include "db/ResultSet.h"
#include "grid/GridColumn.h"

#include <QAbstractItemModel>
#include <QList>
#include <QSet>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

// The rows of a grid: a fetched result shown through configured columns, narrowed by a search text, sorted
// by any columns and grouped by any columns, with footer summaries over the rows shown.
//
// Records are the result's rows in the order the query delivered them; the model never copies their values.
// Without grouping the model is a flat list of records; with grouping it is a tree of group rows whose
// leaves are records. Changing a cell (SetValue) changes the grid's copy only.
class GridModel : public QAbstractItemModel {
    Q_OBJECT

public:
    struct SortKey {
        int column = 0;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool operator==(const SortKey&) const = default;
    };

    // Extra roles of data().
    enum Role {
        RecordRole = Qt::UserRole + 1, // the record of a row, -1 for a group row
        IsGroupRole,                   // true for a group row
        NumberRole,                    // the number a numeric cell holds
    };

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    void SetColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& Columns() const { return m_columns; }
    const GridColumn& Column(int column) const { return m_columns[column]; }
    int ColumnOfField(const QString& field) const; // -1 when no column is bound to it
    void SetColumnCaption(int column, const QString& caption);
    // Visibility matters to the search (hidden columns are not searched); the view keeps it in step.
    void SetColumnVisible(int column, bool visible);

    // Takes the rows of result. Search, sort, grouping and summaries stay and apply to the new rows.
    void SetResult(ResultSet&& result);
    const ResultSet& Result() const { return m_result; }
    // Removes every row (the result's columns stay).
    void ClearRows();

    int RecordCount() const { return m_result.RecordCount(); }
    QString Value(int record, const QString& field) const;
    // The cell as shown: a number with the column's decimals, a tick column's raw value, other text as is.
    QString DisplayText(int record, int column) const;
    bool IsNumericColumn(int column) const;
    // Changes one cell in the grid's copy only.
    void SetValue(int record, const QString& field, const QString& value);

    void SetSearchText(const QString& text);
    // True once the text the search looks through is ready (it is built while the program is idle).
    bool IsSearchReady() const { return m_haystackValid && m_haystackDone == m_result.RecordCount(); }
    QString SearchText() const { return m_searchText; }
    void SetSort(const QList<SortKey>& keys);
    const QList<SortKey>& Sort() const { return m_sort; }
    // Grouping columns from the outermost; groups are ordered by their value, ascending unless the same
    // column is also a sort key.
    void SetGroups(const QList<int>& columns);
    const QList<int>& Groups() const { return m_groupColumns; }
    void SetSummary(int column, SummaryKind kind);
    // The footer text of a column ("合计：1200.50"), empty without a summary.
    QString SummaryText(int column) const;
    // A summary over some rows: its text as shown ("合计：1200.50") and its value (a number; the shown text
    // of a minimum or maximum of a text column); both empty for a column without a summary.
    struct SummaryCell {
        QString text;
        QVariant value;
    };
    // The summary of a column over the records of one group row (search applied): what the group row shows
    // under that column.
    SummaryCell GroupSummary(const QModelIndex& group, int column) const;

    // The records the grid shows (search applied) in display order, every group expanded.
    const std::vector<int>& ShownRecords() const { return m_order; }
    int RecordOfIndex(const QModelIndex& index) const;
    QModelIndex IndexOfRecord(int record, int column = 0) const;
    bool IsGroupIndex(const QModelIndex& index) const;
    // The group row's text: "班级: 小一班 (12)".
    QString GroupText(const QModelIndex& index) const;
    // Key of a group row that stays the same across reloads (for keeping groups open).
    QString GroupPath(const QModelIndex& index) const;
    QModelIndex IndexOfGroupPath(const QString& path) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Emitted after the rows shown changed (search, sort, grouping, new result).
    void rowsRearranged();
    void summariesChanged();

private:
    struct Group {
        int parent = -1; // -1: top level
        int level = 0;   // index into m_groupColumns
        int rowInParent = 0;
        int first = 0; // the group's records: m_order[first, first + count)
        int count = 0;
        std::vector<int> subgroups; // empty for the innermost level
    };
    struct SortCache;

    void Rebuild();
    void RebuildSummaries();
    // The column's summary over m_order[first, first + count).
    SummaryCell SummaryOver(int column, int first, int count) const;
    void EnsureHaystack() const;
    void ContinueHaystack(int maxRecords) const;
    void InvalidateHaystack();
    bool Matches(int record, const std::vector<std::string>& words) const;
    const SortCache& SortCacheFor(int column) const;
    int CompareRecords(int a, int b, int column) const;
    void InvalidateColumnCaches(int column);
    int ResultField(int column) const { return m_fieldOfColumn.value(column, -1); }
    int LeafGroupOfPosition(int position) const;

    QList<GridColumn> m_columns;
    QList<int> m_fieldOfColumn;
    ResultSet m_result;
    QString m_searchText;
    QList<SortKey> m_sort;
    QList<int> m_groupColumns;

    std::vector<int> m_order;      // shown records in display order
    std::vector<int> m_positionOf; // record → position in m_order, -1 when hidden
    std::vector<Group> m_groups;
    std::vector<int> m_topGroups;
    std::vector<int> m_leafGroups; // innermost groups in display order (their ranges ascend)
    std::vector<int> m_matched;    // records matching the current search (delivery order)
    QString m_matchedFor;          // the search text m_matched belongs to

    mutable std::vector<std::unique_ptr<SortCache>> m_sortCaches;
    mutable std::vector<signed char> m_numeric; // per column: -1 unknown, 0 text, 1 numbers
    // Searchable text of every record: the shown texts of the visible columns, case-folded, one after the
    // other; record r's text is m_haystack[m_haystackStart[r], m_haystackStart[r + 1]).
    mutable std::string m_haystack;
    mutable std::vector<std::size_t> m_haystackStart;
    mutable std::vector<int> m_haystackColumns;
    mutable bool m_haystackValid = false; // m_haystack belongs to the current rows and visible columns
    mutable int m_haystackDone = 0;       // records whose text is in m_haystack
    // Builds the search text a few thousand records at a time while the program is idle, so that the first
    // keystroke in the search box finds it ready.
    QTimer* m_haystackTimer = nullptr;
    QList<QString> m_summaryTexts;
    mutable std::vector<std::vector<SummaryCell>> m_groupSummaries; // per group, filled when first asked
};
