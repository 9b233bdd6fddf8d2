#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The classes of the kindergarten (tb_Grade): each holds the standard amount of the eight fee items of a
// receipt and a standard reduction, which the receipt editor puts on the sheet when the clerk picks the
// class. The class window reads its boxes into a TGrade, checks it and stores it through these routines; the
// texts they answer are the ones its message line shows. Values are always bound; the amounts are written as
// the text the clerk typed (the database keeps them as numbers).

inline constexpr int kGradePriceCount = 8;

// One class, every value as text.
struct TGrade {
    QString Id;
    QString Name;
    std::array<QString, kGradePriceCount> Price; // Price[0] 保教费 … Price[7] 保险费
    QString Discount;                            // 减免金额
};

namespace GradeList {

// The captions of the window's fields as shown now: messages name the field by them.
struct Captions {
    QString name;
    std::array<QString, kGradePriceCount> prices;
    QString discount;
};

// Why the boxes cannot be stored, and the box to put right.
struct Refusal {
    enum class Field { Name, Price, Discount };
    Field field;
    int price; // 0 to 7 for Field::Price, otherwise -1
    QString message;
};

// The boxes as typed, read into a class: the name without the blanks around it; an amount that is empty or
// only blanks becomes "0", any other amount stays exactly as typed (" 12" keeps its blank). Id is kept.
TGrade ReadInputs(const TGrade& typed);

// What keeps a class read by ReadInputs from being stored: an empty name ("请填写" and the name's caption),
// or, in the order of the window, an amount that is not an amount a receipt can take (not a number, more
// than two decimals, or too large for the receipt's digit boxes), named by its caption. The prices are
// checked as the editor checks its items, the reduction as it checks its reduction, so that every class
// that is stored can be put on a receipt.
std::optional<Refusal> CheckInputs(const TGrade& grade, const Captions& captions);

// The answer of a change: whether it was made, and the text for the message line.
struct Outcome {
    bool succeeded = false;
    QString message;
    bool nameTaken = false; // an add refused because a class of that name exists
};

// Every class in the order of its Id; false (grades empty) after a reported database error. An amount the
// database keeps as a number reads in its shortest form (1800, 450.5); anything else as it is stored.
bool LoadGrades(QList<TGrade>& grades);
// Stores a new class ("保存成功"); a class of the same name is refused ("已存在" + the name's caption + ": "
// + the name), and a failed insert answers "保存失败". The name is compared exactly.
Outcome AddGrade(const TGrade& grade, const QString& nameCaption);
// Rewrites the class with grade.Id ("修改成功" / "修改失败"). Another class may have the same name.
Outcome EditGrade(const TGrade& grade);
// Deletes the class with this Id ("删除成功" / "删除失败", also when no such class is left).
Outcome DeleteGrade(const QString& id);
// Deletes every class ("全部删除成功"; "全部删除失败" when there was none to delete).
Outcome DeleteAllGrades();

} // namespace GradeList
