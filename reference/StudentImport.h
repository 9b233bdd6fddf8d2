#pragma once

#include "receipts/ImportTable.h"
#include "receipts/ReceiptMain.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Pupils brought into the register from a workbook of 9 columns (A to I: class, name, sex, entry date, the
// parents' phones, Weixin, QQ, address), on the import skeleton of ImportTable. Each row is looked up and
// stored by the register's own two statements (StudentExists, AddStudent), so that a pupil is told apart
// exactly as the register window and the receipt editor tell it: by class and name.
namespace StudentImport {

// The 9 columns in sheet order (captions of ImportColumns::PupilColumns): every text without the blanks
// around it, as the register window reads its fields; the entry date as a date ("yyyy-MM-dd"; an empty cell
// stays empty, one that is not a date keeps the row out).
const ImportTable::Columns& Columns();

// The pupil a row holds (Id empty).
TStudent PupilOf(const ImportTable::Row& row);

// The duplicate test of a row: a pupil of the same class and name already registered, also one stored by an
// earlier row of the same import ("重复：已有学生“王小明”（班级：小一班）"); a row without a name counts as a
// duplicate too ("重复：姓名为空"), as the register never stores a pupil without one. Empty text when the row
// is new; nothing when the look-up failed.
std::optional<QString> FindDuplicate(const ImportTable::Row& row, SqlConnection& connection, SqlError* error);

// Imports the rows of a sheet (its first row included, see ImportTable::Run). The current pupil is not
// touched.
ImportTable::Result Import(const QList<QStringList>& rows, bool firstRowIsTitle,
                           const ImportTable::Progress& progress = {},
                           int batchRows = ImportTable::kBatchRows);

} // namespace StudentImport
