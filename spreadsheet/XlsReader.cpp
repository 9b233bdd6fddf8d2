#include "spreadsheet/SpreadsheetFiles.h"

#include "spreadsheet/SheetTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <freexl.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Cells are read by FreeXL. Before FreeXL sees a file, a scan of our own walks the compound file's sector
// chains and the BIFF records of the workbook stream, trusting no length or sector number: a damaged file
// is refused there, an encrypted one too, and the scan notes the boolean and error cells of the wanted
// sheet, which FreeXL hands out as the numbers 1 and 0, and the last result of each of its formula cells,
// which FreeXL hands out as empty cells. FreeXL itself runs in a child process, since some damaged files
// that pass the scan still make it write out of bounds.

namespace SpreadsheetFiles {

namespace {

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kFormula = 0x0006;
constexpr quint16 kString = 0x0207;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kSharedFormula = 0x04BC;
constexpr quint16 kArrayFormula = 0x0221;
constexpr quint16 kTableFormula = 0x0236;
constexpr int kMaxRecordData = 8224;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;

using SheetTable::ReadFailure;

const QString kDamaged = SheetTable::Damaged();
const QString kNotXls = QStringLiteral("不是 Excel 97-2003 工作簿（.xls）文件");
const QString kEncrypted = SheetTable::Encrypted();

quint16 U16(const uchar* p) {
    return qFromLittleEndian<quint16>(p);
}

quint32 U32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}

quint32 CellKey(quint32 row, quint32 column) {
    return row << 16 | column;
}

struct Scan {
    QString error;                   // why the file cannot be read; empty when it can
    QSet<quint32> blanks;            // CellKey of the wanted sheet's boolean and error cells
    QHash<quint32, QString> results; // CellKey of the wanted sheet's formula cells → their last result
};

// The last results of a sheet's formula cells, gathered record by record. A FORMULA record keeps its
// result in its bytes 6 to 13: an IEEE double, or, when bytes 12 and 13 are 0xFFFF, a mark in byte 6 (0 a
// text, 1 a boolean, 2 an error value, 3 an empty text). A text result is the string of the STRING record
// that follows (after the SHRFMLA, ARRAY or TABLE record of a shared formula); a long one goes on in
// CONTINUE records, each of which starts with its own flag of 8-bit or 16-bit characters. Numbers are
// written as the other number cells are; booleans and error values are left empty as in BOOLERR cells.
class FormulaResults {
public:
    void Visit(quint16 type, const uchar* record, quint16 length) {
        if (type == kContinue && m_reading) {
            if (length >= 1)
                TakeCharacters(record + 1, length - 1, record[0] & 0x01);
            if (m_left == 0)
                EndText();
            return;
        }
        EndText();
        if (type == kFormula && length >= 14) {
            const quint32 cell = CellKey(U16(record), U16(record + 2));
            const uchar* result = record + 6;
            m_awaiting.reset();
            if (U16(result + 6) != 0xFFFF) {
                const quint64 bits = qFromLittleEndian<quint64>(result);
                double value;
                std::memcpy(&value, &bits, 8);
                m_results.insert(cell, SheetTable::PlainNumber(value));
            } else {
                m_results.insert(cell, QString());
                if (result[0] == 0)
                    m_awaiting = cell;
            }
        } else if (type == kString && m_awaiting && length >= 3) {
            m_reading = m_awaiting;
            m_awaiting.reset();
            m_left = U16(record);
            m_text.clear();
            TakeCharacters(record + 3, length - 3, record[2] & 0x01);
            if (m_left == 0)
                EndText();
        } else if (type != kSharedFormula && type != kArrayFormula && type != kTableFormula) {
            m_awaiting.reset();
        }
    }

    // The results gathered so far, a text cut short by the end of the records included.
    QHash<quint32, QString> Take() {
        EndText();
        return std::move(m_results);
    }

private:
    void TakeCharacters(const uchar* bytes, qsizetype size, bool wide) {
        const qsizetype count = std::min<qsizetype>(m_left, wide ? size / 2 : size);
        if (wide) {
            for (qsizetype i = 0; i < count; ++i)
                m_text.append(QChar(U16(bytes + 2 * i)));
        } else {
            m_text.append(QString::fromLatin1(reinterpret_cast<const char*>(bytes), count));
        }
        m_left -= quint16(count);
    }
    void EndText() {
        if (!m_reading)
            return;
        m_results.insert(*m_reading, m_text);
        m_reading.reset();
        m_left = 0;
        m_text.clear();
    }

