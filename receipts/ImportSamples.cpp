/*
 * Builds the two sample workbooks in memory and writes them to disk. Samples() takes fields and
 * captions from ImportColumns and adds example rows as texts; InstallSampleWorkbooks() wraps each
 * sample in a SampleSheet, through which the workbook writer asks for headers and cells.
 * Everything is matched by position: the text at index n of a row belongs to field n and caption
 * n, so a column inserted or moved in ImportColumns needs the same change in the example rows.
 */
#include "receipts/ImportSamples.h"

#include "receipts/ImportColumns.h"
#include "spreadsheet/SpreadsheetFiles.h"

#include <QDir>
#include <QFileInfo>

namespace ImportSamples {

namespace {

// A sample as the workbook writer reads it.
class SampleSheet final : public SheetSource {
public:
    explicit SampleSheet(const Sample& sample) : m_sample(sample) {}

    int RowCount() const override { return int(m_sample.rows.size()); }
    int ColumnCount() const override { return int(m_sample.captions.size()); }
    QString Header(int column) const override { return m_sample.captions.at(column); }
    SheetCell Cell(int row, int column) const override {
        const QString text = m_sample.rows.at(row).value(column);
        if (text.isEmpty())
            return SheetCell::Empty();
        if (m_sample.numberFields.contains(m_sample.fields.at(column)))
            return SheetCell::Number(text.toDouble());
        return SheetCell::Text(text);
    }

private:
    // A reference, not a copy: the sample must outlive this object.
    const Sample& m_sample;
};

// Appends field and caption in pairs, which keeps both lists the same length; Cell() relies on
// that when it looks up the field of a column.
Sample FromColumns(const QList<ImportColumn>& columns) {
    Sample sample;
    for (const ImportColumn& column : columns) {
        sample.fields.append(column.field);
        sample.captions.append(column.caption);
    }
    return sample;
}

} // namespace

QList<Sample> Samples() {
    // Two receipts whose amounts agree as the editor makes them: the items add up to the total, the total
    // less the reduction is the actual amount, which is split into prepaid and unpaid.
    Sample receipts = FromColumns(ImportColumns::ReceiptColumns());
    receipts.fileName = kReceiptFileName;
    receipts.sheetName = QStringLiteral("收据");
    receipts.numberFields = {QStringLiteral("Total"), QStringLiteral("Discount"), QStringLiteral("Actual"),
                             QStringLiteral("Prepay"), QStringLiteral("Unpay")};
    // Adds Item1 to Item8, spelled exactly as in ImportColumns. A name that matched no field would
    // raise no error; its column would just be written as text.
    for (int n = 1; n <= 8; ++n)
        receipts.numberFields.append(QStringLiteral("Item%1").arg(n));
    // In the first receipt, 1800 + 900 + 300 + 200 + 50 + 30 = 3280, less 100 is 3180, all
    // prepaid. In the second, 1800 + 900 + 50 + 120.5 + 30 = 2900.5 with no reduction, split into
    // 2000 and 900.5. Changing one amount means changing those that depend on it.
    receipts.rows = {
        {QStringLiteral("SJ2026090001"),
         QStringLiteral("2026-09-01 08:30:00"),
         QStringLiteral("3280"),
         QStringLiteral("100"),
         QStringLiteral("3180"),
         QStringLiteral("3180"),
         QStringLiteral("0"),
         QStringLiteral("小一班"),
         QStringLiteral("王小明"),
         QStringLiteral("2026年秋季学期"),
         QStringLiteral("男"),
         QStringLiteral("2026-09-01"),
         QStringLiteral("13800138000"),
         QStringLiteral("13900139000"),
         QStringLiteral("wang_xm"),
         QStringLiteral("10001234"),
         QStringLiteral("幸福路8号3栋201"),
         QStringLiteral("1800"),
         QStringLiteral("900"),
         QStringLiteral("0"),
         QStringLiteral("300"),
         QStringLiteral("200"),
         QStringLiteral("50"),
         QStringLiteral("0"),
         QStringLiteral("30"),
         QStringLiteral("2026-09-01"),
         QStringLiteral("2027-01-31"),
         QStringLiteral("微信"),
         QStringLiteral("李会计"),
         QStringLiteral("张老师"),
         QStringLiteral("张老师")},
        {QStringLiteral("SJ2026090002"),
         QStringLiteral("2026-09-02 10:15:00"),
         QStringLiteral("2900.5"),
         QStringLiteral("0"),
         QStringLiteral("2900.5"),
         QStringLiteral("2000"),
         QStringLiteral("900.5"),
         QStringLiteral("中二班"),
         QStringLiteral("李思雨"),
         QStringLiteral("2026年秋季学期"),
         QStringLiteral("女"),
         QStringLiteral("2025-09-01"),
         QStringLiteral("13700137000"),
         QStringLiteral("13600136000"),
         QStringLiteral("siyu_mama"),
         QStringLiteral(""),
         QStringLiteral("和平街12号"),
         QStringLiteral("1800"),
         QStringLiteral("900"),
         QStringLiteral("0"),
         QStringLiteral("0"),
         QStringLiteral("0"),
         QStringLiteral("50"),
         QStringLiteral("120.5"),
         QStringLiteral("30"),
         QStringLiteral("2026-09-01"),
         QStringLiteral("2027-01-31"),
         QStringLiteral("现金、微信"),
         QStringLiteral("李会计"),
         QStringLiteral("王老师"),
         QStringLiteral("王老师")},
    };

    // numberFields stays empty here, so phone and QQ numbers are written as texts too.
    Sample pupils = FromColumns(ImportColumns::PupilColumns());
    pupils.fileName = kPupilFileName;
    pupils.sheetName = QStringLiteral("学生");
    pupils.rows = {
        {QStringLiteral("小一班"), QStringLiteral("王小明"), QStringLiteral("男"),
         QStringLiteral("2026-09-01"), QStringLiteral("13800138000"), QStringLiteral("13900139000"),
         QStringLiteral("wang_xm"), QStringLiteral("10001234"), QStringLiteral("幸福路8号3栋201")},
        {QStringLiteral("中二班"), QStringLiteral("李思雨"), QStringLiteral("女"),
         QStringLiteral("2025-09-01"), QStringLiteral("13700137000"), QStringLiteral("13600136000"),
         QStringLiteral("siyu_mama"), QStringLiteral(""), QStringLiteral("和平街12号")},
    };
    return {receipts, pupils};
}

InstallResult InstallSampleWorkbooks(const QString& folder) {
    InstallResult result;
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    for (const Sample& sample : Samples()) {
        const QString path = QDir(folder).filePath(sample.fileName);
        // exists() follows a link and is false when its target is missing, so the second test
        // keeps such a link from being written through. A skipped name is not listed in written.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        const SpreadsheetFiles::WriteResult written =
            SpreadsheetFiles::WriteXls(path, SampleSheet(sample), sample.sheetName);
        // The first failure ends the run: later samples are not tried, while names already written
        // stay in the result beside the error.
        if (!written.ok) {
            result.error = written.error;
            return result;
        }
        result.written.append(sample.fileName);
    }
    return result;
}

} // namespace ImportSamples
