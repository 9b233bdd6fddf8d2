/*
 * Ties the shared list window to the payment methods' table.
 */
#include "reference/PaytypeFrm.h"

TfrmPaytype::TfrmPaytype(QWidget* parent) : TfrmBaseData(NameLists::List::Paytype, parent) {
    setObjectName(QStringLiteral("frmPaytype"));
}
