#pragma once

#include "app/BaseFrm.h"

class ImportSheetPanel;

// "批量导入学生信息": pupils brought into the register from a workbook of 9 columns (StudentImport) through
// the shared import panel. Opened by the register's "导入"; made once and kept, without modality; Esc closes
// it.
class TfrmImportStudent : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmImportStudent(QWidget* parent = nullptr);

    ImportSheetPanel* pnlImport = nullptr;

signals:
    // An import has run: the register and the pupil pickers load again.
    void imported();
};
