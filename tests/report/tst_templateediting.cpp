/*
 * Exercises the report designer at three levels: free functions that rearrange a list of items,
 * DesignerDocument with its selection, clipboard and undo stack, and the template file written and
 * read back. Most tests build a small template from the helpers, apply one or more edits, then
 * compare rectangles, names or the whole template with values worked out by hand. Items are
 * addressed by list index in the free functions but by name in the document, so the order in which
 * the helpers list them matters. Qt Test runs each private slot on its own, and every test builds
 * its own data, so none depends on another having run.
 */
#include "helpers/ADOHelper.h"
#include "report/DefaultTemplates.h"
#include "report/DesignerDocument.h"
#include "report/DesignerSample.h"
#include "report/FieldCaptions.h"
#include "report/FieldReference.h"
#include "report/TemplateEditing.h"
#include "report/TemplateFile.h"
#include "support/TestDatabase.h"
#include "support/TestFolder.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUndoStack>

using namespace Report;

namespace {

// Sets only the kind, name and rectangle; every other property keeps the default of ReportItem, so
// a test that compares whole items sees just the changes it made itself.
ReportItem Item(const QString& name, const QRectF& rect, ItemKind kind = ItemKind::Text) {
    ReportItem item;
    item.kind = kind;
    item.name = name;
    item.rectMm = rect;
    return item;
}

// Three boxes of different sizes: the anchor A first.
QList<ReportItem> ThreeBoxes() {
    return {Item("A", QRectF(10, 10, 20, 5)), Item("B", QRectF(40, 30, 10, 8)),
            Item("C", QRectF(100, 50, 30, 2))};
}

// Takes the rectangles in list order, which lets one comparison check both the items that should
// move and those that should stay.
QList<QRectF> Rects(const QList<ReportItem>& items) {
    QList<QRectF> rects;
    for (const ReportItem& item : items)
        rects.append(item.rectMm);
    return rects;
}

QStringList Names(const QList<ReportItem>& items) {
    QStringList names;
    for (const ReportItem& item : items)
        names.append(item.name);
    return names;
}

// A template with an item of every kind and every property set away from its default.
ReportTemplate FullTemplate() {
    // The sizes and positions have fractions on purpose: a value such as 4.56 or 7.25 that lost
    // its decimals on the way through the file would make the reloaded template unequal. The 9 pt
    // default font and the order of the items are relied on by designStepShowsTheItemAsWritten as
    // well.
    ReportTemplate report;
    report.title = QStringLiteral("连续纸 241×93");
    report.page.paperMm = QSizeF(241, 93);
    report.page.orientation = PageOrientation::Landscape;
    report.page.mode = LayoutMode::Grid;
    report.page.gridOriginMm = QPointF(5.5, 7.25);
    report.page.gridPitchMm = QSizeF(120.5, 46.5);
    report.page.gridColumns = 2;
    report.page.gridRows = 2;
    report.page.cellSizeMm = QSizeF(120, 46);
    report.defaultFont = FontSpec{QStringLiteral("WenQuanYi Micro Hei"), 9, false, false, false};
    report.background = DesignerBackground{QStringLiteral("/tmp/扫描.png"), 0.35};

    ReportItem text = Item("Text1", QRectF(12.3, 4.56, 30.25, 6));
    text.text = QStringLiteral("收款人：[d.\"Payee\"]");
    // A font of its own, different from the template's default in family, size and style, so that
    // a reader falling back to the default font is noticed.
    text.font = FontSpec{QStringLiteral("AR PL UMing CN"), 12.5, true, true, true};
    text.color = QColor(200, 10, 20);
    text.hAlign = HAlign::Right;
    text.vAlign = VAlign::Bottom;
    text.wordWrap = text.shrinkToFit = text.hideIfEmpty = true;
    text.format = ValueFormat::Date;
    text.formatPattern = QStringLiteral("yyyy年M月d日");
    // Left and right differ from top and bottom in no regular way here, so frame sides swapped or
    // merged while saving would show up as a difference.
    text.frame = FrameSpec{true, false, true, false, 0.35, QColor(0, 0, 255)};
    text.fill = QColor(255, 255, 200);
    text.locked = true;
    text.printable = false;

    ReportItem image = Item("Image1", QRectF(1, 2, 20, 20), ItemKind::Image);
    image.imageField = QStringLiteral("[t.\"Logo\"]");
    image.keepAspect = false;
    ReportItem embedded = Item("Image2", QRectF(30, 2, 10, 10), ItemKind::Image);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The buffer writes straight into embedded.imageData, so the item has to stay where it is
    // until the picture is saved. The item is copied into the template only afterwards, with the
    // PNG bytes already in it.
    QBuffer buffer(&embedded.imageData);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    // The negative height is meant: a line's rectangle carries its direction. This one runs from
    // (5, 40) to (105, 36.5), and normalizing the rectangle would turn it into a falling line.
    ReportItem line = Item("Line1", QRectF(5, 40, 100, -3.5), ItemKind::Line);
    line.lineWidthMm = 0.5;
    line.lineStyle = Qt::DashLine;
    line.lineColor = QColor(10, 20, 30);
    ReportItem rect = Item("Rect1", QRectF(0, 0, 120, 46), ItemKind::Rectangle);
    rect.lineStyle = Qt::DotLine;
    ReportItem barcode = Item("Barcode1", QRectF(90, 10, 25, 25), ItemKind::Barcode);
    barcode.symbology = QStringLiteral("qr");
    barcode.barcodeData = QStringLiteral("[d.\"ReceiptNo\"]");
    barcode.showBarcodeText = false;
    // The group has to be set before the list below is built, since the list holds copies of these
    // local items. Two members are used because a group is made of at least two.
    text.group = line.group = QStringLiteral("Heading");
    // Tests pick items out of this list by index: 0 is the text, 1 the image bound to a field, 2
    // the image with embedded bytes. Add new items at the end.
    report.items = {text, image, embedded, line, rect, barcode};
    return report;
}

} // namespace

