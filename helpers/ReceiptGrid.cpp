/*
 * Funnels focus moves, cell clicks, tick commands and key searches of a receipt grid into
 * UpdateGridSelection, which settles the current receipt and the ticked ones. SetUp belongs to the
 * making of a grid: a second call on the same view would connect its signals twice. Tick commands
 * write the Selected field first and recompute once afterwards.
 */
#include "helpers/ReceiptGrid.h"

#include "helpers/GridHelper.h"
#include "widgets/DataGridView.h"

#include <QMenu>

namespace ReceiptGrid {

void SetUp(DataGridView* view) {
    view->SetKeyField(QStringLiteral("ReceiptNo"));
    view->SetCellStyler([view](int record, int, QStyleOptionViewItem& option) {
        HighlightVoidReceipt(view, record, option);
    });
    QObject::connect(view, &DataGridView::focusedRecordChanged, view, [view] { UpdateGridSelection(view); });
    QObject::connect(view, &DataGridView::cellClicked, view, [view](int record, int column) {
        UpdateGridSelection(view, GridCell{record, column});
    });
}

void SetTicks(DataGridView* view, Ticks ticks) {
    const QString field = QStringLiteral("Selected");
    for (int r = 0; r < view->RecordCount(); ++r) {
        // A value other than "1", empty text included, counts as unticked, so Invert turns it into
        // "1".
        const bool ticked = view->Value(r, field) == QLatin1String("1");
        const bool tick = ticks == Ticks::Invert ? !ticked : ticks == Ticks::All;
        view->SetValue(r, field, tick ? QStringLiteral("1") : QStringLiteral("0"));
    }
    UpdateGridSelection(view);
}

void AddTickActions(QMenu* menu, DataGridView* view) {
    menu->addAction(QStringLiteral("全选"), view, [view] { SetTicks(view, Ticks::All); });
    menu->addAction(QStringLiteral("反选"), view, [view] { SetTicks(view, Ticks::Invert); });
    menu->addAction(QStringLiteral("取消"), view, [view] { SetTicks(view, Ticks::None); });
}

void TakeSelection(DataGridView* view) {
    UpdateGridSelection(view);
}

bool FocusReceipt(DataGridView* view, const QString& receiptNo) {
    const bool shown = view->FocusKey(receiptNo);
    UpdateGridSelection(view);
    return shown;
}

} // namespace ReceiptGrid
