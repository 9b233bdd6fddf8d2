/*
 * Looks up and registers the pupil held by CurrentStudent(), which must be filled before either
 * call. The two are independent: AddStudent() does not look for an existing pupil, so a caller
 * that wants no duplicate asks StudentExists() first.
 */
#include "reference/StudentRecords.h"

#include "helpers/ADOHelper.h"
#include "receipts/ReceiptMain.h"

bool StudentExists() {
    const TStudent& student = CurrentStudent();
    return Exists(QStringLiteral(" select StudentName \n from   tb_Student \n where  Grade = ? \n"
                                 " and    StudentName = ? \n"),
                  {student.Grade, student.StudentName});
}

bool AddStudent() {
    const TStudent& student = CurrentStudent();
    // The values are bound by position and must stay in the order of the column list.
    return ExecSQL(QStringLiteral(" insert into tb_Student \n"
                                  " ( Grade, StudentName, Sex, InDate, FatherPhone, MotherPhone, Weixin, QQ, "
                                  "Address ) \n values ( ?, ?, ?, ?, ?, ?, ?, ?, ? ) "),
                   {student.Grade, student.StudentName, student.Sex, student.InDate, student.FatherPhone,
                    student.MotherPhone, student.Weixin, student.QQ, student.Address});
}
