#pragma once

#include <QString>

class QComboBox;
class QWidget;

// The pickers on the receipt screens that offer a name list, found by name ("cbb" + the table without its
// "tb_"), and their refill after the list has changed.
namespace NamePickers {

// The picker of that list on the window (a plain drop-down or a tick-box drop-down); nullptr when the window
// has none.
QComboBox* FindPicker(QWidget* window, const QString& table);

// Fills the picker again from every entry of the table. A plain drop-down keeps the chosen (or typed) text
// when the list still holds it, otherwise shows the first entry; a tick-box drop-down keeps the ticks of the
// methods still in the list. The box emits no change signal meanwhile: the remembered choices of the
// receipt editor stay as the clerk left them. False when the list could not be read (already reported).
bool RefillPicker(QComboBox* box, const QString& table);

} // namespace NamePickers
