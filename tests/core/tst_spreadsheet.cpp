/*
 * Tests the workbook functions WriteXls, WriteXlsx and ReadXls, along with the sheet naming in
 * SheetName. Most round trips go one way: a TableSource or GeneratedSource supplies cells, a
 * writer saves them in a temporary folder, and the result is read back and compared with what went
 * in. The .xls files come back through ReadXls, while .xlsx files are unpacked with the external
 * unzip program and parsed here, so that program must be on the path. Cells the writer does not
 * produce, such as booleans and formulas, are made by patching bytes of a written .xls file. Other
 * tests feed the reader LibreOffice fixtures and damaged files, or check what a cancelled or
 * refused write leaves in the folder.
 */
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <limits>

using namespace SpreadsheetFiles;

// Lets a SheetCell travel through a test data table as a QVariant, as cellRoundTrip_data needs.
// The macro specialises a Qt template, so it has to stand at global scope, outside the namespace
// below.
Q_DECLARE_METATYPE(SheetCell)

namespace {

using Table = QList<QStringList>;

// A small grid given cell by cell; rows shorter than the captions end in empty cells.
class TableSource : public SheetSource {
public:
    TableSource(QStringList captions, QList<QList<SheetCell>> rows)
        : m_captions(std::move(captions)), m_rows(std::move(rows)) {}
    int RowCount() const override { return int(m_rows.size()); }
    int ColumnCount() const override { return int(m_captions.size()); }
    QString Header(int column) const override { return m_captions.at(column); }
    // The row must exist, but value() answers a column past the end of a short row with a default
    // SheetCell. That is what lets cellRoundTrip give a row of one cell under three captions.
    SheetCell Cell(int row, int column) const override { return m_rows.at(row).value(column); }

private:
    QStringList m_captions;
    QList<QList<SheetCell>> m_rows;
};

// A large grid computed on demand; the captions are "C1", "C2", ...
class GeneratedSource : public SheetSource {
public:
    // The function should depend on nothing but row and column, because the tests work out their
    // expected values by computing the same cell a second time.
    GeneratedSource(int rows, int columns, std::function<SheetCell(int, int)> cell)
        : m_rows(rows), m_columns(columns), m_cell(std::move(cell)) {}
    int RowCount() const override { return m_rows; }
    int ColumnCount() const override { return m_columns; }
    // Columns are counted from 0 but captions from 1, so column 255 is "C256".
    QString Header(int column) const override { return QStringLiteral("C%1").arg(column + 1); }
    SheetCell Cell(int row, int column) const override { return m_cell(row, column); }

private:
    int m_rows;
    int m_columns;
    std::function<SheetCell(int, int)> m_cell;
};

QString Fixture(const QString& name) {
    return QStringLiteral(TEST_DATA_DIR "/") + name;
}

// A file that cannot be opened gives empty bytes instead of an error, so callers check the content
// they get back.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Comparing the count written with the size makes a short write a failure too. Earlier content is
// dropped, so a shorter file leaves no tail of the old one.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Hidden entries are included so that a temporary file left behind by a writer shows up even under
// a dotted name. Sorting by name makes the list comparable with a fixed one.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Rows of a CSV file without quoted fields.
Table ReadPlainCsv(const QString& path) {
    Table rows;
    // The line feed at the end of the file leaves one empty piece, which is skipped. Lines are
    // split on the line feed alone, so the CSV must not use carriage returns, which would stay in
    // the last field.
    for (const QByteArray& line : ReadBytes(path).split('\n')) {
        if (!line.isEmpty())
            rows.append(QString::fromUtf8(line).split(u','));
    }
    return rows;
}

// Anything but "xls" goes to the .xlsx writer, so the format column of a data table must hold
// exactly "xls" or "xlsx". The same text also serves as the file extension in the callers.
WriteResult Write(const QString& format, const QString& path, const SheetSource& source,
                  const Progress& progress = {}) {
    return format == QLatin1String("xls") ? WriteXls(path, source, QStringLiteral("收费"), progress)
                                          : WriteXlsx(path, source, QStringLiteral("收费"), progress);
}

// One cell of an .xlsx worksheet as the XML has it.
struct XlsxCell {
    QString type;  // the t attribute: "" for numbers, "inlineStr" or "s" for strings
    QString value; // the number as written, or the string
    // Index into the cellXfs list of styles.xml, to be passed to IsBoldStyle; 0 when the cell has
    // no s attribute.
    int style = 0;
    bool formula = false;
};

// The -p option sends the member's bare contents to standard output. A program that does not
// start, runs for more than 60 seconds or ends with an error gives empty bytes, and so does a
// member the archive does not have.
QByteArray Unzip(const QString& archive, const QString& member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return QByteArray();
    return unzip.readAllStandardOutput();
}

// The cells of the first worksheet of an .xlsx file, by reference ("A1"), read with unzip and an XML
// reader rather than the library that wrote them.
QMap<QString, XlsxCell> ReadXlsxCells(const QString& path) {
    QStringList shared;
    QXmlStreamReader strings(Unzip(path, QStringLiteral("xl/sharedStrings.xml")));
    // readNextStartElement returns false at an end tag as well as at the end of the data, hence
    // the second condition. A workbook without shared strings yields empty bytes, the reader
    // reports its end at once and the list stays empty.
    while (strings.readNextStartElement() || !strings.atEnd()) {
        // The root element is not an si, so the next round descends into it. Reading the text of
        // an si stops on its end tag, from where the next round finds its sibling. Text split into
        // formatted runs is joined, and one entry is appended per si, which keeps list positions
        // equal to the indexes the cells use.
        if (strings.isStartElement() && strings.name() == QLatin1String("si"))
            shared.append(strings.readElementText(QXmlStreamReader::IncludeChildElements));
        else if (!strings.isStartElement())
            strings.readNext();
    }

    QMap<QString, XlsxCell> cells;
    QXmlStreamReader xml(Unzip(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString reference;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("c")) {
            // The reference is remembered because the f, v and is elements that follow inside the
            // cell do not repeat it.
            reference = xml.attributes().value(QLatin1String("r")).toString();
            // Looking the cell up creates its entry, so a cell element without a value still
            // appears among the keys. xlsxHoldsTypedCells depends on this to see that an empty
            // cell was left out altogether.
            XlsxCell& cell = cells[reference];
            cell.type = xml.attributes().value(QLatin1String("t")).toString();
            cell.style = xml.attributes().value(QLatin1String("s")).toInt();
        } else if (xml.name() == QLatin1String("f")) {
            cells[reference].formula = true;
        } else if (xml.name() == QLatin1String("v")) {
            // The type was stored when the enclosing c element began, so it is known here. For
            // type "s" the number is a position in the shared strings: a v of 0 becomes the first
            // string. A position past the end gives an empty string.
            XlsxCell& cell = cells[reference];
            cell.value = xml.readElementText();
            if (cell.type == QLatin1String("s"))
                cell.value = shared.value(cell.value.toInt());
        } else if (xml.name() == QLatin1String("is")) {
            // An inline string keeps its text in child elements, so their texts are joined.
            cells[reference].value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return cells;
}

// Whether cell format index style of an .xlsx file uses a bold font.
bool IsBoldStyle(const QString& path, int style) {
    // Boldness takes two steps to find: the style picks an xf element in cellXfs, and that
    // element's fontId picks a font. Both lists are filled in document order so that positions
    // serve as indexes.
    QXmlStreamReader xml(Unzip(path, QStringLiteral("xl/styles.xml")));
    QList<bool> boldFonts;
    QList<int> formatFonts;
    QString section;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Remembering the section matters because cellStyleXfs holds xf elements as well; counting
        // those would shift the indexes of cellXfs. Font elements outside the fonts section are
        // passed over in the same way.
        if (xml.name() == QLatin1String("fonts") || xml.name() == QLatin1String("cellXfs") ||
            xml.name() == QLatin1String("cellStyleXfs"))
            section = xml.name().toString();
        else if (section == QLatin1String("fonts") && xml.name() == QLatin1String("font"))
            boldFonts.append(false);
        else if (section == QLatin1String("fonts") && xml.name() == QLatin1String("b") &&
                 !boldFonts.isEmpty())
            boldFonts.last() = true;
        else if (section == QLatin1String("cellXfs") && xml.name() == QLatin1String("xf"))
            formatFonts.append(xml.attributes().value(QLatin1String("fontId")).toInt());
    }
    // A style or font index past the end of its list counts as not bold.
    return style < formatFonts.size() && boldFonts.value(formatFonts[style]);
}

// Appends whole pieces until the length is reached, then cuts to exactly that many UTF-16 units.
// The piece must not be empty, or the loop would not end for a length above 0. For example, "abc"
// with length 4 gives "abca".
QString Repeated(const QString& piece, int length) {
    QString text;
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

// The data rows of the generated sheets: a text, a number, an integer and a text column, repeated.
SheetCell MixedCell(int row, int column) {
    // The pattern repeats after four columns, so column 5 is built like column 1. Row 12 starts
    // with the text 收据000012, padded to six digits.
    switch (column % 4) {
    case 0:
        return SheetCell::Text(QStringLiteral("收据%1").arg(row, 6, 10, QChar(u'0')));
    case 1:
        // Multiples of a quarter are exact in binary at these sizes, so no rounding blurs the
        // comparison: row 2, column 5 is 3.25.
        return SheetCell::Number(row + 0.25 * column);
    case 2:
        return SheetCell::Number(row);
    default:
        return row % 3 == 0 ? SheetCell::Empty() : SheetCell::Text(QStringLiteral("大%1班").arg(row % 7));
    }
}

// The texts ReadXls is expected to return for a row of MixedCell. Fifteen significant digits write
// these numbers out in full, without an exponent, as in 65534.25.
QStringList MixedRow(int row, int columns) {
    QStringList texts;
    for (int c = 0; c < columns; ++c) {
        const SheetCell cell = MixedCell(row, c);
        texts.append(cell.kind == SheetCell::Kind::Number ? QString::number(cell.number, 'g', 15)
                                                          : cell.text);
    }
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data runs
// first and fills a table, and the slot of the same name without the suffix then runs once per
// table row, fetching the columns by name. A failed QVERIFY or QCOMPARE returns from the slot, so
// later lines may build on what the earlier ones checked.
class tst_Spreadsheet : public QObject {
    Q_OBJECT

private slots:
    void readsWorkbooksOfAnotherProgram_data();
    void readsWorkbooksOfAnotherProgram();
    void cellRoundTrip_data();
    void cellRoundTrip();
    void longStringTableRoundTrip();
    void rowsContinueOnFurtherSheets();
    void columnsBeyond256LeftOut();
    void sheetNames_data();
    void sheetNames();
    void xlsxHoldsTypedCells();
    void xlsxRefusesTooManyRows();
    void charactersXmlCannotHoldAreReplaced_data();
    void charactersXmlCannotHoldAreReplaced();
    void cancelLeavesExistingFile_data();
    void cancelLeavesExistingFile();
    void unwritableTarget_data();
    void unwritableTarget();
    void booleanAndErrorCellsReadEmpty_data();
    void booleanAndErrorCellsReadEmpty();
    void formulaCellsReadTheirLastResult_data();
    void formulaCellsReadTheirLastResult();
    void unreadableFiles_data();
    void unreadableFiles();
    void damagedBytesNeverCrash_data();
    void damagedBytesNeverCrash();
};

void tst_Spreadsheet::readsWorkbooksOfAnotherProgram_data() {
    // The columns have to be declared before the first row, and the values of a row follow in this
    // order. QFETCH asks for them by the same names and types.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<Table>("expected");
    QTest::addColumn<QStringList>("sheetNames");

    // The formula (C5, =C2+C3) reads as the result LibreOffice saved with it; the boolean (B5), which
    // LibreOffice stores as the number 1 in a boolean format, as "1". The formatted empty cell at K6 adds
    // neither a row nor columns; the empty row 4 stays.
    QTest::newRow("fees, first sheet")
        << QStringLiteral("libreoffice-fees.xls") << 0
        << Table{{"编号", "姓名", "金额", "数量", "日期", "时间", "备注", "电话", "号码"},
                 {"0012", "张小明", "12.5", "3", "2024-03-01", "2024-03-01 08:30:00", "=1+2", "13800138000",
                  "13800138000"},
                 {"0013", "李 华", "1200", "", "2024-12-31", "2024-12-31 23:59:59", "-5 元（退）", "",
                  "-0.75"},
                 {"", "", "", "", "", "", "", "", ""},
                 {"0014", "1", "1212.5", "0.125", "", "", "", "", ""}}
        << QStringList{"收费", "第二页"};
    QTest::newRow("fees, second sheet")
        << QStringLiteral("libreoffice-fees.xls") << 1 << Table{{"名称", "值"}, {"甲", "1"}}
        << QStringList{"收费", "第二页"};
    // The expected rows come from the CSV fixture of the same base name, so the two files have to
    // be changed together.
    QTest::newRow("roster with a string table over several records")
        << QStringLiteral("libreoffice-roster.xls") << 0
        << ReadPlainCsv(Fixture(QStringLiteral("libreoffice-roster.csv")))
        << QStringList{"libreoffice-roster"};
}

void tst_Spreadsheet::readsWorkbooksOfAnotherProgram() {
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(Table, expected);
    QFETCH(QStringList, sheetNames);

    const ReadResult read = ReadXls(Fixture(file), sheet);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.sheetNames, sheetNames);
    // Equal sizes are established first, so indexing read.rows in the loop stays in range.
    // Comparing row by row lets a failure point at the row that differs.
    QCOMPARE(read.rows.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        QCOMPARE(read.rows[r], expected[r]);
}

void tst_Spreadsheet::cellRoundTrip_data() {
    QTest::addColumn<SheetCell>("cell");
    QTest::addColumn<QString>("expected");

    QTest::newRow("decimal") << SheetCell::Number(12.5) << "12.5";
    QTest::newRow("integer") << SheetCell::Number(3) << "3";
    QTest::newRow("negative") << SheetCell::Number(-7.25) << "-7.25";
    // As doubles, 0.1 + 0.2 comes to 0.30000000000000004; the reader must round that noise away
    // when it turns the number into text.
    QTest::newRow("sum with binary noise") << SheetCell::Number(0.1 + 0.2) << "0.3";
    // Too large for a 32-bit integer, so it shows that the digits survive without being squeezed
    // into one.
    QTest::newRow("phone number as a number") << SheetCell::Number(13800138000.0) << "13800138000";
    // This value and the small one in the next row are expected as plain digits, not as 1e+20 and
    // 1.5e-05.
    QTest::newRow("large") << SheetCell::Number(1e20) << "100000000000000000000";
    QTest::newRow("small") << SheetCell::Number(0.000015) << "0.000015";
    QTest::newRow("many digits") << SheetCell::Number(123456789.123) << "123456789.123";
    // The sign of a negative zero must not reach the text as "-0".
    QTest::newRow("negative zero") << SheetCell::Number(-0.0) << "0";
    QTest::newRow("not a number is left empty")
        << SheetCell::Number(std::numeric_limits<double>::quiet_NaN()) << "";
    QTest::newRow("Chinese") << SheetCell::Text(QStringLiteral("张小明（大一班）")) << "张小明（大一班）";
    // This text and the next three start with characters a spreadsheet program may take for a
    // formula. They must come back unchanged, with no protecting character added.
    QTest::newRow("formula-like text") << SheetCell::Text(QStringLiteral("=1+2")) << "=1+2";
    QTest::newRow("plus sign") << SheetCell::Text(QStringLiteral("+86 138")) << "+86 138";
    QTest::newRow("minus sign") << SheetCell::Text(QStringLiteral("-5")) << "-5";
    QTest::newRow("at sign") << SheetCell::Text(QStringLiteral("@备注")) << "@备注";
    QTest::newRow("leading zeros") << SheetCell::Text(QStringLiteral("0012")) << "0012";
    QTest::newRow("blanks, tab and line break")
        << SheetCell::Text(QStringLiteral(" 甲\t乙\n丙 ")) << QStringLiteral(" 甲\t乙\n丙 ");
    QTest::newRow("outside the basic plane") << SheetCell::Text(QStringLiteral("𠀀😀")) << "𠀀😀";
    // A high surrogate with no low one after it is not a valid character, so U+FFFD takes its
    // place; the x behind it is kept.
    QTest::newRow("lone surrogate replaced")
        << SheetCell::Text(QString(QChar(0xD800)) + u'x') << QStringLiteral("\uFFFDx");
    QTest::newRow("empty text") << SheetCell::Text(QString()) << "";
    QTest::newRow("empty") << SheetCell::Empty() << "";
    // 4110 UTF-16 units, 1370 copies of three characters, is the longest cell text these rows
    // expect the .xls writer to keep. The next row adds two characters and expects them to be
    // gone.
    const QString longest = Repeated(QStringLiteral("长文本"), 4110);
    QTest::newRow("longest text kept whole") << SheetCell::Text(longest) << longest;
    QTest::newRow("longer text cut") << SheetCell::Text(longest + QStringLiteral("多余")) << longest;
    // The cut falls at the same 4110 for Latin text, so the limit counts characters, not the bytes
    // they take up.
    QTest::newRow("long Latin text cut")
        << SheetCell::Text(Repeated(QStringLiteral("abc"), 9000)) << Repeated(QStringLiteral("abc"), 4110);
    // The emoji takes two units, making 4111. A plain cut at 4110 would leave half of it behind,
    // so the whole pair goes and 4109 units remain.
    QTest::newRow("cut does not part a surrogate pair")
        << SheetCell::Text(Repeated(QStringLiteral("a"), 4109) + QStringLiteral("😀"))
        << Repeated(QStringLiteral("a"), 4109);
}

void tst_Spreadsheet::cellRoundTrip() {
    QFETCH(SheetCell, cell);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cell.xls"));

    // The cell sits between two others, in the second of three rows.
    const TableSource source({QStringLiteral("前"), QStringLiteral("值"), QStringLiteral("后")},
                             {{SheetCell::Number(1)},
                              {SheetCell::Text(QStringLiteral("左")), cell, SheetCell::Number(2)},
                              {SheetCell::Number(3)}});
    const WriteResult written = WriteXls(path, source, QStringLiteral("收费"));
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(written.sheets, 1);
    // A successful write can still carry a message, as columnsBeyond256LeftOut shows, so its
    // absence is checked separately. This also means that shortening a long text is not reported.
    QVERIFY(written.error.isEmpty());

    const ReadResult read = ReadXls(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    // The one-cell rows come back filled up to three columns. The extra parentheses are needed
    // because the preprocessor would otherwise split the macro's arguments at the commas inside
    // the braces.
    QCOMPARE(read.rows, (Table{{"前", "值", "后"}, {"1", "", ""}, {"左", expected, "2"}, {"3", "", ""}}));
}

void tst_Spreadsheet::longStringTableRoundTrip() {
    // Hundreds of texts of many lengths, Latin (stored one byte a character) and Chinese (two), some
    // repeated, fill the string table's records so that strings are split between records at many places.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strings.xls"));
    // Used both to fill the sheet and to check it, so the two cannot drift apart.
    const auto text = [](int row, int column) {
        switch (column) {
        case 0:
            // The product and remainder are taken before the 1 is added, so lengths run from 1 to
            // 1500: row 41 gives 1517 % 1500 + 1 = 18. The Chinese column reaches at most 2100.
            // Both stay below the 4110 at which the writer cuts texts.
            return Repeated(QStringLiteral("receipt-%1;").arg(row), 1 + row * 37 % 1500);
        case 1:
            return Repeated(QStringLiteral("学生%1，").arg(row), 1 + row * 53 % 2100);
        default:
            // Just five different texts, shared by 400 rows, so the same string is referred to
            // many times.
            return QStringLiteral("重复%1").arg(row % 5);
        }
    };
    const GeneratedSource source(400, 3,
                                 [&](int row, int column) { return SheetCell::Text(text(row, column)); });
    const WriteResult written = WriteXls(path, source, QStringLiteral("收费"));
    QVERIFY2(written.ok, qPrintable(written.error));

    const ReadResult read = ReadXls(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    // The caption row and 400 data rows; data row r is therefore found at index r + 1.
    QCOMPARE(read.rows.size(), 401);
    for (int row = 0; row < 400; ++row) {
        for (int column = 0; column < 3; ++column)
            QCOMPARE(read.rows[row + 1][column], text(row, column));
    }
}

void tst_Spreadsheet::rowsContinueOnFurtherSheets() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.xls"));
    // With its caption row, a sheet of 65536 rows has room for 65535 data rows. The five beyond
    // that must go to a second sheet.
    const int rows = 65535 + 5;
    const GeneratedSource source(rows, 8, MixedCell);
    QList<qint64> reported;
    const WriteResult written =
        WriteXls(path, source, QStringLiteral("收费"), [&](qint64 done, qint64 total) {
            // Returning false would cancel the export, so this also checks the total: a wrong one
            // makes the write fail.
            reported.append(done);
            return total == rows;
        });
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(written.sheets, 2);
    QVERIFY(reported.size() > 10);
    QVERIFY(std::is_sorted(reported.cbegin(), reported.cend()));
    QCOMPARE(reported.last(), qint64(rows));

    // The workbook is large enough to need the FAT sector list to go on beyond the file header.
    const QByteArray bytes = ReadBytes(path);
    // Bytes 72 to 75 of a compound file header count the sectors that continue the FAT sector
    // list. The header itself has room for 109 FAT sectors, which cover 109 * 128 * 512 = 7143424
    // bytes. Should the test data shrink below that, this line fails, so the longer list does not
    // go untested unnoticed.
    QVERIFY(qFromLittleEndian<quint32>(bytes.constData() + 72) > 0);

    const QStringList header{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"};
    const ReadResult first = ReadXls(path, 0);
    QVERIFY2(first.ok, qPrintable(first.error));
    QCOMPARE(first.sheetNames, (QStringList{"收费", "收费2"}));
    QCOMPARE(first.rows.size(), 65536);
    QCOMPARE(first.rows[0], header);
    QCOMPARE(first.rows[1], MixedRow(0, 8));
    // The last row of the full sheet: index 65535 is data row 65534, because the captions take
    // index 0.
    QCOMPARE(first.rows[65535], MixedRow(65534, 8));

    const ReadResult second = ReadXls(path, 1);
    QVERIFY2(second.ok, qPrintable(second.error));
    QCOMPARE(second.rows.size(), 6);
    QCOMPARE(second.rows[0], header);
    // The second sheet repeats the captions and then goes on without a gap or a repeated row: r =
    // 1 is data row 65535, the one after the last row of the first sheet.
    for (int r = 1; r <= 5; ++r)
        QCOMPARE(second.rows[r], MixedRow(65534 + r, 8));

    // Sheets are numbered from 0 in the call but from 1 in the message, so asking for 2 is
    // answered with "第 3 个".
    const ReadResult third = ReadXls(path, 2);
    QVERIFY(!third.ok);
    QVERIFY2(third.error.contains(QStringLiteral("没有第 3 个工作表")), qPrintable(third.error));
}

void tst_Spreadsheet::columnsBeyond256LeftOut() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.xls"));
    const GeneratedSource source(2, 300,
                                 [](int row, int column) { return SheetCell::Number(row * 1000 + column); });
    const WriteResult written = WriteXls(path, source, QStringLiteral("收费"));
    // Leaving out columns does not count as failure: ok stays true, and the message names both the
    // limit of 256 and the 300 columns offered.
    QVERIFY(written.ok);
    QVERIFY2(written.error.contains(QStringLiteral("256")) && written.error.contains(QStringLiteral("300")),
             qPrintable(written.error));

    const ReadResult read = ReadXls(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.rows.size(), 3);
    QCOMPARE(read.rows[0].size(), 256);
    QCOMPARE(read.rows[0][255], QStringLiteral("C256"));
    // Index 2 is data row 1, so its last kept cell holds 1 * 1000 + 255.
    QCOMPARE(read.rows[2][255], QStringLiteral("1255"));
}

void tst_Spreadsheet::sheetNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "收费明细" << 1 << 1 << "收费明细";
    // With the same name, sheet 1 gets no number and sheet 3 gets its own appended.
    QTest::newRow("further sheets numbered") << "收费明细" << 3 << 3 << "收费明细3";
    // Forbidden characters are replaced one for one, so the length does not change. The five
    // underscores at the end stand for the closing bracket, colon, asterisk, question mark and
    // backslash.
    QTest::newRow("forbidden characters") << "2024/03 [上]:*?\\" << 1 << 1 << "2024_03 _上_____";
    // Apostrophes are replaced at the two ends of a name; the next row shows that one inside is
    // kept.
    QTest::newRow("apostrophes at the ends") << "'收费'" << 1 << 1 << "_收费_";
    QTest::newRow("apostrophe inside kept") << "张三's" << 1 << 1 << "张三's";
    QTest::newRow("control character") << "甲\t乙" << 1 << 1 << "甲_乙";
    QTest::newRow("cut to 31") << QString(40, u'名') << 1 << 1 << QString(31, u'名');
    // The room for the number follows from the count, not from the sheet's own number. Twelve
    // sheets need two digits, so 31 - 2 = 29 characters remain even for the first sheet, which
    // carries no number.
    QTest::newRow("cut for the number, first sheet too")
        << QString(40, u'名') << 1 << 12 << QString(29, u'名');
    QTest::newRow("cut for the number, later sheet")
        << QString(40, u'名') << 12 << 12 << QString(29, u'名') + QStringLiteral("12");
    QTest::newRow("no name") << "" << 1 << 1 << "Sheet1";
    QTest::newRow("no name, later sheet") << "" << 2 << 2 << "Sheet2";
}

void tst_Spreadsheet::sheetNames() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(SheetName(name, number, count), expected);
}

void tst_Spreadsheet::xlsxHoldsTypedCells() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cells.xlsx"));
    // Longer than an .xlsx cell may hold; the check on C4 below expects 32767 characters of it to
    // remain.
    const QString longText = Repeated(QStringLiteral("长"), 40000);
    const TableSource source(
        {QStringLiteral("编号"), QStringLiteral("金额"), QStringLiteral("备注")},
        {{SheetCell::Text(QStringLiteral("0012")), SheetCell::Number(12.5),
          SheetCell::Text(QStringLiteral("=1+2"))},
         {SheetCell::Text(QStringLiteral("张小明")), SheetCell::Number(13800138000.0), SheetCell::Empty()},
         {SheetCell::Text(QStringLiteral("甲\t乙\n丙")), SheetCell::Number(-0.75),
          SheetCell::Text(longText)}});
    QList<qint64> reported;
    const WriteResult written =
        WriteXlsx(path, source, QStringLiteral("收费"), [&](qint64 done, qint64 total) {
            reported.append(done);
            return total == 3;
        });
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(written.sheets, 1);
    // Three rows are too few for intermediate reports, so the callback runs once, with the final
    // count.
    QCOMPARE(reported, QList<qint64>{3});

    const QMap<QString, XlsxCell> cells = ReadXlsxCells(path);
    QVERIFY2(!cells.isEmpty(), "unzip could not read the workbook");
    // C3 is missing from the list because an empty cell must not be written at all. QMap sorts its
    // keys as strings, which is why the cells are listed column by column.
    QCOMPARE(cells.keys(), (QStringList{"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C1", "C2", "C4"}));
    // Either way of storing a string is accepted, so the test does not depend on which one the
    // writing library picks. A formula element would mean that "=1+2" had been stored as something
    // to calculate.
    const auto isText = [](const XlsxCell& cell) {
        return (cell.type == QLatin1String("inlineStr") || cell.type == QLatin1String("s")) && !cell.formula;
    };
    for (const char* reference : {"A1", "B1", "C1"}) {
        QVERIFY2(isText(cells[reference]), qPrintable(reference));
        QVERIFY2(IsBoldStyle(path, cells[reference].style), qPrintable(reference));
    }
    QCOMPARE(cells["A1"].value, QStringLiteral("编号"));
    QVERIFY(!IsBoldStyle(path, cells["A2"].style));
    for (const auto& [reference, text] :
         {std::pair{"A2", "0012"}, {"C2", "=1+2"}, {"A3", "张小明"}, {"A4", "甲\t乙\n丙"}}) {
        QVERIFY2(isText(cells[reference]), reference);
        QCOMPARE(cells[reference].value, QString::fromUtf8(text));
    }
    QCOMPARE(cells["C4"].value, longText.left(32767));
    for (const auto& [reference, number] : {std::pair{"B2", 12.5}, {"B3", 13800138000.0}, {"B4", -0.75}}) {
        // A reference that is not in the map would also give an empty type, but the key list
        // compared above has already shown that these cells exist.
        QVERIFY2(cells[reference].type.isEmpty() && !cells[reference].formula, reference);
        QCOMPARE(cells[reference].value.toDouble(), number);
    }
}

void tst_Spreadsheet::charactersXmlCannotHoldAreReplaced_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("xls") << "xls";
    QTest::newRow("xlsx") << "xlsx";
}

// A text holding a character an XML 1.0 document cannot carry made an .xlsx whose sheet was not well-formed
// (Excel refuses the whole file). Both writers store such characters as U+FFFD, in cells, captions and the
// sheet's name.
void tst_Spreadsheet::charactersXmlCannotHoldAreReplaced() {
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.") + format);
    // Traced through: U+FFFF, U+0001, U+000B, U+FFFE and the lone low surrogate U+DC00 become five
    // U+FFFD. Tab and line feed are allowed in XML and stay, U+001F becomes a sixth U+FFFD, and
    // the emoji is a proper surrogate pair and stays whole.
    const QString odd = QStringLiteral("a") + QChar(0xFFFF) + QChar(0x0001) + QChar(0x000B) + QChar(0xFFFE) +
                        QChar(0xDC00) + QStringLiteral("\t\n") + QChar(0x1F) + QStringLiteral("😀b");
    const QString kept = QStringLiteral("a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\t\n\uFFFD😀b");
    const TableSource source({odd}, {{SheetCell::Text(odd)}});
    // Calls the writers directly because Write has a fixed sheet name, and here the name has to
    // hold the odd characters too.
    const WriteResult written =
        format == QLatin1String("xls") ? WriteXls(path, source, odd) : WriteXlsx(path, source, odd);
    QVERIFY2(written.ok, qPrintable(written.error));
    if (format == QLatin1String("xls")) {
        const ReadResult read = ReadXls(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.rows, (Table{{kept}, {kept}}));
        return;
    }
    // The first part holds the captions and cells, the second the sheet's name.
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/workbook.xml"}) {
        QXmlStreamReader xml(Unzip(path, QString::fromLatin1(part)));
        // The stream reader notices an error when it gets there, so the part must be read to its
        // end before hasError means anything. A part that could not be unpacked fails as well,
        // because empty data is not a document.
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(QString::fromLatin1(part) + u' ' + xml.errorString()));
    }
    const QMap<QString, XlsxCell> cells = ReadXlsxCells(path);
    QCOMPARE(cells.value(QStringLiteral("A1")).value, kept);
    QCOMPARE(cells.value(QStringLiteral("A2")).value, kept);
}

