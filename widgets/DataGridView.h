#pragma once

#include "db/ResultSet.h"
#include "grid/GridColumn.h"
#include "grid/GridLayout.h"
#include "grid/GridModel.h"

#include <QStyleOptionViewItem>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;
class QTreeView;
class QTimer;
class GridTreeView;
class GridFooter;

// A data grid as the receipt windows use it: a search box above ("从上面显示的数据中查找..."), the rows, a
// footer row with per-column summaries. Rows are whole-row selected and never edited. A click on a header
// sorts (Shift adds a sort key, Ctrl removes one); the header's menu sorts, groups, hides and shows columns
// and fits widths; the footer's menu chooses each column's summary. Rows, headers and the footer are 28
// pixels high. The view's name (e.g. "tvList") names its layout file.
class DataGridView : public QWidget {
    Q_OBJECT

public:
    explicit DataGridView(const QString& viewName, QWidget* parent = nullptr);
    ~DataGridView() override;

    QString ViewName() const { return objectName(); }
    void SetColumns(const QList<GridColumn>& columns);
    GridModel* Model() const { return m_model; }
    int ColumnOfField(const QString& field) const { return m_model->ColumnOfField(field); }

    // The field that identifies a record (e.g. ReceiptNo); the focus stays on the same key across reloads.
    void SetKeyField(const QString& field) { m_keyField = field; }
    QString KeyField() const { return m_keyField; }

    // Shows the rows of result (the grid keeps it). The focus stays on the record with the same key.
    void SetResult(ResultSet&& result);
    void ClearRows();
    int RecordCount() const { return m_model->RecordCount(); }
    QString Value(int record, const QString& field) const { return m_model->Value(record, field); }
    void SetValue(int record, const QString& field, const QString& value) {
        m_model->SetValue(record, field, value);
    }

    // The record that has the focus (the highlighted row), -1 when none.
    int FocusedRecord() const;
    void SetFocusedRecord(int record);
    // The record whose key field holds key, -1 when none.
    int RecordOfKey(const QString& key) const;
    // Gives the focus to the record with this key; false when there is none or it is not shown (search,
    // closed group).
    bool FocusKey(const QString& key);

    // Called for every cell before it is drawn, e.g. to colour a void receipt's text red.
    using CellStyler = std::function<void(int record, int column, QStyleOptionViewItem& option)>;
    void SetCellStyler(CellStyler styler);

    // The menu shown by a right click on a row (the window's own menu).
    void SetRowMenu(QMenu* menu) { m_rowMenu = menu; }

    // Columns.
    void SetColumnVisible(int column, bool visible);
    bool IsColumnVisible(int column) const;
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;
    void MoveColumn(int column, int visualPosition);
    int VisualPosition(int column) const;
    // The visible columns from left to right.
    QList<int> VisibleColumnsInOrder() const;
    void BestFit(int column);
    void SetCaption(int column, const QString& caption) { m_model->SetColumnCaption(column, caption); }

    // Sorting, grouping, summaries, search.
    void SortBy(int column, Qt::SortOrder order, bool addKey = false);
    void ClearSort(int column = -1);
    void GroupBy(int column);
    void Ungroup(int column = -1);
    void ExpandAll();
    void CollapseAll();
    void SetSummary(int column, SummaryKind kind) { m_model->SetSummary(column, kind); }
    void SetSearchText(const QString& text);
    QString SearchText() const;

    GridLayout CaptureLayout() const;
    void ApplyLayout(const GridLayout& layout);

    QLineEdit* SearchBox() const { return m_search; }
    // Puts the search box under the rows (below the footer) instead of above them.
    void SetSearchBoxBelow(bool below);
    QTreeView* TreeView() const;
    QWidget* Footer() const;

    // Builds the header menu of a column (also used by tests to trigger its actions).
    QMenu* HeaderMenu(int column);
    QMenu* FooterMenu(int column);

signals:
    void cellClicked(int record, int column);
    void cellDoubleClicked(int record, int column);
    // The focused record may have changed: by a click (left or right), a key, a reload, a search, sorting,
    // grouping or emptying the grid. -1 when no record has the focus.
    void focusedRecordChanged(int record);

private:
    void RememberState();
    void RestoreState();
    void UpdateTreePosition();
    void UpdateSortIndicator();
    void OnHeaderClicked(int column);
    void ApplySearch();

    GridModel* m_model = nullptr;
    GridTreeView* m_tree = nullptr;
    GridFooter* m_footer = nullptr;
    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    QMenu* m_rowMenu = nullptr;
    QMenu* m_headerMenu = nullptr;
    QMenu* m_footerMenu = nullptr;
    QString m_keyField;
    CellStyler m_styler;
    QList<int> m_widths; // last width of each column, also while it is hidden
    // Kept across a rearrangement of the rows:
    QString m_focusedKey;
    int m_focusedRecord = -1;
    bool m_restoring = false; // RestoreState is putting the focus back
    QStringList m_expandedGroups;
};
