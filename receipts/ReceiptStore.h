#pragma once

#include "db/SqlConnection.h"
#include "receipts/AuditTrail.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptVersion.h"

#include <QString>

#include <optional>

// Storing the current receipt (CurrentReceipt, CurrentStudent) and loading a stored one.

// Inserts the current receipt and pupil as a new row, with its line "新增收据" in the audit trail in the
// same transaction; the new row's Id, 0 when nothing was stored (the error has been shown). The transaction
// locks the numbering row first, so that two workstations saving at once never store one number: when the
// number is already stored (by another workstation since it was shown, or an old receipt's), the next free
// number is taken (NextReceiptNo, put into CurrentReceipt().ReceiptNo); when the insert still finds it stored
// (the number is unique), the next again, a few times at most. A receipt without a number, and a void one
// without a reason, are refused (with a message).
qint64 AddReceiptMain();
// The insert itself, of any receipt and pupil records, through connection (inside a caller's transaction, as
// the spreadsheet import runs it): the new row's Id (0 when no row was added), nothing with the reason in
// error when the database refused the row. No message, no second try under another number, no audit line.
// VoidReason is stored (trimmed) only with the status "作废"; any other status stores none.
std::optional<qint64> InsertReceiptMain(SqlConnection& connection, const TReceiptMain& receipt,
                                        const TStudent& student, SqlError* error);

// Writes the current receipt and pupil over the stored receipt shown (its number is the record's), raising
// DataEditCount and stamping LastDataEditor / LastDataEditTime from the record; Selected, Status, VoidReason,
// ReceiptNO,
// Creator and the print and status counters stay as stored. The audit trail's line "修改收据" names every
// date, name and amount that changed, old → new, read from the row in the same transaction. Only while the
// stored receipt is still the one loaded (shown: its row and its DataEditCount, not in the recycle bin): a
// receipt another workstation modified, deleted or moved to the recycle bin in the meantime is left as it is
// (Unchanged, no message of its own; shown.Compare() says what happened). A failure has been shown.
AuditTrail::Outcome UpdateReceiptMain(const ReceiptVersion& shown);

// Reads the row numbered CurrentReceipt().ReceiptNo into the current receipt and pupil: Id, DataEditCount,
// StatusEditCount, Status, VoidReason, ReceiptNo, ReceiptDate, ChargeBegin, ChargeEnd, the pupil's fields,
// Term, Paytype, Accountant, Payee, Creator, and Total, Discount, Prepay, Item1 … Item8 as two-decimal texts
// ("1200.50", rounded half up as the capital digit columns round). False when there is no number or no such
// row.
bool LoadReceiptMain();
