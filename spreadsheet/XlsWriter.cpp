#include "spreadsheet/SpreadsheetFiles.h"

#include "db/AtomicFile.h"
#include "db/FileSafety.h"
#include "spreadsheet/SheetText.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

// An Excel 97-2003 workbook is a compound file (a small FAT file system in 512-byte sectors) holding one
// stream, "Workbook": a sequence of BIFF8 records. The stream starts with the workbook globals (fonts, cell
// formats, one BOUNDSHEET per sheet with the stream position of the sheet, the shared string table) and
// continues with one substream per sheet. Texts live in the shared string table and cells refer to them
// (LABELSST); numbers are NUMBER records.
//
// The globals must come first but depend on everything after them (string table, sheet positions), so the
// sheets' cell records go to a scratch file while the source is read; the workbook is assembled from the
// globals and the scratch file at the end, into a temporary file that replaces the target only when whole.

namespace SpreadsheetFiles {

namespace {

// Record types.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kFont = 0x0031;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kRow = 0x0208;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kWindow2 = 0x023E;

constexpr int kMaxRecordData = 8224; // bytes of data in one record, header not counted
constexpr int kDataRowsPerSheet = 65535;
constexpr int kMaxColumns = 256;
// A text is stored whole in one record where it can be: a string table entry may be split over two
// records but not more, since some readers (FreeXL) only join two pieces. 4,110 UTF-16 characters plus
// the three bytes of length and flags fill one record, so a longer text is cut there.
constexpr qsizetype kMaxTextLength = (kMaxRecordData - 3) / 2;
constexpr int kRowBlock = 32; // rows whose ROW records precede their cells, as Excel groups them
constexpr int kProgressEvery = 2000;

constexpr quint16 kCellXf = 15;     // the first cell format after the 15 style formats Excel expects
constexpr quint16 kHeaderXf = 16;   // the same in bold
constexpr quint16 kRowHeight = 270; // twips, the height Excel gives a row in 11-point SimSun

// Compound file.
constexpr int kSectorSize = 512;
constexpr int kIdsPerSector = kSectorSize / 4;
constexpr int kHeaderFatIds = 109; // FAT sector ids in the header; more go to DIFAT sectors
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr qint64 kMinStreamSize = 4096; // smaller streams would belong in the mini stream

void Put8(QByteArray& out, quint8 value) {
    out.append(char(value));
}

void Put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void Put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void PutRecord(QByteArray& out, quint16 type, const QByteArray& data) {
    Put16(out, type);
    Put16(out, quint16(data.size()));
    out.append(data);
}

void PutUtf16(QByteArray& out, const QString& text) {
    for (QChar c : text)
        Put16(out, c.unicode());
}

// The text as it is stored: cut to kMaxTextLength, and with lone surrogates (a reader converting the string
// to UTF-8 may reject the whole table for one) and the characters an .xlsx cannot hold replaced.
QString StoredText(const QString& text) {
    return SheetText::Cleaned(text, kMaxTextLength);
}

// The shared string table: every distinct text once, in SST and CONTINUE records, and the EXTSST record
// that indexes it.
class SharedStrings {
public:
    SharedStrings() {
        Put16(m_records, kSst);
        Put16(m_records, 0);
        Put32(m_records, 0); // references, set when taken
        Put32(m_records, 0); // distinct strings, set when taken
    }

    bool IsEmpty() const { return m_indexes.isEmpty(); }

    // The index of a non-empty text, added when new; counts one reference.
    quint32 Index(const QString& text) {
        ++m_references;
        const auto found = m_indexes.constFind(text);
        if (found != m_indexes.cend())
            return found.value();
        const quint32 index = quint32(m_indexes.size());
        m_indexes.insert(text, index);
        Append(text);
        return index;
    }

