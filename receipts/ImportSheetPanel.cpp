/*
 * Carries a workbook from file to database through an editable grid. LoadFile puts the sheet's
 * rows into the model, the user may correct them, and btnImportClick hands the grid's rows to the
 * import function supplied at construction. The outcome replaces m_result, from which
 * ShowNotStored fills the list and btnExportNotStoredClick writes a workbook, so both show the
 * same rows. Loading another workbook clears that outcome.
 */
#include "receipts/ImportSheetPanel.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/BaseHelper.h"
#include "helpers/GridHelper.h"
#include "helpers/UiPrompt.h"
#include "receipts/ImportSheetModel.h"
#include "widgets/NamedControl.h"
#include "widgets/StringGrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 100;
constexpr int kRowHeight = 30;
// Progress steps shown while importing: enough to move smoothly, few enough to cost nothing.
constexpr int kProgressSteps = 1000;

const QString kCornerText = QStringLiteral("行号");

// A short import ends before a progress window would be worth showing.
int& ProgressDelay() {
    // One value shared by all panels, returned by reference so that SetProgressDelay can assign
    // it. It is read when an import begins, so a change does not affect one already running.
    static int milliseconds = 400;
    return milliseconds;
}

} // namespace

// import must hold a callable: btnImportClick calls it without a test, and calling an empty
// std::function throws. The widgets belong to Qt's parent tree; adding one to a group box's layout
// moves it under that box.
ImportSheetPanel::ImportSheetPanel(int columns, const QString& exportName, ImportRun import, QWidget* parent)
    : QWidget(parent), m_import(std::move(import)), m_exportName(exportName) {
    Label1 = MakeNamed<QLabel>("Label1",
                               QStringLiteral("使用说明: 模板为一个Excel文件，默认保存在本软件根目录下。\n"
                                              "找到该文件，然后按照格式录入需要批量导入的数据，最后在这里选择"
                                              "模板，点击[开始导入]按钮。"),
                               this);

    auto* lblExcel = MakeNamed<QLabel>("lblExcel", QStringLiteral("选择模板:"), this);
    edtExcel = MakeNamed<QLineEdit>("edtExcel", this);
    edtExcel->setFrame(false);
    // Within this panel only LoadFile fills this box, after a successful read, so btnSelectClick
    // can take the last workbook's folder from it.
    edtExcel->setReadOnly(true);
    edtExcel->setToolTip(QStringLiteral("要导入的工作簿；点右边的按钮选择"));
    lblExcel->setBuddy(edtExcel);
    btnSelect = MakeNamed<QPushButton>("btnSelect", QStringLiteral("..."), this);
    btnSelect->setFixedWidth(32);
    btnSelect->setToolTip(QStringLiteral("选择要导入的表格文件（.xls、.xlsx 或 .csv），读入下面的表格"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(lblExcel);
    fileRow->addWidget(edtExcel, 1);
    fileRow->addWidget(btnSelect);

    auto* lblOptions = MakeNamed<QLabel>("lblOptions", QStringLiteral("导入选项:"), this);
    chkFirstTitle = MakeNamed<QCheckBox>("chkFirstTitle", QStringLiteral("第一行是标题，不导入"), this);
    // The tick only changes what btnImportClick passes on; the grid keeps the sheet's first row in
    // its headers either way.
    chkFirstTitle->setChecked(true);
    chkFirstTitle->setToolTip(QStringLiteral("不勾选时，表格最上面一行（工作表的第一行）也当作数据导入"));
    auto* optionRow = new QHBoxLayout;
    optionRow->addWidget(lblOptions);
    optionRow->addWidget(chkFirstTitle);
    optionRow->addStretch();

    lblMsg = MakeNamed<QLabel>("lblMsg", QStringLiteral("导入结果: 总数: 0"), this);
    lblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);

    btnImport = MakeNamed<QPushButton>("btnImport", QStringLiteral("开始导入"), this);
    btnImport->setToolTip(
        QStringLiteral("把表格中的行逐行保存；重复的行不保存。导入中可以取消，已保存的行保留"));
    btnOpenPath = MakeNamed<QPushButton>("btnOpenPath", QStringLiteral("打开模板目录"), this);
    btnOpenPath->setToolTip(QStringLiteral("打开程序目录，导入模板放在这里"));
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* button : {btnImport, btnOpenPath})
        buttonRow->addWidget(button);
    buttonRow->addStretch();

    m_model = new ImportSheetModel(columns, this);
    sg = MakeNamed<QTableView>("sg", this);
    sg->setModel(m_model);
    sg->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    sg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sg->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sg->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sg->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Wide enough for the corner's "行号" above the numbers.
    sg->verticalHeader()->setMinimumWidth(sg->fontMetrics().horizontalAdvance(kCornerText) + 16);
    sg->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
    sg->setToolTip(QStringLiteral("双击单元格可以修改；导入的是表格中的内容，不是文件"));
    // The corner above the row numbers names them.
    if (auto* corner = sg->findChild<QAbstractButton*>())
        corner->installEventFilter(this);
    gbGrid = MakeNamed<QGroupBox>("gbGrid", QStringLiteral("待导入"), this);
    auto* gridLayout = new QVBoxLayout(gbGrid);
    gridLayout->addWidget(sg);

    gbNotStored = MakeNamed<QGroupBox>("gbNotStored", QStringLiteral("未导入的行"), this);
    sgNotStored = MakeNamed<StringGrid>("sgNotStored", gbNotStored);
    sgNotStored->SetColumns({{QStringLiteral("序号"), 50, Qt::AlignHCenter},
                             {QStringLiteral("行号"), 60, Qt::AlignHCenter},
                             {QStringLiteral("原因"), 600, Qt::AlignLeft}});
    sgNotStored->horizontalHeader()->setStretchLastSection(true);
    btnExportNotStored = MakeNamed<QPushButton>("btnExportNotStored", QStringLiteral("导出"), gbNotStored);
    btnExportNotStored->setToolTip(QStringLiteral("把未导入的行和原因导出为工作簿"));
    btnExportNotStored->setEnabled(false);
    gbNotStored->setMinimumHeight(190);
    auto* notStoredLayout = new QVBoxLayout(gbNotStored);
    notStoredLayout->addWidget(sgNotStored);
    auto* exportRow = new QHBoxLayout;
    exportRow->addStretch();
    exportRow->addWidget(btnExportNotStored);
    notStoredLayout->addLayout(exportRow);

    // Push buttons inside a QDialog are auto-default, so Enter pressed in another control could
    // click one of them, even the one that starts the import.
    for (QPushButton* button : {btnSelect, btnImport, btnOpenPath, btnExportNotStored})
        button->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Label1);
    layout->addLayout(fileRow);
    layout->addLayout(optionRow);
    layout->addWidget(lblMsg);
    layout->addLayout(buttonRow);
    layout->addWidget(gbGrid, 3);
    layout->addWidget(gbNotStored, 1);

    connect(btnSelect, &QPushButton::clicked, this, &ImportSheetPanel::btnSelectClick);
    connect(btnImport, &QPushButton::clicked, this, &ImportSheetPanel::btnImportClick);
    connect(btnOpenPath, &QPushButton::clicked, this, &ImportSheetPanel::btnOpenPathClick);
    connect(btnExportNotStored, &QPushButton::clicked, this, &ImportSheetPanel::btnExportNotStoredClick);
}

