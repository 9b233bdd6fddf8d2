/*
 * Ties the shared list window to the terms' table.
 */
#include "reference/TermFrm.h"

TfrmTerm::TfrmTerm(QWidget* parent) : TfrmBaseData(NameLists::List::Term, parent) {
    setObjectName(QStringLiteral("frmTerm"));
}
