#pragma once

#include <QString>

// Storing the current receipt (CurrentReceipt, CurrentStudent) and loading a stored one.

// Inserts the current receipt and pupil as a new row; the new row's Id, 0 when nothing was stored (the
// error has been shown). If another copy of the program took the receipt number in the meantime (the
// number is unique), the next number is taken (NextReceiptNo, put into CurrentReceipt().ReceiptNo) and the
// insert tried again, a few times at most. A receipt without a number is refused (with a message).
qint64 AddReceiptMain();

// Writes the current receipt and pupil over the stored row with the same number, raising DataEditCount and
// stamping LastDataEditor / LastDataEditTime from the record; Selected, Status, ReceiptNO, Creator and the
// print and status counters stay as stored. True when a row was changed (no message of its own).
bool UpdateReceiptMain();

// Reads the row numbered CurrentReceipt().ReceiptNo into the current receipt and pupil: Status, ReceiptNo,
// ReceiptDate, ChargeBegin, ChargeEnd, the pupil's fields, Term, Paytype, Accountant, Payee, Creator, and
// Total, Discount, Prepay, Item1 … Item8 as two-decimal texts ("1200.50", rounded half up as the capital
// digit columns round). False when there is no number or no such row.
bool LoadReceiptMain();
