// bench_import: bringing receipts in from workbooks on a database that already holds many.
//
//   bench_import [--rows N] [--folder DIR]
//
// Builds a database of N receipts (default 100000), writes 10,000 receipt rows of 31 columns as an .xls and
// an .xlsx workbook, and imports each as the import window does (read the workbook, then every row through
// the receipt import in its transactions), each format in a child process of its own so that its peak memory
// is its own. Then the same .xls again (every row a duplicate), 10,000 pupils of 9 columns from an .xls into
// the register, and `receiptdesk --import-receipts` as a whole program run. It prints figures and asserts
// nothing.

#include "bench/BenchSupport.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "receipts/ImportTable.h"
#include "receipts/ReceiptImport.h"
#include "reference/StudentImport.h"
#include "spreadsheet/SheetSource.h"
#include "spreadsheet/SpreadsheetFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace Bench;

namespace {

constexpr int kImportRows = 10000;

// 10,000 receipts as an office's old spreadsheet holds them: numbers with a prefix of their own, dates in
// several hands, amounts as numbers, the pupil and the payment texts.
class ReceiptRows : public SheetSource {
public:
    explicit ReceiptRows(const QString& prefix) : m_prefix(prefix) {}
    int RowCount() const override { return kImportRows; }
    int ColumnCount() const override { return int(ReceiptImport::Columns().size()); }
    QString Header(int column) const override { return ReceiptImport::Columns().at(column).caption; }
    SheetCell Cell(int row, int column) const override {
        const ImportTable::Column& c = ReceiptImport::Columns().at(column);
        const int day = 1 + row % 28;
        const double item = 100 + (row % 50) * 10 + 0.5;
        if (c.field == QLatin1String("ReceiptNo"))
            return SheetCell::Text(
                QStringLiteral("%1-%2").arg(m_prefix).arg(row + 1, 5, 10, QLatin1Char('0')));
        if (c.field == QLatin1String("ReceiptDate"))
            return SheetCell::Text(
                row % 2 ? QStringLiteral("2025/3/%1 9:30").arg(day)
                        : QStringLiteral("2025-03-%1 10:15:00").arg(day, 2, 10, QLatin1Char('0')));
        if (c.field == QLatin1String("InDate") || c.field == QLatin1String("ChargeBegin"))
            return SheetCell::Text(QStringLiteral("2024年9月%1日").arg(day));
        if (c.field == QLatin1String("ChargeEnd"))
            return SheetCell::Text(QStringLiteral("2025.1.%1").arg(day));
        if (c.taking == ImportTable::Taking::ItemAmount)
            return SheetCell::Number(column % 3 == 0 ? 0 : item);
        if (c.taking == ImportTable::Taking::Amount)
            return SheetCell::Number(
                c.field == QLatin1String("Discount") || c.field == QLatin1String("Unpay") ? 0 : item * 5);
        if (c.field == QLatin1String("StudentName"))
            return SheetCell::Text(QStringLiteral("学生%1").arg(row % 900));
        if (c.field == QLatin1String("Grade"))
            return SheetCell::Text(QStringLiteral("大%1班").arg(row % 6 + 1));
        if (c.field.endsWith(QLatin1String("Phone")))
            return SheetCell::Text(QStringLiteral("1380013%1").arg(row % 10000, 4, 10, QLatin1Char('0')));
        if (c.field == QLatin1String("Address"))
            return SheetCell::Text(QStringLiteral("幸福路%1号").arg(row % 300));
        if (c.field == QLatin1String("Sex"))
            return SheetCell::Text(row % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        return SheetCell::Text(c.caption + QString::number(row % 4));
    }

private:
    QString m_prefix;
};

// 10,000 pupils in 60 classes, entry dates in two hands.
class PupilRows : public SheetSource {
public:
    int RowCount() const override { return kImportRows; }
    int ColumnCount() const override { return int(StudentImport::Columns().size()); }
    QString Header(int column) const override { return StudentImport::Columns().at(column).caption; }
    SheetCell Cell(int row, int column) const override {
        const QString& field = StudentImport::Columns().at(column).field;
        if (field == QLatin1String("Grade"))
            return SheetCell::Text(QStringLiteral("班级%1").arg(row % 60 + 1));
        if (field == QLatin1String("StudentName"))
            return SheetCell::Text(QStringLiteral("学生%1").arg(row + 1));
        if (field == QLatin1String("InDate"))
            return SheetCell::Text(row % 2 ? QStringLiteral("2024/9/%1").arg(1 + row % 28)
                                           : QStringLiteral("2024年9月%1日").arg(1 + row % 28));
        if (field == QLatin1String("Sex"))
            return SheetCell::Text(row % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        if (field.endsWith(QLatin1String("Phone")))
            return SheetCell::Text(QStringLiteral("1390013%1").arg(row % 10000, 4, 10, QLatin1Char('0')));
        return SheetCell::Text(StudentImport::Columns().at(column).caption + QString::number(row % 7));
    }
};

// The processor time this process has used, in seconds: on a shared machine the part of the wall time that
// was our own work.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Imports a sheet's rows; none: the receipt import.
using Importer =
    std::function<ImportTable::Result(const QList<QStringList>&, bool, const ImportTable::Progress&)>;

// Reads the workbook and imports it into the program folder's database, printing the figures.
int ImportFile(int argc, char* argv[], const QString& folder, const QString& path, const QString& label,
               const Importer& importer = {}) {
    QCoreApplication app(argc, argv);
    if (!OpenProgramFolder(folder))
        return 1;
    const double before = PeakRssMb();
    QElapsedTimer timer;
    timer.start();
    const ImportTable::Sheet sheet = ImportTable::ReadSheet(path);
    const double read = Seconds(timer);
    if (!sheet.ok) {
        Print(QStringLiteral("    %1: not read (%2)").arg(label, sheet.error));
        return 0;
    }
    // The part of the work that needs no database: every row read and made into the records the insert
    // stores (receipts only).
    timer.restart();
    for (int i = 1; importer == nullptr && i < sheet.rows.size(); ++i) {
        TReceiptMain receipt;
        TStudent student;
        ReceiptImport::FillRecords(ImportTable::ReadRow(ReceiptImport::Columns(), sheet.rows.at(i), i),
                                   receipt, student);
    }
    const double records = Seconds(timer);
    int progressCalls = 0;
    const double cpu = CpuSeconds();
    timer.restart();
    const ImportTable::Progress progress = [&progressCalls](int, int) {
        ++progressCalls;
        return true;
    };
    const ImportTable::Result result =
        importer ? importer(sheet.rows, true, progress) : ReceiptImport::Import(sheet.rows, true, progress);
    const double import = Seconds(timer);
    const double importCpu = CpuSeconds() - cpu;
    Print(QStringLiteral("    %1: read %2 s, import %3 s, together %4 s (target <= 5 s); %5 rows/s")
              .arg(label, Num(read, 3), Num(import, 3), Num(read + import, 3),
                   Num(result.done / std::max(import, 1e-9), 0)));
    Print(
        QStringLiteral("        the import's own processor time %1 s").arg(Num(importCpu, 3)) +
        (importer
             ? QString()
             : QStringLiteral("; reading the rows and making the records alone %1 s").arg(Num(records, 3))));
    Print(QStringLiteral("        %1; peak memory %2 MB (%3 MB before reading; target <= 500 MB)")
              .arg(ImportTable::ResultLine(result), Num(PeakRssMb(), 1), Num(before, 1)));
    return result.ok ? 0 : 1;
}

int Run(int argc, char* argv[], const QString& folder, int rows) {
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;
    const QString xls = folder + QStringLiteral("/导入收据.xls");
    const QString xlsx = folder + QStringLiteral("/导入收据.xlsx");
    const bool written = InChild([&] {
        QCoreApplication app(argc, argv); // the writer keeps out of the program folder
        QElapsedTimer timer;
        timer.start();
        const SpreadsheetFiles::WriteResult a = SpreadsheetFiles::WriteXls(xls, ReceiptRows("XLS"), "收据");
        const SpreadsheetFiles::WriteResult b =
            SpreadsheetFiles::WriteXlsx(xlsx, ReceiptRows("XLSX"), "收据");
        if (!a.ok || !b.ok) {
            Fail(a.ok ? b.error : a.error);
            return 1;
        }
        Print(QStringLiteral("[2] %1 rows of %2 columns written as .xls (%3 MB) and .xlsx (%4 MB) in %5 s")
                  .arg(kImportRows)
                  .arg(ReceiptImport::Columns().size())
                  .arg(Num(Mb(QFileInfo(xls).size()), 1), Num(Mb(QFileInfo(xlsx).size()), 1),
                       Num(Seconds(timer), 2)));
        return 0;
    });
    if (!written)
        return 1;

    Print(QStringLiteral("[3] Each workbook read and imported (new receipts), in a process of its own"));
    for (const auto& [path, label] :
         {std::pair{xls, QStringLiteral(".xls")}, std::pair{xlsx, QStringLiteral(".xlsx")}}) {
        if (!InChild([&] { return ImportFile(argc, argv, folder, path, label); }))
            Print(QStringLiteral("    %1: failed").arg(label));
    }
    Print(QStringLiteral("[4] The .xls again: every row a duplicate"));
    InChild([&] { return ImportFile(argc, argv, folder, xls, QStringLiteral(".xls again")); });

    Print(
        QStringLiteral("[5] %1 pupils of %2 columns from an .xls into the register, in a process of its own")
            .arg(kImportRows)
            .arg(StudentImport::Columns().size()));
    const QString pupils = folder + QStringLiteral("/导入学生.xls");
    if (!InChild([&] {
            QCoreApplication child(argc, argv);
            return SpreadsheetFiles::WriteXls(pupils, PupilRows(), "学生").ok ? 0 : 1;
        }))
        return 1;
    InChild([&] {
        return ImportFile(
            argc, argv, folder, pupils, QStringLiteral("pupils .xls"),
            [](const QList<QStringList>& rows, bool title, const ImportTable::Progress& progress) {
                return StudentImport::Import(rows, title, progress);
            });
    });

    // The command line as a script runs it, on a copy of the rows under new numbers.
    Print(QStringLiteral("[6] receiptdesk --import-receipts as a whole program run"));
    const QString again = folder + QStringLiteral("/命令行.xls");
    if (!InChild([&] {
            QCoreApplication app(argc, argv);
            return SpreadsheetFiles::WriteXls(again, ReceiptRows("CLI"), "收据").ok ? 0 : 1;
        }))
        return 1;
    QCoreApplication app(argc, argv);
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(RECEIPTDESK_PATH), {"--import-receipts", again, "--data", folder});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        Fail(QStringLiteral("receiptdesk --import-receipts failed: %1")
                 .arg(QString::fromUtf8(process.readAllStandardError())));
        return 1;
    }
    Print(QStringLiteral("    %1 rows in %2 s (target <= 5 s)").arg(kImportRows).arg(Num(Seconds(timer), 3)));
    if (!OpenProgramFolder(folder))
        return 1;
    ResultSet count;
    GetQuery(count, QStringLiteral("select count(*) from tb_ReceiptMain"));
    Print(QStringLiteral("    receipts now %1").arg(count.Text(0, 0)));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_import", QStringLiteral("Import benchmark: %1 receipts already stored"),
                Run);
}