void tst_Spreadsheet::xlsxRefusesTooManyRows() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.xlsx"));
    // One row more than fits: 1048576 data rows and the captions would need 1048577 rows, while
    // the sheet ends at 1048576. The error therefore names 1048575 as the limit. Cells are
    // computed on request, so the source takes up next to no memory.
    const GeneratedSource source(1048576, 1, [](int, int) { return SheetCell::Number(1); });
    const WriteResult written = WriteXlsx(path, source, QStringLiteral("收费"));
    QVERIFY(!written.ok);
    QVERIFY2(written.error.contains(QStringLiteral("1048575")), qPrintable(written.error));
    // The refusal must leave nothing in the folder, not even a temporary file.
    QCOMPARE(Entries(dir.path()), QStringList());
}

void tst_Spreadsheet::cancelLeavesExistingFile_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("xls") << "xls";
    QTest::newRow("xlsx") << "xlsx";
}

void tst_Spreadsheet::cancelLeavesExistingFile() {
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fees.") + format);
    QVERIFY(WriteBytes(path, "the earlier export"));
    // Enough rows for the writer to report progress at least twice, which the cancelling below
    // needs.
    const GeneratedSource source(10000, 4, MixedCell);

    int calls = 0;
    // Agrees to the first report and refuses the second. The count of exactly 2 checked below
    // shows that the writer stops asking once it has been refused.
    const WriteResult cancelled = Write(format, path, source, [&](qint64, qint64) { return ++calls < 2; });
    QVERIFY(!cancelled.ok);
    QVERIFY(cancelled.cancelled);
    QCOMPARE(calls, 2);
    QCOMPARE(ReadBytes(path), QByteArray("the earlier export"));
    // The old file must be the sole entry, so a partly written temporary file would be noticed
    // here.
    QCOMPARE(Entries(dir.path()), QStringList{QFileInfo(path).fileName()});

    // Written to the end, the new workbook takes the old file's place.
    const WriteResult written = Write(format, path, source);
    QVERIFY2(written.ok, qPrintable(written.error));
    QVERIFY(!written.cancelled);
    QCOMPARE(Entries(dir.path()), QStringList{QFileInfo(path).fileName()});
    if (format == QLatin1String("xls")) {
        const ReadResult read = ReadXls(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.rows.size(), 10001);
    } else {
        // Worksheet row 1 holds the captions, so A10001 is data row 9999, with the text 收据009999.
        QCOMPARE(ReadXlsxCells(path).value(QStringLiteral("A10001")).value, MixedCell(9999, 0).text);
    }
}

