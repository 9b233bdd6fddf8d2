/*
 * Shows records in a tree with a search box above or below and a row of column summaries at the
 * foot. Sorting, grouping and searching are handed to the GridModel, while column order and hiding
 * live in the tree's header, which the footer reads to line up with the rows. Around a model
 * reset, RememberState notes the focus and the open groups and RestoreState puts them back, then
 * tells the focused record once. A layout can be captured from this state and applied to it again,
 * matched to columns by field name.
 */
#include "widgets/DataGridView.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Height in pixels of rows, header and footer alike.
constexpr int kRowHeight = 28;

const QString kSearchHint = QStringLiteral("从上面显示的数据中查找...");

} // namespace

// The rows: a tree view that draws group rows across the whole width.
class GridTreeView : public QTreeView {
public:
    explicit GridTreeView(DataGridView* grid) : QTreeView(grid), m_grid(grid) {}

protected:
    // Record rows go to the normal drawing, cell by cell. A group row is painted here as one band:
    // background, arrow, bold text, then the summaries that have room.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        const GridModel* model = m_grid->Model();
        if (!model->IsGroupIndex(index)) {
            QTreeView::drawRow(painter, option, index);
            return;
        }
        const bool selected = selectionModel()->isSelected(index);
        painter->fillRect(option.rect, selected ? palette().highlight() : palette().alternateBase());
        // The number of groups around this one: 0 for an outermost group, 1 for a group inside it.
        // It sets how far the arrow is indented.
        int depth = 0;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            ++depth;
        // The arrow starts at the tree column, which UpdateTreePosition keeps on the first visible
        // column. With that column at 0, an indentation of 20 and depth 1, the arrow takes pixels
        // 20 to 39 and the text begins at 43.
        const int x0 = columnViewportPosition(treePosition());
        const QRect branch(x0 + indentation() * depth, option.rect.top(), indentation(),
                           option.rect.height());
        drawBranches(painter, branch, index);
        QFont bold = font();
        bold.setBold(true);
        painter->setFont(bold);
        const QFontMetrics metrics(bold);
        painter->setPen(selected ? palette().highlightedText().color() : palette().text().color());
        // The group's text first, whole when it fits; the group's own summaries stand under their columns
        // right of it (one the text covers is left out: the text already counts the rows).
        const QString groupText = model->GroupText(index);
        const int textLeft = branch.right() + 4;
        // A little room beyond the measured width: glyphs from a fallback font can measure narrower than
        // they draw.
        const int textRight =
            std::min(viewport()->width() - 4, textLeft + metrics.horizontalAdvance(groupText) + 8);
        const QRect text(textLeft, option.rect.top(), std::max(0, textRight - textLeft),
                         option.rect.height());
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(groupText, Qt::ElideRight, text.width()));
        // A summary is drawn only when its column begins at least 4 pixels right of the text. With
        // the text at 43 and a measured width of 100, textRight is 151, so a column starting at
        // 150 is left out and one at 155 is drawn.
        for (int column = 0; column < model->columnCount(); ++column) {
            const int left = columnViewportPosition(column);
            if (isColumnHidden(column) || left < textRight + 4)
                continue;
            const QString summary = model->GroupSummary(index, column).text;
            if (summary.isEmpty())
                continue;
            const QRect cell = QRect(left, option.rect.top(), columnWidth(column), option.rect.height())
                                   .adjusted(4, 0, -4, 0);
            // Cut on the left, so that a summary too wide for its column keeps its last digits
            // under the right edge. The footer does the same.
            painter->drawText(cell, Qt::AlignVCenter | Qt::AlignRight,
                              metrics.elidedText(summary, Qt::ElideLeft, cell.width()));
        }
    }

    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override {
        // Record rows need no branch lines; only group rows carry the open/close arrow.
        if (m_grid->Model()->IsGroupIndex(index))
            QTreeView::drawBranches(painter, rect, index);
    }

private:
    DataGridView* m_grid;
};