    QHash<quint32, QString> m_results;
    std::optional<quint32> m_awaiting; // a formula cell whose text comes in the next STRING record
    std::optional<quint32> m_reading;  // the formula cell whose text is being read
    quint16 m_left = 0;                // characters of that text still to come
    QString m_text;
};

// The "Workbook" (or, in older files, "Book") stream of a compound file, from the sectors of the file or,
// for a stream under 4 KB, from the 64-byte sectors of the mini stream. Nothing, and error set, when the
// file is damaged or holds no workbook.
std::optional<QByteArray> WorkbookStream(const uchar* data, qint64 size, QString* error) {
    *error = kDamaged;
    if (size < 512)
        return std::nullopt;
    const quint16 shift = U16(data + 30);
    if (shift != 9 && shift != 12)
        return std::nullopt;
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 sectors = size / sectorSize - 1; // whole sectors after the header
    if (sectors < 1)
        return std::nullopt;
    auto sectorData = [&](quint32 sector) { return data + (qint64(sector) + 1) * sectorSize; };
    const int idsPerSector = int(sectorSize / 4);

    // The FAT: its sectors are listed in the header and then in a chain of DIFAT sectors.
    const quint32 fatCount = U32(data + 44);
    if (fatCount > quint64(sectors))
        return std::nullopt;
    QList<quint32> fatSectors;
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors.append(U32(data + 76 + 4 * i));
    quint32 difat = U32(data + 68);
    for (quint32 n = U32(data + 72); n > 0 && quint32(fatSectors.size()) < fatCount; --n) {
        if (difat >= quint64(sectors))
            return std::nullopt;
        const uchar* ids = sectorData(difat);
        for (int i = 0; i < idsPerSector - 1 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors.append(U32(ids + 4 * i));
        difat = U32(ids + 4 * (idsPerSector - 1));
    }
    if (quint32(fatSectors.size()) < fatCount)
        return std::nullopt;
    QList<quint32> fat;
    fat.reserve(qsizetype(fatCount) * idsPerSector);
    for (quint32 sector : std::as_const(fatSectors)) {
        if (sector >= quint64(sectors))
            return std::nullopt;
        const uchar* ids = sectorData(sector);
        for (int i = 0; i < idsPerSector; ++i)
            fat.append(U32(ids + 4 * i));
    }

    // The contents of a chain of sectors, cut to length bytes (the whole chain when length is negative);
    // nothing when the chain leaves the file or the FAT, runs in a circle or ends early.
    auto chain = [&](quint32 start, qint64 length) -> std::optional<QByteArray> {
        QByteArray bytes;
        for (quint32 sector = start; sector != kEndOfChain && (length < 0 || bytes.size() < length);
             sector = fat[sector]) {
            if (sector >= quint64(sectors) || sector >= quint32(fat.size()) ||
                bytes.size() >= sectors * sectorSize)
                return std::nullopt;
            bytes.append(reinterpret_cast<const char*>(sectorData(sector)), sectorSize);
        }
        if (length < 0)
            return bytes;
        if (bytes.size() < length)
            return std::nullopt;
        bytes.truncate(length);
        return bytes;
    };

    const auto directory = chain(U32(data + 48), -1);
    if (!directory || directory->size() < 128)
        return std::nullopt;
    const auto* entries = reinterpret_cast<const uchar*>(directory->constData());
    const quint32 miniCutoff = U32(data + 56);
    bool encryptedPackage = false;
    for (qsizetype offset = 0; offset + 128 <= directory->size(); offset += 128) {
        const uchar* entry = entries + offset;
        const int nameBytes = std::min<int>(U16(entry + 64), 64);
        const QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(entry), std::max(nameBytes / 2 - 1, 0));
        // A password-protected .xlsx is a compound file too: its workbook lies encrypted in this stream.
        if (entry[66] == 2 && name == QLatin1String("EncryptedPackage"))
            encryptedPackage = true;
        if (entry[66] != 2 || (name != QLatin1String("Workbook") && name != QLatin1String("Book")))
            continue;
        const quint32 start = U32(entry + 116);
        const quint32 length = U32(entry + 120);
        if (length >= miniCutoff)
            return chain(start, length);

        // A small stream lives in the mini stream, which is the root entry's (the first entry's) stream,
        // in 64-byte sectors chained by the mini FAT.
        const auto miniStream = chain(U32(entries + 116), U32(entries + 120));
        const auto miniFatBytes = chain(U32(data + 60), qint64(U32(data + 64)) * sectorSize);
        if (!miniStream || !miniFatBytes)
            return std::nullopt;
        const auto* miniFat = reinterpret_cast<const uchar*>(miniFatBytes->constData());
        const qint64 miniSectors = std::min<qint64>(miniStream->size() / 64, miniFatBytes->size() / 4);
        QByteArray stream;
        for (quint32 sector = start; sector != kEndOfChain && stream.size() < length;
             sector = U32(miniFat + 4 * qint64(sector))) {
            if (sector >= miniSectors || stream.size() >= miniSectors * 64)
                return std::nullopt;
            stream.append(miniStream->constData() + qint64(sector) * 64, 64);
        }
        if (stream.size() < length)
            return std::nullopt;
        stream.truncate(length);
        return stream;
    }
    *error = encryptedPackage ? kEncrypted : kNotXls;
    return std::nullopt;
}

// Walks the records of a substream from its BOF to its EOF, embedded substreams (charts) included; visit
// gets each record of the outer substream. False when a record runs past the stream or is too long.
template <typename Visit>
bool WalkSubstream(const QByteArray& stream, qint64 position, Visit visit) {
    const auto* bytes = reinterpret_cast<const uchar*>(stream.constData());
    int depth = 0;
    while (position + 4 <= stream.size()) {
        const quint16 type = U16(bytes + position);
        const quint16 length = U16(bytes + position + 2);
        if (length > kMaxRecordData || position + 4 + length > stream.size())
            return false;
        if (depth == 0 && type != kBof)
            return false;
        if (type == kBof)
            ++depth;
        if (depth == 1)
            visit(type, bytes + position + 4, length);
        if (type == kEof && --depth == 0)
            return true;
        position += 4 + length;
    }
    return false;
}

Scan ScanWorkbook(const QString& path, int sheetIndex) {
    Scan scan;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        scan.error = QStringLiteral("无法打开文件：%1").arg(file.errorString());
        return scan;
    }
    const qint64 size = file.size();
    const uchar* data = file.map(0, size);
    QByteArray copy;
    if (!data) {
        copy = file.readAll();
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    QString streamError;
    const auto stream = WorkbookStream(data, size, &streamError);
    if (!stream) {
        scan.error = streamError;
        return scan;
    }

    QList<quint32> sheetPositions;
    bool encrypted = false;
    const bool whole = WalkSubstream(*stream, 0, [&](quint16 type, const uchar* record, quint16 length) {
        if (type == kBoundSheet && length >= 4)
            sheetPositions.append(U32(record));
        else if (type == kFilePass)
            encrypted = true;
    });
    if (!whole) {
        scan.error = stream->startsWith("\x09\x08") ? kDamaged : kNotXls;
        return scan;
    }
    if (encrypted) {
        scan.error = kEncrypted;
        return scan;
    }
    if (sheetIndex < 0 || sheetIndex >= sheetPositions.size())
        return scan;
    FormulaResults formulas;
    const bool sheetWhole = WalkSubstream(*stream, sheetPositions[sheetIndex],
                                          [&](quint16 type, const uchar* record, quint16 length) {
                                              if (type == kBoolErr && length >= 4)
                                                  scan.blanks.insert(CellKey(U16(record), U16(record + 2)));
                                              formulas.Visit(type, record, length);
                                          });
    if (!sheetWhole)
        scan.error = kDamaged;
    scan.results = formulas.Take();
    return scan;
}

QString FreeXlFailure(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("无法打开文件");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return kNotXls;
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("表格太大或文件已损坏，内存不足");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("文件中的文字编码无法识别");
    default:
        return kDamaged + QStringLiteral("，错误代码 %1").arg(code);
    }
}

