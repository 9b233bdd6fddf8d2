#include "spreadsheet/SpreadsheetFiles.h"

#include "spreadsheet/SheetTable.h"

#include <QFileInfo>

// A workbook is told by its first bytes before its name: a file saved as .xls by one program and renamed
// .xlsx by a clerk (or the other way round) is still read. A text file has no mark of its own and is taken
// by its name only.

namespace SpreadsheetFiles {

using SheetTable::ReadFailure;

ReadResult ReadWorkbook(const QString& path) {
    ReadResult result;
    QByteArray magic;
    result.error = SheetTable::ReadHead(path, magic);
    if (!result.error.isEmpty())
        return result;
    if (magic == SheetTable::XlsSignature()) {
        // An .xls sheet holds at most 65,536 × 256 cells; more than the other kinds may give.
        result = ReadXls(path);
        if (result.ok && !result.rows.isEmpty() &&
            qint64(result.rows.size()) * result.rows.first().size() > kMaxCells)
            return ReadResult{false, ReadFailure(path, SheetTable::TooManyCells()), {}, {}};
        return result;
    }
    if (magic.startsWith("PK\x03\x04") || magic.startsWith("PK\x05\x06"))
        return ReadXlsx(path);

    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return ReadCsv(path);
    if (suffix == QLatin1String("xls"))
        result.error = ReadFailure(path, QStringLiteral("不是 Excel 97-2003 工作簿（.xls）文件"));
    else if (suffix == QLatin1String("xlsx"))
        result.error = ReadFailure(path, SheetTable::Damaged());
    else
        result.error = ReadFailure(path, QStringLiteral("不是能读取的表格文件（.xls、.xlsx 或 .csv）"));
    return result;
}

QString WorkbookFilter() {
    return QStringLiteral("所有支持的表格 (*.xls *.xlsx *.csv);;Excel 97-2003 (*.xls);;Excel (*.xlsx);;"
                          "CSV (*.csv)");
}

} // namespace SpreadsheetFiles