void tst_Spreadsheet::unwritableTarget_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("xls") << "xls";
    QTest::newRow("xlsx") << "xlsx";
}

void tst_Spreadsheet::unwritableTarget() {
    QFETCH(QString, format);
    QTemporaryDir dir;
    const TableSource source({QStringLiteral("值")}, {{SheetCell::Number(1)}});

    // The folder "gone" does not exist, and the check on the entries below makes sure that the
    // writer does not create it.
    const QString missing = dir.filePath(QStringLiteral("gone/fees.") + format);
    const WriteResult written = Write(format, missing, source);
    QVERIFY(!written.ok);
    QVERIFY2(written.error.startsWith(QStringLiteral("无法写入文件：") + missing) &&
                 written.error.contains(QStringLiteral("文件夹不存在")),
             qPrintable(written.error));
    QCOMPARE(Entries(dir.path()), QStringList());

    // A folder the user may not write to (root may write anywhere, so this runs as another user).
    // (Not the program's Data folder, where no export may go.)
    TestFolder folder;
    QVERIFY(QDir(folder.Path()).mkdir(QStringLiteral("out")));
    const QString locked = folder.DataPath(QStringLiteral("out/fees.") + format);
    QVERIFY(QFile::setPermissions(folder.DataPath(QStringLiteral("out")),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // The lambda returns its verdict as a bool because QVERIFY contains a plain return and cannot
    // be used in a lambda with a result. The optional is checked for a value before it is
    // dereferenced.
    const std::optional<bool> refused = RunUnprivileged([&] {
        const WriteResult result = Write(format, locked, source);
        return !result.ok && result.error.startsWith(QStringLiteral("无法写入文件："));
    });
    // The folder is made writable again before the checks: a failing QVERIFY leaves the function
    // at once and would otherwise leave the folder locked. The next part also needs to create a
    // file in it.
    QFile::setPermissions(folder.DataPath(QStringLiteral("out")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(refused.has_value());
    QVERIFY(*refused);
    QVERIFY(!QFile::exists(locked));

    // A read-only file in a folder the user may write to is not replaced.
    const QString readOnly = folder.DataPath(QStringLiteral("out/readonly.") + format);
    QVERIFY(WriteBytes(readOnly, "kept"));
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadOther));
    // Other users may now write to the folder, so the refusal has to come from the file's own
    // permissions. Without such a check, a writer that puts a finished file in place by renaming
    // could replace a read-only one, since renaming needs rights on the folder, not on the file.
    QVERIFY(QFile::setPermissions(folder.DataPath(QStringLiteral("out")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther));
    const std::optional<bool> kept = RunUnprivileged([&] {
        const WriteResult result = Write(format, readOnly, source);
        return !result.ok && result.error == QStringLiteral("无法写入文件：%1（文件是只读的）").arg(readOnly);
    });
    QVERIFY(kept.has_value());
    QVERIFY(*kept);
    QCOMPARE(ReadBytes(readOnly), QByteArray("kept"));
    // Besides the untouched content, no second file may remain next to it.
    QCOMPARE(Entries(folder.DataPath(QStringLiteral("out"))), QStringList{QFileInfo(readOnly).fileName()});
}

void tst_Spreadsheet::booleanAndErrorCellsReadEmpty_data() {
    QTest::addColumn<quint8>("value");
    QTest::addColumn<bool>("isError");

    QTest::newRow("true") << quint8(1) << false;
    QTest::newRow("false") << quint8(0) << false;
    QTest::newRow("#DIV/0!") << quint8(0x07) << true;
}

namespace {

// Our own workbook of a header row (甲, 乙) and one row (4242.5, 7) at path, as bytes, and where in them the
// NUMBER record of the cell 4242.5 starts (-1 when it was not written): the tests turn that record into
// cells our writer never writes.
qsizetype WriteMarkedWorkbook(const QString& path, QByteArray& bytes) {
    const TableSource source({QStringLiteral("甲"), QStringLiteral("乙")},
                             {{SheetCell::Number(4242.5), SheetCell::Number(7)}});
    if (!WriteXls(path, source, QStringLiteral("收费")).ok)
        return -1;
    bytes = ReadBytes(path);
    const double marker = 4242.5;
    // Searches for the eight bytes as the double lies in memory, which matches the little-endian
    // file on a little-endian machine.
    const qsizetype number = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(&marker), 8));
    // Ten bytes come before the value: four of record header, then row, column and format with two
    // each. The header must be type 0x0203 with length 14, that is 6 + 8, so bytes that merely
    // happen to look like the number are not taken for the cell. The lower bound keeps the start
    // of the slice from becoming negative.
    return number >= 10 && bytes.mid(number - 10, 4) == QByteArray("\x03\x02\x0E\x00", 4) ? number - 10 : -1;
}

// Header of type and data length, two little-endian bytes each, then the data. Five bytes under
// type 0x003C thus begin 3C 00 05 00. The length has 16 bits, so the data must stay below 65536
// bytes.
QByteArray Record(quint16 type, const QByteArray& data) {
    QByteArray record(4, '\0');
    qToLittleEndian(type, record.data());
    qToLittleEndian(quint16(data.size()), record.data() + 2);
    return record + data;
}

// The result bytes of a FORMULA record that is not a number: a mark, a value, then 0xFFFF.
QByteArray Marked(quint8 mark, quint8 value = 0) {
    // Always eight bytes, the space a double would take: Marked(2, 0x07) is 02 00 07 00 00 00 FF
    // FF. With 0xFFFF at its upper end the pattern read as a double is not a number, so it cannot
    // be confused with an ordinary result. The explicit 5 is needed because the literal contains
    // zero bytes.
    return QByteArray(1, char(mark)) + '\0' + char(value) + QByteArray("\0\0\0\xFF\xFF", 5);
}

QByteArray NumberResult(double value) {
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A string of a STRING or CONTINUE record: its characters in 8 bits (Latin-1) or in UTF-16.
QByteArray Characters(const QString& text, bool wide) {
    // The leading byte tells the width and belongs to each piece, so a continued string may change
    // width halfway. The 8-bit form requires text that fits into Latin-1.
    QByteArray bytes(1, wide ? '\x01' : '\0');
    if (wide)
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    else
        bytes.append(text.toLatin1());
    return bytes;
}

QByteArray StringRecord(const QString& whole, const QString& first, bool wide) {
    // The count is that of the whole text even when this record carries just its first part. A
    // caller that passes a shorter first part must append the rest in a CONTINUE record.
    QByteArray data(2, '\0');
    qToLittleEndian(quint16(whole.size()), data.data());
    return Record(0x0207, data + Characters(first, wide));
}

} // namespace

void tst_Spreadsheet::booleanAndErrorCellsReadEmpty() {
    // Excel stores booleans and error values in BOOLERR records. We write none, so a number record of ours
    // is turned into one: its type changes and its first two data bytes after the cell's position and
    // format become the value and the error flag (the rest of the record is left over and ignored).
    QFETCH(quint8, value);
    QFETCH(bool, isError);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boolean.xls"));
    QByteArray bytes;
    const qsizetype record = WriteMarkedWorkbook(path, bytes);
    // A result of -1 means the workbook or the record was not as expected; patching at that
    // position would go wrong.
    QVERIFY(record > 0);
    // The low byte of the type: 0x0203 becomes 0x0205, while the high byte stays. The length is
    // left alone, so the next record is still found where it was.
    bytes[record] = 0x05;
    bytes[record + 10] = char(value);
    bytes[record + 11] = char(isError ? 1 : 0);
    QVERIFY(WriteBytes(path, bytes));

    const ReadResult read = ReadXls(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    // The 7 beside the changed cell must still be read, which shows that the reader got past the
    // altered record correctly.
    QCOMPARE(read.rows, (Table{{"甲", "乙"}, {"", "7"}}));
}

void tst_Spreadsheet::formulaCellsReadTheirLastResult_data() {
    QTest::addColumn<QByteArray>("result");  // bytes 6 to 13 of the FORMULA record
    QTest::addColumn<QByteArray>("follows"); // records after it
    QTest::addColumn<QString>("expected");

    // Mark 0 says that the result is a text, which follows in a record of its own.
    const QByteArray text = Marked(0);
    QTest::newRow("number") << NumberResult(3280) << QByteArray() << "3280";
    QTest::newRow("number as the other numbers") << NumberResult(0.1 + 0.2) << QByteArray() << "0.3";
    QTest::newRow("negative decimal") << NumberResult(-1000.5) << QByteArray() << "-1000.5";
    QTest::newRow("text in 8 bits") << text << StringRecord("R-007 ", "R-007 ", false) << "R-007 ";
    QTest::newRow("text in UTF-16") << text << StringRecord("张小明", "张小明", true) << "张小明";
    // The STRING record announces six characters but carries two, in UTF-16. The CONTINUE record
    // supplies the other four under a width byte of its own, and the reader must go on counting
    // characters across the change.
    QTest::newRow("text continued, then in 8 bits")
        << text << StringRecord("张小abcd", "张小", true) + Record(0x003C, Characters("abcd", false))
        << "张小abcd";
    // Another record stands between the formula and its text, so the reader must not expect the
    // STRING record to follow directly.
    QTest::newRow("text after the record of a shared formula")
        << text << Record(0x04BC, QByteArray(10, '\0')) + StringRecord("共享", "共享", true) << "共享";
    // The text is missing and the next record belongs to the neighbouring cell; the reader must
    // leave this cell empty and still find the 7.
    QTest::newRow("text without its STRING record") << text << QByteArray() << "";
    QTest::newRow("boolean") << Marked(1, 1) << QByteArray() << "";
    QTest::newRow("error value") << Marked(2, 0x07) << QByteArray() << "";
    QTest::newRow("empty text") << Marked(3) << QByteArray() << "";
}

void tst_Spreadsheet::formulaCellsReadTheirLastResult() {
    // Our writer writes no formulas: the number record of the first cell is replaced by a FORMULA record
    // (the formula "=1" with the given result) and the records after it. Our writer pads a small workbook
    // stream with zeros to 4 KB, so the stream keeps its size when the padding after its end is given up.
    QFETCH(QByteArray, result);
    QFETCH(QByteArray, follows);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formula.xls"));
    QByteArray bytes;
    const qsizetype record = WriteMarkedWorkbook(path, bytes);
    QVERIFY(record > 0);
    // These two values rest on the layout our writer gives a small file: the workbook stream
    // directly after the 512-byte header, padded to 4096 bytes. Another layout would send the
    // patch to the wrong place.
    const qsizetype streamStart = 512;
    const qsizetype streamSize = 4096;

    const QByteArray cell = bytes.mid(record + 4, 6); // row, column, format
    // After the cell's position and format come the 8 result bytes, 6 zero bytes, and the
    // formula's length of 3 with its three bytes. That makes 25 bytes of data, 29 with the record
    // header.
    const QByteArray formula =
        cell + result + QByteArray(2 + 4, '\0') + QByteArray("\x03\x00\x1E\x01\x00", 5);
    QByteArray stream = bytes.mid(streamStart, streamSize);
    // The 18 bytes replaced are the NUMBER record, 4 of header and 14 of data. With no records
    // following, the stream grows by 29 - 18 = 11 bytes.
    stream.replace(record - streamStart, 18, Record(0x0006, formula) + follows);
    const QByteArray padding = stream.right(stream.size() - streamSize);
    // What is cut off to restore the size must be zeros alone, otherwise real records would be
    // lost along with it.
    QCOMPARE(padding, QByteArray(padding.size(), '\0'));
    stream.chop(padding.size());
    // The stream keeps its length, so the sector tables and sizes elsewhere in the file remain
    // right without being touched.
    bytes.replace(streamStart, streamSize, stream);
    QVERIFY(WriteBytes(path, bytes));

    const ReadResult read = ReadXls(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.rows, (Table{{"甲", "乙"}, {expected, "7"}}));
}

void tst_Spreadsheet::unreadableFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // the file's contents; none: no file
    QTest::addColumn<QString>("reason");

    const QByteArray fees = ReadBytes(Fixture(QStringLiteral("libreoffice-fees.xls")));
    QTest::newRow("missing") << "fees.xls" << QByteArray() << "文件不存在";
    // The explicit length makes a byte array that is empty but not null. unreadableFiles writes a
    // file of no bytes for it, while for a null array it writes none.
    QTest::newRow("empty") << "fees.xls" << QByteArray("", 0) << "文件是空的";
    QTest::newRow("text named .xls") << "fees.xls" << QByteArray("编号,姓名\n0012,张小明\n")
                                     << "不是 Excel 97-2003";
    // Null here because unreadableFiles builds this file itself, recognising the row by its name;
    // the "folder" row works the same way.
    QTest::newRow("workbook of the newer format") << "fees.xls" << QByteArray() << ".xlsx 文件";
    QTest::newRow("header only") << "fees.xls" << fees.left(512) << "损坏";
    // The header survives this cut and the next one, but sectors it leads to are gone, so the
    // reader must check positions against the real size of the file.
    QTest::newRow("cut in the middle") << "fees.xls" << fees.left(fees.size() / 2) << "损坏";
    QTest::newRow("last sector missing") << "fees.xls" << fees.left(fees.size() - 512) << "损坏";
    // Renames the stream by changing the first letter of its UTF-16 name. The structure around it
    // stays intact, so the refusal must come from the missing stream. The lengths of 16 are given
    // because the names contain zero bytes.
    QTest::newRow("compound file without a workbook")
        << "fees.xls"
        << QByteArray(fees).replace(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16),
                                    QByteArray("X\0o\0r\0k\0b\0o\0o\0k\0", 16))
        << "不是 Excel 97-2003";
    QTest::newRow("folder") << "folder.xls" << QByteArray() << "不是文件";

    // Our own workbook with its DATEMODE record turned into FILEPASS, the mark of an encrypted workbook.
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.xls"));
    QVERIFY(
        WriteXls(ours, TableSource({QStringLiteral("值")}, {{SheetCell::Number(1)}}), QStringLiteral("收费"))
            .ok);
    QByteArray encrypted = ReadBytes(ours);
    const qsizetype dateMode = encrypted.indexOf(QByteArray("\x22\x00\x02\x00\x00\x00", 6));
    // The record has to lie behind the 512-byte file header; this also rules out -1, which indexOf
    // gives when nothing is found.
    QVERIFY(dateMode > 512);
    encrypted[dateMode] = 0x2F;
    QTest::newRow("encrypted") << "fees.xls" << encrypted << "密码保护";
}

void tst_Spreadsheet::unreadableFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // The names compared here must match the rows of the data function. A row renamed there alone
    // would fall through to the general case.
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    if (tag == QLatin1String("workbook of the newer format")) {
        const TableSource source({QStringLiteral("值")}, {{SheetCell::Number(1)}});
        QVERIFY(WriteXlsx(dir.filePath(QStringLiteral("new.xlsx")), source, QStringLiteral("收费")).ok);
        // The file gets the name ending in .xls, so the reader has to recognise the newer format
        // by its content.
        QVERIFY(QFile::rename(dir.filePath(QStringLiteral("new.xlsx")), path));
    } else if (tag == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(name));
    } else if (!bytes.isNull()) {
        QVERIFY(WriteBytes(path, bytes));
    }

    const ReadResult read = ReadXls(path);
    QVERIFY(!read.ok);
    QVERIFY(read.rows.isEmpty());
    // The message must begin with the full path and, as the next line checks, also contain the
    // particular reason. Without the latter, a file refused for the wrong cause would pass.
    QVERIFY2(read.error.startsWith(QStringLiteral("无法读取文件：") + path), qPrintable(read.error));
    QVERIFY2(read.error.contains(reason), qPrintable(read.error));
}

