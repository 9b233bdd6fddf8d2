#include "spreadsheet/SpreadsheetFiles.h"

#include "db/FileSafety.h"
#include "spreadsheet/SheetText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QtEndian>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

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
    return SheetText::Cleaned(text, kMaxTextLength).toUtf8();
}

// Whether the workbook at path was written whole: the zip's directory ends the file where its last record
// says, and the sheet's part holds at least sheetBytes bytes (what the rows took in libxlsxwriter's
// temporary file; a write it could not make there leaves a shorter part but still closes the zip).
bool WorkbookComplete(const QString& path, qint64 sheetBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    constexpr qint64 kEndRecord = 22; // libxlsxwriter writes no zip comment
    if (size < kEndRecord || !file.seek(size - kEndRecord))
        return false;
    const QByteArray end = file.read(kEndRecord);
    if (end.size() != kEndRecord || qFromLittleEndian<quint32>(end.constData()) != 0x06054b50)
        return false;
    const quint16 entries = qFromLittleEndian<quint16>(end.constData() + 10);
    const quint32 directorySize = qFromLittleEndian<quint32>(end.constData() + 12);
    const quint32 directoryStart = qFromLittleEndian<quint32>(end.constData() + 16);
    if (qint64(directoryStart) + directorySize + kEndRecord != size || !file.seek(directoryStart))
        return false;
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != qsizetype(directorySize))
        return false;
    bool sheetFound = false;
    qsizetype at = 0;
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > directory.size() ||
            qFromLittleEndian<quint32>(directory.constData() + at) != 0x02014b50)
            return false;
        const quint32 unpacked = qFromLittleEndian<quint32>(directory.constData() + at + 24);
        const quint16 nameLength = qFromLittleEndian<quint16>(directory.constData() + at + 28);
        const quint16 extraLength = qFromLittleEndian<quint16>(directory.constData() + at + 30);
        const quint16 commentLength = qFromLittleEndian<quint16>(directory.constData() + at + 32);
        if (at + 46 + nameLength > directory.size())
            return false;
        if (directory.mid(at + 46, nameLength) == "xl/worksheets/sheet1.xml")
            sheetFound = unpacked == 0xFFFFFFFFu || qint64(unpacked) >= sheetBytes;
        at += 46 + nameLength + extraLength + commentLength;
    }
    return sheetFound && at == directory.size();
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

    if (const QString problem = FileSafety::OutputTargetProblem(path, {QStringLiteral("xlsx")});
        !problem.isEmpty()) {
        result.error = problem;
        return result;
    }
    const QFileInfo target(path);
    if (target.isFile() && !target.isWritable()) {
        result.error = FailedWrite(path, QStringLiteral("文件是只读的"));
        return result;
    }
    // The scratch file stays open, and held, until it has replaced the target: a killed run's leftover is
    // removed by the next export into this folder.
    FileSafety::RemoveScratchLeftovers(target.absolutePath());
    QTemporaryFile temp(FileSafety::ScratchTemplate(target.absolutePath()));
    if (!temp.open() || !FileSafety::HoldScratch(temp.handle())) {
        const QFileInfo folder(target.absolutePath());
        result.error = FailedWrite(
            path, !folder.exists()  ? QStringLiteral("文件夹不存在")
                  : !folder.isDir() ? QStringLiteral("所在位置不是文件夹")
                                    : QStringLiteral("无法在该文件夹中创建文件：%1").arg(temp.errorString()));
        return result;
    }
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

    // The rows so far sit in libxlsxwriter's temporary file, which it writes without looking at the result.
    errno = 0;
    if (sheet->optimize_tmpfile &&
        (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile))) {
        result.error = FailedWrite(path, FileSafety::SystemReason(errno ? errno : EIO));
        return result;
    }
    const qint64 sheetBytes = sheet->optimize_tmpfile ? std::ftell(sheet->optimize_tmpfile) : 0;

    closed = true;
    errno = 0;
    const lxw_error closeError = workbook_close(book);
    if (closeError != LXW_NO_ERROR) {
        result.error = FailedWrite(path, errno ? FileSafety::SystemReason(errno)
                                               : QString::fromUtf8(lxw_strerror(closeError)));
        return result;
    }
    if (!WorkbookComplete(tempPath, sheetBytes)) {
        result.error = FailedWrite(path, QStringLiteral("文件没有完整写入，可能是磁盘空间不足"));
        return result;
    }
    if (::fsync(temp.handle()) != 0) {
        result.error = FailedWrite(path, FileSafety::SystemReason(errno));
        return result;
    }
    // The temporary file was made readable by its owner only; the workbook gets the usual permissions, or
    // those of the file it replaces.
    QFile::setPermissions(tempPath, target.exists()
                                        ? target.permissions()
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                              QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
        result.error = FailedWrite(path, FileSafety::SystemReason(errno));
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
