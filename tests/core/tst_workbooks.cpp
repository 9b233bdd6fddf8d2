/*
 * Reads spreadsheets of several formats through SpreadsheetFiles and checks the table that comes
 * out, or the reason given when a file is refused. Input is a LibreOffice fixture, plain bytes, or
 * a workbook written by hand: HandWorkbook turns XML fragments into parts, WriteZip() packs them
 * with libzip, and PartSource() supplies the bytes while the archive is closed. WithImportDates()
 * brings tables from different formats to one form of dates before they are compared. The last two
 * tests cover the sample workbooks, first through ImportSamples and then by running the program
 * itself.
 */
#include "helpers/ImportDates.h"
#include "receipts/ImportColumns.h"
#include "receipts/ImportSamples.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <cstring>
#include <functional>
#include <optional>

using namespace SpreadsheetFiles;

namespace {

using Table = QList<QStringList>;
// A part of a zip container: bytes, then repeated as many times as `times` says, then after; a large part is
// made as it is packed and never held whole.
struct Part {
    // The path inside the container, with forward slashes, such as "xl/workbook.xml".
    QString name;
    QByteArray bytes;
    QByteArray repeated = {};
    qint64 times = 0;
    QByteArray after = {};

    // The unpacked size in 64 bits, worked out without building the part. The sheet of the "zip
    // bomb" row has 276,480 repeats of 1,024 bytes, about 283 million bytes, while a single repeat
    // is held in memory.
    qint64 Size() const { return bytes.size() + repeated.size() * times + after.size(); }
};
using Parts = QList<Part>;

// TEST_DATA_DIR is a string literal set by the build; the compiler joins it to the "/" beside it.
QString Fixture(const QString& name) {
    return QStringLiteral(TEST_DATA_DIR "/") + name;
}

// A file that cannot be opened gives an empty array and no error, so a caller that depends on a
// fixture checks the size or a later result.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. A short write counts as failure, so a test does not go on with half
// a file.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The state libzip hands back to PartSource(). It points at the part without owning it, so the
// Parts list must outlive zip_close(), which is when the bytes are read.
struct PartReading {
    const Part* part;
    qint64 position;
};

// libzip's source of a part's bytes.
zip_int64_t PartSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* reading = static_cast<PartReading*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Opening starts from the first byte again, so the source can be read more than once.
        reading->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const Part& part = *reading->part;
        const qint64 head = part.bytes.size();
        const qint64 body = part.repeated.size() * part.times;
        auto* out = static_cast<char*>(data);
        qint64 done = 0;
        // One call may cross from head to repeats to tail, and from one repeat to the next, so
        // pieces are copied until the buffer is full or the part ends.
        while (done < qint64(length) && reading->position < part.Size()) {
            const qint64 at = reading->position;
            const QByteArray& piece = at < head ? part.bytes : at < head + body ? part.repeated : part.after;
            // Turns the overall position into one inside the piece. With a head of 10 bytes and 3
            // repeats of 4 bytes, position 17 is byte (17 - 10) % 4 = 3 of the repeated piece, and
            // position 22 is byte 0 of the tail. A part without repeats has a body of 0, so the
            // remainder by an empty piece is never taken.
            const qint64 offset = at < head          ? at
                                  : at < head + body ? (at - head) % part.repeated.size()
                                                     : at - head - body;
            // Limited by both the room left in the buffer and the rest of the piece, so neither
            // memcpy() side is overrun.
            const qint64 take = std::min(qint64(length) - done, piece.size() - offset);
            std::memcpy(out + done, piece.constData() + offset, size_t(take));
            done += take;
            reading->position += take;
        }
        // At the end of the part nothing is copied and 0 is returned, which libzip takes as the
        // end of the data.
        return done;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    // Tells libzip the size beforehand. It heeds a field of zip_stat_t only when the matching bit
    // in `valid` is set.
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(reading->part->Size());
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    // libzip expects two ints here, its own error code and a system error code, and the number of
    // bytes filled in as the result.
    case ZIP_SOURCE_ERROR:
        if (length < 2 * sizeof(int))
            return -1;
        static_cast<int*>(data)[0] = ZIP_ER_INTERNAL;
        static_cast<int*>(data)[1] = 0;
        return 2 * sizeof(int);
    // Frees the PartReading made in WriteZip(); libzip sends this command when it lets go of the
    // source, and the state may not be used afterwards.
    case ZIP_SOURCE_FREE:
        delete reading;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of commands has no count, so the -1 must stay as its end mark.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_FREE, ZIP_SOURCE_ERROR, -1);
    default:
        return -1;
    }
}

