#pragma once

#include <QString>

// Chinese captions of the fields a template can show, for the designer's field list and its helpers. The
// receipt columns take the receipt list's column captions ("Total" 应收, "Item1" 保教费); the digit and
// capital columns derived from an amount are named after it and their place ("Item1_7" 保教费·万,
// "TotalBig3" 应收大写·元); the interface texts of "t" say which text they hold.
namespace Report {

// The decimal place of digit column k of an amount: 1 分, 2 角, 3 元, 4 十 … 12 十亿; empty outside 1 … 12.
QString PlaceCaption(int k);
// The caption of a column of tb_ReceiptMain, whatever its letter case; empty for a column it does not know.
QString ReceiptColumnCaption(const QString& column);
// The caption of a column of tb_Translate ("t"); empty for a column it does not know.
QString TextColumnCaption(const QString& column);
// The caption of a field of dataset "d" or "t".
QString FieldCaption(const QString& dataset, const QString& column);

} // namespace Report