    // The records, for a table that starts at the given stream position.
    QByteArray Take(quint32 streamPosition) {
        FinishRecord();
        qToLittleEndian(m_references, m_records.data() + 4);
        qToLittleEndian(quint32(m_indexes.size()), m_records.data() + 8);

        // EXTSST points at every dsst-th string and holds at most 1,024 such entries in its one record.
        const qsizetype step = (m_starts.size() + 1023) / 1024;
        QByteArray ext;
        Put16(ext, quint16(kStartEvery * std::max<qsizetype>(step, 1)));
        for (qsizetype i = 0; i < m_starts.size(); i += std::max<qsizetype>(step, 1)) {
            Put32(ext, streamPosition + m_starts[i].position);
            Put16(ext, m_starts[i].offsetInRecord);
            Put16(ext, 0);
        }
        QByteArray records = std::move(m_records);
        PutRecord(records, kExtSst, ext);
        return records;
    }

private:
    static constexpr int kStartEvery = 8;

    struct Start {
        quint32 position;       // in m_records
        quint16 offsetInRecord; // from the start of the record's header
    };

    int Used() const { return int(m_records.size() - m_recordStart - 4); }

    void FinishRecord() { qToLittleEndian(quint16(Used()), m_records.data() + m_recordStart + 2); }

    void StartContinue() {
        FinishRecord();
        m_recordStart = m_records.size();
        Put16(m_records, kContinue);
        Put16(m_records, 0);
    }

    void Append(const QString& text) {
        const bool compressed =
            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
        const int unit = compressed ? 1 : 2;
        // The length and flags never part from the first character.
        if (Used() + 3 + unit > kMaxRecordData)
            StartContinue();
        if ((m_indexes.size() - 1) % kStartEvery == 0)
            m_starts.append({quint32(m_records.size()), quint16(m_records.size() - m_recordStart)});
        Put16(m_records, quint16(text.size()));
        Put8(m_records, compressed ? 0 : 1);
        qsizetype done = 0;
        while (done < text.size()) {
            const qsizetype room = (kMaxRecordData - Used()) / unit;
            if (room == 0) {
                // The rest continues in a new record that starts with the flags again.
                StartContinue();
                Put8(m_records, compressed ? 0 : 1);
                continue;
            }
            const qsizetype count = std::min(room, text.size() - done);
            const QChar* chars = text.constData() + done;
            if (compressed) {
                for (qsizetype i = 0; i < count; ++i)
                    m_records.append(char(chars[i].unicode()));
            } else {
                for (qsizetype i = 0; i < count; ++i)
                    Put16(m_records, chars[i].unicode());
            }
            done += count;
        }
    }

    QHash<QString, quint32> m_indexes;
    QByteArray m_records;
    qsizetype m_recordStart = 0;
    quint32 m_references = 0;
    QList<Start> m_starts; // where every kStartEvery-th string begins
};

// What is known of a sheet once its cells are written.
struct SheetPart {
    QString name;
    qint64 cellsStart = 0; // in the scratch file
    qint64 cellsSize = 0;
    bool anyCell = false;
    quint32 firstRow = 0;
    quint32 endRow = 0; // one past the last row with a cell
    quint16 firstColumn = 0;
    quint16 endColumn = 0;
};

// Collects a sheet's cell records block by block (ROW records first, then the cells of those rows).
class CellTable {
public:
    explicit CellTable(SheetPart& part) : m_part(part) {}

    void AddNumber(quint16 row, quint16 column, double value) {
        char data[18];
        qToLittleEndian(kNumber, data);
        qToLittleEndian(quint16(14), data + 2);
        qToLittleEndian(row, data + 4);
        qToLittleEndian(column, data + 6);
        qToLittleEndian(kCellXf, data + 8);
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "doubles are copied as they are in memory");
        std::memcpy(data + 10, &value, 8);
        m_cells.append(data, sizeof data);
        Note(row, column);
    }

