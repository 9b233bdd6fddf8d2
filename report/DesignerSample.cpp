/*
 * Supplies the one receipt that the template designer draws with, and lays it out. Loading reads
 * the interface texts and the newest receipt, falls back to a made-up one, and passes either
 * through the same ReceiptPrinting calls to build "d". The layout functions then compile the
 * template against that data and place record 0, once at the origin or once per cell of the page.
 * They hold no state between calls, so each call compiles the template again.
 */
#include "report/DesignerSample.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "receipts/ReceiptPrinting.h"
#include "receipts/ReceiptRecord.h"

namespace Report {

namespace {

// The newest receipt that is not in the recycle bin.
const QString kNewestReceiptSql = QStringLiteral("select *\nfrom tb_ReceiptMain\n"
                                                 "where IsDeleted is null or IsDeleted = ?\n"
                                                 "order by Id desc\nlimit 1");
const QString kTranslateSql = QStringLiteral("select * from tb_Translate where id = ?");

} // namespace

// Looks each requested column up by name, so the caller's list decides which columns the row has
// and in what order. The list must not belong to d, which is cleared before the list is read.
void MakeExampleReceipt(ResultSet& d, const QStringList& columns) {
    TReceiptMain receipt;
    receipt.Id = QStringLiteral("0");
    receipt.Selected = QStringLiteral("0");
    receipt.ReceiptNo = QStringLiteral("SJ0001");
    const QDateTime now = AppEnvironment::Now();
    receipt.ReceiptDate = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    receipt.ChargeBegin = now.date().toString(QStringLiteral("yyyy-MM-01"));
    // The literal 01 replaces the day, so the period runs from the first of this month to the
    // first of the next: on 31 January the end is 1 February.
    receipt.ChargeEnd = now.date().addMonths(1).toString(QStringLiteral("yyyy-MM-01"));
    receipt.Term = QStringLiteral("秋季学期");
    receipt.Paytype = QStringLiteral("现金");
    receipt.Accountant = QStringLiteral("李会计");
    receipt.Payee = QStringLiteral("王老师");
    receipt.Creator = QStringLiteral("管理员");
    receipt.Status = QStringLiteral("正常");
    receipt.PrintCount = receipt.StatusEditCount = receipt.DataEditCount = QStringLiteral("0");
    const QStringList items = {QStringLiteral("1800"), QStringLiteral("450"), QStringLiteral("0"),
                               QStringLiteral("300"),  QStringLiteral("0"),   QStringLiteral("100"),
                               QStringLiteral("0"),    QStringLiteral("50")};
    // Items are numbered from 1 but the list from 0, so the list needs exactly as many entries as
    // the loop has rounds.
    for (int n = 1; n <= 8; ++n)
        DeriveItem(receipt, n, items[n - 1]);
    // These amounts are typed in, not summed: 1800 + 450 + 300 + 100 + 50 = 2700, less 100 is
    // 2600, all prepaid, leaving 0. Change them together with the items above.
    DeriveAmount(receipt, ReceiptAmount::Total, QStringLiteral("2700"));
    DeriveAmount(receipt, ReceiptAmount::Discount, QStringLiteral("100"));
    DeriveAmount(receipt, ReceiptAmount::Actual, QStringLiteral("2600"));
    DeriveAmount(receipt, ReceiptAmount::Prepay, QStringLiteral("2600"));
    DeriveAmount(receipt, ReceiptAmount::Unpay, QStringLiteral("0"));
    TStudent student;
    student.StudentName = QStringLiteral("张小明");
    student.Grade = QStringLiteral("小一班");
    student.Sex = QStringLiteral("男");
    student.InDate = now.date().addYears(-1).toString(QStringLiteral("yyyy-09-01"));
    student.FatherPhone = QStringLiteral("13800000000");

    d = ResultSet();
    ResultSetBuilder builder(d, columns);
    builder.BeginRow();
    for (const QString& column : columns) {
        // The receipt is asked first, so a name known to both records takes the receipt's value.
        const QString* value = ReceiptField(receipt, column);
        if (!value)
            value = StudentField(student, column);
        if (value) {
            const QByteArray utf8 = value->toUtf8();
            // The length is in bytes, not characters: the three characters of the student's name
            // take 9 bytes.
            builder.AddText(utf8.constData(), int(utf8.size()));
        } else {
            builder.AddNull();
        }
    }
    builder.EndRow();
    builder.Finish();
}

QList<DrawStep> SampleSteps(const ReportTemplate& report, const ReportData& data, QStringList* unknown) {
    // Without a receipt nothing is compiled and *unknown keeps what the caller had in it.
    if (!data.d || data.d->RecordCount() == 0)
        return {};
    const CompiledTemplate compiled(report, data);
    if (unknown)
        *unknown = compiled.UnknownReferences();
    return compiled.LayoutRecord(0, QPointF(0, 0));
}

DrawPage SamplePage(const ReportTemplate& report, const ReportData& data, QStringList* unknown) {
    DrawPage page;
    // Set before the check for a receipt, so that an empty sample still gives a blank page of the
    // right size.
    page.sizeMm = report.page.PageSizeMm();
    if (!data.d || data.d->RecordCount() == 0)
        return page;
    const CompiledTemplate compiled(report, data);
    if (unknown)
        *unknown = compiled.UnknownReferences();
    // Every cell repeats record 0; only the origin differs.
    for (int cell = 0; cell < report.page.CellsPerPage(); ++cell)
        page.steps += compiled.LayoutRecord(0, report.page.CellOriginMm(cell));
    return page;
}

void LoadDesignerSample(DesignerSample& sample) {
    sample.stored = false;
    GetQuery(sample.t, kTranslateSql, {2});
    ResultSet rows;
    // A failed query and an empty result both lead to the example, and stored stays false.
    if (GetQuery(rows, kNewestReceiptSql, {0}) && rows.RecordCount() > 0) {
        sample.stored = true;
    } else {
        QStringList columns = rows.FieldNames();
        // An empty result that still names its columns lends them to the example; the list below
        // serves when there are no names at all.
        if (columns.isEmpty()) {
            columns = ReceiptFieldNames();
            columns << QStringLiteral("StudentName") << QStringLiteral("Sex") << QStringLiteral("Grade")
                    << QStringLiteral("InDate") << QStringLiteral("FatherPhone")
                    << QStringLiteral("MotherPhone") << QStringLiteral("Weixin") << QStringLiteral("QQ")
                    << QStringLiteral("Address");
        }
        MakeExampleReceipt(rows, columns);
    }
    // The copy mark as a reprint shows it (a receipt not printed yet would show none), so that its place and
    // type can be judged.
    const qint64 prints = qMax<qint64>(1, ReceiptPrinting::PrintCountOf(rows, 0));
    // From here rows has a row 0 on either path, stored or made up.
    sample.d = ResultSet();
    ResultSetBuilder builder(sample.d, ReceiptPrinting::DatasetFields(rows.FieldNames()));
    ReceiptPrinting::AddDatasetRow(rows, 0, ReceiptPrinting::CopyMark(prints), builder);
    builder.Finish();
}

} // namespace Report