// Slots ending in _data fill a table of named rows, and Qt Test then runs the slot of the same
// name without that ending once per row. A failed check leaves the slot at once, so the later
// checks in it are not run.
class TestTemplateEditing : public QObject {
    Q_OBJECT

private slots:
    void snap_data() {
        // A grid of 0 stands for snapping switched off. With a grid, the value goes to the nearest
        // multiple and a half goes up: 12.75 on 0.5 is 25.5 steps, which becomes 26 steps, or
        // 13.0.
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("grid");
        QTest::addColumn<double>("expected");
        QTest::newRow("1 mm down") << 12.3 << 1.0 << 12.0;
        QTest::newRow("1 mm half goes up") << 12.5 << 1.0 << 13.0;
        QTest::newRow("1 mm up") << 12.51 << 1.0 << 13.0;
        QTest::newRow("0.5 mm down") << 12.74 << 0.5 << 12.5;
        QTest::newRow("0.5 mm half goes up") << 12.75 << 0.5 << 13.0;
        QTest::newRow("0.5 mm exact") << 7.5 << 0.5 << 7.5;
        // -2.6 is -5.2 steps of 0.5, so the nearest step is -5, giving -2.5.
        QTest::newRow("negative") << -2.6 << 0.5 << -2.5;
        QTest::newRow("no negative zero") << -0.3 << 1.0 << 0.0;
        QTest::newRow("bypass keeps value") << 7.777 << 0.0 << 7.777;
        QTest::newRow("bypass drops noise") << 20.1 + 0.1 << 0.0 << 20.2;
    }
    void snap() {
        QFETCH(double, value);
        QFETCH(double, grid);
        QFETCH(double, expected);
        const double snapped = SnapMm(value, grid);
        QCOMPARE(snapped, expected);
        // QCOMPARE treats -0.0 and 0.0 as equal, so the sign bit is looked at separately. Rounding
        // -0.3 to whole millimetres can give -0.0, which would be written as "-0"; a minus sign is
        // accepted only where the expected value is below zero.
        QVERIFY(!std::signbit(snapped) || expected < 0);
    }

