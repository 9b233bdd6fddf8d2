/*
 * Ties the shared list window to the receipt statuses' table.
 */
#include "reference/StatusFrm.h"

TfrmStatus::TfrmStatus(QWidget* parent) : TfrmBaseData(NameLists::List::Status, parent) {
    setObjectName(QStringLiteral("frmStatus"));
}
