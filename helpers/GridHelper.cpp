/*
 * Fills grids from SQL, carries their focused and ticked rows into the shared CurrentReceipt,
 * keeps their layouts as ini files and exports their rows to a spreadsheet. Saving and restoring a
 * layout meet through the view's name, which is also the file's name. An export asks for a path,
 * wraps the grid in a GridSheet and lets SpreadsheetFiles read the cells from it while a progress
 * box offers to cancel. UpdateGridSelection rebuilds the receipt choice from nothing at each call,
 * so it has to run again after the focus or a tick changes.
 */
#include "helpers/GridHelper.h"

#include "db/AtomicFile.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/BaseHelper.h"
#include "helpers/DialogFolder.h"
#include "helpers/UiPrompt.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptMain.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "widgets/DataGridView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QStyleOptionViewItem>

#include <vector>

namespace {

QString GridFolder() {
    return AppEnvironment::DataPath(QStringLiteral("Data/Grid/"));
}

// The folder is made one level deep only: without a Data folder the layouts are simply not kept.
bool EnsureGridFolder() {
    // QDir::mkdir answers false for a folder that is already there, so existence is asked first.
    const QString folder = GridFolder();
    return QDir(folder).exists() || QDir().mkdir(folder);
}

// Makes a text literal for SQL by doubling each quote: A'1 becomes 'A''1'. The ticked receipts
// travel as one piece of SQL text, so their keys are not bound as parameters.
QString QuotedSqlText(QString text) {
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The rows a grid shows, as a worksheet: visible columns from left to right, numbers as numbers. A grouped
// grid gives its group rows too, every group open: the group's text in the first column and its summaries
// under their columns, then its rows.
class GridSheet final : public SheetSource {
public:
    // The columns, and in a grouped grid the row indexes too, are taken once here. Plain
    // QModelIndex values do not follow changes of the model, so the grid must not be sorted,
    // regrouped or refilled while the sheet is in use, and it must outlive the sheet.
    explicit GridSheet(const DataGridView* grid)
        : m_model(grid->Model()), m_columns(grid->VisibleColumnsInOrder()) {
        for (int c : m_columns)
            m_numeric.append(m_model->IsNumericColumn(c));
        if (!m_model->Groups().isEmpty())
            AddRows(QModelIndex());
    }
    int RowCount() const override {
        // Group rows count as rows of the sheet: two groups of three records each give 8 rows, the
        // same records ungrouped 6.
        return m_model->Groups().isEmpty() ? int(m_model->ShownRecords().size()) : int(m_rows.size());
    }
    int ColumnCount() const override { return int(m_columns.size()); }
    QString Header(int column) const override { return m_model->Column(m_columns[column]).caption; }
    SheetCell Cell(int row, int column) const override {
        if (m_model->Groups().isEmpty())
            return RecordCell(m_model->ShownRecords()[row], column);
        const QModelIndex& index = m_rows[row];
        if (!m_model->IsGroupIndex(index))
            return RecordCell(m_model->RecordOfIndex(index), column);
        // The first column is taken by the group's text, so a summary belonging to that column
        // does not appear in the sheet.
        if (column == 0)
            return SheetCell::Text(m_model->GroupText(index));
        const QVariant value = m_model->GroupSummary(index, m_columns[column]).value;
        if (!value.isValid())
            return SheetCell::Empty();
        if (value.typeId() == QMetaType::Double)
            return SheetCell::Number(value.toDouble());
        return SheetCell::Text(value.toString());
    }

private:
    SheetCell RecordCell(int record, int column) const {
        const int c = m_columns[column];
        const QString text = m_model->DisplayText(record, c);
        // Judged by the shown text, so a numeric field that the grid displays as blank stays blank
        // instead of becoming 0.
        if (text.isEmpty())
            return SheetCell::Empty();
        // The number comes from the result and not from the display text, so the grid's formatting
        // does not alter it. m_numeric is indexed by the sheet's column, the model by c.
        if (m_numeric[column])
            return SheetCell::Number(
                m_model->Result().Real(record, m_model->Result().FieldIndex(m_model->Column(c).field)));
        return SheetCell::Text(text);
    }
    // Stores a group row before going down into its children. It asks the model and not the view,
    // so groups folded on the screen are written out as well.
    void AddRows(const QModelIndex& parent) {
        const int rows = m_model->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = m_model->index(row, 0, parent);
            m_rows.push_back(index);
            if (m_model->IsGroupIndex(index))
                AddRows(index);
        }
    }

    const GridModel* m_model;
    QList<int> m_columns;
    QList<bool> m_numeric;
    std::vector<QModelIndex> m_rows; // a grouped grid's rows: group rows and records in display order
};

} // namespace