// FreeXL's answers, handed from the child process to the parent as little-endian words, bytes, doubles and
// UTF-8 texts (a length word, then the bytes).
class DumpWriter {
public:
    explicit DumpWriter(int fd) : m_fd(fd) {}

    void Word(quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        Put(bytes, 4);
    }
    void Byte(quint8 value) { Put(reinterpret_cast<const char*>(&value), 1); }
    void Double(double value) {
        quint64 bits;
        std::memcpy(&bits, &value, 8);
        char bytes[8];
        qToLittleEndian(bits, bytes);
        Put(bytes, 8);
    }
    void Text(const char* utf8) {
        const size_t length = utf8 ? std::strlen(utf8) : 0;
        Word(quint32(length));
        Put(utf8, qsizetype(length));
    }
    // Sends what is buffered; false when the pipe is gone.
    bool Flush() {
        if (m_fd < 0)
            return true;
        for (qsizetype done = 0; done < m_buffer.size();) {
            const ssize_t written =
                ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += written;
        }
        m_buffer.clear();
        return true;
    }
    QByteArray& Buffer() { return m_buffer; }

private:
    void Put(const char* data, qsizetype length) {
        m_buffer.append(data, length);
        if (m_fd >= 0 && m_buffer.size() >= (1 << 16) && !Flush())
            ::_exit(1);
    }

