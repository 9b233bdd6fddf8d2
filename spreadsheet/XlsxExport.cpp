#include "spreadsheet/SpreadsheetFiles.h"

#include "db/FileSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

// libxlsxwriter writes the whole file when the workbook is closed, to a file name of its own choosing; it
// is given a temporary file beside the target that replaces the target only when complete. In constant
// memory mode rows are written in order and flushed to a temporary file as soon as the next row starts.

namespace SpreadsheetFiles {

namespace {

constexpr int kMaxDataRows = LXW_ROW_MAX - 1; // the header row takes the first
constexpr int kMaxColumns = LXW_COL_MAX;
constexpr qsizetype kMaxTextLength = 32767; // characters in one cell
constexpr int kProgressEvery = 2000;

QString FailedWrite(const QString& path, const QString& reason) {
    return QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(path), reason);
}

QByteArray CellText(const QString& text) {
    if (text.size() <= kMaxTextLength)
        return text.toUtf8();
    QString cut = text.left(kMaxTextLength);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut.toUtf8();
}

} // namespace

WriteResult WriteXlsx(const QString& path, const SheetSource& source, const QString& sheetName,
                      const Progress& progress) {
    WriteResult result;
    const int totalRows = std::max(source.RowCount(), 0);
    if (totalRows > kMaxDataRows) {
        result.error = QStringLiteral("共有 %1 行数据，.xlsx 文件最多容纳 %2 行（标题行之外），文件未写入。")
                           .arg(totalRows)
                           .arg(kMaxDataRows);
        return result;
    }
    const int sourceColumns = std::max(source.ColumnCount(), 0);
    const int columns = std::min(sourceColumns, kMaxColumns);

    const QFileInfo target(path);
    if (target.isFile() && !target.isWritable()) {
        result.error = FailedWrite(path, QStringLiteral("文件是只读的"));
        return result;
    }
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.xlsx-XXXXXX"));
    if (!temp.open()) {
        const QFileInfo folder(target.absolutePath());
        result.error = FailedWrite(
            path, !folder.exists()  ? QStringLiteral("文件夹不存在")
                  : !folder.isDir() ? QStringLiteral("所在位置不是文件夹")
                                    : QStringLiteral("无法在该文件夹中创建文件：%1").arg(temp.errorString()));
        return result;
    }
    temp.close();
    const QString tempPath = temp.fileName();

    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(tempPath).constData(), &options);
    if (!book) {
        result.error = FailedWrite(path, QStringLiteral("内存不足"));
        return result;
    }
    bool closed = false;
    const auto freeBook = qScopeGuard([&] {
        if (!closed)
            lxw_workbook_free(book);
    });

    lxw_worksheet* sheet = workbook_add_worksheet(book, SheetName(sheetName).toUtf8().constData());
    if (!sheet)
        sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    if (!sheet || !bold) {
        result.error = FailedWrite(path, QStringLiteral("内存不足"));
        return result;
    }
    format_set_bold(bold);

    lxw_error failure = LXW_NO_ERROR;
    for (int c = 0; c < columns && failure == LXW_NO_ERROR; ++c) {
        const QByteArray caption = CellText(source.Header(c));
        if (!caption.isEmpty())
            failure = worksheet_write_string(sheet, 0, lxw_col_t(c), caption.constData(), bold);
    }
    for (int r = 0; r < totalRows && failure == LXW_NO_ERROR; ++r) {
        for (int c = 0; c < columns && failure == LXW_NO_ERROR; ++c) {
            const SheetCell cell = source.Cell(r, c);
            if (cell.kind == SheetCell::Kind::Number) {
                if (std::isfinite(cell.number))
                    failure =
                        worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.number, nullptr);
            } else if (cell.kind == SheetCell::Kind::Text && !cell.text.isEmpty()) {
                // Always a string, so that a text starting with = stays a text and is not made a formula.
                failure = worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c),
                                                 CellText(cell.text).constData(), nullptr);
            }
        }
        if (progress && (r + 1) % kProgressEvery == 0 && !progress(r + 1, totalRows)) {
            result.cancelled = true;
            result.error = QStringLiteral("已取消，文件未写入。");
            return result;
        }
    }
    if (failure != LXW_NO_ERROR) {
        result.error = FailedWrite(path, QString::fromUtf8(lxw_strerror(failure)));
        return result;
    }
    if (progress && totalRows % kProgressEvery != 0 && !progress(totalRows, totalRows)) {
        result.cancelled = true;
        result.error = QStringLiteral("已取消，文件未写入。");
        return result;
    }

    closed = true;
    const lxw_error closeError = workbook_close(book);
    if (closeError != LXW_NO_ERROR) {
        result.error = FailedWrite(path, QString::fromUtf8(lxw_strerror(closeError)));
        return result;
    }
    if (!FileSafety::SyncFile(tempPath)) {
        result.error = FailedWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    // The temporary file was made readable by its owner only; the workbook gets the usual permissions, or
    // those of the file it replaces.
    QFile::setPermissions(tempPath, target.exists()
                                        ? target.permissions()
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                              QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
        result.error = FailedWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    temp.setAutoRemove(false);
    FileSafety::SyncFolder(target.absolutePath());

    result.ok = true;
    result.sheets = 1;
    if (sourceColumns > kMaxColumns)
        result.error = QStringLiteral("表格有 %1 列，.xlsx 文件最多容纳 %2 列，第 %3 列起未写入。")
                           .arg(sourceColumns)
                           .arg(kMaxColumns)
                           .arg(kMaxColumns + 1);
    return result;
}

} // namespace SpreadsheetFiles