// A zip container of the given parts, deflated quickly.
bool WriteZip(const QString& path, const Parts& parts) {
    // An earlier file of that name goes first, so the container holds the given parts and nothing
    // else.
    QFile::remove(path);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const Part& part : parts) {
        // The reading refers to the element of `parts` itself and not to a copy, so the list must
        // stay unchanged until the archive is closed.
        zip_source_t* source = zip_source_function(zip, PartSource, new PartReading{&part, 0});
        const zip_int64_t index =
            source ? zip_file_add(zip, part.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0; // the parts are read here
}

// The namespace attributes shared by the workbook's root elements; `r` is the prefix the sheet
// list needs for its r:id attributes.
const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const QByteArray kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// `type` is the last word of the relationship type, such as "worksheet", and is put behind the
// common prefix. The texts go into the XML unescaped, so they must not contain quotes, < or &.
QByteArray Relationship(const QByteArray& id, const QByteArray& type, const QByteArray& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationships + type + "\" Target=\"" + target +
           "\"/>";
}

// The parts of a small workbook written by hand: its first sheet's cells (the inside of sheetData), the
// shared strings (the <si> elements), the number formats and cell styles (the inside of styleSheet), more
// worksheets before or after it and the workbookPr element.
struct HandWorkbook {
    // The XML fragments are inserted as they are, so a test can also put in broken XML on purpose.
    QByteArray cells;
    QByteArray strings;
    QByteArray styles;
    QByteArray workbookPr;
    bool chartSheetFirst = false;

    // The order of the parts is relied on elsewhere: the "zip bomb" row replaces element 6, the
    // first worksheet.
    Parts ToParts() const {
        QByteArray sheets;
        // One target is relative to xl/ and the other starts at the container's root, so the
        // reader has to resolve both forms.
        QByteArray relationships = Relationship("rIdS", "sharedStrings", "sharedStrings.xml") +
                                   Relationship("rIdT", "styles", "/xl/styles.xml");
        // The chart sheet is listed first but no part is packed for it. A reader that took the
        // first entry of the list without looking at its relationship type would find nothing.
        if (chartSheetFirst) {
            sheets += "<sheet name=\"图表\" sheetId=\"9\" r:id=\"rIdC\"/>";
            relationships += Relationship("rIdC", "chartsheet", "chartsheets/sheet1.xml");
        }
        sheets += "<sheet name=\"收据\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"第二页\" sheetId=\"2\" "
                  "r:id=\"rId2\"/>";
        relationships += Relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
                         Relationship("rId2", "worksheet", "worksheets/sheet2.xml");
        return {
            {QStringLiteral("[Content_Types].xml"), "<Types/>"},
            {QStringLiteral("_rels/.rels"), "<Relationships>" +
                                                Relationship("rId1", "officeDocument", "xl/workbook.xml") +
                                                "</Relationships>"},
            {QStringLiteral("xl/workbook.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " +
                                                    kMain + ">" + workbookPr + "<sheets>" + sheets +
                                                    "</sheets></workbook>"},
            {QStringLiteral("xl/_rels/workbook.xml.rels"),
             "<Relationships>" + relationships + "</Relationships>"},
            {QStringLiteral("xl/sharedStrings.xml"), "<sst " + kMain + ">" + strings + "</sst>"},
            {QStringLiteral("xl/styles.xml"), "<styleSheet " + kMain + ">" + styles + "</styleSheet>"},
            {QStringLiteral("xl/worksheets/sheet1.xml"),
             "<worksheet " + kMain + "><sheetData>" + cells + "</sheetData></worksheet>"},
            {QStringLiteral("xl/worksheets/sheet2.xml"),
             "<worksheet " + kMain +
                 "><sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"
                 "</worksheet>"},
        };
    }
};

// Cell styles 0 … n-1 with the given number formats, and custom formats 164, 165, … with the given codes.
QByteArray Styles(const QList<int>& formatIds, const QList<QByteArray>& customCodes = {}) {
    QByteArray xml = "<numFmts>";
    for (int i = 0; i < customCodes.size(); ++i) {
        QByteArray code = customCodes[i];
        // The ampersand must be replaced first; otherwise the & of a fresh &quot; would be escaped
        // again. "TRUE" in quotes becomes &quot;TRUE&quot;.
        code.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;");
        xml += "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\"" + code + "\"/>";
    }
    // The cell style formats come first and must not be taken for the cells' styles.
    xml += "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>";
    // A cell's s attribute counts these entries from 0: with {0, 14, 22}, s="2" means format 22.
    for (int id : formatIds)
        xml += "<xf numFmtId=\"" + QByteArray::number(id) + "\"/>";
    return xml + "</cellXfs>";
}

// Rows of a table with the date columns of the receipt import in the editor's forms where they can be read
// (B a date-time, L, Z and AA dates); everything else as the reader gave it.
Table WithImportDates(Table rows) {
    // Starts at 1 because row 0 holds the captions. The other rows must have at least 27 cells, as
    // column 26 is read.
    for (qsizetype r = 1; r < rows.size(); ++r) {
        QStringList& row = rows[r];
        // A text that is no date gives no value and stays as it was, such as "2026-02-30" or "明年".
        row[1] = ImportDates::NormaliseDateTime(row[1]).value_or(row[1]);
        for (int column : {11, 25, 26})
            row[column] = ImportDates::NormaliseDate(row[column]).value_or(row[column]);
    }
    return rows;
}

// The expected first row of a sheet: the captions in the order of the import's columns.
QStringList Captions(const QList<ImportColumn>& columns) {
    QStringList captions;
    for (const ImportColumn& column : columns)
        captions.append(column.caption);
    return captions;
}

// Our own .xls workbook made into a compound file of the kind Excel writes for a password-protected .xlsx:
// the workbook stream renamed "EncryptedPackage".
QByteArray EncryptedPackage(const QString& folder) {
    // The intermediate plain.xls stays in the folder, which should therefore be a temporary one.
    // An empty result means that the workbook could not be written or its stream name was not
    // found.
    const QString path = QDir(folder).filePath(QStringLiteral("plain.xls"));
    // The smallest sheet the writer can be given: one caption and one number.
    class One final : public SheetSource {
    public:
        int RowCount() const override { return 1; }
        int ColumnCount() const override { return 1; }
        QString Header(int) const override { return QStringLiteral("值"); }
        SheetCell Cell(int, int) const override { return SheetCell::Number(1); }
    };
    if (!WriteXls(path, One(), QStringLiteral("收费")).ok)
        return QByteArray();
    QByteArray bytes = ReadBytes(path);
    // The stream name as a compound file keeps it, in UTF-16 little-endian with its end mark: (8 +
    // 1) × 2 = 18 bytes. The length is given because the text contains zero bytes.
    const QByteArray workbook("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
    const qsizetype entry = bytes.indexOf(workbook);
    if (entry < 0)
        return QByteArray();
    const QString name = QStringLiteral("EncryptedPackage");
    // Overwrites as many bytes as it puts in, (16 + 1) × 2 = 34, so the file keeps its size and
    // later offsets stay right. The name field of a directory entry has 64 bytes, which leaves
    // room for the longer name.
    bytes.replace(entry, 2 * (name.size() + 1),
                  QByteArray(reinterpret_cast<const char*>(name.utf16()), 2 * name.size()) +
                      QByteArray(2, '\0'));
    // The length of the name in bytes, end mark included, follows the 64-byte name field. It
    // becomes 34; with the old 18 the name would be cut short.
    bytes[entry + 64] = char(2 * (name.size() + 1));
    return bytes;
}

} // namespace

// Lets Qt Test carry a HandWorkbook in a data column, since addColumn() and QFETCH need a
// metatype. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(HandWorkbook)

class tst_Workbooks : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the functions by name: the one ending in _data fills the table, and the other
    // then runs once for each of its rows.
    void receiptSheetAlikeInEveryFormat_data();
    void receiptSheetAlikeInEveryFormat();
    void xlsxCells_data();
    void xlsxCells();
    void csvText_data();
    void csvText();
    void kindByContentBeforeName();
    void unreadableWorkbooks_data();
    void unreadableWorkbooks();
    void damagedXlsxNeverCrash();
    void sampleWorkbooks();
    void sampleWorkbooksFromTheProgram();
};

void tst_Workbooks::receiptSheetAlikeInEveryFormat_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "libreoffice-receipts.xlsx";
    QTest::newRow("csv, UTF-8, quoted texts") << "libreoffice-receipts.csv";
    QTest::newRow("csv, UTF-8 with BOM") << "libreoffice-receipts-bom.csv";
    QTest::newRow("csv, GBK") << "libreoffice-receipts-gbk.csv";
}