// Cells: 28 pixels high, tick boxes centred, the window's styler applied.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(DataGridView* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    DataGridView::CellStyler styler;

    // The width is the normal one but the height is fixed. The tree is set to uniform row heights
    // and takes one row's height for all of them, so the hint must not depend on the row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
    }

protected:
    // The styler runs after the base class has filled the option, so what it sets wins over the
    // defaults. It is called for record rows only; a row with a negative record number is passed
    // over.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int record = index.data(GridModel::RecordRole).toInt();
        if (styler && record >= 0)
            styler(record, index.column(), *option);
    }

    // Cells without a check state are painted the normal way. For a tick cell the style first
    // draws the empty item (background and selection), and the box is then drawn on top in the
    // middle, where the style itself would put it beside the text.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant check = index.data(Qt::CheckStateRole);
        if (!check.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        // The base paint() fills its own copy of the option; this path does not go through it, so
        // the copy must be filled here, or the styler would have no effect on tick cells.
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // Without this the style would draw a second tick box at its usual place.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QStyleOptionViewItem box = option;
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, widget);
        // Centred by half the indicator's size: with the cell's centre at x 50 and an indicator 14
        // wide, the box starts at 43.
        box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
        box.state = (option.state & ~QStyle::State_HasFocus) |
                    (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

private:
    DataGridView* m_grid;
};

// The footer row: each column's summary under the column.
class GridFooter : public QWidget {
public:
    GridFooter(DataGridView* grid, QTreeView* tree) : QWidget(grid), m_grid(grid), m_tree(tree) {
        setFixedHeight(kRowHeight);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

    // Turns an x in the footer into a logical column, or -1 to the right of the last one. The
    // footer and the tree start at the same left edge, but the tree's viewport lies inside its
    // frame: with a viewport at x 1, footer x 101 is header x 100.
    int ColumnAt(int x) const { return m_tree->header()->logicalIndexAt(x - m_tree->viewport()->x()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().mid().color());
        painter.drawLine(rect().topLeft(), rect().topRight());
        const QHeaderView* header = m_tree->header();
        const int offset = m_tree->viewport()->x();
        // Goes by visual place and asks the header for position and width at every paint, so the
        // cells follow moved, resized and scrolled columns without a copy of the layout. The
        // constructor therefore connects those header and scroll bar signals to update().
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column))
                continue;
            const QString text = m_grid->Model()->SummaryText(column);
            const QRect cell(offset + header->sectionViewportPosition(column), 0, header->sectionSize(column),
                             height());
            painter.setPen(palette().mid().color());
            painter.drawLine(cell.topRight(), cell.bottomRight());
            if (text.isEmpty())
                continue;
            painter.setPen(palette().text().color());
            const QRect inner = cell.adjusted(4, 0, -4, 0);
            painter.drawText(inner, Qt::AlignVCenter | Qt::AlignRight,
                             fontMetrics().elidedText(text, Qt::ElideLeft, inner.width()));
        }
    }

    // A click beyond the last column opens no menu, as ColumnAt gives -1 there.
    void contextMenuEvent(QContextMenuEvent* event) override {
        const int column = ColumnAt(event->pos().x());
        if (column >= 0)
            m_grid->FooterMenu(column)->popup(event->globalPos());
    }

private:
    DataGridView* m_grid;
    QTreeView* m_tree;
};