// After a failed query the grid is emptied, so that the rows of an earlier one are not taken for
// the answer.
void BindcxGrid(DataGridView* view, const QString& sql, const SqlParams& params) {
    ResultSet rows;
    if (GetQuery(rows, sql, params))
        view->SetResult(std::move(rows));
    else
        view->ClearRows();
}

void UpdateGridSelection(DataGridView* view, std::optional<GridCell> clicked) {
    TReceiptMain& receipt = CurrentReceipt();
    // Cleared before the early return, so that an empty grid leaves no receipt chosen from before.
    receipt.ReceiptNo.clear();
    receipt.ReceiptNos.clear();
    const int records = view->RecordCount();
    if (records == 0)
        return;
    const QString key = view->KeyField();
    const int focused = view->FocusedRecord();
    const int tickColumn = view->ColumnOfField(QStringLiteral("Selected"));
    // Without a click the ticks are only read. A click in the Selected column flips the focused
    // row's tick, and this must come before the ticks are collected below, or the list would lag
    // one click behind. Anything but "1", an empty value included, counts as unticked and becomes
    // "1".
    if (clicked && focused >= 0 && tickColumn >= 0 && clicked->column == tickColumn) {
        const bool ticked = view->Value(focused, QStringLiteral("Selected")) == QLatin1String("1");
        view->SetValue(focused, QStringLiteral("Selected"),
                       ticked ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // The focused receipt is independent of the ticks and is kept as the bare key, whereas the
    // ticked ones are kept as quoted literals.
    if (focused >= 0)
        receipt.ReceiptNo = view->Value(focused, key);
    // Delivery order, whatever the grid's sorting, grouping or search shows.
    QStringList ticked;
    const ResultSet& rows = view->Model()->Result();
    const int tickField = rows.FieldIndex(QStringLiteral("Selected"));
    const int keyField = rows.FieldIndex(key);
    // A result without a Selected field has a negative index, so the loop does not start and the
    // list stays empty.
    for (int r = 0; tickField >= 0 && r < records; ++r) {
        if (rows.Text(r, tickField) == QLatin1String("1"))
            ticked.append(QuotedSqlText(rows.Text(r, keyField)));
    }
    // Ticked keys 7 and 12 give '7','12', the form an SQL "in (...)" list takes; no ticks give an
    // empty text.
    receipt.ReceiptNos = ticked.join(QLatin1Char(','));
}

void HighlightVoidReceipt(const DataGridView* view, int record, QStyleOptionViewItem& option) {
    if (view->Value(record, QStringLiteral("Status")) == ReceiptList::VoidStatus())
        option.palette.setColor(QPalette::Text, Qt::red);
}

void SaveGridLayouts(const QList<DataGridView*>& views) {
    if (!EnsureGridFolder())
        return;
    for (const DataGridView* view : views) {
        QString error;
        // The first failure ends the run: views earlier in the list have been saved by then, later
        // ones are not tried.
        if (!AtomicFile::WriteWhole(GridFolder() + view->ViewName() + QStringLiteral(".ini"),
                                    view->CaptureLayout().ToIni().toUtf8(), &error)) {
            ShowError(QStringLiteral("显示格式没有保存，原来保存的格式不变。\n%1").arg(error));
            return;
        }
    }
}

void RestoreGridLayouts(const QList<DataGridView*>& views) {
    // The answer is not needed: without the folder no file opens below, and the views keep the
    // layout they have.
    EnsureGridFolder();
    for (DataGridView* view : views) {
        QFile file(GridFolder() + view->ViewName() + QStringLiteral(".ini"));
        // No file simply means that no layout is stored for this view, so nothing is reported.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const std::optional<GridLayout> layout = GridLayout::FromIni(QString::fromUtf8(file.readAll()));
        if (layout)
            view->ApplyLayout(*layout);
    }
}

void DeleteAllcxGridStyle() {
    QDir folder(GridFolder());
    if (!folder.exists())
        return;
    // Takes the folder itself away too; EnsureGridFolder makes it again at the next save or
    // restore. Open grids are not touched and keep their present look.
    if (!folder.removeRecursively()) {
        ShowMethodError(QStringLiteral("DeleteAllcxGridStyle"),
                        QStringLiteral("无法删除文件夹中的全部文件：%1").arg(GridFolder()));
        return;
    }
    ShowDone(QStringLiteral("删除成功"));
}

void AddLayoutActions(QMenu* menu, const QList<DataGridView*>& views, bool withDeleteAll) {
    // The list is captured by value because the action runs long after this call has returned. The
    // views themselves are only pointers and must still exist when the entry is chosen. With menu
    // as the context, the connection ends with the menu.
    menu->addAction(QStringLiteral("保存显示格式"), menu, [views] { SaveGridLayouts(views); });
    menu->addAction(QStringLiteral("恢复显示格式"), menu, [views] { RestoreGridLayouts(views); });
    if (withDeleteAll)
        menu->addAction(QStringLiteral("删除全部格式"), menu, [] { DeleteAllcxGridStyle(); });
}

QString AskExportPath(const QString& baseText) {
    // For the base text 收据 on 2024-03-05 this proposes 收据（导出日期2024-03-05）.xls.
    const QString name = baseText + QStringLiteral("（导出日期") +
                         AppEnvironment::Now().date().toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral("）.xls");
    QString path = UiPrompt::Current().SaveFileName(QStringLiteral("导出"), DialogFolder::StartPath(name),
                                                    QStringLiteral("Excel 97-2003 (*.xls);;Excel (*.xlsx)"));
    // ExportGridToXls picks the format by the ending, so a name with neither ending gets one:
    // "list.csv" becomes "list.csv.xls".
    if (!path.isEmpty() && !path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) &&
        !path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xls");
    return path;
}

void ExportGridToXls(const QString& baseText, DataGridView* grid, bool openAfter) {
    const QString path = AskExportPath(baseText);
    if (path.isEmpty())
        return;
    const bool xlsx = path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);

    const GridSheet sheet(grid);
    QProgressDialog progress(QStringLiteral("正在导出 %1 行…").arg(sheet.RowCount()), QStringLiteral("取消"),
                             0, 1000, grid);
    progress.setWindowTitle(QStringLiteral("导出"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Called by the writer as it goes; answering false asks it to stop. For a modal progress box
    // setValue also processes events, which is how a click on the cancel button gets noticed
    // during the export.
    const SpreadsheetFiles::Progress onProgress = [&progress](qint64 done, qint64 total) {
        // Scaled to the bar's 1000 steps, since setValue takes an int and the totals are 64-bit:
        // 250 of 2000 gives 125. A total of 0 must not be divided by.
        progress.setValue(total > 0 ? int(done * 1000 / total) : 0);
        return !progress.wasCanceled();
    };
    const QString sheetName = baseText.isEmpty() ? QStringLiteral("Sheet1") : baseText;
    const SpreadsheetFiles::WriteResult result =
        xlsx ? SpreadsheetFiles::WriteXlsx(path, sheet, sheetName, onProgress)
             : SpreadsheetFiles::WriteXls(path, sheet, sheetName, onProgress);
    // Puts the progress box away before another message appears; whether the run was cancelled is
    // read from the result.
    progress.reset();
    if (result.cancelled)
        return;
    if (!result.ok) {
        ShowError(result.error);
        return;
    }
    // A text beside ok is a remark on a file that was written, so it is shown as a tip and the
    // export goes on.
    if (!result.error.isEmpty())
        ShowTip(result.error);
    // An .xls sheet holds 65536 rows, which leaves 65535 beside a header row; 70000 records
    // therefore need two sheets.
    if (result.sheets > 1)
        ShowTip(QStringLiteral("共 %1 行，超过一个工作表能容纳的 65535 行，已分成 %2 个工作表。")
                    .arg(sheet.RowCount())
                    .arg(result.sheets));
    // The clerk is always told where the file went; when it cannot be opened, OpenWithShell says so with
    // the same place.
    UiPrompt::Current().Notify(
        QStringLiteral("已导出 %1 行到：%2").arg(sheet.RowCount()).arg(QDir::toNativeSeparators(path)));
    if (openAfter && QFileInfo::exists(path))
        OpenWithShell(path);
}