    void AddText(quint16 row, quint16 column, quint16 xf, quint32 sstIndex) {
        char data[14];
        qToLittleEndian(kLabelSst, data);
        qToLittleEndian(quint16(10), data + 2);
        qToLittleEndian(row, data + 4);
        qToLittleEndian(column, data + 6);
        qToLittleEndian(xf, data + 8);
        qToLittleEndian(sstIndex, data + 10);
        m_cells.append(data, sizeof data);
        Note(row, column);
    }

    // Ends a row; at the end of a block of rows, or when last is set, the block's records are ready in out.
    void EndRow(quint16 row, bool last, QByteArray& out) {
        if (m_rowHasCells) {
            m_rows.append({row, m_rowFirstColumn, m_rowEndColumn});
            m_rowHasCells = false;
        }
        if (!last && (row + 1) % kRowBlock != 0)
            return;
        for (const RowSpan& span : std::as_const(m_rows)) {
            QByteArray data;
            Put16(data, span.row);
            Put16(data, span.firstColumn);
            Put16(data, span.endColumn);
            Put16(data, kRowHeight);
            Put16(data, 0);
            Put16(data, 0);
            Put16(data, 0x0100); // no outline, height not set by hand
            Put16(data, kCellXf);
            PutRecord(out, kRow, data);
        }
        out.append(m_cells);
        m_rows.clear();
        m_cells.clear();
    }

private:
    struct RowSpan {
        quint16 row;
        quint16 firstColumn;
        quint16 endColumn;
    };

    void Note(quint16 row, quint16 column) {
        if (!m_rowHasCells) {
            m_rowHasCells = true;
            m_rowFirstColumn = column;
        }
        m_rowEndColumn = column + 1;
        if (!m_part.anyCell) {
            m_part.anyCell = true;
            m_part.firstRow = row;
            m_part.firstColumn = column;
        }
        m_part.endRow = row + 1u;
        m_part.firstColumn = std::min(m_part.firstColumn, column);
        m_part.endColumn = std::max(m_part.endColumn, quint16(column + 1));
    }

