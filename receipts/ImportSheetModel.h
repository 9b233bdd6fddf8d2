#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The rows of a workbook as an import grid shows them: the sheet's first row in the column headers (the
// fixed row), every further row a grid row numbered 1, 2, … in the row headers, sheet column A in the first
// column. Cells can be corrected before importing; the import reads the grid, not the file.
class ImportSheetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ImportSheetModel(int minimumColumns, QObject* parent = nullptr);

    // The sheet's rows, its first row included. The grid has as many columns as the widest row, and at least
    // the import's own (so that a short sheet can be completed by hand). No rows: only an empty first row.
    void SetRows(QList<QStringList> rows);
    // Every row as the grid holds it now, the first (header) row included, each as wide as the grid.
    QList<QStringList> Rows() const;
    // Grid rows below the fixed row.
    int DataRowCount() const { return int(m_rows.size()) - 1; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int m_minimumColumns = 0;
    int m_columns = 0;
    QList<QStringList> m_rows; // m_rows[0] is the sheet's first row
};