// Builds the parts, then connects them. The model must be set on the tree before the connections
// are made, because setModel() gives the tree a new selection model and a connection to the one
// before would hear nothing.
DataGridView::DataGridView(const QString& viewName, QWidget* parent) : QWidget(parent) {
    setObjectName(viewName);
    m_model = new GridModel(this);

    m_search = new QLineEdit(this);
    m_search->setObjectName(viewName + QStringLiteral("Search"));
    m_search->setPlaceholderText(kSearchHint);
    m_search->setClearButtonEnabled(true);

    m_tree = new GridTreeView(this);
    m_tree->setObjectName(viewName + QStringLiteral("Rows"));
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new GridDelegate(this));
    m_tree->setUniformRowHeights(true);
    // Without groups there is nothing to open, so no room is kept for arrows; RestoreState
    // switches this on when there are groups.
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAlternatingRowColors(false);
    m_tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = m_tree->header();
    header->setFixedHeight(kRowHeight);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setDefaultAlignment(Qt::AlignCenter);

    m_footer = new GridFooter(this, m_tree);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_search);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_footer);

    // A burst of keystrokes is searched once, as soon as the keys stop arriving.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    // An interval of 0 fires once the event loop has worked off what is waiting. Each further
    // change of the text restarts the timer, so several waiting keystrokes lead to one
    // ApplySearch.
    m_searchTimer->setInterval(0);
    connect(m_searchTimer, &QTimer::timeout, this, &DataGridView::ApplySearch);
    connect(m_search, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_search, &QLineEdit::returnPressed, this, &DataGridView::ApplySearch);

    // These two belong together: the first still sees the old rows and must save what is to
    // survive, as the tree drops its current index and its open groups in the reset.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &DataGridView::RememberState);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGridView::RestoreState);
    connect(m_model, &GridModel::summariesChanged, m_footer, qOverload<>(&QWidget::update));
    // Group rows show the summaries too.
    connect(m_model, &GridModel::summariesChanged, m_tree->viewport(), qOverload<>(&QWidget::update));

    // Clicks on group rows are not passed on: only an index with a record number of 0 or more is
    // signalled. Double clicks are handled the same way.
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const int record = m_model->RecordOfIndex(index);
        if (record >= 0)
            emit cellClicked(record, index.column());
    });
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const int record = m_model->RecordOfIndex(index);
        if (record >= 0)
            emit cellDoubleClicked(record, index.column());
    });
    // m_focusedRecord keeps the last real record when the focus moves to a group row, so
    // RestoreState still has a place to return to. The signal does carry the negative number, so
    // followers learn that no record has the focus.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int record = m_model->RecordOfIndex(current);
                if (record >= 0)
                    m_focusedRecord = record;
                // While the rows are rearranged, RestoreState tells once, at its end.
                if (!m_restoring)
                    emit focusedRecordChanged(record);
            });
    // The row under the mouse becomes current before the menu opens, so a menu action that asks
    // for the focused record gets the row clicked on. Without a row menu the click still moves the
    // focus.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_tree->indexAt(pos);
        if (index.isValid())
            m_tree->setCurrentIndex(index);
        if (m_rowMenu)
            m_rowMenu->popup(m_tree->viewport()->mapToGlobal(pos));
    });
    connect(header, &QHeaderView::sectionClicked, this, &DataGridView::OnHeaderClicked);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        const int column = header->logicalIndexAt(pos);
        if (column >= 0)
            HeaderMenu(column)->popup(header->mapToGlobal(pos));
    });
    // Hiding a column reports size 0. That is not stored, so m_widths keeps the last real width
    // for ColumnWidth, for a captured layout and for showing the column again.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (size > 0 && column < m_widths.size())
            m_widths[column] = size;
        m_footer->update();
    });
    // Moving a column can bring another one to the front, and the group arrows have to go with it.
    // This covers both dragging by the user and MoveColumn.
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        UpdateTreePosition();
        m_footer->update();
    });
    connect(m_tree->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
}

DataGridView::~DataGridView() = default;

QTreeView* DataGridView::TreeView() const {
    return m_tree;
}

QWidget* DataGridView::Footer() const {
    return m_footer;
}

// m_widths is filled column by column ahead of each resizeSection(), whose sectionResized handler
// writes into it only for columns it already holds. Hidden columns get their width as well.
void DataGridView::SetColumns(const QList<GridColumn>& columns) {
    m_model->SetColumns(columns);
    m_widths.clear();
    for (int c = 0; c < columns.size(); ++c) {
        m_widths.append(columns[c].width);
        m_tree->header()->resizeSection(c, columns[c].width);
        m_tree->header()->setSectionHidden(c, !columns[c].visible);
    }
    UpdateTreePosition();
}

