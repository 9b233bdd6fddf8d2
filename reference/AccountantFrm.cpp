/*
 * Sets up the name-list window for the accountant list.
 */
#include "reference/AccountantFrm.h"

TfrmAccountant::TfrmAccountant(QWidget* parent) : TfrmBaseData(NameLists::List::Accountant, parent) {
    setObjectName(QStringLiteral("frmAccountant"));
}
