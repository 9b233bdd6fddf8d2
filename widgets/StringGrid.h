#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTableWidget>

// The plain grid of the small maintenance windows (name lists, classes, users): a header row, then one row
// per record whose first column is the row number 1..n. Whole rows are selected, nothing is edited in place,
// columns can be resized by the user, rows are 30 pixels high and every cell is centred vertically. A click
// on a header sorts by that column (numbers as numbers); a column of width -1 is hidden (it carries the
// record's key).
class StringGrid : public QTableWidget {
    Q_OBJECT

public:
    struct Column {
        QString caption;
        int width = 100; // -1: hidden
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    explicit StringGrid(QWidget* parent = nullptr);

    // The columns, the row-number column first.
    void SetColumns(const QList<Column>& columns);
    // One row per record: the row number, then the record's texts in column order (column 1 onwards).
    // The rows stand in the order given until a header is clicked again.
    void SetRecords(const QList<QStringList>& records);
    // The text of a cell of the row as shown now (after any sorting); empty outside the grid.
    QString Text(int row, int column) const;
    // The row showing this text in this column, -1 when none.
    int RowOf(int column, const QString& text) const;

signals:
    // A row was clicked (with the left button) or chosen with the keys: row is the row as shown now.
    void rowChosen(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<Qt::Alignment> m_alignments; // per column, vertically centred
    int m_rowBeforePress = -1;
    int m_sortColumn = -1; // -1: the rows stand in the order given
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
