/*
 * The constructor decides once for each exported column where its values come from and whether
 * they are numbers; Cell then applies that decision to the live result. Column numbers count the
 * kept columns, not the grid's.
 */
#include "spreadsheet/ResultSheet.h"

namespace {

bool IsNumber(ResultSet::Type type) {
    return type == ResultSet::Type::Integer || type == ResultSet::Type::Real;
}

} // namespace

ResultSheet::ResultSheet(const ResultSet& rows, const QList<GridColumn>& columns) : m_rows(rows) {
    for (const GridColumn& gridColumn : columns) {
        if (!gridColumn.visible || gridColumn.checkBox)
            continue;
        Column column;
        column.caption = gridColumn.caption;
        column.field = rows.FieldIndex(gridColumn.field);
        column.decimals = gridColumn.decimals;
        // Numbers only when every value of the column is one (and there is at least one), as in the grid.
        bool any = false;
        // A negative field index skips the scan, so the column stays non-numeric and Cell answers
        // empty for it.
        bool numbers = column.field >= 0;
        for (int r = 0; numbers && r < rows.RecordCount(); ++r) {
            const ResultSet::Type type = rows.TypeAt(r, column.field);
            if (type == ResultSet::Type::Null)
                continue;
            any = true;
            // The first value that is no number ends the scan; Integer, Null, Real still counts as
            // numeric.
            numbers = IsNumber(type);
        }
        column.numeric = numbers && any;
        m_columns.append(column);
    }
}

SheetCell ResultSheet::Cell(int row, int column) const {
    const Column& c = m_columns[column];
    if (c.field < 0)
        return SheetCell::Empty();
    const ResultSet::Type type = m_rows.TypeAt(row, c.field);
    if (type == ResultSet::Type::Null)
        return SheetCell::Empty();
    if (c.numeric)
        return SheetCell::Number(m_rows.Real(row, c.field));
    // Numbers reach this point only in a mixed column, which is written as text throughout.
    const QString text =
        IsNumber(type) ? ColumnNumberText(m_rows.Real(row, c.field), c.decimals) : m_rows.Text(row, c.field);
    return text.isEmpty() ? SheetCell::Empty() : SheetCell::Text(text);
}
