#include "reference/StudentRegister.h"

#include "helpers/ADOHelper.h"
#include "receipts/ReceiptRecord.h"
#include "reference/StudentRecords.h"

namespace StudentRegister {

namespace {

const QString kPrefix = QStringLiteral("提示: ");

// The columns a pupil is stored in, apart from its key.
const char* const kColumns[] = {"Grade",       "StudentName", "Sex", "InDate", "FatherPhone",
                                "MotherPhone", "Weixin",      "QQ",  "Address"};

// The row id of a pupil as a number to bind; nothing for a text that is none.
std::optional<qint64> RowId(const QString& id) {
    bool ok = false;
    const qint64 value = id.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

Outcome Answer(bool succeeded, const QString& done, const QString& failed) {
    return {succeeded, kPrefix + (succeeded ? done : failed)};
}

} // namespace

QString ListSql() {
    return QStringLiteral(" select * \n from   tb_Student \n order  by id \n");
}

TStudent ReadInputs(const TStudent& typed) {
    TStudent student = typed;
    for (const char* column : kColumns) {
        QString* field = StudentField(student, QString::fromLatin1(column));
        *field = field->trimmed();
    }
    return student;
}

std::optional<QString> CheckInputs(const TStudent& student, const QString& nameCaption) {
    if (student.StudentName.isEmpty())
        return kPrefix + QStringLiteral("请填写") + nameCaption;
    return std::nullopt;
}

Outcome AddPupil(const TStudent& student) {
    CurrentStudent() = student;
    if (StudentExists())
        return {false,
                kPrefix + QStringLiteral("已存在 ") + student.Grade + QStringLiteral("，") +
                    student.StudentName,
                true};
    return Answer(AddStudent(), QStringLiteral("增加成功"), QStringLiteral("增加失败"));
}

Outcome EditPupil(const TStudent& student) {
    const std::optional<qint64> id = RowId(student.Id);
    bool edited = false;
    if (id) {
        edited =
            ExecSQL(QStringLiteral(" update tb_Student \n"
                                   " set    Grade = ?, StudentName = ?, Sex = ?, InDate = ?, \n"
                                   "        FatherPhone = ?, MotherPhone = ?, Weixin = ?, QQ = ?, \n"
                                   "        Address = ? \n"
                                   " where  id = ? \n"),
                    {student.Grade, student.StudentName, student.Sex, student.InDate, student.FatherPhone,
                     student.MotherPhone, student.Weixin, student.QQ, student.Address, *id});
    }
    return Answer(edited, QStringLiteral("修改成功"), QStringLiteral("修改失败"));
}

Outcome DeletePupil(const QString& id) {
    const std::optional<qint64> row = RowId(id);
    const bool deleted =
        row && ExecSQL(QStringLiteral(" delete from tb_Student \n where  id = ? \n"), {*row});
    return Answer(deleted, QStringLiteral("删除成功"), QStringLiteral("删除失败"));
}

Outcome DeleteAllPupils() {
    return Answer(ExecSQL(QStringLiteral(" delete from tb_Student \n")), QStringLiteral("全部删除成功"),
                  QStringLiteral("全部删除失败"));
}

std::optional<TStudent> LoadPupil(const QString& id) {
    const std::optional<qint64> row = RowId(id);
    ResultSet rows;
    if (!row ||
        !GetQuery(rows, QStringLiteral(" select * \n from   tb_Student \n where  id = ? \n"), {*row}) ||
        rows.RecordCount() == 0)
        return std::nullopt;
    rows.First();
    TStudent student;
    student.Id = rows.AsString(QStringLiteral("id"));
    for (const char* column : kColumns) {
        const QString name = QString::fromLatin1(column);
        *StudentField(student, name) = rows.AsString(name);
    }
    return student;
}

} // namespace StudentRegister
