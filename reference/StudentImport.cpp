#include "reference/StudentImport.h"

#include "receipts/ImportColumns.h"
#include "receipts/ReceiptRecord.h"
#include "reference/StudentRecords.h"

namespace StudentImport {

const ImportTable::Columns& Columns() {
    static const ImportTable::Columns columns = [] {
        ImportTable::Columns list;
        for (const ImportColumn& column : ImportColumns::PupilColumns()) {
            const bool date = column.field == QStringLiteral("InDate");
            list.append({column.field, column.caption,
                         date ? ImportTable::Taking::Date : ImportTable::Taking::Trimmed, false});
        }
        return list;
    }();
    return columns;
}

TStudent PupilOf(const ImportTable::Row& row) {
    TStudent student;
    for (const ImportTable::Column& column : Columns()) {
        if (QString* field = StudentField(student, column.field))
            *field = row.Value(column.field);
    }
    return student;
}

std::optional<QString> FindDuplicate(const ImportTable::Row& row, SqlConnection& connection,
                                     SqlError* error) {
    const TStudent student = PupilOf(row);
    if (student.StudentName.isEmpty())
        return QStringLiteral("重复：姓名为空");
    const std::optional<bool> exists = StudentExists(connection, student, error);
    if (!exists)
        return std::nullopt;
    if (!*exists)
        return QString();
    const QString grade =
        student.Grade.isEmpty() ? QStringLiteral("未分班") : QStringLiteral("班级：") + student.Grade;
    return QStringLiteral("重复：已有学生“%1”（%2）").arg(student.StudentName, grade);
}

ImportTable::Result Import(const QList<QStringList>& rows, bool firstRowIsTitle,
                           const ImportTable::Progress& progress, int batchRows) {
    ImportTable::RowHandler handler;
    handler.findDuplicate = FindDuplicate;
    handler.store = [](const ImportTable::Row& row, SqlConnection& connection, SqlError* error) {
        return AddStudent(connection, PupilOf(row), error);
    };
    return ImportTable::Run(rows, firstRowIsTitle, Columns(), handler, progress, batchRows);
}

} // namespace StudentImport
