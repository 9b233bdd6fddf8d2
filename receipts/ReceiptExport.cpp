/*
 * Exports the receipts of a date range to a workbook on request of the command line.
 * ParseArguments turns the arguments into a request and Run does the reading and writing; both
 * hand failures back as ok = false with a message instead of showing them. Run takes only the path
 * and the dates, so the requested data folder must already be in effect when Run asks for the
 * shared connection.
 */
#include "receipts/ReceiptExport.h"

#include "db/DatabaseSession.h"
#include "helpers/CommandLineOptions.h"
#include "helpers/DateFormats.h"
#include "receipts/ReceiptList.h"
#include "spreadsheet/ResultSheet.h"
#include "spreadsheet/SpreadsheetFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kExportOption = QStringLiteral("--export-receipts");
const QString kFromOption = QStringLiteral("--from");
const QString kToOption = QStringLiteral("--to");
const QString kDataOption = QStringLiteral("--data");

// Open ends of a date range: before and after any receipt date the program writes.
const QDate kFirstDay(1, 1, 1);
const QDate kLastDay(9999, 12, 31);

// Anything but the export and data options is described as a date, so a new option of another kind
// needs its own branch here.
QString ValueName(const QString& option) {
    if (option == kExportOption)
        return QStringLiteral("导出文件的路径（.xls 或 .xlsx）");
    if (option == kDataOption)
        return QStringLiteral("程序文件夹（其中有 Data 文件夹）");
    return QStringLiteral("日期（yyyy-MM-dd）");
}

} // namespace

QString ReceiptExport::Usage() {
    return QStringLiteral("用法：receiptdesk --export-receipts 文件.xls|文件.xlsx [--from yyyy-MM-dd] "
                          "[--to yyyy-MM-dd] [--data 程序文件夹]");
}

ReceiptExport::ParsedArguments ReceiptExport::ParseArguments(const QStringList& arguments) {
    ParsedArguments parsed;
    // Returns a copy of what was parsed so far, so the request may be half filled after an error:
    // a valid --from followed by --to=2024-02-30 leaves from set. Callers must look at ok first.
    const auto fail = [&parsed](const QString& error) {
        parsed.ok = false;
        parsed.error = error;
        return parsed;
    };
    const CommandLineOptions::Parsed options =
        CommandLineOptions::Parse(arguments, {{kExportOption, ValueName(kExportOption)},
                                              {kFromOption, ValueName(kFromOption)},
                                              {kToOption, ValueName(kToOption)},
                                              {kDataOption, ValueName(kDataOption)}});
    if (!options.ok)
        return fail(options.error);
    for (const CommandLineOptions::Value& v : options.values) {
        if (v.option == kExportOption) {
            parsed.request.path = v.value;
        } else if (v.option == kDataOption) {
            parsed.request.dataFolder = v.value;
        } else {
            QString error;
            const QDate date = CommandLineOptions::ReadDate(v, &error);
            if (!date.isValid())
                return fail(error);
            (v.option == kFromOption ? parsed.request.from : parsed.request.to) = date;
        }
    }
    // Checked after the loop because the options may come in any order.
    if (parsed.request.path.isEmpty())
        return fail(QStringLiteral("缺少选项 %1 和导出文件的路径").arg(kExportOption));
    if (const QString problem = CommandLineOptions::DateRangeProblem(parsed.request.from, parsed.request.to);
        !problem.isEmpty())
        return fail(problem);
    parsed.ok = true;
    return parsed;
}

ReceiptExport::Result ReceiptExport::Run(const QString& path, const QDate& from, const QDate& to) {
    Result result;
    const QString shownPath = QDir::toNativeSeparators(path);
    // Only the text after the last dot counts, in any case: "a.2024.XLSX" gives "xlsx", and a name
    // without a dot gives an empty suffix and is refused before the database is touched.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("xls") && suffix != QLatin1String("xlsx")) {
        result.message = QStringLiteral("导出文件的扩展名必须是 .xls 或 .xlsx：%1").arg(shownPath);
        return result;
    }

    // The shared connection directly rather than GetQuery: a failure is this run's answer, not a message box.
    const bool withDates = from.isValid() || to.isValid();
    // With one date given, the other end is filled with a far limit: from 2024-03-01 alone asks
    // for 2024-03-01 to 9999-12-31. With neither, withDates is false.
    const ReceiptList::Query query = ReceiptList::ListQuery(withDates, from.isValid() ? from : kFirstDay,
                                                            to.isValid() ? to : kLastDay, QString());
    ResultSet rows;
    SqlError error;
    SqlConnection* connection = DatabaseSession::Connection(&error);
    if (!connection || !connection->Query(query.sql, query.params, &rows, &error)) {
        result.message = QStringLiteral("无法读取收据：%1").arg(error.message);
        return result;
    }

    const ResultSheet sheet(rows, ReceiptList::Columns());
    const QString sheetName = QStringLiteral("收据");
    // The suffix check above leaves just two cases, so anything other than xlsx here is xls.
    const SpreadsheetFiles::WriteResult written = suffix == QLatin1String("xlsx")
                                                      ? SpreadsheetFiles::WriteXlsx(path, sheet, sheetName)
                                                      : SpreadsheetFiles::WriteXls(path, sheet, sheetName);
    if (!written.ok) {
        result.message = written.error;
        return result;
    }
    // A range without receipts is no failure: once the file is written, the message reports 0
    // receipts.
    result.ok = true;
    result.rows = sheet.RowCount();
    result.sheets = written.sheets;
    // The path goes in last, so a "%1" inside a file name is not taken for a placeholder.
    result.message = QStringLiteral("已导出 %1 张收据到 %2").arg(result.rows).arg(shownPath);
    if (result.sheets > 1)
        result.message +=
            QStringLiteral("（超过一个工作表能容纳的 65535 行，已分成 %1 个工作表）").arg(result.sheets);
    return result;
}