    SheetPart& m_part;
    QList<RowSpan> m_rows;
    QByteArray m_cells;
    bool m_rowHasCells = false;
    quint16 m_rowFirstColumn = 0;
    quint16 m_rowEndColumn = 0;
};

QByteArray Bof(quint16 kind) {
    QByteArray data;
    Put16(data, 0x0600); // BIFF8
    Put16(data, kind);
    Put16(data, 0x0DBB); // build and year of the Excel 97 format
    Put16(data, 0x07CC);
    Put32(data, 0);
    Put32(data, 6); // lowest BIFF version that can read the file
    QByteArray record;
    PutRecord(record, kBof, data);
    return record;
}

QByteArray Font(quint16 weight) {
    QByteArray data;
    Put16(data, 11 * 20);               // height in twips
    Put16(data, weight >= 700 ? 1 : 0); // bold also in the old flag some readers still look at
    Put16(data, 0x7FFF);                // automatic colour
    Put16(data, weight);
    Put16(data, 0);  // no super- or subscript
    Put8(data, 0);   // not underlined
    Put8(data, 0);   // family
    Put8(data, 134); // GB2312 character set
    Put8(data, 0);
    const QString name = QStringLiteral("宋体");
    Put8(data, quint8(name.size()));
    Put8(data, 1); // UTF-16
    PutUtf16(data, name);
    QByteArray record;
    PutRecord(record, kFont, data);
    return record;
}

QByteArray Xf(quint16 font, bool style, quint8 usedAttributes) {
    QByteArray data;
    Put16(data, font);
    Put16(data, 0);                       // "General" number format
    Put16(data, style ? 0xFFF5 : 0x0001); // locked; a style, or a cell format with style 0 as parent
    Put8(data, 0x20);                     // aligned at the bottom
    Put8(data, 0);                        // not rotated
    Put8(data, 0);                        // no indent
    Put8(data, usedAttributes);
    Put32(data, 0);      // no borders
    Put32(data, 0);      // no fill
    Put16(data, 0x20C0); // default pattern colours
    QByteArray record;
    PutRecord(record, kXf, data);
    return record;
}

// The globals up to the BOUNDSHEET records.
QByteArray GlobalsHead() {
    QByteArray out = Bof(0x0005);
    QByteArray data;
    Put16(data, 1200); // texts are UTF-16
    PutRecord(out, kCodePage, data);

    data.clear();
    Put16(data, 0); // window position and size in twips
    Put16(data, 0);
    Put16(data, 0x4000);
    Put16(data, 0x2000);
    Put16(data, 0x0038); // scroll bars and sheet tabs shown
    Put16(data, 0);      // first sheet active and first tab shown
    Put16(data, 0);
    Put16(data, 1); // one sheet selected
    Put16(data, 600);
    PutRecord(out, kWindow1, data);

    data.clear();
    Put16(data, 0); // dates count from 1900
    PutRecord(out, kDateMode, data);

    // Font index 4 does not exist in this format: the bold font, the fifth record, is font 5.
    for (int i = 0; i < 4; ++i)
        out += Font(400);
    out += Font(700);

    // The 15 style formats Excel writes, the cell format, the cell format in bold.
    out += Xf(0, true, 0x00);
    for (quint16 font : {1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        out += Xf(font, true, 0xF4);
    out += Xf(0, false, 0x00);
    out += Xf(5, false, 0x08); // differs from its style in the font

    data.clear();
    Put16(data, 0x8000); // built-in style of format 0: "Normal"
    Put8(data, 0);
    Put8(data, 0xFF);
    PutRecord(out, kStyle, data);
    return out;
}

QByteArray Window2(bool selected) {
    QByteArray data;
    // Grid lines, headers, zeros, outline symbols shown, default grid colour; the first sheet selected.
    Put16(data, selected ? 0x06B6 : 0x00B6);
    Put16(data, 0);
    Put16(data, 0);
    Put16(data, 0x0040);
    Put16(data, 0);
    Put16(data, 60);
    Put16(data, 100);
    Put16(data, 0);
    Put16(data, 0);
    QByteArray record;
    PutRecord(record, kWindow2, data);
    return record;
}

QByteArray SheetHead(const SheetPart& part) {
    QByteArray out = Bof(0x0010);
    QByteArray data;
    Put32(data, part.anyCell ? part.firstRow : 0);
    Put32(data, part.anyCell ? part.endRow : 0);
    Put16(data, part.anyCell ? part.firstColumn : 0);
    Put16(data, part.anyCell ? part.endColumn : 0);
    Put16(data, 0);
    PutRecord(out, kDimensions, data);
    return out;
}

QByteArray SheetTail(bool first) {
    QByteArray out = Window2(first);
    PutRecord(out, kEof, QByteArray());
    return out;
}

// The compound file's header, directory and FAT for one stream of the given size stored in sectors 0, 1,
// ..., followed by the directory, the FAT sectors and the DIFAT sectors.
struct CompoundLayout {
    quint32 streamSectors = 0;
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;

    explicit CompoundLayout(qint64 streamSize) {
        streamSectors = quint32((streamSize + kSectorSize - 1) / kSectorSize);
        for (;;) {
            const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
            const quint32 fat = (total + kIdsPerSector - 1) / kIdsPerSector;
            const quint32 difat =
                fat > kHeaderFatIds ? (fat - kHeaderFatIds + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
            if (fat == fatSectors && difat == difatSectors)
                break;
            fatSectors = fat;
            difatSectors = difat;
        }
    }

    quint32 DirectorySector() const { return streamSectors; }
    quint32 FirstFatSector() const { return streamSectors + 1; }
    quint32 FirstDifatSector() const { return FirstFatSector() + fatSectors; }

    QByteArray Header() const {
        QByteArray out;
        out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        out.append(16, '\0'); // class id
        Put16(out, 0x003E);   // minor version
        Put16(out, 0x0003);   // major version 3: 512-byte sectors
        Put16(out, 0xFFFE);   // little-endian
        Put16(out, 9);        // sector size 2^9
        Put16(out, 6);        // mini sector size 2^6
        out.append(6, '\0');
        Put32(out, 0); // directory sectors (always 0 in version 3)
        Put32(out, fatSectors);
        Put32(out, DirectorySector());
        Put32(out, 0);           // transactions are not used
        Put32(out, 4096);        // mini stream cut-off
        Put32(out, kEndOfChain); // no mini FAT
        Put32(out, 0);
        Put32(out, difatSectors > 0 ? FirstDifatSector() : kEndOfChain);
        Put32(out, difatSectors);
        for (quint32 i = 0; i < quint32(kHeaderFatIds); ++i)
            Put32(out, i < fatSectors ? FirstFatSector() + i : kFreeSector);
        return out;
    }

    QByteArray Directory(qint64 streamSize) const {
        QByteArray out;
        auto entry = [&out](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
            QByteArray entryBytes;
            PutUtf16(entryBytes, name);
            entryBytes.append(64 - entryBytes.size(), '\0');
            Put16(entryBytes, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
            Put8(entryBytes, type);
            Put8(entryBytes, type == 0 ? 0 : 1); // black, unless unused
            Put32(entryBytes, kNoStream);
            Put32(entryBytes, kNoStream);
            Put32(entryBytes, child);
            entryBytes.append(16 + 4 + 8 + 8, '\0'); // class id, state, times
            Put32(entryBytes, start);
            Put32(entryBytes, size);
            Put32(entryBytes, 0);
            out += entryBytes;
        };
        entry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
        entry(QStringLiteral("Workbook"), 2, kNoStream, 0, quint32(streamSize));
        entry(QString(), 0, kNoStream, 0, 0);
        entry(QString(), 0, kNoStream, 0, 0);
        return out;
    }

    QByteArray Fat() const {
        QByteArray out;
        out.reserve(qsizetype(fatSectors) * kSectorSize);
        for (quint32 i = 0; i + 1 < streamSectors; ++i)
            Put32(out, i + 1);
        Put32(out, kEndOfChain); // the stream's last sector
        Put32(out, kEndOfChain); // the directory
        for (quint32 i = 0; i < fatSectors; ++i)
            Put32(out, kFatSector);
        for (quint32 i = 0; i < difatSectors; ++i)
            Put32(out, kDifatSector);
        while (out.size() < qsizetype(fatSectors) * kSectorSize)
            Put32(out, kFreeSector);
        return out;
    }

    // The FAT sector ids the header has no room for, 127 a sector, each sector ending with the next one's id.
    QByteArray Difat() const {
        QByteArray out;
        quint32 next = kHeaderFatIds;
        for (quint32 sector = 0; sector < difatSectors; ++sector) {
            for (int i = 0; i < kIdsPerSector - 1; ++i, ++next)
                Put32(out, next < fatSectors ? FirstFatSector() + next : kFreeSector);
            Put32(out, sector + 1 < difatSectors ? FirstDifatSector() + sector + 1 : kEndOfChain);
        }
        return out;
    }
};

QString FailedWrite(const QString& path, const QString& reason) {
    return QStringLiteral("无法写入文件：%1（%2）").arg(QDir::toNativeSeparators(path), reason);
}

QString OpenFailure(const QString& path, const QString& reason) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists())
        return FailedWrite(path, QStringLiteral("文件夹不存在"));
    if (!folder.isDir())
        return FailedWrite(path, QStringLiteral("所在位置不是文件夹"));
    if (QFileInfo(path).isDir())
        return FailedWrite(path, QStringLiteral("已有同名的文件夹"));
    return FailedWrite(path, QStringLiteral("无法在该文件夹中创建文件：%1").arg(reason));
}

} // namespace

QString SheetName(const QString& sheetName, int number, int count) {
    QString base;
    base.reserve(sheetName.size());
    for (QChar c : sheetName) {
        const bool forbidden = c.unicode() < 0x20 || QStringView(u"[]:*?/\\").contains(c);
        base.append(forbidden ? QChar(u'_') : c);
    }
    if (base.startsWith(u'\''))
        base[0] = u'_';
    if (base.endsWith(u'\''))
        base[base.size() - 1] = u'_';
    base = SheetText::Cleaned(base, base.size());
    const bool unnamed = base.isEmpty();
    if (unnamed)
        base = QStringLiteral("Sheet");
    const QString suffix = number > 1 || unnamed ? QString::number(number) : QString();
    const qsizetype digits = std::max(QString::number(std::max(count, number)).size(), suffix.size());
    const qsizetype room = 31 - (count > 1 || unnamed ? digits : 0);
    if (base.size() > room) {
        base.truncate(room);
        if (base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + suffix;
}

WriteResult WriteXls(const QString& path, const SheetSource& source, const QString& sheetName,
                     const Progress& progress) {
    WriteResult result;
    if (const QString problem = FileSafety::OutputTargetProblem(path, {QStringLiteral("xls")});
        !problem.isEmpty()) {
        result.error = problem;
        return result;
    }
    const QFileInfo target(path);
    if (target.isFile() && !target.isWritable()) {
        result.error = FailedWrite(path, QStringLiteral("文件是只读的"));
        return result;
    }
    FileSafety::RemoveScratchLeftovers(target.absolutePath());
    AtomicFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = OpenFailure(path, out.Error());
        return result;
    }
    QTemporaryFile scratch(FileSafety::ScratchTemplate(target.absolutePath()));
    if (!scratch.open() || !FileSafety::HoldScratch(scratch.handle())) {
        result.error = OpenFailure(path, scratch.errorString());
        return result;
    }

    const int totalRows = std::max(source.RowCount(), 0);
    const int sourceColumns = std::max(source.ColumnCount(), 0);
    const int columns = std::min(sourceColumns, kMaxColumns);
    const int sheetCount = std::max(1, (totalRows + kDataRowsPerSheet - 1) / kDataRowsPerSheet);

    SharedStrings strings;
    QList<SheetPart> parts(sheetCount);
    QList<QString> captions;
    for (int c = 0; c < columns; ++c)
        captions.append(StoredText(source.Header(c)));

    const auto scratchFailed = [&] {
        result.error = FailedWrite(path, QStringLiteral("无法写入临时文件：%1").arg(scratch.errorString()));
        return result;
    };

    // The cells, sheet by sheet, into the scratch file.
    int done = 0;
    QByteArray block;
    for (int s = 0; s < sheetCount; ++s) {
        SheetPart& part = parts[s];
        part.name = SheetName(sheetName, s + 1, sheetCount);
        part.cellsStart = scratch.pos();
        CellTable table(part);
        const int rows = std::min(kDataRowsPerSheet, totalRows - done);

        for (int c = 0; c < columns; ++c) {
            if (!captions[c].isEmpty())
                table.AddText(0, quint16(c), kHeaderXf, strings.Index(captions[c]));
        }
        table.EndRow(0, rows == 0, block);

        for (int r = 1; r <= rows; ++r, ++done) {
            for (int c = 0; c < columns; ++c) {
                const SheetCell cell = source.Cell(done, c);
                if (cell.kind == SheetCell::Kind::Number) {
                    if (std::isfinite(cell.number))
                        table.AddNumber(quint16(r), quint16(c), cell.number);
                } else if (cell.kind == SheetCell::Kind::Text && !cell.text.isEmpty()) {
                    table.AddText(quint16(r), quint16(c), kCellXf, strings.Index(StoredText(cell.text)));
                }
            }
            table.EndRow(quint16(r), r == rows, block);
            if (block.size() >= (1 << 20)) {
                if (scratch.write(block) != block.size())
                    return scratchFailed();
                block.clear();
            }
            if (progress && (done + 1) % kProgressEvery == 0 && !progress(done + 1, totalRows)) {
                out.Cancel();
                result.cancelled = true;
                result.error = QStringLiteral("已取消，文件未写入。");
                return result;
            }
        }
        if (scratch.write(block) != block.size())
            return scratchFailed();
        block.clear();
        part.cellsSize = scratch.pos() - part.cellsStart;
    }
    if (progress && totalRows % kProgressEvery != 0 && !progress(totalRows, totalRows)) {
        out.Cancel();
        result.cancelled = true;
        result.error = QStringLiteral("已取消，文件未写入。");
        return result;
    }

    // The globals, with the sheets' positions filled in once the globals' own size is known.
    QByteArray globals = GlobalsHead();
    QList<qsizetype> positionFields;
    for (const SheetPart& part : std::as_const(parts)) {
        QByteArray data;
        positionFields.append(globals.size() + 4);
        Put32(data, 0);
        Put8(data, 0); // visible
        Put8(data, 0); // worksheet
        Put8(data, quint8(part.name.size()));
        Put8(data, 1); // UTF-16
        PutUtf16(data, part.name);
        PutRecord(globals, kBoundSheet, data);
    }
    if (!strings.IsEmpty())
        globals += strings.Take(quint32(globals.size()));
    PutRecord(globals, kEof, QByteArray());

    QList<QByteArray> heads;
    qint64 streamSize = globals.size();
    for (int s = 0; s < sheetCount; ++s) {
        qToLittleEndian(quint32(streamSize), globals.data() + positionFields[s]);
        heads.append(SheetHead(parts[s]));
        streamSize += heads[s].size() + parts[s].cellsSize + SheetTail(s == 0).size();
    }
    const qint64 contentSize = streamSize;
    streamSize = std::max(streamSize, kMinStreamSize);
    if (streamSize > 0xFFFFFFFFLL) {
        result.error = FailedWrite(path, QStringLiteral("数据太多，超出 .xls 文件的大小上限"));
        return result;
    }

    // The compound file: header, stream, directory, FAT, DIFAT.
    const CompoundLayout layout(streamSize);
    bool written = out.write(layout.Header()) == kSectorSize && out.write(globals) == globals.size();
    for (int s = 0; written && s < sheetCount; ++s) {
        written = out.write(heads[s]) == heads[s].size() && scratch.seek(parts[s].cellsStart);
        for (qint64 left = parts[s].cellsSize; written && left > 0;) {
            const QByteArray chunk = scratch.read(std::min<qint64>(left, 1 << 20));
            written = !chunk.isEmpty() && out.write(chunk) == chunk.size();
            left -= chunk.size();
        }
        const QByteArray tail = SheetTail(s == 0);
        written = written && out.write(tail) == tail.size();
    }
    const qint64 padding = qint64(layout.streamSectors) * kSectorSize - contentSize;
    const QByteArray directory = layout.Directory(streamSize);
    const QByteArray fat = layout.Fat();
    const QByteArray difat = layout.Difat();
    written = written && out.write(QByteArray(padding, '\0')) == padding &&
              out.write(directory) == directory.size() && out.write(fat) == fat.size() &&
              out.write(difat) == difat.size();
    if (!written || !out.Commit()) {
        result.error = FailedWrite(path, out.Error());
        out.Cancel();
        return result;
    }

    result.ok = true;
    result.sheets = sheetCount;
    if (sourceColumns > kMaxColumns)
        result.error =
            QStringLiteral("表格有 %1 列，.xls 文件最多容纳 256 列，第 257 列起未写入。").arg(sourceColumns);
    return result;
}

} // namespace SpreadsheetFiles
