/*
 * Holds an import sheet as an editable table. The first stored row supplies the column captions
 * and the others are the data, so table row r is m_rows[r + 1]; m_rows therefore always keeps at
 * least one row. Stored rows may differ in length: reading treats missing cells as empty, and
 * editing fills a row up as far as needed.
 */
#include "receipts/ImportSheetModel.h"

#include <algorithm>

ImportSheetModel::ImportSheetModel(int minimumColumns, QObject* parent)
    : QAbstractTableModel(parent), m_minimumColumns(minimumColumns),
      m_columns(minimumColumns), m_rows{QStringList()} {}

void ImportSheetModel::SetRows(QList<QStringList> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    // headerData() calls first() on the list, which needs a row even when nothing was loaded.
    if (m_rows.isEmpty())
        m_rows.append(QStringList());
    // Starts again from the minimum, so a wide sheet loaded earlier leaves no extra columns.
    m_columns = m_minimumColumns;
    for (const QStringList& row : std::as_const(m_rows))
        m_columns = std::max(m_columns, int(row.size()));
    endResetModel();
}

// Returns a copy, caption row included, with every row padded to m_columns; the stored rows stay
// short.
QList<QStringList> ImportSheetModel::Rows() const {
    QList<QStringList> rows = m_rows;
    for (QStringList& row : rows) {
        while (row.size() < m_columns)
            row.append(QString());
    }
    return rows;
}

int ImportSheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : DataRowCount();
}

int ImportSheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant ImportSheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_rows.at(index.row() + 1).value(index.column());
}

bool ImportSheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    QStringList& row = m_rows[index.row() + 1];
    // Writing column 4 of a row with 2 cells first appends three empty ones.
    while (row.size() <= index.column())
        row.append(QString());
    row[index.column()] = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags ImportSheetModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant ImportSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    return m_rows.first().value(section);
}
