#pragma once

#include "grid/GridColumn.h"

#include <QList>
#include <QString>
#include <QStringList>

// The recycle bin without widgets: the receipts deleted in the history list (IsDeleted = 1), restored to the
// list or removed from the database for good. Only receipts that are in the bin are touched, whatever
// numbers are given.
namespace RecycleBin {

// 选择, 序号 (hidden), 删除时间, 删除人, then the history list's columns from 单据状态 on, with the list's
// captions (so that a renamed fee item is renamed here too).
QList<GridColumn> Columns();
// Every column of the receipts in the bin, most recently created first.
QString Query();

// Puts the receipts with these numbers that are in the bin back into the history list (when and by whom
// they were deleted is cleared), all or none, with one line "从回收站恢复" in the audit trail. How many came
// back; -1 after a failure that has been shown.
int Restore(const QStringList& numbers);
// Removes the receipts with these numbers that are in the bin from the database, all or none, with one line
// "彻底删除" in the audit trail holding each removed receipt's number, date, status, pupil and amounts (the
// number report reads them back). How many were removed; -1 after a failure that has been shown.
int RemoveForGood(const QStringList& numbers);

} // namespace RecycleBin