void tst_Workbooks::receiptSheetAlikeInEveryFormat() {
    // One sheet saved by LibreOffice in every format: what an import takes from it is the same. Date cells of
    // .xls and .xlsx read alike; a CSV file holds their shown text instead, which reads as the same date.
    QFETCH(QString, file);
    // The .xls file is the measure for the other formats, which is why it has no data row of its
    // own.
    const ReadResult xls = ReadWorkbook(Fixture(QStringLiteral("libreoffice-receipts.xls")));
    QVERIFY2(xls.ok, qPrintable(xls.error));
    const ReadResult read = ReadWorkbook(Fixture(file));
    QVERIFY2(read.ok, qPrintable(read.error));
    if (file.endsWith(QLatin1String(".xlsx"))) {
        // Compared before any date is rewritten, so the two Excel formats have to agree in the
        // reader's raw texts.
        QCOMPARE(read.rows, xls.rows);
        QCOMPARE(read.sheetNames, QStringList{QStringLiteral("收据")});
    } else {
        // A CSV file has no sheets, so its name without the last suffix stands in:
        // "libreoffice-receipts-gbk.csv" gives "libreoffice-receipts-gbk".
        QCOMPARE(read.sheetNames, QStringList{QFileInfo(file).completeBaseName()});
    }

    const Table rows = WithImportDates(read.rows);
    QCOMPARE(rows, WithImportDates(xls.rows));
    // The captions and seven receipts.
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows[0], Captions(ImportColumns::ReceiptColumns()));
    for (const QStringList& row : rows)
        QCOMPARE(row.size(), 31);
    // The dates of each row (B, L, Z, AA) as cells and as texts in all the listed forms; a date that cannot
    // be read stays as it was written.
    const Table dates{{"2026-01-05 08:30:00", "2025-09-01", "2026-03-01", "2026-07-31"},
                      {"2026-01-06 00:00:00", "2025-09-01", "2026-03-01", "2026-07-31"},
                      {"2026-01-07 09:05:00", "", "2026-03-01", "2026-07-31"},
                      {"2026-01-08 14:00:00", "2025-09-01", "2026-03-01", "2026-07-31"},
                      {"2026-02-30", "明年", "", ""},
                      {"2026-01-09 00:00:00", "", "", ""},
                      {"2026-01-10 08:00:00", "", "", ""}};
    // Row 0 of the sheet is the captions, so the dates of entry r belong to row r + 1.
    for (int r = 0; r < dates.size(); ++r)
        QCOMPARE((QStringList{rows[r + 1][1], rows[r + 1][11], rows[r + 1][25], rows[r + 1][26]}), dates[r]);
    // Texts exactly as written: blanks in and around receipt numbers, a quote, a line break and a comma.
    QCOMPARE((QStringList{rows[3][0], rows[6][0], rows[7][0]}), (QStringList{"SJ0003  ", "", "   "}));
    QCOMPARE(rows[2][14], QStringLiteral("li\"sy"));
    QCOMPARE(rows[2][16], QStringLiteral("和平街12号,\n2单元"));
    // Numbers as a spreadsheet shows them; a word where an amount belongs stays a word.
    QCOMPARE(rows[1].mid(2, 5), (QStringList{"3280", "100", "3180", "3180", "0"}));
    QCOMPARE(rows[1][13], QStringLiteral("13900139000"));
    // The amounts also fit together: 1234.565 - 0.005 = 1234.56 and 1000 + 234.56 = 1234.56, with
    // no stray decimals from the binary form.
    QCOMPARE(rows[4].mid(2, 5), (QStringList{"1234.565", "0.005", "1234.56", "1000", "234.56"}));
    QCOMPARE(rows[3][2], QStringLiteral("三百"));
}

