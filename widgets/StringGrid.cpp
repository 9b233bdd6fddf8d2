/*
 * Fills a read-only table from lists of texts and reports the row the user picks. SetColumns has
 * to run before SetRecords, which creates cells only for the columns that exist by then. Header
 * clicks reorder the rows through the cells' own comparison, so a row index holds only until the
 * next sort or refill; Text and RowOf work on the order shown at the moment.
 */
#include "widgets/StringGrid.h"

#include <QHeaderView>

namespace {

constexpr int kRowHeight = 30;

// A cell that sorts numbers by their value and other texts as texts.
class GridItem final : public QTableWidgetItem {
public:
    explicit GridItem(const QString& text) : QTableWidgetItem(text) {}

    // Used by sortItems. "9" comes before "10" because both parse as numbers, and an empty cell
    // counts as text. In descending order the texts therefore come first.
    bool operator<(const QTableWidgetItem& other) const override {
        bool leftIsNumber = false;
        bool rightIsNumber = false;
        const double left = text().trimmed().toDouble(&leftIsNumber);
        const double right = other.text().trimmed().toDouble(&rightIsNumber);
        if (leftIsNumber && rightIsNumber)
            return left < right;
        if (leftIsNumber != rightIsNumber)
            return leftIsNumber; // numbers before texts
        return text().localeAwareCompare(other.text()) < 0;
    }
};

} // namespace

StringGrid::StringGrid(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setFixedHeight(kRowHeight);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A second click on the same header turns the order round.
        const Qt::SortOrder order = m_sortColumn == column && m_sortOrder == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        m_sortColumn = column;
        m_sortOrder = order;
        horizontalHeader()->setSortIndicatorShown(true);
        horizontalHeader()->setSortIndicator(column, order);
        sortItems(column, order);
    });
    // A click on the row that is already current chooses it again (its texts go back into the fields); a
    // click on another row chooses it through the change of the current row.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row == m_rowBeforePress)
            emit rowChosen(row);
    });
    // Moving between cells of one row, or losing the current row (-1), reports nothing.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row >= 0 && row != previous)
            emit rowChosen(row);
    });
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    // Must be read before the base class handles the press, which moves the current row. With row
    // 2 current, a click on row 5 stores 2, so only the change of row reports it, not cellClicked
    // as well.
    m_rowBeforePress = currentRow();
    QTableWidget::mousePressEvent(event);
}

void StringGrid::SetColumns(const QList<Column>& columns) {
    m_alignments.clear();
    for (const Column& c : columns)
        m_alignments << ((c.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    setColumnCount(int(columns.size()));
    QStringList captions;
    for (const Column& c : columns)
        captions << c.caption;
    setHorizontalHeaderLabels(captions);
    for (int i = 0; i < columns.size(); ++i) {
        // Also shows a column again that an earlier call had hidden. Hidden columns still receive
        // their cells, so Text and RowOf can read the key.
        setColumnHidden(i, columns[i].width < 0);
        if (columns[i].width >= 0)
            setColumnWidth(i, columns[i].width);
    }
}

void StringGrid::SetRecords(const QList<QStringList>& records) {
    // Keeps rowChosen silent during the whole refill, including the reset of the current cell at
    // the end.
    const QSignalBlocker blocker(this);
    horizontalHeader()->setSortIndicatorShown(false);
    m_sortColumn = -1;
    clearContents();
    setRowCount(int(records.size()));
    for (int r = 0; r < records.size(); ++r) {
        // Shifts the record by one: column 1 shows records[r][0]. A short record leaves its last
        // cells empty.
        QStringList texts{QString::number(r + 1)};
        texts << records[r];
        for (int c = 0; c < columnCount(); ++c) {
            auto* item = new GridItem(texts.value(c));
            item->setTextAlignment(m_alignments.value(c, Qt::AlignLeft | Qt::AlignVCenter));
            setItem(r, c, item);
        }
    }
    // With no current row, the first click on any row counts as a change and is reported once.
    setCurrentCell(-1, -1);
}

QString StringGrid::Text(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

int StringGrid::RowOf(int column, const QString& text) const {
    for (int r = 0; r < rowCount(); ++r) {
        if (Text(r, column) == text)
            return r;
    }
    return -1;
}
