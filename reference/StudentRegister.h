#pragma once

#include "receipts/ReceiptMain.h"

#include <QString>

#include <optional>

// The pupil register (tb_Student): one row per pupil with class, name, sex, entry date, the parents' phones,
// Weixin, QQ and address. A pupil is told apart from another by class and name together: two pupils of one
// name in two classes are two pupils. The register window reads its fields into a TStudent, checks it and
// changes the register through these routines; the texts they answer are the ones its message line shows.
// Adding goes through StudentExists and AddStudent (StudentRecords), the same pair the receipt editor and
// the pupil import use. Values are always bound.

namespace StudentRegister {

// The statement that lists every pupil, in the order they were registered.
QString ListSql();

// The fields as typed, read into a pupil: every text without the blanks around it; Id is kept.
TStudent ReadInputs(const TStudent& typed);

// What keeps a pupil read by ReadInputs from being stored: an empty name ("提示: 请填写" and the caption of
// the name field).
std::optional<QString> CheckInputs(const TStudent& student, const QString& nameCaption);

// The answer of a change: whether it was made, and the text for the message line.
struct Outcome {
    bool succeeded = false;
    QString message;
    bool alreadyThere = false; // an add refused because the class already has a pupil of that name
    bool operator==(const Outcome&) const = default;
};

// Registers the pupil through the current pupil, StudentExists and AddStudent ("提示: 增加成功" /
// "提示: 增加失败"); a pupil of the same class and name is refused ("提示: 已存在 " + class + "，" + name).
// The current pupil holds the pupil afterwards.
Outcome AddPupil(const TStudent& student);
// Rewrites the pupil with student.Id ("提示: 修改成功" / "提示: 修改失败", also when no such pupil is
// left). Another pupil may have the same class and name.
Outcome EditPupil(const TStudent& student);
// Deletes the pupil with this id ("提示: 删除成功" / "提示: 删除失败", also for an empty id or a pupil that
// is no longer there).
Outcome DeletePupil(const QString& id);
// Deletes every pupil ("提示: 全部删除成功"; "提示: 全部删除失败" when there was none to delete).
Outcome DeleteAllPupils();
// The pupil with this id as stored; nothing when there is none (or after a reported database error).
std::optional<TStudent> LoadPupil(const QString& id);

} // namespace StudentRegister
