#include "receipts/ImportReceiptFrm.h"

#include "receipts/ImportSheetPanel.h"
#include "receipts/ReceiptImport.h"
#include "widgets/NamedControl.h"

#include <QVBoxLayout>

TfrmImportReceipt::TfrmImportReceipt(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmImportReceipt"));
    setWindowTitle(QStringLiteral("批量导入收据"));
    pnlImport = MakeNamed<ImportSheetPanel>(
        "pnlImport", int(ReceiptImport::Columns().size()), windowTitle(),
        [](const QList<QStringList>& rows, bool firstRowIsTitle, const ImportTable::Progress& progress) {
            return ReceiptImport::Import(rows, firstRowIsTitle, progress);
        },
        this);
    connect(pnlImport, &ImportSheetPanel::imported, this, &TfrmImportReceipt::imported);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlImport);
    resize(1100, 680);
}
