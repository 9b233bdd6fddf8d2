#pragma once

#include <QString>

#include <array>
#include <optional>

// The amounts of the receipt editor, worked out from the texts of its boxes: what an amount box may hold,
// the digits an item shows in its boxes, the totals (应收, 实收, 预付, 未收) computed from the eight items,
// the reduction and the prepaid amount, and the checks a receipt must pass before it is stored. The editor
// copies texts in and out; every rule lives here.
//
// An amount box holds an amount when its text (blanks around it ignored) is a number written with "." and
// at most two decimals (the receipt goes down to 分), small enough for the digit boxes of the paper form. An
// empty box counts as 0. A box that holds no amount is left out of every sum and shows no digits, and the
// receipt cannot be stored until it is corrected.
namespace ReceiptAmounts {

inline constexpr int kItemCount = 8;

// Which digit boxes an amount is printed in.
enum class BoxKind {
    // An item: eight boxes, 十万 to 分. A negative item needs one of them for its "-", so it fits from
    // -99999.99 to 999999.99.
    Item,
    // The five amounts of the receipt (应收, 减免, 实收, 预付, 未收): besides twelve digit boxes (十亿 to
    // 分) they have eight boxes of capital numerals, 十万 to 分, so they fit from -999999.99 to 999999.99.
    Amount,
};

enum class Problem {
    None,            // an amount, or an empty box
    NotNumber,       // "1-5", "-", "1e5", …
    TooManyDecimals, // "0.126"
    TooLarge,        // does not fit its digit boxes
};

// What is wrong with the text of an amount box of this kind; an empty text is no problem.
Problem CheckAmount(const QString& text, BoxKind kind);

// The message for a problem of the box captioned `caption` that holds `text` ("保教费金额“1-5”不是数字，…";
// a caption ending in "金额" is not given a second one); empty for Problem::None.
QString ProblemMessage(Problem problem, const QString& caption, const QString& text, BoxKind kind);

// The eight digit boxes of an item, 十万 first and 分 last, exactly as the digit columns are stored (the
// currency sign left of the leading digit). All empty for an empty box and for a box that holds no amount.
std::array<QString, 8> ItemDigits(const QString& text);

// The computed boxes of the editor.
struct Totals {
    QString total;  // 应收: the sum of the items that hold an amount
    QString actual; // 实收: total − reduction; empty while the reduction box holds no amount
    QString prepay; // 预付: the actual amount (the whole of it is paid, until the clerk types otherwise)
    QString unpay;  // 未收: actual − prepaid
};
// The totals after a change of an item or the reduction. An empty reduction counts as 0. Numbers are
// written in the shortest general form: 1500.5, 1500, 0, -400.
Totals ComputeTotals(const std::array<QString, kItemCount>& items, const QString& discount);
// 未收 after a change of the prepaid amount: actual − prepaid, an empty prepaid box counting as 0; empty
// while either box holds no amount.
QString ComputeUnpaid(const QString& actual, const QString& prepay);

// An amount in capital numerals as the receipt stores and prints it (MoneyToCapital: 壹仟贰佰元伍角, empty
// for 0, "不能为负数" below 0); empty for a box that holds no number.
QString CapitalText(const QString& text);

// The amount boxes of the editor, each with its text and its caption as the clerk sees it.
struct Box {
    QString caption;
    QString text;
};
struct Sheet {
    std::array<Box, kItemCount> items;
    Box total, discount, actual, prepay, unpay;
    Box studentName; // the name box (checked by CheckBeforeSave only)
};

// The box a refusal is about.
enum class Field { Item, Total, Discount, Actual, Prepay, Unpay, StudentName };
struct Refusal {
    Field field;
    int item; // 0 to 7 for Field::Item, otherwise -1
    QString message;
};

// The first box, in the order of the sheet, that does not hold an amount that fits its digit boxes; the
// computed boxes (应收, 实收, 未收) must hold a number. Nothing when every amount can be stored.
std::optional<Refusal> CheckAmounts(const Sheet& sheet);
// Everything a new receipt must pass before it is stored, in this order: the amounts (CheckAmounts), a
// pupil's name ("请输入" and the name's caption without its first ":"), a total other than 0 ("合计不能为
// 零"; a negative total is stored).
std::optional<Refusal> CheckBeforeSave(const Sheet& sheet);

} // namespace ReceiptAmounts