void tst_Spreadsheet::damagedBytesNeverCrash_data() {
    QTest::addColumn<QByteArray>("workbook");
    QTest::addColumn<QList<qsizetype>>("positions");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ours.xls"));
    QVERIFY(WriteXls(path, GeneratedSource(20, 4, MixedCell), QStringLiteral("收费")).ok);
    const QList<std::pair<const char*, QByteArray>> workbooks{
        {"LibreOffice's", ReadBytes(Fixture(QStringLiteral("libreoffice-fees.xls")))},
        {"ours", ReadBytes(path)}};
    for (const auto& [name, workbook] : workbooks) {
        QVERIFY(!workbook.isEmpty());
        QList<qsizetype> sampled;
        // The step is odd, so even and odd positions alternate and both kinds of damage in
        // damagedBytesNeverCrash get used.
        for (qsizetype i = 0; i < workbook.size(); i += 29)
            sampled.append(i);
        QTest::addRow("%s, every 29th byte", name) << workbook << sampled;

        // The length of every cell record, where a reader that trusts it reads the next records askew.
        QList<qsizetype> lengths;
        // A record begins with its type and then its length, both little-endian: FD 00 0A 00 is
        // type 0x00FD with 10 bytes of data. The length's low byte lies 2 bytes after the start,
        // and that is the position collected.
        for (const QByteArray& header :
             {QByteArray("\xFD\x00\x0A\x00", 4), QByteArray("\x03\x02\x0E\x00", 4),
              QByteArray("\x7E\x02\x0A\x00", 4), QByteArray("\x08\x02\x10\x00", 4)}) {
            for (qsizetype i = workbook.indexOf(header); i >= 0; i = workbook.indexOf(header, i + 1))
                lengths.append(i + 2);
        }
        // Guards against a test without substance: if the patterns no longer matched, the next
        // test would have hardly anything to damage.
        QVERIFY(lengths.size() > 20);
        QTest::addRow("%s, cell record lengths", name) << workbook << lengths;
    }
}

