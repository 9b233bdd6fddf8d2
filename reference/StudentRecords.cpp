#include "reference/StudentRecords.h"

#include "helpers/ADOHelper.h"

namespace {

const QString kExistsSql = QStringLiteral(" select StudentName \n from   tb_Student \n where  Grade = ? \n"
                                          " and    StudentName = ? \n limit  1 \n");
const QString kInsertSql =
    QStringLiteral(" insert into tb_Student \n"
                   " ( Grade, StudentName, Sex, InDate, FatherPhone, MotherPhone, Weixin, QQ, Address ) \n"
                   " values ( ?, ?, ?, ?, ?, ?, ?, ?, ? ) ");

SqlParams ExistsParams(const TStudent& student) {
    return {student.Grade, student.StudentName};
}

SqlParams InsertParams(const TStudent& student) {
    return {student.Grade,       student.StudentName, student.Sex, student.InDate, student.FatherPhone,
            student.MotherPhone, student.Weixin,      student.QQ,  student.Address};
}

} // namespace

bool StudentExists() {
    return Exists(kExistsSql, ExistsParams(CurrentStudent()));
}

bool AddStudent() {
    return ExecSQL(kInsertSql, InsertParams(CurrentStudent()));
}

std::optional<bool> StudentExists(SqlConnection& connection, const TStudent& student, SqlError* error) {
    ResultSet found;
    if (!connection.Query(kExistsSql, ExistsParams(student), &found, error))
        return std::nullopt;
    return found.RecordCount() > 0;
}

bool AddStudent(SqlConnection& connection, const TStudent& student, SqlError* error) {
    qint64 changes = 0;
    if (!connection.Execute(kInsertSql, InsertParams(student), &changes, error))
        return false;
    if (changes == 0 && error)
        *error = SqlError::NothingWritten();
    return changes > 0;
}
