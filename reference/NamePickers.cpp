/*
 * Finds a picker by its object name and rebuilds its entries while keeping the clerk's choice. The
 * choice is remembered as text, not as an index, because a changed list can shift the positions.
 */
#include "reference/NamePickers.h"

#include "helpers/BaseHelper.h"
#include "reference/NameLists.h"
#include "widgets/CheckComboBox.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>
#include <QWidget>

namespace NamePickers {

QComboBox* FindPicker(QWidget* window, const QString& table) {
    return window ? window->findChild<QComboBox*>(NameLists::PickerName(table)) : nullptr;
}

bool RefillPicker(QComboBox* box, const QString& table) {
    if (!box)
        return false;
    // Holds the box's signals back until the function returns, on whichever path.
    const QSignalBlocker blocker(box);
    if (auto* ticks = qobject_cast<CheckComboBox*>(box)) {
        QStringList ticked;
        for (int index : ticks->CheckedItems())
            ticked << ticks->Caption(index);
        if (BindComboBox(ticks, table, QStringLiteral("Name")) == 0 && ticks->Count() > 0)
            return false;
        QList<int> kept;
        // With A and C ticked in A, B, C, removing B gives the new indexes 0 and 1.
        for (int i = 0; i < ticks->Count(); ++i) {
            if (ticked.contains(ticks->Caption(i)))
                kept << i;
        }
        ticks->SetCheckedItems(kept);
        return true;
    }
    const QString chosen = box->currentText();
    if (BindComboBox(table, box) == 0 && box->count() > 0)
        return false;
    // A renamed or deleted entry is not found, and the selection made by the refill stands.
    const int index = box->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
    return true;
}

} // namespace NamePickers