void tst_Workbooks::xlsxCells_data() {
    QTest::addColumn<HandWorkbook>("workbook");
    QTest::addColumn<Table>("expected");

    // Built-in formats: 14 a date, 22 a date and time, 18 and 21 times, 31 and 57 the Chinese dates
    // (年月日, 年月), 32 a Chinese time, 2 a number with decimals, 49 text.
    HandWorkbook builtIn;
    // A cell's s attribute picks from this list by position. A1 has none and takes entry 0, a
    // general number, so 46027 stays a number there while B1 with format 14 shows it as a date.
    builtIn.styles = Styles({0, 14, 22, 18, 21, 31, 57, 32, 2, 49});
    // The fraction of a serial number is the time of day. In C1 .354166… × 24 h is 8.5 h, so
    // 08:30:00; in E1 0.50001 × 86,400 s is 43,200.864 s, rounded to 12:00:01.
    builtIn.cells = "<row r=\"1\"><c r=\"A1\"><v>46027</v></c><c r=\"B1\" s=\"1\"><v>46027</v></c>"
                    "<c r=\"C1\" s=\"2\"><v>46027.354166666664</v></c><c r=\"D1\" s=\"3\"><v>0.75</v></c>"
                    "<c r=\"E1\" s=\"4\"><v>0.50001</v></c><c r=\"F1\" s=\"5\"><v>46027</v></c>"
                    "<c r=\"G1\" s=\"6\"><v>46027</v></c><c r=\"H1\" s=\"7\"><v>0.5</v></c>"
                    "<c r=\"I1\" s=\"8\"><v>12.5</v></c><c r=\"J1\" s=\"9\"><v>7</v></c></row>";
    QTest::newRow("built-in number formats")
        << builtIn
        << Table{{"46027", "2026-01-05", "2026-01-05 08:30:00", "18:00:00", "12:00:01", "2026-01-05",
                  "2026-01-05", "12:00:00", "12.5", "7"}};

    // Custom formats: d, m, y, h and s count outside quotes, [brackets] and escapes only.
    HandWorkbook custom;
    // The codes get the numbers 164 to 173 in their order, so s="0" leads to the first code and
    // s="9" to "mmm".
    custom.styles = Styles({164, 165, 166, 167, 168, 169, 170, 171, 172, 173},
                           {"yyyy/m/d", "[$-804]yyyy\"年\"m\"月\"d\"日\";@", "YYYY-MM-DD HH:MM", "[h]:mm:ss",
                            "mm:ss", "0.00_);[Red]\\(0.00\\)", "\"TRUE\";\"TRUE\";\"FALSE\"", "#,##0\"天\"",
                            "[Red][<0]0;\\d0", "mmm"});
    // D1 holds 1.25 and is expected as the time of its fraction, 06:00:00; E1 holds 0.001 of a
    // day, 86.4 seconds, so 00:01:26. F1, G1 and I1 stay numbers, because the d of [Red], the S of
    // "FALSE" and the escaped d are not date letters. In J1 a month alone is enough for a date.
    custom.cells = "<row r=\"1\"><c r=\"A1\" s=\"0\"><v>46027</v></c><c r=\"B1\" s=\"1\"><v>46027</v></c>"
                   "<c r=\"C1\" s=\"2\"><v>46027.5</v></c><c r=\"D1\" s=\"3\"><v>1.25</v></c>"
                   "<c r=\"E1\" s=\"4\"><v>0.001</v></c><c r=\"F1\" s=\"5\"><v>-3.5</v></c>"
                   "<c r=\"G1\" s=\"6\"><v>1</v></c><c r=\"H1\" s=\"7\"><v>30</v></c>"
                   "<c r=\"I1\" s=\"8\"><v>4</v></c><c r=\"J1\" s=\"9\"><v>46027</v></c></row>";
    QTest::newRow("custom number formats")
        << custom
        << Table{{"2026-01-05", "2026-01-05", "2026-01-05 12:00:00", "06:00:00", "00:01:26", "-3.5", "1",
                  "30", "4", "2026-01-05"}};

    // The 1904 date system counts from 1904-01-01; the 1900 system knows a 29 February 1900 that never was.
    HandWorkbook system1904;
    system1904.workbookPr = "<workbookPr date1904=\"1\"/>";
    system1904.styles = Styles({14});
    // The two systems lie 1,462 days apart: 44565 + 1462 = 46027, the serial number of the same
    // date in the 1900 system.
    system1904.cells = "<row r=\"1\"><c r=\"A1\" s=\"0\"><v>44565</v></c></row>";
    QTest::newRow("1904 date system") << system1904 << Table{{"2026-01-05"}};
    HandWorkbook early;
    early.styles = Styles({14});
    // Day 60 is the day that never was, so it stays a number between 59 (28 February) and 61 (1
    // March). A negative value has no date and stays a number as well.
    early.cells = "<row r=\"1\"><c r=\"A1\" s=\"0\"><v>59</v></c><c r=\"B1\" s=\"0\"><v>60</v></c>"
                  "<c r=\"C1\" s=\"0\"><v>61</v></c><c r=\"D1\" s=\"0\"><v>-1</v></c></row>";
    QTest::newRow("around 29 February 1900") << early << Table{{"1900-02-28", "60", "1900-03-01", "-1"}};

    // Strings: shared (rich text runs joined, phonetic guides left out, _xHHHH_ escapes), inline, formula
    // results; booleans, errors and ISO dates.
    HandWorkbook strings;
    // In the third string _x000D_ becomes a carriage return in front of the line feed. _x005F_ is
    // an escaped underscore, so _x005F_x0041_ gives the text _x0041_, which must not be decoded a
    // second time into "A".
    strings.strings =
        "<si><t>单据编号</t></si><si><r><rPr><b/></rPr><t>王</t></r><r><t xml:space=\"preserve\">"
        "小明 </t></r><rPh sb=\"0\" eb=\"1\"><t>wang</t></rPh></si><si><t>一行_x000D_\n二行"
        "_x005F_x0041_</t></si>";
    // The t attribute decides how <v> is read: s is a number in the shared strings, str a
    // formula's text, b a boolean, e an error, which comes out empty, and d an ISO date. The
    // second row has six cells, so the first is padded with an empty one.
    strings.cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                    "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"inlineStr\"><is><r><t>内</t></r><r><t>联"
                    "</t></r></is></c><c r=\"E1\" t=\"str\"><f>A1&amp;\"!\"</f><v>单据编号!</v></c></row>"
                    "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\" t=\"b\"><v>0</v></c>"
                    "<c r=\"C2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"D2\" t=\"d\"><v>2026-01-05T08:30:00</v></c>"
                    "<c r=\"E2\" t=\"d\"><v>2026-01-05</v></c><c r=\"F2\"><f>1+1</f><v>2</v></c></row>";
    QTest::newRow("strings, booleans, errors, ISO dates")
        << strings
        << Table{{"单据编号", "王小明 ", "一行\r\n二行_x0041_", "内联", "单据编号!", ""},
                 {"TRUE", "FALSE", "", "2026-01-05 08:30:00", "2026-01-05", "2"}};

    // Numbers as ReadXls writes them: no spurious decimals, no exponent.
    HandWorkbook numbers;
    // The expected texts have at most 15 significant digits: 0.30000000000000004 becomes 0.3, and
    // 1.2345678901234567E+20 becomes 123456789012346 followed by zeros. Blanks around a number are
    // ignored.
    numbers.cells = "<row r=\"1\"><c r=\"A1\"><v>0.30000000000000004</v></c><c r=\"B1\"><v>1E-3</v></c>"
                    "<c r=\"C1\"><v>1.2345678901234567E+20</v></c><c r=\"D1\"><v>13800138000</v></c>"
                    "<c r=\"E1\"><v> -12.50 </v></c></row>";
    QTest::newRow("numbers") << numbers
                             << Table{{"0.3", "0.001", "123456789012346000000", "13800138000", "-12.5"}};

    // Rows and cells without their positions follow the previous ones; missing rows and cells are empty,
    // trailing empty ones are left out, every row is as wide as the widest.
    HandWorkbook positions;
    // The first row without a number is row 1. The cell after C4 is D4, and the row after row 4 is
    // row 5. Row 5 holds empty strings and row 9 an empty styled cell; neither counts as content,
    // so four rows of four cells remain and F9 does not widen the table.
    positions.cells = "<row><c><v>1</v></c><c><v>2</v></c></row><row r=\"4\"><c r=\"C4\"><v>3</v></c><c>"
                      "<v>4</v></c></row><row><c t=\"inlineStr\"><is><t></t></is></c><c t=\"s\"/></row>"
                      "<row r=\"9\"><c r=\"F9\" s=\"0\"/></row>";
    QTest::newRow("positions")
        << positions << Table{{"1", "2", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "3", "4"}};

    // The first worksheet in the workbook's order, also when a chart sheet comes before it.
    HandWorkbook chartFirst;
    chartFirst.chartSheetFirst = true;
    chartFirst.cells = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>首页</t></is></c></row>";
    QTest::newRow("chart sheet first") << chartFirst << Table{{"首页"}};
}

