#pragma once

#include <QString>

class DataGridView;
class QMenu;

// The standard set-up of a grid of receipts (the history list, the recycle bin, the statistics): key field
// ReceiptNo, void receipts in red, the tick column, the tick commands and their menu items, and the rule that
// the current receipt is always the highlighted row.
namespace ReceiptGrid {

// The tick commands of the context menu.
enum class Ticks { All, None, Invert };

// Key field ReceiptNo and void rows red; the highlighted row is the current receipt whatever moved it (a
// click with either button, a key, a reload, a search, a deletion); no highlighted row means no current
// receipt; a click on the tick column flips that row's tick.
void SetUp(DataGridView* view);

// Sets, clears or inverts the tick of every loaded record (also those the search hides), in the grid's
// copy only, then recomputes the current receipt and the ticked receipts.
void SetTicks(DataGridView* view, Ticks ticks);

// Adds "全选", "反选" and "取消".
void AddTickActions(QMenu* menu, DataGridView* view);

// Makes this grid's highlighted row and ticks the current receipt and the ticked receipts again. Windows
// call it before acting on the current receipt: another receipt window may have set it since.
void TakeSelection(DataGridView* view);

// Highlights the receipt with this number (making it the current receipt); false when it is not shown.
bool FocusReceipt(DataGridView* view, const QString& receiptNo);

} // namespace ReceiptGrid