void ImportSheetPanel::SetProgressDelay(int milliseconds) {
    ProgressDelay() = milliseconds;
}

// Replaces the corner button's painting: the style draws a single header section with the caption,
// and returning true keeps the button's own paint code from running afterwards. Other events pass
// through, so a click on the corner still selects all cells.
bool ImportSheetPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    if (corner && event->type() == QEvent::Paint) {
        QPainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.text = kCornerText;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The sheet is read in full before anything changes, so a failed read leaves the path, the result
// line and the last import's list as they were, too.
bool ImportSheetPanel::LoadFile(const QString& path) {
    const ImportTable::Sheet sheet = ImportTable::ReadSheet(path);
    if (!sheet.ok) {
        ShowError(sheet.error);
        return false;
    }
    edtExcel->setText(QDir::toNativeSeparators(path));
    m_model->SetRows(sheet.rows);
    // The old result names rows of the previous workbook by number; if kept, its list and export
    // would seem to describe the new rows.
    m_result = ImportTable::Result();
    ShowNotStored();
    // The count leaves out the sheet's first row whether or not the title box is ticked: a sheet
    // of 11 rows shows 10.
    lblMsg->setText(QStringLiteral("总数：%1").arg(m_model->DataRowCount()));
    return true;
}

void ImportSheetPanel::btnSelectClick() {
    // The dialog opens where the last workbook came from, or else in the program folder, where the
    // sample workbooks lie.
    const QString shown = QDir::fromNativeSeparators(edtExcel->text().trimmed());
    const QString folder =
        shown.isEmpty() ? AppEnvironment::ProgramFolder() : QFileInfo(shown).absolutePath();
    const QString path =
        UiPrompt::Current().OpenFileName(QStringLiteral("选择模板"), folder, ImportTable::SheetFilter());
    if (path.isEmpty())
        return;
    LoadFile(path);
}

void ImportSheetPanel::btnImportClick() {
    // Taken once, hand corrections included; the import works on this list and not on the live
    // model.
    const QList<QStringList> rows = m_model->Rows();
    const bool title = chkFirstTitle->isChecked();
    // The progress window belongs to the window, not to this panel, which is disabled while the rows go in.
    QProgressDialog progress(QStringLiteral("正在导入…"), QStringLiteral("取消"), 0, kProgressSteps,
                             window());
    progress.setObjectName(QStringLiteral("dlgImportProgress"));
    progress.setWindowTitle(QStringLiteral("导入"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(ProgressDelay());
    progress.setAutoClose(false);
    // The value can reach its maximum before the last transaction is committed. Auto reset would
    // rewind the dialog at that moment, so the reset is left to the call after the import.
    progress.setAutoReset(false);
    const ImportTable::Progress onProgress = [&progress](int done, int total) {
        // Scales rows to steps: with 4000 rows, rows 1 to 3 give 0 and row 4 gives 4 * 1000 / 4000
        // = 1, so the dialog is updated about once in four rows. The product is 64-bit because
        // done * 1000 overflows an int above 2,147,483 rows. A total of zero counts as finished.
        const int step = total > 0 ? int(qint64(done) * kProgressSteps / total) : kProgressSteps;
        // Tests for a different step, not a larger one: ImportTable::Run reports smaller counts
        // again when it repeats a transaction.
        if (step != progress.value()) {
            progress.setLabelText(QStringLiteral("正在导入第 %1 行，共 %2 行…").arg(done).arg(total));
            progress.setValue(step); // also lets the window take a click on "取消"
        }
        return !progress.wasCanceled();
    };
    // Nothing here can be pressed again while the rows go in.
    setEnabled(false);
    // The callback refers to the local progress window, so the import must not keep it or call it
    // after returning.
    m_result = m_import(rows, title, onProgress);
    setEnabled(true);
    progress.reset();

    // The result, the list and the signal come before the error message: transactions committed
    // before a failure stay stored, so listeners need to reload even then.
    lblMsg->setText(ImportTable::ResultLine(m_result));
    ShowNotStored();
    emit imported();
    if (!m_result.ok)
        ShowError(m_result.error);
}

void ImportSheetPanel::btnOpenPathClick() {
    OpenWithShell(AppEnvironment::ProgramFolder());
}

void ImportSheetPanel::ShowNotStored() {
    // Built from m_result alone, so this method has to run after every change of m_result; the box
    // title and the export button follow the same list.
    QList<QStringList> records;
    records.reserve(m_result.notStored.size());
    for (const ImportTable::Skipped& skipped : m_result.notStored)
        records.append({ImportTable::RowLabel(skipped.number), skipped.reason});
    sgNotStored->SetRecords(records);
    gbNotStored->setTitle(records.isEmpty() ? QStringLiteral("未导入的行")
                                            : QStringLiteral("未导入的行（%1 行）").arg(records.size()));
    btnExportNotStored->setEnabled(!records.isEmpty());
}

void ImportSheetPanel::btnExportNotStoredClick() {
    const QString path = AskExportPath(m_exportName + QStringLiteral(" 未导入的行"));
    if (path.isEmpty())
        return;
    // An empty text means the workbook was written. On an error the method ends before the notice
    // and before trying to open the file.
    const QString error = ImportTable::WriteNotStored(path, m_result.notStored);
    if (!error.isEmpty()) {
        ShowError(error);
        return;
    }
    UiPrompt::Current().Notify(QStringLiteral("已导出 %1 行到：%2")
                                   .arg(m_result.notStored.size())
                                   .arg(QDir::toNativeSeparators(path)));
    // The main window's status bar may be hidden behind this window: the file opens as the answer, and
    // OpenWithShell says where it is when no program opens it.
    OpenWithShell(path);
}
