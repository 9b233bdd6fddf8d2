/*
 * Checks how a report template and its result sets become positioned draw steps: parsing of
 * references, value formatting, page and grid placement, hiding, font shrinking, pictures and
 * barcodes. Most tests fill in-memory result sets, build a template in code, compile it against
 * pointers to those sets, then compare the steps of one row (LayoutRecord) or the pages of the
 * whole set (LayoutAll). The result sets are declared before the compiled template in each test,
 * so they outlive it. Nothing is painted here; positions are compared as millimetres, texts as
 * strings. The tests share no state, so they can run singly or in another order.
 */
#include "report/FieldReference.h"
#include "report/ReportLayout.h"
#include "support/TestResultSet.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>

using namespace Report;

// Lets a ValueFormat travel through QVariant, which addColumn and QFETCH need in the formats test.
// The macro specialises a global template, so it stays outside the namespaces and takes the
// qualified name.
Q_DECLARE_METATYPE(Report::ValueFormat)

namespace {

// The tolerance is absolute, in millimetres: 12.34 matches 12.345 but not 12.36.
bool Near(double a, double b) {
    return std::abs(a - b) <= 0.01;
}

// Compares position and signed size, not the area covered. A line stored as (10, 80, 200, -5)
// therefore differs from its normalised form (10, 75, 200, 5), although both span the same box.
bool Near(const QRectF& a, const QRectF& b) {
    return Near(a.x(), b.x()) && Near(a.y(), b.y()) && Near(a.width(), b.width()) &&
           Near(a.height(), b.height());
}

// PNG is lossless, so a test can compare a decoded pixel with the exact colour. The images test
// also relies on two calls with the same colour giving the same bytes.
QByteArray Png(const QColor& color) {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sets only kind, name, rectangle and text; font, format, frame and flags keep the defaults of
// ReportItem, and tests change them on the returned copy.
ReportItem Text(const QString& name, const QRectF& rect, const QString& text) {
    ReportItem item;
    item.kind = ItemKind::Text;
    item.name = name;
    item.rectMm = rect;
    item.text = text;
    return item;
}

// The receipts ("d") and the interface texts ("t") as the printing code hands them over; "d" has a couple
// of hundred columns like the real table, the used ones among them.
struct Data {
    ResultSet d;
    ResultSet t;
    // Built from the addresses of the two sets above, so a Data object is used where it was
    // created; a copy of this member still points at the original sets.
    ReportData data{&d, &t};

    // Builds 216 columns: 100 fillers, the six used ones at indexes 100 to 105, then 110 more
    // fillers. The receipts differ on purpose: row 0 alone has a photo and row 1 alone has a
    // remark, which the tests on hiding, pictures and barcodes depend on.
    explicit Data(int receipts = 3) {
        QStringList fields;
        for (int i = 0; i < 100; ++i)
            fields << QStringLiteral("Filler%1").arg(i);
        fields << QStringLiteral("ReceiptNo") << QStringLiteral("StudentName") << QStringLiteral("Total")
               << QStringLiteral("ReceiptDate") << QStringLiteral("Remark") << QStringLiteral("Photo");
        for (int i = 100; i < 210; ++i)
            fields << QStringLiteral("Filler%1").arg(i);
        const QString names[] = {QStringLiteral("张小明"), QStringLiteral("李小红"),
                                 QStringLiteral("王小刚")};
        QList<QVariantList> rows;
        for (int r = 0; r < receipts; ++r) {
            QVariantList row;
            // Cells are matched to columns by position, so this loop and the one after the used
            // values must run exactly as long as the loops that built the field names.
            for (int i = 0; i < 100; ++i)
                row << QString();
            // The number is padded to five digits, so row 0 gives 2026121400001. Names repeat from
            // the fourth receipt on, but receipt numbers stay distinct and can identify a row. The
            // order here follows the field list: number, name, total, date, remark, photo.
            row << QStringLiteral("20261214%1").arg(r + 1, 5, 10, QLatin1Char('0')) << names[r % 3]
                << QStringLiteral("1200.500000000") << QStringLiteral("2026-12-14 09:30:00")
                << (r == 1 ? QStringLiteral("已退 50 元") : QString())
                << (r == 0 ? QVariant(Png(Qt::red)) : QVariant());
            for (int i = 100; i < 210; ++i)
                row << QStringLiteral("x");
            rows << row;
        }
        FillResultSet(d, fields, rows);
        // One row of captions whose column names repeat those of "d", so a mix-up of datasets
        // shows: [t."Total"] reads 合计 where [d."Total"] reads an amount. This single row serves
        // whichever receipt is laid out.
        FillResultSet(
            t,
            {QStringLiteral("id"), QStringLiteral("ReceiptNo"), QStringLiteral("StudentName"),
             QStringLiteral("Total"), QStringLiteral("Logo")},
            {{2, QStringLiteral("收据号"), QStringLiteral("姓名"), QStringLiteral("合计"), Png(Qt::blue)}});
    }
};

// Finds the steps made from the template item with this index, which is needed because hidden
// items leave no step and shift the positions in the list. The result points into the given list,
// so that list must stay alive and unchanged while the pointers are used.
QList<const DrawStep*> StepsOf(const QList<DrawStep>& steps, int item) {
    QList<const DrawStep*> found;
    for (const DrawStep& s : steps) {
        if (s.item == item)
            found << &s;
    }
    return found;
}

} // namespace

// QTest runs the private slots as tests, and a slot ending in _data supplies the rows for the slot
// of the same name without the suffix. There are no members; each test builds its own data.
class TestReportLayout : public QObject {
    Q_OBJECT

private slots:
    void parseText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts"); // literal, or "dataset|column"
        QTest::newRow("plain") << QStringLiteral("收据") << QStringList{QStringLiteral("收据")};
        QTest::newRow("one reference")
            << QStringLiteral("[d.\"ReceiptNo\"]") << QStringList{QStringLiteral("d|ReceiptNo")};
        QTest::newRow("label and value")
            << QStringLiteral("[t.\"StudentName\"]：[d.\"StudentName\"] 同学")
            << QStringList{QStringLiteral("t|StudentName"), QStringLiteral("："),
                           QStringLiteral("d|StudentName"), QStringLiteral(" 同学")};
        // Dataset names are matched exactly: neither x nor the capital D is known. Both bracketed
        // pieces and the space between them come back as one literal, not three.
        QTest::newRow("other dataset")
            << QStringLiteral("[x.\"A\"] [D.\"A\"]") << QStringList{QStringLiteral("[x.\"A\"] [D.\"A\"]")};
        QTest::newRow("not quoted") << QStringLiteral("[d.Name]") << QStringList{QStringLiteral("[d.Name]")};
        QTest::newRow("unterminated")
            << QStringLiteral("a [d.\"Name") << QStringList{QStringLiteral("a [d.\"Name")};
        QTest::newRow("no closing bracket")
            << QStringLiteral("[d.\"Name\" x") << QStringList{QStringLiteral("[d.\"Name\" x")};
        QTest::newRow("empty column")
            << QStringLiteral("[d.\"\"]") << QStringList{QStringLiteral("[d.\"\"]")};
        // The first bracket does not open a reference but the second does. What follows the
        // reference is joined into a single literal, stray bracket included.
        QTest::newRow("brackets around")
            << QStringLiteral("[[d.\"A\"]][备注]")
            << QStringList{QStringLiteral("["), QStringLiteral("d|A"), QStringLiteral("][备注]")};
        // The quote that would end the first column name is followed by B instead of a closing
        // bracket, so the d reference fails. Its text stays literal, and the valid t reference
        // inside it must still be found.
        QTest::newRow("unterminated then reference")
            << QStringLiteral("[d.\"A [t.\"B\"]")
            << QStringList{QStringLiteral("[d.\"A "), QStringLiteral("t|B")};
        // An empty text gives no parts at all, not one empty literal.
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void parseText() {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QStringList got;
        // An empty dataset marks a literal part. Joining dataset and column with a bar lets both
        // kinds of part be compared as plain strings.
        for (const TextPart& p : ParseText(text))
            got << (p.dataset.isEmpty() ? p.literal : p.dataset + QLatin1Char('|') + p.column);
        QCOMPARE(got, parts);
        QCOMPARE(Reference(QStringLiteral("t"), QStringLiteral("Logo")), QStringLiteral("[t.\"Logo\"]"));
    }

