/*
 * Ties the shared import panel to receipts: the panel hands its rows to the function given here,
 * which passes them to ReceiptImport::Import, and the panel's imported signal goes out again as
 * the window's own.
 */
#include "receipts/ImportReceiptFrm.h"

#include "receipts/ImportSheetPanel.h"
#include "receipts/ReceiptImport.h"
#include "widgets/NamedControl.h"

#include <QPushButton>
#include <QVBoxLayout>

TfrmImportReceipt::TfrmImportReceipt(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmImportReceipt"));
    setWindowTitle(QStringLiteral("批量导入收据"));
    // The width comes from the import's own column list, so the two cannot disagree. windowTitle()
    // is read here, so the title must be set first.
    pnlImport = MakeNamed<ImportSheetPanel>(
        "pnlImport", int(ReceiptImport::Columns().size()), windowTitle(),
        [](const QList<QStringList>& rows, bool firstRowIsTitle, const ImportTable::Progress& progress) {
            return ReceiptImport::Import(rows, firstRowIsTitle, progress);
        },
        this);
    pnlImport->btnImport->setToolTip(
        QStringLiteral("把表格中的收据逐行保存；单据编号为空或已有（回收站中的也算）的"
                       "算重复，不保存。导入中可以取消，已保存的行保留"));
    connect(pnlImport, &ImportSheetPanel::imported, this, &TfrmImportReceipt::imported);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlImport);
    resize(1100, 680);
}