void DataGridView::SetResult(ResultSet&& result) {
    m_model->SetResult(std::move(result));
}

void DataGridView::ClearRows() {
    m_model->ClearRows();
}

// The record of the current row, negative when there is none or when a group row is current.
int DataGridView::FocusedRecord() const {
    return m_model->RecordOfIndex(m_tree->currentIndex());
}

// Keeps the current column, so that a focus moved by code does not jump sideways. A record without
// an index in the model leaves the focus where it is.
void DataGridView::SetFocusedRecord(int record) {
    const QModelIndex index = m_model->IndexOfRecord(
        record, m_tree->currentIndex().isValid() ? qMax(0, m_tree->currentIndex().column()) : 0);
    if (!index.isValid())
        return;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
}

// The static_cast relies on the constructor's GridDelegate staying the tree's delegate; setting
// another one on the tree would break it. The repaint shows the new style at once.
void DataGridView::SetCellStyler(CellStyler styler) {
    static_cast<GridDelegate*>(m_tree->itemDelegate())->styler = std::move(styler);
    m_tree->viewport()->update();
}

// Runs just before the model resets. The key is taken only when a record has the focus and a key
// field is set; otherwise it is emptied, and RestoreState falls back on the record number.
void DataGridView::RememberState() {
    const int record = FocusedRecord();
    m_focusedRecord = record >= 0 ? record : m_focusedRecord;
    m_focusedKey = record >= 0 && !m_keyField.isEmpty() ? m_model->Value(record, m_keyField) : QString();
    m_expandedGroups.clear();
    // Walks the open groups from the outside in. An outer group is listed before those inside it,
    // and groups within a closed one are not visited, so they come back closed.
    std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex index = m_model->index(row, 0, parent);
            // Groups and records do not stand side by side under one parent here: the first record
            // row ends the walk at this level, which spares going through all the records.
            if (!m_model->IsGroupIndex(index))
                return;
            if (m_tree->isExpanded(index)) {
                m_expandedGroups.append(m_model->GroupPath(index));
                collect(index);
            }
        }
    };
    collect(QModelIndex());
}

// Runs after the model has reset: opens the remembered groups that still exist, chooses a row for
// the focus and reports it. m_restoring keeps the selection handler quiet meanwhile, so followers
// hear one final record and not the steps between.
void DataGridView::RestoreState() {
    m_restoring = true;
    const bool grouped = !m_model->Groups().isEmpty();
    m_tree->setRootIsDecorated(grouped);
    for (const QString& path : std::as_const(m_expandedGroups)) {
        const QModelIndex index = m_model->IndexOfGroupPath(path);
        if (index.isValid())
            m_tree->setExpanded(index, true);
    }
    // The focus stays on the same receipt (by key when there is one). When that receipt is gone (deleted,
    // filtered out), the record that took its place gets the focus; otherwise the first row shown.
    int record = -1;
    if (!m_focusedKey.isEmpty() && !m_keyField.isEmpty())
        record = RecordOfKey(m_focusedKey);
    // The number is cut to the last record: with record 9 focused before and 5 records now, record
    // 4 is taken.
    if (record < 0 && m_focusedRecord >= 0 && m_model->RecordCount() > 0)
        record = qMin(m_focusedRecord, m_model->RecordCount() - 1);
    QModelIndex index = m_model->IndexOfRecord(record, 0);
    if (index.isValid() && grouped && !m_tree->isExpanded(index.parent()))
        index = QModelIndex(); // do not open groups just to keep the focus
    // The first row may be a group row. It then gets the focus, but m_focusedRecord below keeps
    // its value because a group has no record number.
    if (!index.isValid() && !m_model->ShownRecords().empty())
        index = m_model->index(0, 0);
    if (index.isValid()) {
        m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        const int focused = m_model->RecordOfIndex(index);
        if (focused >= 0)
            m_focusedRecord = focused;
    }
    UpdateSortIndicator();
    m_footer->update();
    // Whatever the rows now are, those who follow the focus hear of it once (also when no row has it any
    // more).
    m_restoring = false;
    emit focusedRecordChanged(FocusedRecord());
}