    // Texts mix literal text with both datasets; column names ignore letter case; an unknown column reads
    // as empty and is listed once.
    void resolvesTexts() {
        Data data;
        ReportTemplate report;
        // The reference is written studentname while the column is StudentName, which tests the
        // case-insensitive lookup.
        report.items << Text(QStringLiteral("T1"), QRectF(10, 10, 80, 8),
                             QStringLiteral("[t.\"StudentName\"]：[d.\"studentname\"]（[d.\"ReceiptNo\"]）"))
                     << Text(QStringLiteral("T2"), QRectF(10, 20, 80, 8),
                             QStringLiteral("收款单位：晓舟幼儿园"))
                     << Text(QStringLiteral("T3"), QRectF(10, 30, 80, 8),
                             QStringLiteral("[d.\"Nope\"]|[t.\"Nada\"]|[d.\"Nope\"]"))
                     << Text(QStringLiteral("T4"), QRectF(10, 40, 80, 8), QStringLiteral("[d.\"Nope\"]"));
        CompiledTemplate compiled(report, data.data);
        // Checked before any record is laid out. [d."Nope"] occurs three times in two items but is
        // listed once, and the list follows the order of first appearance.
        QCOMPARE(compiled.UnknownReferences(),
                 (QStringList{QStringLiteral("[d.\"Nope\"]"), QStringLiteral("[t.\"Nada\"]")}));

        // Record numbers start at 0, so record 1 is the second receipt, 2026121400002.
        const QList<DrawStep> second = compiled.LayoutRecord(1, {});
        QCOMPARE(second.size(), 4);
        QCOMPARE(second[0].text, QStringLiteral("姓名：李小红（2026121400002）"));
        QCOMPARE(second[1].text, QStringLiteral("收款单位：晓舟幼儿园"));
        // Three unknown values read as empty, leaving just the two literal bars between them.
        QCOMPARE(second[2].text, QStringLiteral("||"));
        // The empty text still counts among the four steps, because this item does not ask to be
        // hidden when empty.
        QCOMPARE(second[3].text, QString());
        for (const DrawStep& step : second)
            QCOMPARE(step.record, 1);
        QCOMPARE(compiled.LayoutRecord(2, {})[0].text, QStringLiteral("姓名：王小刚（2026121400003）"));
        // The uncompiled resolution agrees.
        QCOMPARE(ResolveText(report.items[0], data.data, 1), second[0].text);

        // Without "t" its references read as empty and are not reported.
        ReportData noTranslate{&data.d, nullptr};
        CompiledTemplate bare(report, noTranslate);
        QCOMPARE(bare.LayoutRecord(0, {})[0].text, QStringLiteral("：张小明（2026121400001）"));
        QCOMPARE(bare.UnknownReferences(), QStringList{QStringLiteral("[d.\"Nope\"]")});
    }

