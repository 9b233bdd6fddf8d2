#include "spreadsheet/SpreadsheetFiles.h"

#include "spreadsheet/SheetTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

// A CSV file carries no word of its encoding. Excel and WPS save "CSV UTF-8" with a byte order mark and plain
// "CSV" in the system's code page, which on a Chinese Windows is GBK; LibreOffice asks and usually writes
// UTF-8 without a mark. A text that is valid UTF-8 is read as UTF-8 (GBK text of Chinese characters is
// practically never valid UTF-8), anything else as GB 18030, of which GBK is a part.

namespace SpreadsheetFiles {

namespace {

using SheetTable::ReadFailure;

constexpr qint64 kMaxCsvBytes = qint64(256) * 1024 * 1024;

// The file's text; nothing when it is neither UTF-8 nor GBK.
std::optional<QString> DecodeCsv(const QByteArray& bytes, QString* reason) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return QString(utf8(QByteArrayView(bytes).sliced(3)));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        return QString(utf16(QByteArrayView(bytes).sliced(2)));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    if (!gbk.isValid()) {
        *reason = QStringLiteral("文件不是 UTF-8 编码，而本机的 Qt 不能读取 GBK 编码");
        return std::nullopt;
    }
    text = gbk(bytes);
    if (gbk.hasError()) {
        *reason = QStringLiteral("文件的文字编码无法识别（应为 UTF-8 或 GBK）");
        return std::nullopt;
    }
    return text;
}

// The rows of a CSV text: fields split at separator outside quotes; a quoted field may hold separators,
// line breaks (a CR LF inside one becomes LF) and doubled quotes. A quote within an unquoted field, and text
// after a field's closing quote, are taken as they stand. Nothing when the table would exceed kMaxCells.
std::optional<QList<QStringList>> ParseCsv(const QString& text, QChar separator) {
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    QList<QStringList> rows;
    QStringList row;
    QString field;
    State state = State::FieldStart;
    qsizetype widest = 0;
    auto endField = [&] {
        row.append(field);
        field.clear();
        state = State::FieldStart;
    };
    auto endRow = [&] {
        endField();
        widest = std::max(widest, row.size());
        rows.append(row);
        row.clear();
        return qint64(rows.size()) * widest <= kMaxCells;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const bool lineBreak = c == u'\n' || c == u'\r';
        if (state == State::Quoted) {
            if (c == u'"')
                state = State::QuoteInQuoted;
            else if (!(c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n'))
                field += c;
            continue;
        }
        if (state == State::QuoteInQuoted && c == u'"') {
            field += c;
            state = State::Quoted;
        } else if (c == separator) {
            endField();
        } else if (lineBreak) {
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            if (!endRow())
                return std::nullopt;
        } else if (state == State::FieldStart && c == u'"') {
            state = State::Quoted;
        } else {
            field += c;
            state = State::Unquoted;
        }
    }
    if (state != State::FieldStart || !field.isEmpty() || !row.isEmpty()) {
        if (!endRow())
            return std::nullopt;
    }
    return rows;
}

} // namespace

ReadResult ReadCsv(const QString& path) {
    ReadResult result;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        result.error =
            ReadFailure(path, info.exists() ? QStringLiteral("不是文件") : QStringLiteral("文件不存在"));
        return result;
    }
    if (info.size() > kMaxCsvBytes) {
        result.error = ReadFailure(
            path, QStringLiteral("文件超过 %1 MB，请把数据分成几个文件").arg(kMaxCsvBytes / (1024 * 1024)));
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = ReadFailure(path, QStringLiteral("无法打开文件：%1").arg(file.errorString()));
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = ReadFailure(path, QStringLiteral("无法读取文件：%1").arg(file.errorString()));
        return result;
    }
    QString reason;
    const std::optional<QString> text = DecodeCsv(bytes, &reason);
    if (!text) {
        result.error = ReadFailure(path, reason);
        return result;
    }
    qsizetype lineEnd = 0;
    while (lineEnd < text->size() && text->at(lineEnd) != u'\n' && text->at(lineEnd) != u'\r')
        ++lineEnd;
    const QStringView firstLine = QStringView(*text).left(lineEnd);
    const QChar separator = firstLine.contains(u'\t') && !firstLine.contains(u',') ? u'\t' : u',';
    std::optional<QList<QStringList>> rows = ParseCsv(*text, separator);
    if (!rows) {
        result.error = ReadFailure(path, SheetTable::TooManyCells());
        return result;
    }
    SheetTable::Trim(*rows);
    result.rows = std::move(*rows);
    result.sheetNames = {info.completeBaseName()};
    result.ok = true;
    return result;
}

} // namespace SpreadsheetFiles
