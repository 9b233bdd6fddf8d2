/*
 * Ties the shared list window to the payees' table.
 */
#include "reference/PayeeFrm.h"

TfrmPayee::TfrmPayee(QWidget* parent) : TfrmBaseData(NameLists::List::Payee, parent) {
    setObjectName(QStringLiteral("frmPayee"));
}