// Looks through the records in order and returns the first whose key field has this text, or -1.
// An unknown key field gives a negative index, and then the loop does not run at all. The cost
// grows with the number of records.
int DataGridView::RecordOfKey(const QString& key) const {
    const int field = m_model->Result().FieldIndex(m_keyField);
    for (int r = 0; field >= 0 && r < m_model->RecordCount(); ++r) {
        if (m_model->Result().Text(r, field) == key)
            return r;
    }
    return -1;
}

// True only when the record really has the focus afterwards. An empty key is not searched for, so
// it cannot match a record whose key is empty, and a record without a row in the view gives false.
bool DataGridView::FocusKey(const QString& key) {
    const int record = key.isEmpty() ? -1 : RecordOfKey(key);
    if (record < 0 || !m_model->IndexOfRecord(record, 0).isValid())
        return false;
    SetFocusedRecord(record);
    return FocusedRecord() == record;
}

// Puts the tree column, where group arrows and text start, on the first visible column from the
// left. It has to run after columns are moved, hidden or shown; otherwise the arrows could stay
// with a column that is hidden or no longer in front.
void DataGridView::UpdateTreePosition() {
    const QHeaderView* header = m_tree->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column)) {
            m_tree->setTreePosition(column);
            return;
        }
    }
}

// The header can mark one column only, so with several sort keys the arrow stands on the first,
// the one that counts most.
void DataGridView::UpdateSortIndicator() {
    QHeaderView* header = m_tree->header();
    const QList<GridModel::SortKey>& sort = m_model->Sort();
    header->setSortIndicatorShown(!sort.isEmpty());
    if (!sort.isEmpty())
        header->setSortIndicator(sort.first().column, sort.first().order);
}

// A plain click sorts by this column alone, ascending, and a second click turns it to descending.
// Shift adds the column to the present keys, Ctrl takes it out of them.
void DataGridView::OnHeaderClicked(int column) {
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    if (modifiers & Qt::ControlModifier) {
        ClearSort(column);
        return;
    }
    Qt::SortOrder order = Qt::AscendingOrder;
    for (const GridModel::SortKey& key : m_model->Sort()) {
        if (key.column == column && key.order == Qt::AscendingOrder)
            order = Qt::DescendingOrder;
    }
    SortBy(column, order, modifiers & Qt::ShiftModifier);
}

// A column appears once among the keys: its old entry goes before the new one is added at the end.
// With keys A, B, adding A again gives B, A, so A then only decides among rows equal in B.
void DataGridView::SortBy(int column, Qt::SortOrder order, bool addKey) {
    QList<GridModel::SortKey> keys = addKey ? m_model->Sort() : QList<GridModel::SortKey>();
    keys.removeIf([column](const GridModel::SortKey& k) { return k.column == column; });
    keys.append({column, order});
    m_model->SetSort(keys);
    UpdateSortIndicator();
}

// A negative column clears all keys; the header menu's entry for clearing the sort uses it that
// way. Ungroup has the same convention.
void DataGridView::ClearSort(int column) {
    QList<GridModel::SortKey> keys = m_model->Sort();
    if (column < 0)
        keys.clear();
    else
        keys.removeIf([column](const GridModel::SortKey& k) { return k.column == column; });
    m_model->SetSort(keys);
    UpdateSortIndicator();
}

// The new column becomes the last in the list of groups. A column already grouped is left where it
// is.
void DataGridView::GroupBy(int column) {
    QList<int> groups = m_model->Groups();
    if (column < 0 || groups.contains(column))
        return;
    groups.append(column);
    m_model->SetGroups(groups);
}

void DataGridView::Ungroup(int column) {
    QList<int> groups = m_model->Groups();
    if (column < 0)
        groups.clear();
    else
        groups.removeAll(column);
    m_model->SetGroups(groups);
}

void DataGridView::ExpandAll() {
    m_tree->expandAll();
}