    void formats_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<ValueFormat>("format");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Pattern and expected text hold Chinese characters, hence the decoding as UTF-8. Quoted
        // values become string cells; the rows that pass a bare 1200 or 1200.505 cover integer and
        // floating-point cells.
        auto row = [](const char* name, const QVariant& value, ValueFormat format, const char* pattern,
                      const char* expected) {
            QTest::newRow(name) << value << format << QString::fromUtf8(pattern)
                                << QString::fromUtf8(expected);
        };
        const auto number = ValueFormat::Number;
        const auto date = ValueFormat::Date;
        row("two decimals", QVariant("1200.500000000"), number, "0.00", "1200.50");
        row("grouping", QVariant("1234567.891"), number, "#,##0.00", "1,234,567.89");
        // Halves round up by the decimal digits as written: the third decimal of 1200.505 is 5, so
        // the result is 1200.51. Going through a binary double could land on either side of the
        // half.
        row("half up as written", QVariant("1200.505000000"), number, "0.00", "1200.51");
        // Rounding 999.995 carries through every digit and adds a new one, so grouping has to work
        // on the rounded value to give 1,000.00.
        row("carry", QVariant("999.995"), number, "#,##0.00", "1,000.00");
        row("whole", QVariant("2.5"), number, "0", "3");
        row("negative grouped", QVariant("-1234.5"), number, "#,##0.00", "-1,234.50");
        // A value that rounds to zero loses its minus sign.
        row("negative zero", QVariant("-0.004"), number, "0.00", "0.00");
        // A # place drops a trailing zero where a 0 place would keep it: 3.10 becomes 3.1.
        row("optional decimals", QVariant("3.10"), number, "0.##", "3.1");
        row("prefix and suffix", QVariant("1200.5"), number, "￥#,##0.00元", "￥1,200.50元");
        row("small grouped", QVariant("12"), number, "#,##0.00", "12.00");
        row("integer cell", QVariant(1200), number, "#,##0.00", "1,200.00");
        row("real cell", QVariant(1200.505), number, "0.00", "1200.51");
        // The blanks around the 7 are ignored when reading the number, and the three 0 places pad
        // it to 007.
        row("padded", QVariant(" 7 "), number, "000", "007");
        // Text that is no number passes through unchanged, so the receipt shows what the cell
        // holds.
        row("not a number", QVariant("壹仟元"), number, "0.00", "壹仟元");
        row("empty number", QVariant(""), number, "0.00", "");
        // A pattern without a digit place cannot show the value, so the value is returned as it is
        // instead of the pattern's text.
        row("no digits in pattern", QVariant("5"), number, "元", "5");
        row("date", QVariant("2026-12-14"), date, "yyyy年M月d日", "2026年12月14日");
        row("date time", QVariant("2026-03-04 08:05:09"), date, "yyyy-MM-dd HH:mm", "2026-03-04 08:05");
        // 14 December 2026 is a Monday. The weekday is expected in Chinese although the test sets
        // no locale.
        row("weekday", QVariant("2026-12-14"), date, "M月d日 dddd", "12月14日 星期一");
        row("not a date", QVariant("14/12/2026"), date, "yyyy年M月d日", "14/12/2026");
        // The pattern asks for the year alone, yet hour 25 makes the whole value invalid and the
        // cell text comes back unchanged.
        row("bad time", QVariant("2026-12-14 25:00:00"), date, "yyyy", "2026-12-14 25:00:00");
        row("empty date", QVariant(""), date, "yyyy", "");
        row("no format", QVariant("1200.500000000"), ValueFormat::None, "0.00", "1200.500000000");
    }

