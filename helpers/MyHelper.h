#pragma once

#include <QString>

// Amounts of money as a Chinese receipt prints them.

// The amount in capital numerals with units (壹仟贰佰元伍角), empty text for 0, "不能为负数" for a negative
// amount, "金额超出范围" from 10^13 yuan up (no unit is left for the highest digit). The amount is
// rounded to 分 in extended precision, halfway values to the even 分, before anything else: an amount that
// rounds to 0 分 (-0.001) is 0.
QString MoneyToCapital(double amount);

// One capital numeral per digit of the amount written with at least eight integer places and two decimals
// (1200.5 → 零零零零壹贰零零伍零); halfway values round up; "负" before every numeral of a negative amount
// (one that does not round to 0 分).
QString MoneyToCapitalDigits(double amount);

// Character p (1 = rightmost) of the amount text without its first ".", the currency sign one place left of
// the text, empty text further left.
QString MoneyDigitAt(const QString& amountText, int position);

// An amount has at most two decimals: 元, 角 and 分.
inline constexpr int kAmountDecimals = 2;

// True when text is something a clerk may have typed into an amount box: nothing but the digits 0 to 9, at
// most one "." and one "-", and no more than two digits after the ".". Such a text need not be a number
// yet ("-", "1-5", "." are typed on the way, and a box that ends like that is refused when the receipt is
// stored); blanks, letters, a second "." or "-", or a third decimal never get in.
bool IsAmountInput(const QString& text);
