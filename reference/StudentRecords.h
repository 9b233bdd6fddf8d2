#pragma once

#include "db/SqlConnection.h"
#include "receipts/ReceiptMain.h"

#include <optional>

// The pupil register's two routines, shared by the register window, the receipt editor (a pupil not yet
// registered is added when a receipt is stored for it) and the pupil import. Each statement is written once
// and comes in two forms: on the current pupil (CurrentStudent()) through the program's database routines,
// which report a failure themselves, and on a given pupil through a given connection, without a message,
// for the import that runs them inside its own transactions.

// True when a pupil with the current pupil's class and name is registered (both compared exactly); false
// also after a reported database error.
bool StudentExists();
// Registers the current pupil (class, name, sex, entry date, phones, Weixin, QQ, address); true when a row
// was inserted.
bool AddStudent();

// The same two on student through connection: whether such a pupil is registered (nothing, with the reason
// in error, when the look-up failed), and whether the row was inserted (false with the reason in error).
std::optional<bool> StudentExists(SqlConnection& connection, const TStudent& student, SqlError* error);
bool AddStudent(SqlConnection& connection, const TStudent& student, SqlError* error);
