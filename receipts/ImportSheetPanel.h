#pragma once

#include "receipts/ImportTable.h"

#include <QWidget>

#include <functional>

class ImportSheetModel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class StringGrid;

// The body of an import window, the same for receipts and pupils: the usage text; "选择模板:" with the file
// box and its browse button; "导入选项:" with "第一行是标题，不导入" (ticked at start); the result line; the
// buttons "开始导入" and "打开模板目录"; the group "待导入" with the editable grid (the sheet's first row in
// the fixed row, row numbers in the fixed column under "行号", default column width 100, rows 30 high,
// columns and rows resizable); below it the rows the last import did not store and why ("行号", "原因"), with
// "导出". The window supplies only how its rows are imported; the import runs with a progress window that can
// cancel.
class ImportSheetPanel : public QWidget {
    Q_OBJECT

public:
    // Imports the grid's rows (the first included) as the import's core does it.
    using ImportRun = std::function<ImportTable::Result(const QList<QStringList>& rows, bool firstRowIsTitle,
                                                        const ImportTable::Progress& progress)>;
    // columns: how many columns the grid has at least (the import's own). exportName: the start of the file
    // name proposed for the rows not stored ("批量导入收据").
    ImportSheetPanel(int columns, const QString& exportName, ImportRun import, QWidget* parent = nullptr);

    // Reads the workbook into the grid; a file that cannot be read is reported and the grid stays as it was.
    bool LoadFile(const QString& path);
    // The outcome of the last import (an empty result before the first).
    const ImportTable::Result& LastResult() const { return m_result; }
    ImportSheetModel* Model() const { return m_model; }
    // How long an import runs before its progress window shows (400 ms; a test showing it at once sets 0).
    static void SetProgressDelay(int milliseconds);

    QLabel* Label1 = nullptr;
    QLineEdit* edtExcel = nullptr;
    QPushButton* btnSelect = nullptr;
    QCheckBox* chkFirstTitle = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnOpenPath = nullptr;
    QGroupBox* gbGrid = nullptr;
    QTableView* sg = nullptr;
    QGroupBox* gbNotStored = nullptr;
    StringGrid* sgNotStored = nullptr;
    QPushButton* btnExportNotStored = nullptr;

signals:
    // An import has run (whatever came of it): lists of the stored rows may load again.
    void imported();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnSelectClick();
    void btnImportClick();
    void btnOpenPathClick();
    void btnExportNotStoredClick();
    void ShowNotStored();

    ImportRun m_import;
    QString m_exportName;
    ImportSheetModel* m_model = nullptr;
    ImportTable::Result m_result;
};