void DataGridView::CollapseAll() {
    m_tree->collapseAll();
}

// The box is taken out before the places are counted: two widgets remain, so below means place 2,
// under the footer, and above means place 0.
void DataGridView::SetSearchBoxBelow(bool below) {
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->removeWidget(m_search);
    box->insertWidget(below ? box->count() : 0, m_search);
}

// setText() starts the search timer when the text changes; ApplySearch stops it again and searches
// at once, so the caller finds the rows filtered on return and no second search follows.
void DataGridView::SetSearchText(const QString& text) {
    m_search->setText(text);
    ApplySearch();
}

QString DataGridView::SearchText() const {
    return m_search->text();
}

void DataGridView::ApplySearch() {
    m_searchTimer->stop();
    m_model->SetSearchText(m_search->text());
}

// Keeps header, model, tree column and footer in agreement, so columns are to be hidden and shown
// through here and not on the header directly.
void DataGridView::SetColumnVisible(int column, bool visible) {
    if (column < 0 || column >= m_model->columnCount())
        return;
    if (!visible && VisibleColumnsInOrder() == QList<int>{column})
        return; // the last visible column stays
    m_tree->header()->setSectionHidden(column, !visible);
    // A column can come back with no width and would stay out of sight. It then gets its
    // remembered width, or 120 when none is stored.
    if (visible && m_tree->header()->sectionSize(column) == 0)
        m_tree->header()->resizeSection(column, m_widths.value(column, 120));
    m_model->SetColumnVisible(column, visible);
    UpdateTreePosition();
    m_footer->update();
}

bool DataGridView::IsColumnVisible(int column) const {
    return column >= 0 && column < m_model->columnCount() && !m_tree->header()->isSectionHidden(column);
}

// The width is stored as well as set, so it also holds for a hidden column, whose header section
// reports 0. Widths of 0 or less are refused; hiding is done by SetColumnVisible.
void DataGridView::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= m_model->columnCount() || width <= 0)
        return;
    m_widths[column] = width;
    m_tree->header()->resizeSection(column, width);
}

int DataGridView::ColumnWidth(int column) const {
    return m_widths.value(column, -1);
}

// The place counts hidden columns too and is brought into range: in a grid of 5 columns, place 99
// means 4. The sectionMoved handler does the follow-up work.
void DataGridView::MoveColumn(int column, int visualPosition) {
    QHeaderView* header = m_tree->header();
    if (column < 0 || column >= header->count())
        return;
    header->moveSection(header->visualIndex(column), qBound(0, visualPosition, header->count() - 1));
}

int DataGridView::VisualPosition(int column) const {
    return m_tree->header()->visualIndex(column);
}

QList<int> DataGridView::VisibleColumnsInOrder() const {
    QList<int> columns;
    const QHeaderView* header = m_tree->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            columns.append(column);
    }
    return columns;
}

// Takes the wider of caption and contents, each with some margin, and keeps the result between 40
// and 800. A caption 60 wide asks for 84 and a widest text of 100 for 116, so the column gets 116.
// A tick column has no text to measure and needs only its caption or 40.
void DataGridView::BestFit(int column) {
    if (column < 0 || column >= m_model->columnCount())
        return;
    const QFontMetrics metrics = m_tree->fontMetrics();
    int width =
        QFontMetrics(m_tree->header()->font()).horizontalAdvance(m_model->Column(column).caption) + 24;
    if (m_model->Column(column).checkBox) {
        width = qMax(width, 40);
    } else {
        // The widest of the first rows shown is wide enough in practice and keeps the fit instant.
        const std::vector<int>& shown = m_model->ShownRecords();
        const std::size_t sample = std::min<std::size_t>(shown.size(), 2000);
        for (std::size_t i = 0; i < sample; ++i)
            width = qMax(width, metrics.horizontalAdvance(m_model->DisplayText(shown[i], column)) + 16);
    }
    SetColumnWidth(column, qBound(40, width, 800));
}

