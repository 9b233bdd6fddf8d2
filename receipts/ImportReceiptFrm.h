#pragma once

#include "app/BaseFrm.h"

class ImportSheetPanel;

// "批量导入收据": receipts brought in from a workbook of 31 columns (ReceiptImport) through the shared import
// panel. Opened by the history list's "导入"; made once and kept, without modality; Esc closes it.
class TfrmImportReceipt : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmImportReceipt(QWidget* parent = nullptr);

    ImportSheetPanel* pnlImport = nullptr;

signals:
    // An import has run: the history list loads again.
    void imported();
};
