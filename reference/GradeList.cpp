/*
 * Holds the rules and the database statements for the classes, apart from any window. Typed values
 * pass through ReadInputs, which normalises them, and CheckInputs, which returns the first
 * refusal, before AddGrade or EditGrade stores them; those two do not check the amounts again, so
 * callers must keep that order. Amounts travel as text in both directions. Each storing or
 * deleting function returns an Outcome with the success flag and the message to show.
 */
#include "reference/GradeList.h"

#include "helpers/ADOHelper.h"
#include "receipts/ReceiptAmounts.h"
#include "receipts/ReceiptRecord.h"

namespace GradeList {

namespace {

const QString kTable = QStringLiteral("tb_Grade");

QString AmountInput(const QString& typed) {
    // Only a blank text becomes "0"; any other is returned unchanged, surrounding spaces included,
    // and left for CheckInputs to judge.
    return typed.trimmed().isEmpty() ? QStringLiteral("0") : typed;
}

// The row id of a class as a number to bind; nothing for a text that is none.
std::optional<qint64> RowId(const QString& id) {
    bool ok = false;
    // "12" gives 12, while an empty text, as when no class was chosen, or "abc" gives no value,
    // and the callers then report failure without running a statement.
    const qint64 value = id.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString AmountText(const ResultSet& rows, const QString& field) {
    // The type is asked for the single cell in the current row, so numbers get the general number
    // format while a value stored as text is shown as stored.
    const ResultSet::Type type = rows.TypeAt(rows.RecNo(), rows.FieldIndex(field));
    if (type == ResultSet::Type::Real || type == ResultSet::Type::Integer)
        return GeneralNumberText(rows.AsFloat(field));
    return rows.AsString(field);
}

// The values of the nine amounts after the name, in the order of the columns.
SqlParams Values(const TGrade& grade) {
    // The order must match the question marks in the insert and the update: name, eight prices,
    // reduction, ten values in all. They are bound, so a quote in a name cannot break the
    // statement.
    SqlParams values{grade.Name};
    for (const QString& price : grade.Price)
        values << price;
    values << grade.Discount;
    return values;
}

} // namespace

TGrade ReadInputs(const TGrade& typed) {
    TGrade grade;
    grade.Id = typed.Id;
    // Trimming here means that the empty-name check, the search for an existing name and the
    // stored row all use the same text.
    grade.Name = typed.Name.trimmed();
    for (int n = 0; n < kGradePriceCount; ++n)
        grade.Price[n] = AmountInput(typed.Price[n]);
    grade.Discount = AmountInput(typed.Discount);
    return grade;
}

std::optional<Refusal> CheckInputs(const TGrade& grade, const Captions& captions) {
    using ReceiptAmounts::BoxKind;
    using ReceiptAmounts::Problem;
    // The checks follow the order of the fields in the window, and the first problem ends them, so
    // one message and one field are reported at a time.
    if (grade.Name.isEmpty())
        return Refusal{Refusal::Field::Name, -1, QStringLiteral("请填写") + captions.name};
    // The window shows the reduction beside the name, above the prices.
    const Problem discount = ReceiptAmounts::CheckAmount(grade.Discount, BoxKind::Amount);
    if (discount != Problem::None)
        return Refusal{
            Refusal::Field::Discount, -1,
            ReceiptAmounts::ProblemMessage(discount, captions.discount, grade.Discount, BoxKind::Amount)};
    for (int n = 0; n < kGradePriceCount; ++n) {
        // Prices are checked as BoxKind::Item and the reduction as BoxKind::Amount; the message
        // must be given the same kind as the check.
        const Problem problem = ReceiptAmounts::CheckAmount(grade.Price[n], BoxKind::Item);
        if (problem != Problem::None)
            return Refusal{
                Refusal::Field::Price, n,
                ReceiptAmounts::ProblemMessage(problem, captions.prices[n], grade.Price[n], BoxKind::Item)};
    }
    return std::nullopt;
}

bool LoadGrades(QList<TGrade>& grades) {
    // Cleared before the query, so a false return leaves an empty list and never the classes of an
    // earlier load.
    grades.clear();
    ResultSet rows;
    if (!GetQuery(rows, QStringLiteral(" select * \n from   tb_Grade \n order  by Id \n")))
        return false;
    grades.reserve(rows.RecordCount());
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TGrade grade;
        grade.Id = rows.AsString(QStringLiteral("Id"));
        grade.Name = rows.AsString(QStringLiteral("Name"));
        // The columns count from 1: Price[0] is read from Price1 and Price[7] from Price8.
        for (int n = 0; n < kGradePriceCount; ++n)
            grade.Price[n] = AmountText(rows, QStringLiteral("Price%1").arg(n + 1));
        grade.Discount = AmountText(rows, QStringLiteral("Discount"));
        grades << grade;
    }
    return true;
}

Outcome AddGrade(const TGrade& grade, const QString& nameCaption) {
    // The third value marks the name as taken, which lets the window tell this case from a failed
    // insert and send the cursor to the name.
    if (Exists(kTable, QStringLiteral("Name"), grade.Name))
        return {false, QStringLiteral("已存在") + nameCaption + QStringLiteral(": ") + grade.Name, true};
    const bool added = ExecSQL(QStringLiteral(" insert into tb_Grade \n"
                                              " ( Name, Price1, Price2, Price3, Price4, Price5, Price6, "
                                              "Price7, Price8, Discount ) \n"
                                              " values ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? ) \n"),
                               Values(grade));
    return {added, added ? QStringLiteral("保存成功") : QStringLiteral("保存失败")};
}

Outcome EditGrade(const TGrade& grade) {
    const std::optional<qint64> id = RowId(grade.Id);
    bool edited = false;
    if (id) {
        SqlParams values = Values(grade);
        // The Id goes last because its question mark stands in the where clause, after the ten
        // values being set; it is the eleventh parameter.
        values << *id;
        edited = ExecSQL(QStringLiteral(" update tb_Grade \n"
                                        " set    Name = ?, Price1 = ?, Price2 = ?, Price3 = ?, Price4 = ?, \n"
                                        "        Price5 = ?, Price6 = ?, Price7 = ?, Price8 = ?, \n"
                                        "        Discount = ? \n"
                                        " where  Id = ? \n"),
                         values);
    }
    return {edited, edited ? QStringLiteral("修改成功") : QStringLiteral("修改失败")};
}

Outcome DeleteGrade(const QString& id) {
    const std::optional<qint64> row = RowId(id);
    // The && stops before *row is read when the id is not a number, so an empty optional is never
    // dereferenced.
    const bool deleted = row && ExecSQL(QStringLiteral(" delete from tb_Grade \n where  Id = ? \n"), {*row});
    return {deleted, deleted ? QStringLiteral("删除成功") : QStringLiteral("删除失败")};
}

Outcome DeleteAllGrades() {
    const bool deleted = ExecSQL(QStringLiteral(" delete from tb_Grade \n"));
    return {deleted, deleted ? QStringLiteral("全部删除成功") : QStringLiteral("全部删除失败")};
}

} // namespace GradeList