    int m_fd; // the pipe, or -1 to keep everything in the buffer
    QByteArray m_buffer;
};

class DumpReader {
public:
    explicit DumpReader(const QByteArray& bytes) : m_bytes(bytes) {}

    bool Ok() const { return m_ok; }
    quint32 Word() { return Take(4) ? qFromLittleEndian<quint32>(m_bytes.constData() + m_position - 4) : 0; }
    quint8 Byte() { return Take(1) ? quint8(m_bytes[m_position - 1]) : 0; }
    double Double() {
        if (!Take(8))
            return 0;
        const quint64 bits = qFromLittleEndian<quint64>(m_bytes.constData() + m_position - 8);
        double value;
        std::memcpy(&value, &bits, 8);
        return value;
    }
    QString Text() {
        const quint32 length = Word();
        return Take(length) ? QString::fromUtf8(m_bytes.constData() + m_position - length, length)
                            : QString();
    }

private:
    bool Take(qint64 length) {
        if (!m_ok || length > m_bytes.size() - m_position) {
            m_ok = false;
            return false;
        }
        m_position += length;
        return true;
    }

    const QByteArray& m_bytes;
    qsizetype m_position = 0;
    bool m_ok = true;
};

constexpr quint32 kDumpEnd = 0x454E4421;
constexpr quint8 kCellFailed = 0;
constexpr int kChildSilenceMs = 120000; // FreeXL reads a large workbook in seconds

// Everything FreeXL tells of the workbook and of one of its sheets.
void DumpWorkbook(const QByteArray& path, int sheetIndex, DumpWriter& out) {
    const void* handle = nullptr;
    const int opened = freexl_open(path.constData(), &handle);
    out.Word(quint32(opened));
    if (opened == FREEXL_OK) {
        unsigned int value = 0;
        freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &value);
        out.Word(value);
        unsigned int sheetCount = 0;
        freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
        out.Word(sheetCount);
        for (unsigned int i = 0; i < sheetCount; ++i) {
            const char* name = nullptr;
            out.Text(freexl_get_worksheet_name(handle, quint16(i), &name) == FREEXL_OK ? name : nullptr);
        }
        unsigned int rows = 0;
        unsigned short columns = 0;
        int selected = quint32(sheetIndex) < sheetCount
                           ? freexl_select_active_worksheet(handle, quint16(sheetIndex))
                           : FREEXL_BIFF_ILLEGAL_SHEET_INDEX;
        if (selected == FREEXL_OK)
            selected = freexl_worksheet_dimensions(handle, &rows, &columns);
        out.Word(quint32(selected));
        if (selected == FREEXL_OK) {
            out.Word(rows);
            out.Word(columns);
            for (unsigned int r = 0; r < rows; ++r) {
                for (unsigned short c = 0; c < columns; ++c) {
                    FreeXL_CellValue cell;
                    const int got = freexl_get_cell_value(handle, r, c, &cell);
                    if (got != FREEXL_OK) {
                        out.Byte(kCellFailed);
                        out.Word(quint32(got));
                        r = rows;
                        break;
                    }
                    out.Byte(cell.type);
                    if (cell.type == FREEXL_CELL_INT)
                        out.Word(quint32(cell.value.int_value));
                    else if (cell.type == FREEXL_CELL_DOUBLE)
                        out.Double(cell.value.double_value);
                    else if (cell.type != FREEXL_CELL_NULL)
                        out.Text(cell.value.text_value);
                }
            }
        }
        out.Word(kDumpEnd);
    }
    if (handle)
        freexl_close(handle);
}