void tst_Workbooks::xlsxCells() {
    QFETCH(HandWorkbook, workbook);
    QFETCH(Table, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hand.xlsx"));
    QVERIFY(WriteZip(path, workbook.ToParts()));
    const ReadResult read = ReadWorkbook(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.rows, expected);
    // Both worksheets are named although the rows come from the first alone. The chart sheet is
    // not among the names when there is one.
    QCOMPARE(read.sheetNames, (QStringList{"收据", "第二页"}));
}

void tst_Workbooks::csvText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Table>("expected");

    QTest::newRow("plain, LF") << QByteArray("a,b\n1,2\n") << Table{{"a", "b"}, {"1", "2"}};
    QTest::newRow("CR LF, no line break at the end")
        << QByteArray("a,b\r\n1,2") << Table{{"a", "b"}, {"1", "2"}};
    QTest::newRow("old Mac CR") << QByteArray("a,b\r1,2\r") << Table{{"a", "b"}, {"1", "2"}};
    // A doubled quote inside a quoted field stands for one, so """" is a single quote. A CR LF
    // inside quotes comes out as one line feed.
    QTest::newRow("quoted separators, quotes and line breaks")
        << QByteArray("\"a,1\",\"say \"\"hi\"\"\",\"x\r\ny\"\n\"\",\"\"\"\"\n")
        << Table{{"a,1", "say \"hi\"", "x\ny"}, {"", "\"", ""}};
    // An empty line between others stays as a row of empty cells and the line of two blanks keeps
    // them, while the empty lines at the end are dropped. The widest line has two fields, so the
    // rest are padded to two.
    QTest::newRow("blanks kept, rows padded")
        << QByteArray(" a ,b\n\n  \nc\n\n\n") << Table{{" a ", "b"}, {"", ""}, {"  ", ""}, {"c", ""}};
    // A quote opens a quoted field only at its start, so the one in 5" tall is a plain character.
    // Text after the closing quote is added to the field: "ab"cd gives abcd.
    QTest::newRow("a quote inside a field and text after a closing quote")
        << QByteArray("5\" tall,\"ab\"cd\n") << Table{{"5\" tall", "abcd"}};
    QTest::newRow("quote left open to the end") << QByteArray("a,\"b\nc") << Table{{"a", "b\nc"}};
    // The separator is chosen by the first line alone, so the comma in the second line is part of
    // a name. 0012 keeps its zeros because CSV cells stay texts.
    QTest::newRow("tabs in the first line and no comma")
        << QByteArray("编号\t姓名\n0012\t张,小明\n") << Table{{"编号", "姓名"}, {"0012", "张,小明"}};
    QTest::newRow("tabs and commas in the first line: commas")
        << QByteArray("a\tb,c\n") << Table{{"a\tb", "c"}};
    // The mark at the start must not end up in the first caption, where it would spoil a
    // comparison with 编号.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF编号,姓名\n") << Table{{"编号", "姓名"}};
    // The bytes are written out because this source is UTF-8; B1 E0 BA C5 is 编号 in GBK.
    QTest::newRow("GBK") << QByteArray("\xB1\xE0\xBA\xC5,\xD0\xD5\xC3\xFB\n") << Table{{"编号", "姓名"}};
    // The length of 10 is needed because the text contains zero bytes. The comma is followed by
    // nothing, and the empty last column is left out of the expected table.
    QTest::newRow("UTF-16 with BOM") << QByteArray("\xFF\xFE\x16\x7F\xF7\x53\x2C\0\x0A\0", 10)
                                     << Table{{"编号"}};
    // ReadCsv() takes an empty file as a table without rows, while ReadWorkbook() refuses the
    // empty file in unreadableWorkbooks_data().
    QTest::newRow("empty file") << QByteArray("") << Table{};
}

