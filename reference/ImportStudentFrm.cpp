#include "reference/ImportStudentFrm.h"

#include "receipts/ImportSheetPanel.h"
#include "reference/StudentImport.h"
#include "widgets/NamedControl.h"

#include <QPushButton>
#include <QVBoxLayout>

TfrmImportStudent::TfrmImportStudent(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmImportStudent"));
    setWindowTitle(QStringLiteral("批量导入学生信息"));
    pnlImport = MakeNamed<ImportSheetPanel>(
        "pnlImport", int(StudentImport::Columns().size()), windowTitle(),
        [](const QList<QStringList>& rows, bool firstRowIsTitle, const ImportTable::Progress& progress) {
            return StudentImport::Import(rows, firstRowIsTitle, progress);
        },
        this);
    pnlImport->btnImport->setToolTip(QStringLiteral(
        "把表格中的学生逐行登记；同一班级已有同名学生的算重复，不再登记。导入中可以取消，已登记的保留"));
    connect(pnlImport, &ImportSheetPanel::imported, this, &TfrmImportStudent::imported);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlImport);
    resize(1000, 640);
}