    // Only B and C have columns, since the anchor A must keep its rectangle in every mode. The
    // mode travels as an int and is cast back in align(), so the enum needs no metatype
    // declaration for the table.
    void align_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRectF>("b");
        QTest::addColumn<QRectF>("c");
        QTest::newRow("left") << int(AlignMode::Left) << QRectF(10, 30, 10, 8) << QRectF(10, 50, 30, 2);
        // A's right edge is at 10 + 20 = 30. B is 10 wide and goes to x = 20, C is 30 wide and
        // goes to x = 0; only x changes.
        QTest::newRow("right") << int(AlignMode::Right) << QRectF(20, 30, 10, 8) << QRectF(0, 50, 30, 2);
        QTest::newRow("top") << int(AlignMode::Top) << QRectF(40, 10, 10, 8) << QRectF(100, 10, 30, 2);
        // A's bottom edge is at 10 + 5 = 15, so B with height 8 starts at 7 and C with height 2 at
        // 13.
        QTest::newRow("bottom") << int(AlignMode::Bottom) << QRectF(40, 7, 10, 8) << QRectF(100, 13, 30, 2);
        // HorizontalCenters moves items sideways until their centres stand in one column: A's
        // centre is x = 20, so B starts at 20 - 5 = 15 and C at 20 - 15 = 5.
        QTest::newRow("column") << int(AlignMode::HorizontalCenters) << QRectF(15, 30, 10, 8)
                                << QRectF(5, 50, 30, 2);
        // VerticalCenters works on y in the same way: A's centre is 12.5, which puts B at 12.5 - 4
        // = 8.5 and C at 12.5 - 1 = 11.5.
        QTest::newRow("row") << int(AlignMode::VerticalCenters) << QRectF(40, 8.5, 10, 8)
                             << QRectF(100, 11.5, 30, 2);
    }
    void align() {
        QFETCH(int, mode);
        QFETCH(QRectF, b);
        QFETCH(QRectF, c);
        QList<ReportItem> items = ThreeBoxes();
        // The first index in the list names the anchor, so index 0 makes A the reference the
        // expected rectangles are worked out from.
        AlignItems(items, {0, 1, 2}, AlignMode(mode));
        QCOMPARE(Rects(items), (QList<QRectF>{QRectF(10, 10, 20, 5), b, c}));
    }

    // Locked items stay put under every arrangement; a locked anchor still serves as the reference.
    void lockedItemsStay() {
        QList<ReportItem> items = ThreeBoxes();
        items[0].locked = true;
        items[2].locked = true;
        // Only B is free to move. It goes from (40, 30) to x = 10 by the alignment, to (11, 31) by
        // the move, and then takes A's size of 20 by 5.
        AlignItems(items, {0, 1, 2}, AlignMode::Left);
        MoveItems(items, {0, 1, 2}, QPointF(1, 1));
        MakeSameSize(items, {0, 1, 2}, true, true);
        QCOMPARE(Rects(items),
                 (QList<QRectF>{QRectF(10, 10, 20, 5), QRectF(11, 31, 20, 5), QRectF(100, 50, 30, 2)}));
    }

    void distribute() {
        // Given out of order: spreading sorts by position; the outer two stay, the gaps become equal.
        QList<ReportItem> items = {Item("A", QRectF(0, 0, 10, 5)), Item("B", QRectF(100, 20, 20, 5)),
                                   Item("C", QRectF(15, 40, 10, 5)), Item("D", QRectF(30, 60, 10, 5))};
        // By position the order is A, C, D, B. A and B are the outer two and keep x = 0 and x =
        // 100, although B comes first in the index list.
        DistributeItems(items, {1, 0, 3, 2}, Axis::Horizontal);
        // Span 0 … 120, 50 mm of widths: three gaps of 70/3 mm.
        QCOMPARE(items[0].rectMm.x(), 0.0);
        // C starts after A's 10 mm and one gap, about 33.33. D starts after two widths and two
        // gaps, about 66.67. A gap of 70/3 has no exact decimal form, so the expected values go
        // through RoundMm as well.
        QCOMPARE(items[2].rectMm.x(), RoundMm(10 + 70.0 / 3));
        QCOMPARE(items[3].rectMm.x(), RoundMm(20 + 2 * 70.0 / 3));
        QCOMPARE(items[1].rectMm.x(), 100.0);
        // Vertically A 0–5, B 20–25, C 40–45, D 70–75: the gaps become 55/3 mm.
        items[3].rectMm.moveTop(70);
        // The span is 75 mm with 20 mm of heights, which leaves 55 mm for three gaps. B lands near
        // 23.33 and C near 46.67.
        DistributeItems(items, {0, 1, 2, 3}, Axis::Vertical);
        QCOMPARE(items[1].rectMm.y(), RoundMm(5 + 55.0 / 3));
        QCOMPARE(items[2].rectMm.y(), RoundMm(10 + 2 * 55.0 / 3));
        QCOMPARE(items[3].rectMm.y(), 70.0);
        // Two items: nothing to spread.
        const QList<ReportItem> before = items;
        // With only two items both are outer ones, so the call has to leave every rectangle as it
        // was.
        DistributeItems(items, {0, 3}, Axis::Vertical);
        QCOMPARE(Rects(items), Rects(before));
    }

    void sameSizeKeepsLineDirection() {
        QList<ReportItem> items = {Item("A", QRectF(0, 0, 40, 6)), Item("B", QRectF(50, 50, 10, 3)),
                                   Item("L", QRectF(10, 30, -20, 0), ItemKind::Line)};
        // The two flags choose width and height. The line points left with a width of -20; taking
        // over A's width of 40 must give -40, because +40 would flip the line to the other side of
        // its start point.
        MakeSameSize(items, {0, 1, 2}, true, false);
        QCOMPARE(items[1].rectMm, QRectF(50, 50, 40, 3));
        QCOMPARE(items[2].rectMm, QRectF(10, 30, -40, 0));
        MakeSameSize(items, {0, 1}, false, true);
        QCOMPARE(items[1].rectMm, QRectF(50, 50, 40, 6));
    }

    void stackingOrder() {
        QList<ReportItem> items = {Item("A", {}), Item("B", {}), Item("C", {}), Item("D", {})};
        // The end of the list is the front. A and C move there in the order they already had,
        // whatever the order of the indexes, so C stays above A. The result gives the new place of
        // each index passed in, in the same order: 2 became 3 and 0 became 2.
        QCOMPARE(BringToFront(items, {2, 0}), (QList<int>{3, 2}));
        QCOMPARE(Names(items), (QStringList{"B", "D", "A", "C"}));
        // C is at index 3 after the call above; sent to the back it becomes the first in the list,
        // and the others move up by one without changing their order.
        QCOMPARE(SendToBack(items, {3}), (QList<int>{0}));
        QCOMPARE(Names(items), (QStringList{"C", "B", "D", "A"}));
    }

    void pastedCopiesGetNewNames() {
        ReportTemplate report;
        report.items = {Item("Text1", QRectF(1, 1, 5, 5)), Item("Text2", QRectF(2, 2, 5, 5)),
                        Item("Logo", QRectF(3, 3, 5, 5), ItemKind::Image)};
        report.items[2].locked = true;
        // The copies are returned, not added to the report. Text1 becomes Text3 because Text1 and
        // Text2 are taken, while Logo has no number at its end and gets a 1. The offset of 5 mm is
        // added to each position, and the lock is copied too.
        const QList<ReportItem> copies =
            PasteCopies(report, {report.items[0], report.items[2]}, QPointF(5, 5));
        QCOMPARE(Names(copies), (QStringList{"Text3", "Logo1"}));
        QCOMPARE(Rects(copies), (QList<QRectF>{QRectF(6, 6, 5, 5), QRectF(8, 8, 5, 5)}));
        QVERIFY(copies[1].locked);
    }

    // A group is selected as a whole (the item named first stays the anchor) and moves as one; grouping and
    // ungrouping are single steps, and no group of one is left behind.
    void groupsActAsOne() {
        DesignerDocument doc;
        ReportTemplate report;
        report.items = ThreeBoxes();
        doc.Reset(report);
        // The selection is a list of names whose order counts, as the first one is the anchor.
        // Selecting does not add a step to the undo stack, which the count of four undos further
        // down depends on.
        doc.SetSelection({"B", "C"});
        QVERIFY(doc.CanGroup() && !doc.CanUngroup());
        doc.GroupSelection();
        const QString group = doc.Template().items[1].group;
        QVERIFY(!group.isEmpty());
        QCOMPARE(doc.Template().items[2].group, group);
        QVERIFY(doc.Template().items[0].group.isEmpty());
        QVERIFY(!doc.CanGroup() && doc.CanUngroup());

        // An unknown name is dropped from the selection, and the rest of the group is added after
        // the member that was named.
        doc.SetSelection({"C", "nope"});
        QCOMPARE(doc.Selection(), (QStringList{"C", "B"}));
        doc.SetSelection({"A", "C"});
        // B comes in only through C's group, so it is placed behind the names that were given and
        // A remains the anchor.
        QCOMPARE(doc.Selection(), (QStringList{"A", "C", "B"}));
        doc.SetSelection({"C"});
        // Only C was named, yet B moves as well: y goes from 30 to 32 for B and from 50 to 52 for
        // C, while A keeps its place.
        doc.Nudge(QPointF(0, 2));
        QCOMPARE(Rects(doc.Template().items),
                 (QList<QRectF>{QRectF(10, 10, 20, 5), QRectF(40, 32, 10, 8), QRectF(100, 52, 30, 2)}));

        // Copies of a group make a group of their own.
        doc.Copy();
        doc.Paste();
        QCOMPARE(doc.Template().items.size(), 5);
        // Pasted items are appended, so the copies are at indexes 3 and 4. They need a new group
        // name, since with the old one a click on a copy would select the originals too.
        const QString copies = doc.Template().items[3].group;
        QVERIFY(!copies.isEmpty() && copies != group);
        QCOMPARE(doc.Template().items[4].group, copies);

        doc.SetSelection({"B"});
        doc.UngroupSelection();
        QVERIFY(doc.Template().items[1].group.isEmpty() && doc.Template().items[2].group.isEmpty());
        doc.SetSelection({"B"});
        QCOMPARE(doc.Selection(), QStringList{"B"});
        // Four steps are on the stack: group, nudge, paste and ungroup. Selecting and copying add
        // none, so four undos must give back the template as it was at Reset.
        for (int step = 0; step < 4; ++step)
            doc.UndoStack()->undo();
        QCOMPARE(doc.Template(), report);

        // An item grouped anew leaves its old group; the member left alone is no group any more.
        ReportTemplate regroup;
        regroup.items = ThreeBoxes();
        // GroupItems works on the template directly, without an undo step, and returns the name of
        // the new group. C is taken over by Group2, which leaves B alone in Group1, so B's group
        // is cleared. One item cannot form a group, and the returned name is then empty.
        QCOMPARE(GroupItems(regroup, {1, 2}), QStringLiteral("Group1"));
        QCOMPARE(GroupItems(regroup, {0, 2}), QStringLiteral("Group2"));
        QCOMPARE(regroup.items[0].group, QStringLiteral("Group2"));
        QCOMPARE(regroup.items[2].group, QStringLiteral("Group2"));
        QVERIFY(regroup.items[1].group.isEmpty());
        QVERIFY(GroupItems(regroup, {1}).isEmpty());
    }

    // Every field has a Chinese caption: the receipt list's captions, and for the digit and capital
    // columns the amount's caption with the place.
    void fieldCaptions_data() {
        // Dataset "d" holds the receipt columns and "t" the interface texts. An empty expected
        // caption means the field is not known.
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        QTest::newRow("amount") << "d"
                                << "Total"
                                << "应收";
        QTest::newRow("letter case") << "d"
                                     << "chargebegin"
                                     << "收费开始日期";
        QTest::newRow("item") << "d"
                              << "Item4"
                              << "校车接送费";
        // The number after the underscore is a decimal place counted from the cent: 1 is 分, 3 is 元
        // and 7 is 万. The amount columns count the same way but without an underscore, as in
        // Discount1.
        QTest::newRow("item digit") << "d"
                                    << "Item1_7"
                                    << "保教费·万";
        QTest::newRow("item sign box") << "d"
                                       << "Item8_8"
                                       << "保险费·十万";
        QTest::newRow("amount digit") << "d"
                                      << "Unpay12"
                                      << "未收·十亿";
        QTest::newRow("amount cent") << "d"
                                     << "Discount1"
                                     << "减免·分";
        QTest::newRow("capital text") << "d"
                                      << "ActualBig"
                                      << "实收大写";
        QTest::newRow("capital digit") << "d"
                                       << "TotalBig3"
                                       << "应收大写·元";
        QTest::newRow("recycle bin") << "d"
                                     << "DeleteTime"
                                     << "删除时间";
        // The places of an amount end at 12, which is 十亿; a 13th must give an empty caption and
        // not that of Total itself.
        QTest::newRow("no such place") << "d"
                                       << "Total13"
                                       << "";
        QTest::newRow("no such item") << "d"
                                      << "Item9_1"
                                      << "";
        QTest::newRow("interface text") << "t"
                                        << "Payee"
                                        << "收款人（文字）";
        QTest::newRow("item name") << "t"
                                   << "Item2"
                                   << "伙食费（文字）";
        QTest::newRow("amount caption") << "t"
                                        << "Total"
                                        << "应收（文字）";
        QTest::newRow("picture") << "t"
                                 << "QRCode"
                                 << "二维码图片";
        QTest::newRow("other dataset") << "x"
                                       << "Total"
                                       << "";
    }
    void fieldCaptions() {
        QFETCH(QString, dataset);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QCOMPARE(FieldCaption(dataset, column), caption);
    }

    // No column of the receipt table or of the interface texts goes without a caption.
    void everyStoredColumnHasACaption() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        for (const char* table : {"tb_ReceiptMain", "tb_Translate"}) {
            ResultSet rows;
            QVERIFY(
                GetQuery(rows, QStringLiteral("select * from %1 limit 1").arg(QString::fromLatin1(table))));
            const QString dataset = QLatin1String(table) == QLatin1String("tb_Translate") ? "t" : "d";
            // The captions are checked against the column names of the real tables, so a column
            // added to either table fails here, with its name in the message, until it gets a
            // caption. Only the names are used, hence the limit of one row.
            for (const QString& column : rows.FieldNames())
                QVERIFY2(!FieldCaption(dataset, column).isEmpty(), qPrintable(column));
        }
    }

    // What a parent reads on each default template adds up: every item, the receivable, the reduction, the
    // actual, prepaid and unpaid amounts are shown in some form (number, capital text or digit boxes), and
    // who signed; every reference names a real column.
    void defaultTemplatesShowWhatAddsUp() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        DesignerSample sample;
        // The amounts checked at the end belong to the made-up receipt, so the test first makes
        // sure that no stored one was loaded in its place.
        LoadDesignerSample(sample); // no receipt stored: the made-up one, with every column of the table
        QVERIFY(!sample.stored);
        QStringList needed = {"Total", "Discount", "Actual",     "Prepay",
                              "Unpay", "Payee",    "Accountant", "Creator"};
        for (int n = 1; n <= 8; ++n)
            needed << QStringLiteral("Item%1").arg(n);
        // Reduces a derived column to the amount it shows: Item1_7 gives Item1, TotalBig3 and
        // Total8 give Total. A column that does not match, such as Payee, is counted under its own
        // name.
        static const QRegularExpression derived(
            QStringLiteral("^(Item\\d|Total|Discount|Actual|Prepay|Unpay)(_\\d+|Big\\d*|\\d+)?$"));
        for (const NamedTemplate& entry : DefaultTemplates()) {
            QStringList unknown;
            // Drawing the page collects the references that could not be resolved in unknown. A
            // misspelt column in a default template therefore fails here, together with the
            // template's name.
            const DrawPage page = SamplePage(entry.report, sample.Data(), &unknown);
            QVERIFY2(unknown.isEmpty(), qPrintable(entry.name + ": " + unknown.join(", ")));
            QSet<QString> shown;
            for (const ReportItem& item : entry.report.items) {
                for (const TextPart& part : ParseText(item.text)) {
                    if (part.dataset == QLatin1String("d")) {
                        // Only references to dataset "d" count as showing a value; a caption taken
                        // from "t" does not prove that the amount itself is on the form.
                        const QRegularExpressionMatch m = derived.match(part.column);
                        shown.insert(m.hasMatch() ? m.captured(1) : part.column);
                    }
                }
            }
            for (const QString& column : needed)
                QVERIFY2(shown.contains(column), qPrintable(entry.name + ": " + column));
            QVERIFY(!page.steps.isEmpty());
        }

        // The overlay form names the amounts it adds below the actual amount, and the accountant.
        QStringList texts;
        // The overlay form is taken by its position in DefaultTemplates(), so changing the order
        // of that list needs a change here. The amounts agree with each other: 2,700 less 100
        // gives 2,600, the same sum the capital text spells out.
        for (const DrawStep& step : SamplePage(DefaultTemplates().at(1).report, sample.Data()).steps)
            texts << step.text;
        for (const char* text : {"应收：￥2,700.00", "减免：￥100.00", "预付：￥2,600.00", "未收：￥0.00",
                                 "会计：李会计", "贰仟陆佰元整"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    }

    void digitBoxes() {
        ReportTemplate report;
        report.items = {Item("Digit1", QRectF())};
        DigitBoxRow row;
        row.prefix = QStringLiteral("Total");
        row.count = 8;
        row.originMm = QPointF(100, 40);
        row.boxMm = QSizeF(4.5, 6);
        row.pitchMm = 5.08;
        row.frame = true;
        const QList<ReportItem> boxes = MakeDigitBoxes(report, row);
        QCOMPARE(boxes.size(), 8);
        // Boxes run from left to right with the highest place first. With 8 boxes the one at index
        // i shows place 8 - i, so index 3 shows Total5.
        QCOMPARE(boxes.first().text, QStringLiteral("[d.\"Total8\"]"));
        QCOMPARE(boxes.last().text, QStringLiteral("[d.\"Total1\"]"));
        QCOMPARE(boxes[3].text, QStringLiteral("[d.\"Total5\"]"));
        // The pitch is measured from left edge to left edge, not as a gap between boxes: index 3
        // is at 100 + 15.24 = 115.24 and the last one at 100 + 35.56 = 135.56.
        QCOMPARE(boxes[3].rectMm, QRectF(RoundMm(100 + 3 * 5.08), 40, 4.5, 6));
        QCOMPARE(boxes.last().rectMm.x(), RoundMm(100 + 7 * 5.08));
        QCOMPARE(boxes.first().hAlign, HAlign::Center);
        QVERIFY(boxes.first().frame.left && boxes.first().frame.bottom);
        QSet<QString> names;
        for (const ReportItem& box : boxes)
            names.insert(box.name);
        // A set drops duplicates, so a size of 8 proves that the names differ. Digit1 is already
        // used by the template and must be passed over.
        QCOMPARE(names.size(), 8);
        QVERIFY(!names.contains(QStringLiteral("Digit1")));
        // The item columns are named ItemN_k.
        row.prefix = DigitColumnGroups().at(5).prefix;
        // The prefix comes from the group at index 5, which has to remain the first charge item
        // for this check to hold.
        row.count = 3;
        QCOMPARE(MakeDigitBoxes(report, row).first().text, QStringLiteral("[d.\"Item1_3\"]"));
    }

    // Undo and redo put back exactly the geometry before and after; a drag is one step however many mouse
    // moves it had; a drag back to where it started leaves no step.
    void undoRestoresExactGeometry() {
        DesignerDocument doc;
        doc.Reset(ReportTemplate());
        QUndoStack* undo = doc.UndoStack();
        const QStringList names = doc.Insert(
            {NewItem(doc.Template(), ItemKind::Text, QRectF(10.2, 20.4, 30, 6))}, QStringLiteral("插入"));
        QCOMPARE(names, QStringList{"Text1"});
        QCOMPARE(doc.Selection(), names);
        QVERIFY(doc.IsModified());

        // The gesture number ties the mouse moves of one drag together: geometry edits with the
        // same number become one step. Without a fresh number for each drag, two drags could not
        // be told apart.
        const int drag = doc.NewGesture();
        for (int step = 1; step <= 10; ++step)
            doc.SetGeometry({{"Text1", QRectF(10.2 + step * 1.1, 20.4 + step * 0.5, 30, 6)}},
                            DesignerDocument::Edit::Move, drag);
        // The insert is step one and the ten moves together are step two. Every move gives the
        // full rectangle and not a difference, so the last one decides: 10.2 + 11 = 21.2 and 20.4
        // + 5 = 25.4.
        QCOMPARE(undo->count(), 2);
        QCOMPARE(doc.Template().items[0].rectMm, QRectF(21.2, 25.4, 30, 6));

        const int resize = doc.NewGesture();
        doc.SetGeometry({{"Text1", QRectF(21.2, 25.4, 31, 7)}}, DesignerDocument::Edit::Resize, resize);
        doc.SetGeometry({{"Text1", QRectF(21.2, 25.4, 32.5, 7.5)}}, DesignerDocument::Edit::Resize, resize);
        // Nudges carry no gesture number, yet those in a row on the same items become one step,
        // even in different directions. Together they move the item by (0.2, -1), from (21.2,
        // 25.4) to (21.4, 24.4).
        doc.Nudge(QPointF(0.1, 0));
        doc.Nudge(QPointF(0.1, 0));
        doc.Nudge(QPointF(0, -1));
        QCOMPARE(undo->count(), 4);
        QCOMPARE(doc.Template().items[0].rectMm, QRectF(21.4, 24.4, 32.5, 7.5));

        // Takes back all three nudges at once. The undos after it remove the resize, the drag and
        // finally the insert.
        undo->undo();
        QCOMPARE(doc.Template().items[0].rectMm, QRectF(21.2, 25.4, 32.5, 7.5));
        undo->undo();
        QCOMPARE(doc.Template().items[0].rectMm, QRectF(21.2, 25.4, 30, 6));
        undo->undo();
        QCOMPARE(doc.Template().items[0].rectMm, QRectF(10.2, 20.4, 30, 6));
        undo->undo();
        QVERIFY(doc.Template().items.isEmpty());
        // With every step undone the document is back at the state given to Reset and so counts as
        // unmodified.
        QVERIFY(!doc.IsModified());
        for (int i = 0; i < 4; ++i)
            undo->redo();
        QCOMPARE(doc.Template().items[0].rectMm, QRectF(21.4, 24.4, 32.5, 7.5));
        QCOMPARE(doc.Selection(), names);

        // A second drag is its own step; moved back to its start it vanishes.
        const int again = doc.NewGesture();
        // The first move pushes a fifth step. The next one has the same gesture number and returns
        // to the start, so the merged step changes nothing and is taken off the stack.
        doc.SetGeometry({{"Text1", QRectF(50, 50, 32.5, 7.5)}}, DesignerDocument::Edit::Move, again);
        QCOMPARE(undo->count(), 5);
        doc.SetGeometry({{"Text1", QRectF(21.4, 24.4, 32.5, 7.5)}}, DesignerDocument::Edit::Move, again);
        QCOMPARE(undo->count(), 4);
    }

    // Steps on different items never merge, even within one kind of edit.
    void nudgesOfOtherItemsAreSeparateSteps() {
        DesignerDocument doc;
        ReportTemplate report;
        report.items = ThreeBoxes();
        doc.Reset(report);
        doc.SetSelection({"A"});
        doc.Nudge(QPointF(1, 0));
        // Adding B to the selection between the nudges is what keeps them apart: a step merged
        // over {A} and {A, B} could not be undone correctly for both items.
        doc.SetSelection({"A", "B"});
        doc.Nudge(QPointF(1, 0));
        QCOMPARE(doc.UndoStack()->count(), 2);
        // Undoes the second nudge only: A goes back from 12 to 11, still holding the first nudge,
        // and B returns to 40. The selection is again the one that step was made with.
        doc.UndoStack()->undo();
        QCOMPARE(Rects(doc.Template().items)[0], QRectF(11, 10, 20, 5));
        QCOMPARE(Rects(doc.Template().items)[1], QRectF(40, 30, 10, 8));
        QCOMPARE(doc.Selection(), (QStringList{"A", "B"}));
    }

    void copyPasteDeleteAndUndo() {
        DesignerDocument doc;
        ReportTemplate report;
        report.items = ThreeBoxes();
        doc.Reset(report);
        doc.SetSelection({"B"});
        doc.Copy();
        doc.Paste();
        doc.Paste();
        QCOMPARE(doc.Template().items.size(), 5);
        // Each further paste is shifted by another 5 mm, so B at (40, 30) gives copies at (45, 35)
        // and (50, 40) that do not hide each other. The latest copy becomes the selection.
        QCOMPARE(doc.Template().items[3].rectMm, QRectF(45, 35, 10, 8));
        QCOMPARE(doc.Template().items[4].rectMm, QRectF(50, 40, 10, 8));
        QCOMPARE(doc.Selection(), QStringList{doc.Template().items[4].name});
        QVERIFY(doc.Template().items[3].name != doc.Template().items[4].name);

        doc.SetSelection({"A", "C"});
        doc.DeleteSelection();
        QCOMPARE(doc.Template().items.size(), 3);
        doc.UndoStack()->undo();
        QCOMPARE(doc.Template().items.size(), 5);
        // Undo has to put A and C back at their old indexes, not at the end, because the list
        // order is also the stacking order.
        QCOMPARE(Names(doc.Template().items).mid(0, 3), (QStringList{"A", "B", "C"}));
        QCOMPARE(doc.Selection(), (QStringList{"A", "C"}));
    }

    // Typing into one property box is one step; another property starts a new one.
    void propertyEditsMergePerProperty() {
        DesignerDocument doc;
        ReportTemplate report;
        report.items = ThreeBoxes();
        doc.Reset(report);
        doc.SetSelection({"A", "B"});
        for (const char* text : {"收", "收款", "收款人"})
            doc.ChangeSelectedItems(QStringLiteral("文本"), 1,
                                    [&](ReportItem& item) { item.text = QString::fromUtf8(text); });
        // The number after the caption is the property's key. The three text edits share key 1 and
        // merge, while the bold edit has key 2 and starts a second step.
        doc.ChangeSelectedItems(QStringLiteral("粗体"), 2, [](ReportItem& item) { item.font.bold = true; });
        QCOMPARE(doc.UndoStack()->count(), 2);
        QCOMPARE(doc.Template().items[1].text, QStringLiteral("收款人"));
        doc.UndoStack()->undo();
        doc.UndoStack()->undo();
        QCOMPARE(doc.Template(), report);
    }

    // What is saved reads back as the same model, every property included.
    void saveAndReloadGiveTheSameTemplate() {
        TestFolder folder;
        const QString path = folder.DataPath("Data/连续纸.fr3");
        const ReportTemplate report = FullTemplate();
        QString error;
        // LoadTemplate and SaveTemplate are tested as a pair: a property that only one of them
        // handles comes back with its default value and makes the templates differ.
        QVERIFY2(SaveTemplate(report, path, &error), qPrintable(error));
        const TemplateReadResult read = LoadTemplate(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        QVERIFY(read.report == report);
        for (int i = 0; i < report.items.size(); ++i)
            QVERIFY2(read.report.items[i] == report.items[i], qPrintable(report.items[i].name));
    }

    void designStepShowsTheItemAsWritten() {
        ReportTemplate report = FullTemplate();
        // An item with an empty font takes the template's default, hence the 9 pt WenQuanYi font
        // expected below.
        report.items[0].font = FontSpec();
        const DrawStep text = DesignStep(report, 0);
        // The designer shows the reference itself, brackets included, and not a value from the
        // data.
        QCOMPARE(text.text, report.items[0].text);
        QCOMPARE(text.font.family, QStringLiteral("WenQuanYi Micro Hei"));
        QCOMPARE(text.font.sizePt, 9.0);
        QCOMPARE(text.rectMm, report.items[0].rectMm);
        PictureCache cache;
        const DrawStep picture = DesignStep(report, 2, &cache);
        QVERIFY(picture.image);
        QCOMPARE(picture.image->size(), QSize(4, 3));
        // Compares the addresses and not the pixels: the same address means that the second call
        // took the picture from the cache.
        QCOMPARE(DesignStep(report, 2, &cache).image.data(), picture.image.data()); // decoded once
        QVERIFY(!DesignStep(report, 1).image);                                      // a field: no picture yet
    }
};

// Supplies main() for the test program. The .moc file is included below because the Q_OBJECT class
// is defined in a .cpp file, and it has to come after the class.
QTEST_MAIN(TestTemplateEditing)
#include "tst_templateediting.moc"
