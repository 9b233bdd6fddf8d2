#pragma once

#include "db/SqlConnection.h"
#include "receipts/ReceiptMain.h"

#include <QString>

#include <optional>

// Storing the current receipt (CurrentReceipt, CurrentStudent) and loading a stored one.

// Inserts the current receipt and pupil as a new row, with its line "新增收据" in the audit trail in the
// same transaction; the new row's Id, 0 when nothing was stored (the error has been shown). If another copy
// of the program took the receipt number in the meantime (the number is unique), the next number is taken
// (NextReceiptNo, put into CurrentReceipt().ReceiptNo) and the insert tried again while this copy holds the
// write lock. A receipt without a number, and a void one without a reason, are refused (with a message).
qint64 AddReceiptMain();
// The insert itself, of any receipt and pupil records, through connection (inside a caller's transaction, as
// the spreadsheet import runs it): the new row's Id (0 when no row was added), nothing with the reason in
// error when the database refused the row. No message, no second try under another number, no audit line.
// VoidReason is stored (trimmed) only with the status "作废"; any other status stores none.
std::optional<qint64> InsertReceiptMain(SqlConnection& connection, const TReceiptMain& receipt,
                                        const TStudent& student, SqlError* error);

// Writes the current receipt and pupil over the stored row with the same number, raising DataEditCount and
// stamping LastDataEditor / LastDataEditTime from the record; Selected, Status, VoidReason, ReceiptNO,
// Creator and the print and status counters stay as stored. The audit trail's line "修改收据" names every
// date, name and amount that changed, old → new, read from the row in the same transaction. True when a row
// was changed (no message of its own; a database failure has been shown).
bool UpdateReceiptMain();

// Reads the row numbered CurrentReceipt().ReceiptNo into the current receipt and pupil: Status, VoidReason,
// ReceiptNo, ReceiptDate, ChargeBegin, ChargeEnd, the pupil's fields, Term, Paytype, Accountant, Payee,
// Creator, and Total, Discount, Prepay, Item1 … Item8 as two-decimal texts ("1200.50", rounded half up as
// the capital digit columns round). False when there is no number or no such row.
bool LoadReceiptMain();
