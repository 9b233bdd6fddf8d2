#pragma once

#include "db/SqlConnection.h"

#include <QList>
#include <QString>

#include <optional>

class DataGridView;
class QMenu;
class QStyleOptionViewItem;

// Binding grids to queries, the tick-box selection of the receipt grids, saving and restoring grid layouts
// and exporting grids to workbooks.

// Shows the rows of sql in view. A failed query is reported (by GetQuery) and leaves the grid without rows.
void BindcxGrid(DataGridView* view, const QString& sql, const SqlParams& params = {});

// A clicked cell of a grid: the record and the column.
struct GridCell {
    int record = -1;
    int column = -1;
};
// Recomputes ReceiptNo (the focused record's key) and ReceiptNos (the ticked records' keys as quoted SQL
// texts joined by ",", in the order the query delivered them, hidden records included) of the current
// receipt. A click on the tick column ("Selected") first flips the focused record's tick in the grid's copy.
void UpdateGridSelection(DataGridView* view, std::optional<GridCell> clicked = std::nullopt);

// Draws every cell of a void receipt (status "作废") in red.
void HighlightVoidReceipt(const DataGridView* view, int record, QStyleOptionViewItem& option);

// Layout files: program folder + "Data/Grid/" + view name + ".ini". Without a Data folder layouts are not
// kept, silently; a layout file that cannot be written is reported and the one saved before stays.
void SaveGridLayouts(const QList<DataGridView*>& views);
void RestoreGridLayouts(const QList<DataGridView*>& views);
// Deletes Data/Grid with every layout in it and says "删除成功"; does nothing when there is none.
void DeleteAllcxGridStyle();
// Adds "保存显示格式", "恢复显示格式" and (withDeleteAll) "删除全部格式" to a grid's context menu.
void AddLayoutActions(QMenu* menu, const QList<DataGridView*>& views, bool withDeleteAll = true);

// Asks where to save an export, proposing baseText + "（导出日期yyyy-MM-dd）.xls" in the folder DialogFolder
// gives; a name without .xls or .xlsx gets .xls, so that an export never takes another kind of file's name.
// Empty when the clerk cancelled.
QString AskExportPath(const QString& baseText);

// Asks where to save (AskExportPath) and writes the rows the grid shows, every group expanded, in its column
// order with its captions, as an .xls (default) or .xlsx workbook; then notes where the file went and opens
// it when openAfter (saying where it is when no program opens it).
void ExportGridToXls(const QString& baseText, DataGridView* grid, bool openAfter);