// Built afresh for each call, so that what is enabled and ticked fits the present state. The call
// deletes the menu from the call before, so a returned pointer must not be kept.
QMenu* DataGridView::HeaderMenu(int column) {
    delete m_headerMenu;
    m_headerMenu = new QMenu(this);
    QMenu* menu = m_headerMenu;
    menu->addAction(QStringLiteral("升序排序"), this, [this, column] { SortBy(column, Qt::AscendingOrder); });
    menu->addAction(QStringLiteral("降序排序"), this,
                    [this, column] { SortBy(column, Qt::DescendingOrder); });
    menu->addAction(QStringLiteral("清除排序"), this, [this] { ClearSort(); });
    menu->addSeparator();
    QAction* group = menu->addAction(QStringLiteral("按此列分组"), this, [this, column] { GroupBy(column); });
    group->setEnabled(!m_model->Groups().contains(column));
    QAction* ungroup =
        menu->addAction(QStringLiteral("取消此列分组"), this, [this, column] { Ungroup(column); });
    ungroup->setEnabled(m_model->Groups().contains(column));
    QAction* ungroupAll = menu->addAction(QStringLiteral("取消全部分组"), this, [this] { Ungroup(); });
    ungroupAll->setEnabled(!m_model->Groups().isEmpty());
    QAction* expand = menu->addAction(QStringLiteral("展开全部分组"), this, [this] { ExpandAll(); });
    QAction* collapse = menu->addAction(QStringLiteral("收拢全部分组"), this, [this] { CollapseAll(); });
    expand->setEnabled(!m_model->Groups().isEmpty());
    collapse->setEnabled(!m_model->Groups().isEmpty());
    menu->addSeparator();
    QAction* hide = menu->addAction(QStringLiteral("隐藏此列"), this,
                                    [this, column] { SetColumnVisible(column, false); });
    // The last visible column cannot be hidden, or there would be no header left to bring the
    // others back from.
    hide->setEnabled(VisibleColumnsInOrder().size() > 1);
    QMenu* chooser = menu->addMenu(QStringLiteral("显示列"));
    for (int c = 0; c < m_model->columnCount(); ++c) {
        QAction* action = chooser->addAction(m_model->Column(c).caption);
        action->setCheckable(true);
        action->setChecked(IsColumnVisible(c));
        // Connected after setChecked(), so that ticking the entries while the menu is built does
        // not call SetColumnVisible.
        connect(action, &QAction::toggled, this, [this, c](bool on) { SetColumnVisible(c, on); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("最佳宽度"), this, [this, column] { BestFit(column); });
    menu->addAction(QStringLiteral("全部最佳宽度"), this, [this] {
        for (int c : VisibleColumnsInOrder())
            BestFit(c);
    });
    return menu;
}

// As with HeaderMenu, the menu lives until the next call. The action group makes the kinds
// exclusive, with the column's present kind ticked.
QMenu* DataGridView::FooterMenu(int column) {
    delete m_footerMenu;
    m_footerMenu = new QMenu(this);
    auto* choices = new QActionGroup(m_footerMenu);
    const QList<QPair<QString, SummaryKind>> kinds = {
        {QStringLiteral("求和"), SummaryKind::Sum},       {QStringLiteral("计数"), SummaryKind::Count},
        {QStringLiteral("最小值"), SummaryKind::Min},     {QStringLiteral("最大值"), SummaryKind::Max},
        {QStringLiteral("平均值"), SummaryKind::Average}, {QStringLiteral("无"), SummaryKind::None}};
    for (const auto& [text, kind] : kinds) {
        QAction* action =
            m_footerMenu->addAction(text, this, [this, column, kind] { SetSummary(column, kind); });
        action->setCheckable(true);
        action->setChecked(m_model->Column(column).summary == kind);
        choices->addAction(action);
    }
    return m_footerMenu;
}

// Notes every column, hidden ones too, under its field name, so that ApplyLayout can find it again
// even when the columns stand in another order. Sort and group places count from 0; a column not
// grouped gets -1 from indexOf().
GridLayout DataGridView::CaptureLayout() const {
    GridLayout layout;
    const QList<GridModel::SortKey>& sort = m_model->Sort();
    const QList<int>& groups = m_model->Groups();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        GridLayout::Column column;
        column.field = m_model->Column(c).field;
        column.position = VisualPosition(c);
        column.width = ColumnWidth(c);
        column.visible = IsColumnVisible(c);
        for (int i = 0; i < sort.size(); ++i) {
            if (sort[i].column == c) {
                column.sortIndex = i;
                column.sortOrder = sort[i].order;
            }
        }
        column.groupIndex = int(groups.indexOf(c));
        column.summary = m_model->Column(c).summary;
        layout.columns.append(column);
    }
    layout.searchText = SearchText();
    return layout;
}

// Applies what the layout says and leaves the rest alone: entries for unknown fields are dropped,
// and a width of 0 or less, a negative place, or a missing visibility, summary or search text
// changes nothing.
void DataGridView::ApplyLayout(const GridLayout& layout) {
    QList<GridLayout::Column> mentioned;
    for (const GridLayout::Column& stored : layout.columns) {
        if (m_model->ColumnOfField(stored.field) >= 0)
            mentioned.append(stored);
    }
    // Places: columns in ascending stored position, each moved to its place.
    QList<GridLayout::Column> byPosition = mentioned;
    std::stable_sort(
        byPosition.begin(), byPosition.end(),
        [](const GridLayout::Column& a, const GridLayout::Column& b) { return a.position < b.position; });
    // Filling the places from the left keeps those already filled when a later column is brought
    // forward. From A, B, C with stored places C 0, A 1, B 2, moving C gives C, A, B, and the
    // other two moves change nothing.
    for (const GridLayout::Column& stored : std::as_const(byPosition)) {
        if (stored.position >= 0)
            MoveColumn(m_model->ColumnOfField(stored.field), stored.position);
    }
    QList<QPair<int, GridModel::SortKey>> sortKeys;
    QList<QPair<int, int>> groupColumns;
    QSet<int> touched;
    // Sort keys and groups are only collected here with their stored rank, as the entries come in
    // column order and not in order of rank.
    for (const GridLayout::Column& stored : std::as_const(mentioned)) {
        const int c = m_model->ColumnOfField(stored.field);
        touched.insert(c);
        if (stored.width > 0)
            SetColumnWidth(c, stored.width);
        if (stored.visible)
            SetColumnVisible(c, *stored.visible);
        if (stored.summary)
            m_model->SetSummary(c, *stored.summary);
        if (stored.sortIndex >= 0)
            sortKeys.append({stored.sortIndex, {c, stored.sortOrder}});
        if (stored.groupIndex >= 0)
            groupColumns.append({stored.groupIndex, c});
    }
    // Sorting and grouping of columns the layout does not mention stay as they are.
    QList<GridModel::SortKey> sort;
    // A column the layout mentions without a sort place loses its present sorting, because it
    // counts as touched but adds no key. The groups below are treated alike.
    for (const GridModel::SortKey& key : m_model->Sort()) {
        if (!touched.contains(key.column))
            sort.append(key);
    }
    // The layout's keys follow the kept ones in order of their rank. With a sort on A that the
    // layout does not mention, and stored ranks B 1 and C 0, the result is A, C, B.
    std::stable_sort(sortKeys.begin(), sortKeys.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& key : std::as_const(sortKeys))
        sort.append(key.second);
    QList<int> groups;
    for (int c : m_model->Groups()) {
        if (!touched.contains(c))
            groups.append(c);
    }
    std::stable_sort(groupColumns.begin(), groupColumns.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& g : std::as_const(groupColumns))
        groups.append(g.second);
    m_model->SetGroups(groups);
    m_model->SetSort(sort);
    UpdateSortIndicator();
    // A present but empty search text is applied too and clears the search box; only a missing one
    // leaves the box as it is.
    if (layout.searchText)
        SetSearchText(*layout.searchText);
    UpdateTreePosition();
    m_footer->update();
}