// FreeXL's dump, made in a child process: a file that leads FreeXL astray (it writes out of bounds on some
// damaged files) takes the child down and not the program. Nothing when the child died or stalled.
std::optional<QByteArray> DumpInChild(const QByteArray& path, int sheetIndex) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        DumpWriter out(-1);
        DumpWorkbook(path, sheetIndex, out);
        return out.Buffer();
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        DumpWriter out(-1);
        DumpWorkbook(path, sheetIndex, out);
        return out.Buffer();
    }
    if (child == 0) {
        // Die quietly: no crash handler of the parent, no core file.
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            ::signal(signal, SIG_DFL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::close(pipeEnds[0]);
        DumpWriter out(pipeEnds[1]);
        DumpWorkbook(path, sheetIndex, out);
        ::_exit(out.Flush() ? 0 : 1);
    }

    ::close(pipeEnds[1]);
    QByteArray bytes;
    bool stalled = false;
    char buffer[1 << 16];
    for (;;) {
        pollfd ready{pipeEnds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, kChildSilenceMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            stalled = true;
            break;
        }
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(pipeEnds[0]);
    if (stalled)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stalled || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace

ReadResult ReadXls(const QString& path, int sheetIndex) {
    ReadResult result;
    QByteArray magic;
    result.error = SheetTable::ReadHead(path, magic);
    if (!result.error.isEmpty())
        return result;
    if (magic.startsWith("PK\x03\x04")) {
        result.error =
            ReadFailure(path, QStringLiteral("这是 Excel 2007 及以上版本的 .xlsx 文件，不是 .xls 文件"));
        return result;
    }
    if (magic != SheetTable::XlsSignature()) {
        result.error = ReadFailure(path, kNotXls);
        return result;
    }

    const Scan scan = ScanWorkbook(path, sheetIndex);
    if (!scan.error.isEmpty()) {
        result.error = ReadFailure(path, scan.error);
        return result;
    }

    const std::optional<QByteArray> dump = DumpInChild(QFile::encodeName(path), sheetIndex);
    if (!dump) {
        result.error = ReadFailure(path, kDamaged);
        return result;
    }
    DumpReader in(*dump);
    const int opened = int(in.Word());
    if (opened != FREEXL_OK) {
        result.error = ReadFailure(path, in.Ok() ? FreeXlFailure(opened) : kDamaged);
        return result;
    }
    if (in.Word() != FREEXL_BIFF_PLAIN) {
        // The scan refuses an encrypted workbook; FreeXL seeing one anyway has read records askew.
        result.error = ReadFailure(path, kDamaged);
        return result;
    }
    const quint32 sheetCount = in.Word();
    for (quint32 i = 0; i < sheetCount && in.Ok(); ++i)
        result.sheetNames.append(in.Text());
    const int selected = int(in.Word());
    if (selected == FREEXL_BIFF_ILLEGAL_SHEET_INDEX && in.Ok()) {
        result.sheetNames.clear();
        result.error = ReadFailure(
            path, sheetIndex == 0 ? QStringLiteral("工作簿中没有工作表")
                                  : QStringLiteral("工作簿中没有第 %1 个工作表").arg(sheetIndex + 1));
        return result;
    }
    if (selected != FREEXL_OK) {
        result.sheetNames.clear();
        result.error = ReadFailure(path, in.Ok() ? FreeXlFailure(selected) : kDamaged);
        return result;
    }

    const quint32 rows = in.Word();
    const quint32 columns = in.Word();
    QList<QStringList> table;
    for (quint32 r = 0; r < rows && in.Ok(); ++r) {
        QStringList row;
        row.reserve(columns);
        for (quint32 c = 0; c < columns && in.Ok(); ++c) {
            const quint8 type = in.Byte();
            QString text;
            if (type == kCellFailed) {
                const int failure = int(in.Word());
                result.sheetNames.clear();
                result.error = ReadFailure(path, in.Ok() ? FreeXlFailure(failure) : kDamaged);
                return result;
            } else if (type == FREEXL_CELL_INT) {
                text = QString::number(qint32(in.Word()));
            } else if (type == FREEXL_CELL_DOUBLE) {
                text = SheetTable::PlainNumber(in.Double());
            } else if (type != FREEXL_CELL_NULL) {
                text = in.Text();
            }
            // Boolean and error cells stay empty. FreeXL gives a formula cell as an empty one; it takes
            // the result the formula had when the file was saved.
            const quint32 cell = CellKey(r, c);
            if (scan.blanks.contains(cell))
                text.clear();
            else if (const auto result = scan.results.constFind(cell); result != scan.results.cend())
                text = *result;
            row.append(text);
        }
        table.append(row);
    }
    if (!in.Ok() || in.Word() != kDumpEnd) {
        result.sheetNames.clear();
        result.error = ReadFailure(path, kDamaged);
        return result;
    }

    SheetTable::Trim(table);
    result.rows = std::move(table);
    result.ok = true;
    return result;
}

} // namespace SpreadsheetFiles