    // Formats apply to each value taken from a field, never to the literal text around it.
    void formats() {
        QFETCH(QVariant, value);
        QFETCH(ValueFormat, format);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        ResultSet d;
        FillResultSet(d, {QStringLiteral("Value")}, {{value}});
        ReportData data{&d, nullptr};
        ReportTemplate report;
        // The surrounding literals look like numbers themselves, so formatting them by mistake
        // would show. For the first row the full text is 0.5, then 1200.50, then 0.5, with the
        // outer parts untouched.
        ReportItem item =
            Text(QStringLiteral("T"), QRectF(0, 0, 50, 10), QStringLiteral("0.5[d.\"Value\"]0.5"));
        item.format = format;
        item.formatPattern = pattern;
        report.items << item;
        const QString full = QStringLiteral("0.5") + expected + QStringLiteral("0.5");
        QCOMPARE(ResolveText(item, data, 0), full);
        CompiledTemplate compiled(report, data);
        // The same item goes through direct resolution above and the compiled path here, and both
        // must agree. value(0) yields a default step if the list is empty, so a missing step fails
        // the comparison instead of indexing out of range.
        QCOMPARE(compiled.LayoutRecord(0, {}).value(0).text, full);
    }

    // One receipt per page: steps at the item's millimetres, one page per row, landscape swaps the paper.
    void onePerPagePositions() {
        Data data;
        ReportTemplate report;
        // Given as portrait; with landscape orientation the pages must come out 241 mm wide and 93
        // mm high.
        report.page.paperMm = QSizeF(93, 241);
        report.page.orientation = PageOrientation::Landscape;
        report.items << Text(QStringLiteral("T1"), QRectF(12.34, 56.78, 40.5, 6.25),
                             QStringLiteral("[d.\"ReceiptNo\"]"));
        ReportItem line;
        line.kind = ItemKind::Line;
        // For a line the rectangle holds a start and a signed extent: from (10, 80) to (210, 75).
        // Normalising it would turn the rising line into a falling one, so the negative height
        // must survive layout.
        line.rectMm = QRectF(10, 80, 200, -5);
        report.items << line;
        CompiledTemplate compiled(report, data.data);
        const QList<DrawPage> pages = compiled.LayoutAll();
        QCOMPARE(pages.size(), 3);
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(pages[p].sizeMm, QSizeF(241, 93));
            QCOMPARE(pages[p].steps.size(), 2);
            QVERIFY(Near(pages[p].steps[0].rectMm, QRectF(12.34, 56.78, 40.5, 6.25)));
            QCOMPARE(pages[p].steps[0].record, p);
            QCOMPARE(pages[p].steps[1].kind, DrawStep::Kind::Line);
            QVERIFY(Near(pages[p].steps[1].rectMm, QRectF(10, 80, 200, -5)));
        }
        QCOMPARE(pages[2].steps[0].text, QStringLiteral("2026121400003"));