void tst_Workbooks::csvText() {
    QFETCH(QByteArray, bytes);
    QFETCH(Table, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QVERIFY(WriteBytes(path, bytes));
    // Calls the CSV reader directly, so the recognition of the file kind plays no part here.
    const ReadResult read = ReadCsv(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.rows, expected);
}

void tst_Workbooks::kindByContentBeforeName() {
    // A clerk renames a workbook: its first bytes still tell what it is.
    QTemporaryDir dir;
    const ReadResult xls = ReadWorkbook(Fixture(QStringLiteral("libreoffice-receipts.xls")));
    QVERIFY(xls.ok);
    // The Excel files go under the other format's suffix or none at all. The CSV file gets a
    // suffix in capitals and must still be read as text.
    const QList<std::pair<QString, QString>> renamed{{"libreoffice-receipts.xls", "receipts.xlsx"},
                                                     {"libreoffice-receipts.xlsx", "receipts.xls"},
                                                     {"libreoffice-receipts.xlsx", "receipts"},
                                                     {"libreoffice-receipts.csv", "receipts.TXT"}};
    for (const auto& [from, to] : renamed) {
        const QString path = dir.filePath(to);
        QVERIFY(QFile::copy(Fixture(from), path));
        const ReadResult read = ReadWorkbook(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        // Dates are brought to one form on both sides because the CSV file holds them as shown
        // text.
        QCOMPARE(WithImportDates(read.rows), WithImportDates(xls.rows));
    }
    QVERIFY(WorkbookFilter().startsWith(QStringLiteral("所有支持的表格 (*.xls *.xlsx *.csv);;")));
}

void tst_Workbooks::unreadableWorkbooks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // the file; null: none, or made by the test
    QTest::addColumn<QString>("reason");

    const QByteArray xlsx = ReadBytes(Fixture(QStringLiteral("libreoffice-receipts.xlsx")));
    // ReadBytes() gives an empty array for an absent fixture; without this check the rows cut from
    // it would test something else than they say.
    QVERIFY(xlsx.size() > 4000);
    QTest::newRow("missing") << "a.xlsx" << QByteArray() << "文件不存在";
    // Empty but not null. unreadableWorkbooks() depends on the difference: this one is written as
    // a file of 0 bytes, while a null array means that no bytes were given.
    QTest::newRow("empty") << "a.xlsx" << QByteArray("", 0) << "文件是空的";
    QTest::newRow("xlsx cut in half") << "a.xlsx" << xlsx.left(xlsx.size() / 2) << "损坏";
    // The record that closes a zip container is at the very end, so even one byte less makes it
    // incomplete.
    QTest::newRow("xlsx without its last byte") << "a.xlsx" << xlsx.chopped(1) << "损坏";
    // Bytes spoilt inside the packed first worksheet, after its local header.
    QByteArray spoilt = xlsx;
    // The first hit is the name in the local header, since the container's directory, which
    // repeats the names, comes at the end.
    const qsizetype sheet = xlsx.indexOf("xl/worksheets/sheet1.xml");
    QVERIFY(sheet > 0);
    // The start 60 bytes on lies behind the 24-byte name, so the packed data is hit and the header
    // stays whole. Every seventh byte is changed up to 400 bytes on.
    for (qsizetype i = sheet + 60; i < sheet + 400; i += 7)
        spoilt[i] = char(spoilt[i] ^ 0x5A);
    QTest::newRow("xlsx with spoilt bytes") << "a.xlsx" << spoilt << "损坏";
    QTest::newRow("text named .xlsx") << "a.xlsx" << QByteArray("编号,姓名\n") << "损坏";
    // The same text as in the row above gets another reason under another suffix: without known
    // first bytes the name decides which format is expected.
    QTest::newRow("text named .xls") << "a.xls" << QByteArray("编号,姓名\n") << "不是 Excel 97-2003";
    QTest::newRow("unknown kind") << "a.doc" << QByteArray("编号,姓名\n") << "不是能读取的表格文件";
    QTest::newRow("CSV neither UTF-8 nor GBK") << "a.csv" << QByteArray("a,\x80\xFF\n") << "编码无法识别";
    QTest::newRow("password-protected xls (LibreOffice)")
        << "a.xls" << ReadBytes(Fixture(QStringLiteral("libreoffice-fees-password.xls"))) << "密码保护";
    // The rows from here on give null bytes; their files are made in unreadableWorkbooks(), which
    // finds them by the row's name.
    QTest::newRow("password-protected xlsx") << "a.xlsx" << QByteArray() << "密码保护";
    QTest::newRow("zip without a workbook") << "a.xlsx" << QByteArray() << "不是 Excel 工作簿（.xlsx）";
    QTest::newRow("OpenDocument spreadsheet") << "a.xlsx" << QByteArray() << "OpenDocument";
    QTest::newRow("shared string number out of range") << "a.xlsx" << QByteArray() << "损坏";
    QTest::newRow("cell beyond the last row") << "a.xlsx" << QByteArray() << "损坏";
    QTest::newRow("sheet that is not XML") << "a.xlsx" << QByteArray() << "损坏";
    QTest::newRow("too many cells") << "a.xlsx" << QByteArray() << "表格太大";
    QTest::newRow("CSV too wide and long") << "a.csv" << QByteArray() << "表格太大";
    QTest::newRow("zip bomb") << "a.xlsx" << QByteArray() << "解压后超过 256 MB";
    QTest::newRow("endless text") << "a.xlsx" << QByteArray() << "超过 100 万个字符";
}

void tst_Workbooks::unreadableWorkbooks() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    // A valid workbook to start from; the branches below spoil one thing in it. If a row's name
    // matched no branch, this workbook would be read without an error and the check on read.ok
    // would fail.
    HandWorkbook hand;
    hand.cells = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    std::optional<Parts> parts;
    if (tag == QLatin1String("password-protected xlsx")) {
        bytes = EncryptedPackage(dir.path());
        QVERIFY(!bytes.isEmpty());
    } else if (tag == QLatin1String("zip without a workbook")) {
        parts = Parts{{QStringLiteral("readme.txt"), "hello"}};
    } else if (tag == QLatin1String("OpenDocument spreadsheet")) {
        parts = Parts{{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                      {QStringLiteral("content.xml"), "<office:document-content/>"}};
    } else if (tag == QLatin1String("shared string number out of range")) {
        // The workbook has no shared strings, so number 3 points beyond the end of the list.
        hand.cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>";
    } else if (tag == QLatin1String("cell beyond the last row")) {
        // One more than the 1,048,576 rows an .xlsx sheet can have. The cell has no position of
        // its own, so the row number alone must be checked.
        hand.cells = "<row r=\"1048577\"><c><v>1</v></c></row>";
    } else if (tag == QLatin1String("sheet that is not XML")) {
        hand.cells = "<row r=\"1\"><c r=\"A1\"><v>1</c></row>";
    } else if (tag == QLatin1String("too many cells")) {
        // Two cells, far apart: the padded table would hold 16,384 × 1,048,576 cells.
        hand.cells = "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"A1048576\">"
                     "<v>1</v></c></row>";
    } else if (tag == QLatin1String("CSV too wide and long")) {
        // 3,000 commas make 3,001 fields, and 2,000 line breaks make as many rows. Padded to one
        // width that would be about 6 million cells from a file of 5,000 bytes.
        bytes = QByteArray(3000, ',') + QByteArray(2000, '\n');
    } else if (tag == QLatin1String("zip bomb")) {
        // A sheet of 270 MB of empty elements that packs into a few hundred kilobytes.
        parts = hand.ToParts();
        // Guarded by the comparison below, because the index depends on the order in ToParts().
        Part& sheet = (*parts)[6];
        QCOMPARE(sheet.name, QStringLiteral("xl/worksheets/sheet1.xml"));
        sheet.bytes = "<worksheet " + kMain + "><sheetData>";
        // 2 + 1,020 + 2 = 1,024 bytes, so 270 × 1,024 of them make 270 MB, above the limit of 256
        // MB named in the message.
        sheet.repeated = "<x" + QByteArray(1020, 'x') + "/>";
        sheet.times = 270 * 1024;
        sheet.after = "</sheetData></worksheet>";
    } else if (tag == QLatin1String("endless text")) {
        // Three million characters in one cell, against the limit of one million in the message;
        // the file itself stays small once packed.
        hand.cells = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(3000000, 'a') +
                     "</t></is></c></row>";
    }
    // Leaves three ways to make the file: the parts of a container, given bytes, or no file at all
    // for the row "missing".
    if (bytes.isNull() && !parts && tag != QLatin1String("missing"))
        parts = hand.ToParts();
    if (parts)
        QVERIFY(WriteZip(path, *parts));
    else if (!bytes.isNull())
        QVERIFY(WriteBytes(path, bytes));

    const ReadResult read = ReadWorkbook(path);
    QVERIFY(!read.ok);
    // A refused file must not hand over the rows read before the error.
    QVERIFY(read.rows.isEmpty());
    // The message starts with the path, so a user with several files knows which one is meant.
    QVERIFY2(read.error.startsWith(QStringLiteral("无法读取文件：") + path), qPrintable(read.error));
    QVERIFY2(read.error.contains(reason), qPrintable(read.error));
}

void tst_Workbooks::damagedXlsxNeverCrash() {
    // Every 23rd byte of LibreOffice's workbook spoilt in turn: the file is read (a changed text or number
    // where the container does not check) or refused with a reason, never anything else.
    const QByteArray xlsx = ReadBytes(Fixture(QStringLiteral("libreoffice-fees.xlsx")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xlsx"));
    int refused = 0;
    for (qsizetype i = 0; i < xlsx.size(); i += 23) {
        QByteArray damaged = xlsx;
        // Both masks are not zero, so the byte really changes. The step of 23 is odd, so the two
        // masks alternate: one turns all bits round, the other two of them.
        damaged[i] = char(damaged[i] ^ (i % 2 ? 0xFF : 0x41));
        QVERIFY(WriteBytes(path, damaged));
        const ReadResult read = ReadWorkbook(path);
        if (!read.ok) {
            ++refused;
            QVERIFY2(read.error.startsWith(QStringLiteral("无法读取文件：")), qPrintable(read.error));
        }
        // Whatever is read must still be a table of equal rows, since callers index cells by
        // column. After a refusal without rows the loop does nothing.
        for (const QStringList& row : read.rows)
            QCOMPARE(row.size(), read.rows.first().size());
    }
    // More than half of the changes must be noticed. With an absent fixture this reads 0 > 0 and
    // fails, so the test cannot pass without having tried anything.
    QVERIFY(refused > xlsx.size() / 23 / 2);
}

void tst_Workbooks::sampleWorkbooks() {
    // The sample workbooks hold the import's columns in order under their captions, and two example rows
    // that an import takes as they are: amounts that agree, dates it can read.
    QTemporaryDir dir;
    const ImportSamples::InstallResult first = ImportSamples::InstallSampleWorkbooks(dir.path());
    QCOMPARE(first.error, QString());
    QCOMPARE(first.written, (QStringList{"收据导入模板.xls", "学生导入模板.xls"}));

    const ReadResult receipts = ReadWorkbook(dir.filePath(QStringLiteral("收据导入模板.xls")));
    QVERIFY2(receipts.ok, qPrintable(receipts.error));
    // The captions and the two examples.
    QCOMPARE(receipts.rows.size(), 3);
    QCOMPARE(receipts.rows[0], Captions(ImportColumns::ReceiptColumns()));
    for (const QStringList& row : receipts.rows.mid(1)) {
        QCOMPARE(row.size(), 31);
        QVERIFY(!row[0].trimmed().isEmpty());
        QVERIFY(ImportDates::NormaliseDateTime(row[1]));
        for (int column : {11, 25, 26})
            QVERIFY(ImportDates::NormaliseDate(row[column]));
        // In cents: the items add up to the total; total less reduction is actual, paid plus unpaid.
        auto cents = [&row](int column) { return qRound64(row[column].toDouble() * 100); };
        qint64 items = 0;
        // The eight columns of the items, 17 to 24; 25 is already the first of the two dates after
        // them.
        for (int column = 17; column < 25; ++column)
            items += cents(column);
        QCOMPARE(items, cents(2));
        QCOMPARE(cents(2) - cents(3), cents(4));
        QCOMPARE(cents(5) + cents(6), cents(4));
    }

    const ReadResult pupils = ReadWorkbook(dir.filePath(QStringLiteral("学生导入模板.xls")));
    QVERIFY2(pupils.ok, qPrintable(pupils.error));
    QCOMPARE(pupils.rows.size(), 3);
    QCOMPARE(pupils.rows[0], Captions(ImportColumns::PupilColumns()));
    for (const QStringList& row : pupils.rows.mid(1)) {
        QCOMPARE(row.size(), 9);
        QVERIFY(!row[1].isEmpty());
        QVERIFY(ImportDates::NormaliseDate(row[3]));
    }

    // A workbook already there, filled in by the office, is never replaced.
    const QString filled = dir.filePath(QStringLiteral("收据导入模板.xls"));
    // The content is no workbook on purpose, so replacing it would be noticed at once.
    QVERIFY(WriteBytes(filled, "filled in"));
    // With one file present and the other gone, the second call has to decide for each file by
    // itself: it writes the pupils' workbook and leaves the other.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("学生导入模板.xls"))));
    const ImportSamples::InstallResult second = ImportSamples::InstallSampleWorkbooks(dir.path());
    QCOMPARE(second.written, QStringList{"学生导入模板.xls"});
    QCOMPARE(ReadBytes(filled), QByteArray("filled in"));
}

void tst_Workbooks::sampleWorkbooksFromTheProgram() {
    // The setup puts them beside the program, next to Data/.
    QTemporaryDir dir;
    // Runs the built program with a data folder as a user or setup would; RECEIPTDESK_PATH is set
    // by the build.
    const ProgramRun init =
        RunProgram(QStringLiteral(RECEIPTDESK_PATH), {QStringLiteral("--init-data"), dir.path()});
    // Both are checked because a program that did not finish has no meaningful exit code. Its
    // error output is shown when the check fails.
    QVERIFY2(init.finished && init.exitCode == 0, qPrintable(init.err));
    QVERIFY2(init.out.contains(QStringLiteral("已放入导入模板：收据导入模板.xls、学生导入模板.xls")),
             qPrintable(init.out));
    QVERIFY(ReadWorkbook(dir.filePath(QStringLiteral("收据导入模板.xls"))).ok);
    QVERIFY(ReadWorkbook(dir.filePath(QStringLiteral("学生导入模板.xls"))).ok);

    // The opposite case to sampleWorkbooks(): here the pupils' workbook is present and the
    // receipts' one is gone.
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("学生导入模板.xls")), "ours"));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("收据导入模板.xls"))));
    const ProgramRun add =
        RunProgram(QStringLiteral(RECEIPTDESK_PATH), {QStringLiteral("--add-templates"), dir.path()});
    QVERIFY2(add.finished && add.exitCode == 0, qPrintable(add.err));
    // The line break directly after the first name shows that the second is not listed, since the
    // kept file must not be reported as put there.
    QVERIFY2(add.out.contains(QStringLiteral("已放入导入模板：收据导入模板.xls\n")), qPrintable(add.out));
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("学生导入模板.xls"))), QByteArray("ours"));
    QVERIFY(ReadWorkbook(dir.filePath(QStringLiteral("收据导入模板.xls"))).ok);
}

// Runs without a GUI application, and the generated moc code is included because the class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_Workbooks)
#include "tst_workbooks.moc"
