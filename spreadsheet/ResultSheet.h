#pragma once

#include "db/ResultSet.h"
#include "grid/GridColumn.h"
#include "spreadsheet/SheetSource.h"

#include <QList>

// A fetched result as a worksheet, written the way a grid's export writes what the grid shows: the visible
// columns in the order given (tick columns are left out: a tick means nothing in a file), each with its
// caption; a column whose values are all numbers is written as numbers, any other column as texts (numbers
// in it with the column's decimals); empty and null cells stay empty. A column bound to a field the result
// lacks is written empty. The result is read, never copied, and must outlive the sheet.
class ResultSheet final : public SheetSource {
public:
    ResultSheet(const ResultSet& rows, const QList<GridColumn>& columns);

    int RowCount() const override { return m_rows.RecordCount(); }
    int ColumnCount() const override { return int(m_columns.size()); }
    QString Header(int column) const override { return m_columns[column].caption; }
    SheetCell Cell(int row, int column) const override;

private:
    struct Column {
        QString caption;
        int field = -1; // in the result
        int decimals = -1;
        bool numeric = false;
    };
    const ResultSet& m_rows;
    QList<Column> m_columns;
};