        // Pages come from the rows of "d". Without it there are none, even though "t" has a row.
        const ReportData none{nullptr, &data.t};
        QVERIFY(CompiledTemplate(report, none).LayoutAll().isEmpty());
    }

    void gridPositions_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<QSizeF>("pitch");
        QTest::addColumn<int>("receipts");
        // Seven receipts in three cells fill two pages and leave one receipt on a third. The pitch
        // width can be 0 because a single column never multiplies it by more than 0.
        QTest::newRow("three per A4") << 1 << 3 << QPointF(0, 0) << QSizeF(0, 99) << 7;
        // Receipt 3 falls in cell 3, column 1 and row 1, so its cell starts at (5.5 + 100.125,
        // 10.25 + 140) = (105.625, 150.25). The item at (3.5, 7.25) then lands at (109.125,
        // 157.5).
        QTest::newRow("two by two with origin") << 2 << 2 << QPointF(5.5, 10.25) << QSizeF(100.125, 140) << 5;
        // Six receipts fill two pages of three exactly; a blank third page must not follow.
        QTest::newRow("exactly full") << 1 << 3 << QPointF(0, 1) << QSizeF(0, 97.5) << 6;
    }

    // Several receipts per sheet: cell i of a page at origin + (column, row) × pitch, row by row; a new page
    // after CellsPerPage receipts.
    void gridPositions() {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QPointF, origin);
        QFETCH(QSizeF, pitch);
        QFETCH(int, receipts);
        Data data(receipts);
        ReportTemplate report;
        report.page.mode = LayoutMode::Grid;
        report.page.gridColumns = columns;
        report.page.gridRows = rows;
        report.page.gridOriginMm = origin;
        report.page.gridPitchMm = pitch;
        const QRectF itemRect(3.5, 7.25, 60, 8);
        report.items << Text(QStringLiteral("No"), itemRect, QStringLiteral("[d.\"ReceiptNo\"]"));
        CompiledTemplate compiled(report, data.data);
        const QList<DrawPage> pages = compiled.LayoutAll();
        const int cells = columns * rows;
        // Integer division rounded up: 7 receipts in 3 cells give 9 / 3 = 3 pages, and 6 give 8 /
        // 3 = 2.
        QCOMPARE(pages.size(), (receipts + cells - 1) / cells);
        for (int r = 0; r < receipts; ++r) {
            const DrawPage& page = pages[r / cells];
            const int cell = r % cells;
            // r / cells * cells is the first receipt of the page. For r = 6 and 3 cells it is 6,
            // so the last page of seven receipts holds min(3, 1) = 1 step.
            QCOMPARE(page.steps.size(), std::min(cells, receipts - r / cells * cells));
            // The template has one item that is never hidden, so the step index equals the cell
            // index.
            const DrawStep& step = page.steps[cell];
            QCOMPARE(step.record, r);
            const QPointF expected =
                origin + QPointF((cell % columns) * pitch.width(), (cell / columns) * pitch.height());
            QVERIFY2(
                Near(step.rectMm, itemRect.translated(expected)),
                qPrintable(
                    QStringLiteral("receipt %1 at %2,%3").arg(r).arg(step.rectMm.x()).arg(step.rectMm.y())));
            QCOMPARE(step.text, QStringLiteral("20261214%1").arg(r + 1, 5, 10, QLatin1Char('0')));
        }
    }

    // Hide-if-empty drops the item, frame and fill included, also a label whose values are all blank; without
    // it an empty text keeps its frame.
    void hideIfEmpty() {
        Data data;
        ReportTemplate report;
        // The variants below are copies that differ from this item in one respect each, so a
        // changed result points at a single cause.
        ReportItem remark =
            Text(QStringLiteral("Remark"), QRectF(10, 10, 50, 6), QStringLiteral("[d.\"Remark\"]"));
        remark.hideIfEmpty = true;
        remark.frame.left = remark.frame.right = remark.frame.top = remark.frame.bottom = true;
        remark.fill = QColor(Qt::yellow);
        ReportItem shown = remark;
        shown.hideIfEmpty = false;
        ReportItem labelled = remark;
        labelled.text = QStringLiteral("备注：[d.\"Remark\"]");
        ReportItem blank = remark;
        blank.text = QStringLiteral("  ");
        // The order of appending fixes the item indexes 0 to 3 that StepsOf looks for below.
        report.items << remark << shown << labelled << blank;
        CompiledTemplate compiled(report, data.data);

        const QList<DrawStep> empty = compiled.LayoutRecord(0, {});
        QCOMPARE(StepsOf(empty, 0).size(), 0);
        QCOMPARE(StepsOf(empty, 1).size(), 1);
        QCOMPARE(StepsOf(empty, 1)[0]->text, QString());
        QVERIFY(StepsOf(empty, 1)[0]->frame.Any());
        QCOMPARE(StepsOf(empty, 2).size(), 0); // a label whose values are all blank goes with them
        QCOMPARE(StepsOf(empty, 3).size(), 0); // blanks count as empty

        // Record 1 has a remark, so the same items that vanished for record 0 must now appear with
        // their text.
        const QList<DrawStep> filled = compiled.LayoutRecord(1, {});
        QCOMPARE(StepsOf(filled, 0).size(), 1);
        QCOMPARE(StepsOf(filled, 0)[0]->text, QStringLiteral("已退 50 元"));
        QCOMPARE(StepsOf(filled, 2)[0]->text, QStringLiteral("备注：已退 50 元"));
    }

    // A long text gets the largest size (0.5 pt steps, ≥ 4 pt) at which it fits; a short one keeps the
    // template's default, which fills the family and size the item leaves open.
    void shrinkToFit() {
        Data data;
        ReportTemplate report;
        // None of the items sets a font of its own, so each starts from this family and 12 pt.
        report.defaultFont = FontSpec{QStringLiteral("AR PL UMing CN"), 12};
        ReportItem name =
            Text(QStringLiteral("Name"), QRectF(10, 10, 25, 6), QStringLiteral("[d.\"StudentName\"]"));
        name.shrinkToFit = true;
        ReportItem longText = name;
        // Together with the three-character name this makes 19 characters. If each is one em wide,
        // they need about 60.3 mm at 9 pt and 57.0 mm at 8.5 pt, so 8.5 pt is the largest
        // half-point size for the 60 mm box.
        longText.text = QStringLiteral("[d.\"StudentName\"]的家长已于今日缴清本学期全部费用");
        longText.rectMm.setWidth(60);
        ReportItem tiny = longText;
        tiny.rectMm.setWidth(2);
        ReportItem wrapped = longText;
        wrapped.wordWrap = true;
        wrapped.rectMm = QRectF(10, 30, 25, 12);
        report.items << name << longText << tiny << wrapped;
        CompiledTemplate compiled(report, data.data);
        const QList<DrawStep> steps = compiled.LayoutRecord(0, {});
        QCOMPARE(steps.size(), 4);

        QCOMPARE(steps[0].font.family, QStringLiteral("AR PL UMing CN"));
        QCOMPARE(steps[0].font.sizePt, 12.0);

        // Measures independently of the layout at 100 pixels per millimetre: 12 pt is 4.233 mm, so
        // 423 pixels, and the advance divided by 100 is in millimetres again. The fine scale keeps
        // the rounding to whole pixels small.
        auto widthMm = [](const DrawStep& step, double sizePt) {
            QFont font = MakeFont(step.font);
            font.setPixelSize(qRound(sizePt * 25.4 / 72 * 100));
            return QFontMetricsF(font).horizontalAdvance(step.text) / 100;
        };
        const double size = steps[1].font.sizePt;
        QVERIFY2(size < 12 && size >= 4, qPrintable(QString::number(size)));
        // Half points are exact in binary, so the remainder can be compared with zero directly.
        QCOMPARE(std::fmod(12 - size, 0.5), 0.0);
        QVERIFY(widthMm(steps[1], size) <= 60.01);
        // One step larger must overflow; without this check any size that is too small would pass
        // as well.
        QVERIFY(widthMm(steps[1], size + 0.5) > 60);

        QCOMPARE(steps[2].font.sizePt, 4.0); // never below 4 pt, even when it still does not fit

        const double wrappedSize = steps[3].font.sizePt;
        // Wrapping spreads the text over several lines of the 25 × 12 mm box, so it has to shrink
        // less than the same text on one 60 mm line.
        QVERIFY2(wrappedSize > size && wrappedSize < 12, qPrintable(QString::number(wrappedSize)));
    }

    // Pictures are decoded once and shared; a missing or broken picture leaves only the frame.
    void images() {
        Data data;
        ReportTemplate report;
        ReportItem logo;
        logo.kind = ItemKind::Image;
        logo.rectMm = QRectF(150, 5, 30, 20);
        logo.imageField = QStringLiteral("[t.\"Logo\"]");
        ReportItem photo = logo;
        photo.imageField = QStringLiteral("[d.\"Photo\"]");
        photo.frame.left = photo.frame.top = photo.frame.right = photo.frame.bottom = true;
        ReportItem hiddenPhoto = photo;
        hiddenPhoto.hideIfEmpty = true;
        ReportItem embedded = logo;
        embedded.imageField.clear();
        embedded.imageData = Png(Qt::blue); // the same picture as the logo
        ReportItem broken = embedded;
        broken.imageData = "not a picture";
        ReportItem unknown = logo;
        unknown.imageField = QStringLiteral("[t.\"Seal\"]");
        // The indexes 0 to 5 follow this order. For row 0 the first four give a picture; broken
        // and unknown have neither a picture nor a frame and so leave no step.
        report.items << logo << photo << hiddenPhoto << embedded << broken << unknown;
        CompiledTemplate compiled(report, data.data);
        QCOMPARE(compiled.UnknownReferences(), QStringList{QStringLiteral("[t.\"Seal\"]")});

        const QList<DrawPage> pages = compiled.LayoutAll();
        const QList<DrawStep>& first = pages[0].steps;
        QCOMPARE(first.size(), 4);
        QCOMPARE(first[0].kind, DrawStep::Kind::Image);
        QVERIFY(first[0].image && first[0].image->pixelColor(0, 0) == QColor(Qt::blue));
        QCOMPARE(first[1].kind, DrawStep::Kind::Image);
        QCOMPARE(first[1].image->pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(first[2].image, first[1].image);
        QCOMPARE(first[3].image, first[0].image); // same bytes, one decoded picture
        // Sharing reaches across pages as well: the logo of the third receipt is the one used on
        // the first.
        QCOMPARE(pages[2].steps[0].image, first[0].image);

        // Row 1 has no photo: a frame is left where it would be, nothing of the hidden one.
        const QList<DrawStep>& second = pages[1].steps;
        QCOMPARE(second.size(), 3);
        QCOMPARE(second[1].item, 1);
        QCOMPARE(second[1].kind, DrawStep::Kind::Rectangle);
        QVERIFY(!second[1].image);
        // The step that takes the photo's place has no line width of its own; what it carries is
        // the item's frame.
        QCOMPARE(second[1].lineWidthMm, 0.0);
        QVERIFY(second[1].frame.Any());
        QCOMPARE(second[2].item, 3);
    }

    // Barcodes carry their resolved data; no data, no barcode. Items not to be printed are left out.
    void barcodesAndUnprintable() {
        Data data;
        ReportTemplate report;
        ReportItem code;
        code.kind = ItemKind::Barcode;
        code.rectMm = QRectF(10, 10, 50, 15);
        code.barcodeData = QStringLiteral("[d.\"ReceiptNo\"]");
        ReportItem qr = code;
        qr.symbology = QStringLiteral("qr");
        // The number format is applied to each value separately: the caption 合计 is no number and
        // stays as it is, while 1200.500000000 becomes 1200.50.
        qr.barcodeData = QStringLiteral("[t.\"Total\"] [d.\"Total\"]");
        qr.format = ValueFormat::Number;
        qr.formatPattern = QStringLiteral("0.00");
        ReportItem empty = code;
        // Row 0 has no remark, so this barcode is dropped there although hideIfEmpty is not set.
        empty.barcodeData = QStringLiteral("[d.\"Remark\"]");
        ReportItem hidden = Text(QStringLiteral("Guide"), QRectF(0, 0, 10, 10), QStringLiteral("对齐线"));
        hidden.printable = false;
        report.items << code << qr << empty << hidden;
        CompiledTemplate compiled(report, data.data);
        const QList<DrawStep> steps = compiled.LayoutRecord(0, {});
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps[0].kind, DrawStep::Kind::Barcode);
        QCOMPARE(steps[0].barcodeData, QStringLiteral("2026121400001"));
        // The item names no symbology, so this is the default.
        QCOMPARE(steps[0].symbology, QStringLiteral("code128"));
        QCOMPARE(steps[1].barcodeData, QStringLiteral("合计 1200.50"));
        QCOMPARE(compiled.LayoutRecord(1, {}).size(), 3); // row 1 has a remark
    }
};

// Provides main with an application object, which the font metrics used by shrinkToFit need. The
// moc include has to follow because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
