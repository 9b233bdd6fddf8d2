#pragma once

#include "receipts/ReceiptMain.h"

#include <QList>
#include <QString>
#include <QStringList>

// The columns of a receipt row and how each stored form of an amount is derived from what the clerk typed.

// True when text (trimmed first when trim) is an integer or, when allowDecimals, a decimal number written
// with "." (an optional leading "-", digits, at most one "."; "12.", ".5" and "-0.5" are numbers; "", "-",
// ".", "1e5", "1,000" and "1-" are not).
bool IsNumber(const QString& text, bool allowDecimals = true, bool trim = true);

// A number in the shortest general decimal form (up to 15 significant digits, no grouping, no trailing
// zeros, "." as point): 1500.5, 1500, 0, -100.25. Used by the editor's computed boxes.
QString GeneralNumberText(double value);

// The canonical stored text of an amount box: its number with exactly nine decimals ("1200.500000000"); an
// empty or unreadable text counts as 0. The text is made from the decimal digits typed, not from a binary
// double, so that the 分 digit is right for every amount (12345678.12 gives 12345678.120000000, where the
// double's own nine decimals would read 12345678.119999999); more than nine decimals are rounded half up, and
// a value that rounds to zero has no "-". A number too large for a double counts as unreadable.
QString CanonicalAmountText(const QString& boxText);
// Adds one to the number that a string of decimal digits spells, carrying as far as needed: "129" gives
// "130", "99" gives "100". The step of rounding a digit string up.
void AddOneToDigits(QString& digits);
// The number an amount column stores for the text of its box: the canonical text read as a double.
double AmountValue(const QString& boxText);

// The five amounts of a receipt besides its eight items.
enum class ReceiptAmount { Total, Discount, Actual, Prepay, Unpay };
QString AmountName(ReceiptAmount amount); // "Total", "Discount", ...

// Item n (1 to 8) from the text of its box: ItemN (canonical text) and ItemN_8 … ItemN_1 (digit columns:
// MoneyDigitAt of the canonical text at p = k + 7). An unreadable text is stored as 0.
void DeriveItem(TReceiptMain& receipt, int n, const QString& boxText);
// An amount from the text of its box: X (canonical), X12 … X1 (digit columns), XBig (MoneyToCapital),
// XBigTmp (MoneyToCapitalDigits) and XBig8 … XBig1 (cut from XBigTmp by position from the right), in that
// order. A box whose text is not a number stops the derivation: false, and error names the box
// ("应收金额格式不正确" and so on); the record is then left as it was for this amount.
bool DeriveAmount(TReceiptMain& receipt, ReceiptAmount amount, const QString& boxText,
                  QString* error = nullptr);

// A field of the record by its name (as in the table: "ReceiptNO" and "ReceiptNo" both name ReceiptNo);
// nullptr for a name the record does not have.
QString* ReceiptField(TReceiptMain& receipt, const QString& name);
const QString* ReceiptField(const TReceiptMain& receipt, const QString& name);
QString* StudentField(TStudent& student, const QString& name);
const QString* StudentField(const TStudent& student, const QString& name);
// The names of the record's fields in declaration order (212 of them).
const QStringList& ReceiptFieldNames();

// One column of tb_ReceiptMain as the program writes it.
struct ReceiptColumn {
    QString name;     // the table's column name
    bool fromStudent; // the value comes from the current pupil, not the current receipt
    bool amount;      // an amount, written as a number
};
// The 205 columns of a new row, in the table's order: Selected … Creator, the eight items with their digit
// columns, the five amounts with their digit and capital columns, PrintCount, StatusEditCount,
// DataEditCount. VoidReason is not among them: the insert adds it for a receipt stored void
// (InsertReceiptMain), and a status change (ReceiptList::SetReceiptStatus) writes it.
const QList<ReceiptColumn>& InsertColumns();
// The columns a modification writes: the insert's columns without Selected, Status, ReceiptNO, Creator,
// PrintCount, StatusEditCount and DataEditCount (those stay as stored, and so does VoidReason;
// DataEditCount is raised by one).
const QList<ReceiptColumn>& UpdateColumns();