void tst_Spreadsheet::damagedBytesNeverCrash() {
    // Each of the bytes in turn is spoilt; the workbook must either be read (an altered text or number) or
    // be refused with a reason, and never bring the program down.
    QFETCH(QByteArray, workbook);
    QFETCH(QList<qsizetype>, positions);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xls"));
    int refused = 0;
    for (const qsizetype i : positions) {
        // A fresh copy each time, so one spoilt byte is tried at a time and the damage does not
        // add up.
        QByteArray damaged = workbook;
        // Neither mask is zero, so the byte really changes. Odd positions have their bits
        // inverted, while even ones have two bits flipped: a length of 0x0A there becomes 0x4B, 75
        // instead of 10.
        damaged[i] = char(damaged[i] ^ (i % 2 ? 0xFF : 0x41));
        QVERIFY(WriteBytes(path, damaged));
        const ReadResult read = ReadXls(path);
        if (!read.ok) {
            ++refused;
            QVERIFY2(read.error.startsWith(QStringLiteral("无法读取文件：")), qPrintable(read.error));
        }
        // Whatever was read must still be a proper grid, with rows as wide as the first. With no
        // rows the body does not run, so first() is not called on an empty list.
        for (const QStringList& row : read.rows)
            QCOMPARE(row.size(), read.rows.first().size());
    }
    // If not one change were refused, the damage would have missed everything the reader checks,
    // and the loop would have proved little.
    QVERIFY(refused > 0);
}

// Runs the tests with a QCoreApplication, so no display is needed. The generated file is included
// below because a class with Q_OBJECT that is defined in a .cpp file needs its meta-object code in
// the same translation unit.
QTEST_GUILESS_MAIN(tst_Spreadsheet)
#include "tst_spreadsheet.moc"
