#include "report/TemplateFile.h"
#include "support/TestFolder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Report;

namespace {

// The buffer writes straight into bytes, so the image item carries a genuinely encoded picture
// without a file on disk.
QByteArray PngBytes() {
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 40, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A template in which every property differs from its default somewhere.
ReportTemplate EveryProperty() {
    ReportTemplate t;
    t.title = QStringLiteral("三联收据 <测试> & \"引号\"");
    // Fractions, a negative origin and a pitch of 120.001 show whether lengths are written with
    // enough digits to read back equal.
    t.page.paperMm = QSizeF(241, 93.125);
    t.page.orientation = PageOrientation::Landscape;
    t.page.mode = LayoutMode::Grid;
    t.page.gridOriginMm = QPointF(5.5, -2.25);
    t.page.gridPitchMm = QSizeF(120.001, 31);
    t.page.gridColumns = 2;
    t.page.gridRows = 4;
    t.page.cellSizeMm = QSizeF(118, 30.5);
    t.defaultFont = FontSpec{QStringLiteral("WenQuanYi Micro Hei"), 9.5, true, true, true};
    t.background = DesignerBackground{QStringLiteral("/home/园长/空白收据.png"), 0.35};

    ReportItem text;
    text.kind = ItemKind::Text;
    text.name = QStringLiteral("Text1");
    text.rectMm = QRectF(10.125, 20.5, 60, 7.333);
    text.locked = true;
    text.printable = false;
    // Quotes, a line break, literal markup and two trailing blanks: the reader may neither trim
    // this text nor unescape its ampersand twice.
    text.text = QStringLiteral("[t.\"StudentName\"]：[d.\"StudentName\"]\n第二行  <b>&amp;  ");
    text.font = FontSpec{QStringLiteral("AR PL UMing CN"), 12.5, true, false, true};
    text.color = QColor(0x12, 0x34, 0x56);
    text.hAlign = HAlign::Right;
    text.vAlign = VAlign::Bottom;
    text.wordWrap = true;
    text.shrinkToFit = true;
    text.hideIfEmpty = true;
    text.format = ValueFormat::Number;
    text.formatPattern = QStringLiteral("￥#,##0.00");
    // This frame sets the first and third flags and the date item's frame the second and fourth,
    // so each flag is tested both on and off.
    text.frame = FrameSpec{true, false, true, false, 0.5, QColor(255, 0, 0, 128)};
    text.fill = QColor(240, 240, 200);
    t.items << text;

    // Starts as a copy, so whatever is not changed below keeps the non-default value set for the
    // first item.
    ReportItem date = text;
    date.name = QStringLiteral("Text2");
    date.locked = false;
    date.printable = true;
    date.hAlign = HAlign::Center;
    date.vAlign = VAlign::Center;
    date.format = ValueFormat::Date;
    date.formatPattern = QStringLiteral("yyyy年M月d日");
    date.frame = FrameSpec{false, true, false, true, 0.2, Qt::black};
    date.font = FontSpec{{}, 0, false, true, false};
    date.group = QStringLiteral("标题 1");
    t.items << date;

    ReportItem image;
    image.kind = ItemKind::Image;
    image.name = QStringLiteral("Picture1");
    image.rectMm = QRectF(150, 5, 30, 30);
    image.imageField = QStringLiteral("[t.\"Logo\"]");
    image.imageData = PngBytes();
    image.keepAspect = false;
    t.items << image;

    ReportItem line;
    line.kind = ItemKind::Line;
    line.name = QStringLiteral("Line1");
    // The height is negative on purpose: the line rises from y 80 to 67.5. Normalizing the
    // rectangle on the way would turn the line into the other diagonal.
    line.rectMm = QRectF(10, 80, 100, -12.5);
    line.lineWidthMm = 0.15;
    line.lineColor = QColor(0, 0, 255);
    line.lineStyle = Qt::DashDotLine;
    // The line joins the date item's group while the first text stays ungrouped, so
    // groupsSinceVersionOneOne can expect exactly two group attributes.
    line.group = date.group;
    t.items << line;

    ReportItem rectangle;
    rectangle.kind = ItemKind::Rectangle;
    rectangle.name = QStringLiteral("Rect1");
    rectangle.rectMm = QRectF(0, 0, 241, 93);
    rectangle.lineWidthMm = 0;
    rectangle.lineStyle = Qt::DotLine;
    rectangle.fill = QColor(0, 0, 0, 0x20);
    t.items << rectangle;

    ReportItem barcode;
    barcode.kind = ItemKind::Barcode;
    barcode.name = QStringLiteral("Barcode1");
    barcode.rectMm = QRectF(200, 60, 25, 25);
    barcode.symbology = QStringLiteral("qr");
    barcode.barcodeData = QStringLiteral("收据 [d.\"ReceiptNo\"]");
    barcode.showBarcodeText = false;
    barcode.color = QColor(10, 20, 30);
    t.items << barcode;

    // The nested line element has the name of a known item kind, but inside an unknown element it
    // must stay part of the raw bytes and not become a sixth-kind or extra item.
    t.unknownElements << QByteArray("<watermark text=\"样张\" opacity=\"0.2\"><line a=\"1\"/></watermark>");
    return t;
}

// One item of each kind, everything at its default.
ReportTemplate Defaults() {
    ReportTemplate t;
    // The kinds are listed by hand, so a kind added to ItemKind is covered by the defaults row
    // only once it is added here too.
    const ItemKind kinds[] = {ItemKind::Text, ItemKind::Image, ItemKind::Line, ItemKind::Rectangle,
                              ItemKind::Barcode};
    for (ItemKind kind : kinds) {
        ReportItem item;
        item.kind = kind;
        // The name is asked of the template being filled, so each item is appended before the next
        // name is requested.
        item.name = t.NewItemName(QStringLiteral("Item"));
        t.items << item;
    }
    return t;
}

QByteArray Document(const char* body) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body;
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name ending
// in _data, which supplies its rows. A failing QVERIFY or QCOMPARE returns from the slot at once,
// so the lines after it do not run.
class TestTemplateFile : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() {
        QTest::addColumn<ReportTemplate>("report");
        QTest::newRow("every property") << EveryProperty();
        QTest::newRow("defaults") << Defaults();
        // With no items at all, the writer still has to produce a root element that the reader
        // accepts.
        QTest::newRow("empty") << ReportTemplate{};
    }

    // Written, read back: the same template, without warnings; through a file as well.
    void roundTrip() {
        QFETCH(ReportTemplate, report);
        const QByteArray xml = WriteTemplate(report);
        const TemplateReadResult read = ReadTemplate(xml);
        QVERIFY2(read.ok, qPrintable(read.error));
        QVERIFY2(read.warnings.isEmpty(), qPrintable(read.warnings.join('\n')));
        QCOMPARE(read.report, report);
        // Writing what was read gives the same bytes: nothing drifts from one save to the next.
        QCOMPARE(WriteTemplate(read.report), xml);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("收据.fr3"));
        QString error;
        QVERIFY2(SaveTemplate(report, path, &error), qPrintable(error));
        const TemplateReadResult loaded = LoadTemplate(path);
        QVERIFY2(loaded.ok, qPrintable(loaded.error));
        QCOMPARE(loaded.report, report);
    }

    // References stay legible for a user who edits the file by hand.
    void referencesReadableInFile() {
        const QByteArray xml = WriteTemplate(EveryProperty());
        // Only the angle brackets and the ampersand are escaped; quotes and the line break stay as
        // typed. The text itself contains an escaped ampersand, so its ampersand is escaped once
        // more in the file.
        QVERIFY(xml.contains(
            "<content>[t.\"StudentName\"]：[d.\"StudentName\"]\n第二行  &lt;b&gt;&amp;amp;  </content>"));
        QVERIFY(xml.contains("<imageField>[t.\"Logo\"]</imageField>"));
        // Lengths are written in their shortest form, 241 and not 241.0, while 93.125 keeps its
        // three decimals.
        QVERIFY(xml.contains("width=\"241\" height=\"93.125\""));
        // A translucent colour puts its alpha first: QColor(255, 0, 0, 128) becomes 80, ff, 00, 00
        // in hexadecimal.
        QVERIFY(xml.contains("color=\"#80ff0000\""));
    }

    // Groups came with version 1.1: a file is written as 1.1 with a group attribute on each member; a 1.0
    // file, without groups, reads as before.
    void groupsSinceVersionOneOne() {
        const QByteArray xml = WriteTemplate(EveryProperty());
        QVERIFY(xml.contains("<receiptTemplate version=\"1.1\">"));
        QCOMPARE(xml.count("group=\"标题 1\""), 2);

        // The version is given as a plain 1, without a minor number, and must still be accepted
        // without a warning.
        const TemplateReadResult old = ReadTemplate(Document(R"(<receiptTemplate version="1">
  <text name="Title" x="45" y="11" width="120" height="11"><content>[t."Title"]</content></text>
  <line name="Rule" x="70" y="22.6" width="70" height="0"/>
</receiptTemplate>)"));
        QVERIFY2(old.ok, qPrintable(old.error));
        QVERIFY2(old.warnings.isEmpty(), qPrintable(old.warnings.join('\n')));
        QCOMPARE(old.report.items.size(), 2);
        QVERIFY(old.report.items[0].group.isEmpty() && old.report.items[1].group.isEmpty());
    }

    // An element of a newer version is kept as it stands and written back; one inside an item is reported.
    void unknownElementsKept() {
        // Version 1.3 has a newer minor number than the 1.1 that is written, yet it is read; the
        // newer major number 2.0 is refused in unreadable.
        const QByteArray xml = Document(R"(<receiptTemplate version="1.3">
  <page width="210" height="297"/>
  <text name="T1" x="1" y="2" width="3" height="4">
    <content>a</content>
    <shadow offset="1"/>
  </text>
  <chart name="C1" x="0" y="0" width="50" height="50"><series field="[d.&quot;Total&quot;]">收入 &amp; 支出</series></chart>
  <!-- a comment -->
  <watermark text="样张"/>
</receiptTemplate>
)");
        const TemplateReadResult read = ReadTemplate(xml);
        QVERIFY2(read.ok, qPrintable(read.error));
        // Both elements are expected in document order and byte for byte, their entities still
        // escaped. The XML comment between them is not kept.
        const QList<QByteArray> expected = {
            "<chart name=\"C1\" x=\"0\" y=\"0\" width=\"50\" height=\"50\"><series "
            "field=\"[d.&quot;Total&quot;]\">收入 &amp; 支出</series></chart>",
            "<watermark text=\"样张\"/>"};
        QCOMPARE(read.report.unknownElements, expected);
        QCOMPARE(read.report.items.size(), 1);
        QCOMPARE(read.report.items[0].text, QStringLiteral("a"));
        // The only warning is for the element inside the text item. The two kept elements, the XML
        // comment and the newer minor version give none.
        QCOMPARE(read.warnings.size(), 1);
        QVERIFY2(read.warnings[0].contains(QStringLiteral("shadow")) &&
                     read.warnings[0].contains(QStringLiteral("第 6 行")),
                 qPrintable(read.warnings[0]));

        const QByteArray written = WriteTemplate(read.report);
        for (const QByteArray& element : expected)
            QVERIFY2(written.contains(element), written.constData());
        // Reading the written file again shows that kept elements are neither lost nor doubled by
        // a save.
        const TemplateReadResult again = ReadTemplate(written);
        QVERIFY2(again.ok, qPrintable(again.error));
        QCOMPARE(again.report, read.report);
    }

    // Values this program cannot use fall back to their defaults, each with a warning naming it.
    void badValuesFallBack() {
        const QByteArray xml = Document(R"(<receiptTemplate version="1">
  <page width="abc" height="297" orientation="sideways"/>
  <grid columns="0" rows="3"/>
  <text name="T1" x="5" y="nan" width="30" height="8" align="middle" wordWrap="maybe" color="notacolor" symbology="aztec" widht="3">
    <frame sides="left diagonal" width="-1"/>
    <imageData>!!!</imageData>
  </text>
</receiptTemplate>)");
        const TemplateReadResult read = ReadTemplate(xml);
        QVERIFY2(read.ok, qPrintable(read.error));
        const ReportTemplate plain;
        const ReportItem plainItem;
        // The height of 297 is readable, but the whole paper size has to equal the default once
        // the width is bad.
        QCOMPARE(read.report.page.paperMm, plain.page.paperMm);
        QCOMPARE(read.report.page.orientation, plain.page.orientation);
        QCOMPARE(read.report.page.gridColumns, plain.page.gridColumns);
        // Rows stay at 3 although columns="0" in the same element is rejected: the grid counts
        // fall back one by one.
        QCOMPARE(read.report.page.gridRows, 3);
        QCOMPARE(read.report.items.size(), 1);
        const ReportItem& item = read.report.items[0];
        // Number parsers commonly accept "nan", so the reader has to reject it itself. Only y
        // falls back to 0; x, width and height keep their values.
        QCOMPARE(item.rectMm, QRectF(5, 0, 30, 8));
        QCOMPARE(item.hAlign, plainItem.hAlign);
        QCOMPARE(item.wordWrap, plainItem.wordWrap);
        QCOMPARE(item.color, plainItem.color);
        QCOMPARE(item.symbology, plainItem.symbology);
        // One unknown side name is enough to leave the frame at its default, even though "left"
        // beside it is valid.
        QCOMPARE(item.frame, plainItem.frame);
        QVERIFY(item.imageData.isEmpty());
        const QString all = read.warnings.join('\n');
        for (const char* named : {"width", "orientation", "columns", "\"y\"", "align", "wordWrap", "color",
                                  "symbology", "widht", "sides", "imageData"}) {
            const QString name = QString::fromLatin1(named).remove('"');
            QVERIFY2(all.contains(name), qPrintable(QStringLiteral("%1 not in:\n%2").arg(name, all)));
        }
        // One warning for each bad value: two from the page, one from the grid, six from the
        // text's attributes, two from the frame and one from the image data make 12. QVERIFY2 is
        // used so that a wrong count prints the whole list.
        QVERIFY2(read.warnings.size() == 12, qPrintable(all));
    }

    void unreadable_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected"); // part of the message
        QTest::newRow("malformed")
            << Document("<receiptTemplate version=\"1\">\n  <page width=\"210\">\n</receiptTemplate>")
            << QStringLiteral("第 4 行");
        QTest::newRow("unclosed") << Document("<receiptTemplate version=\"1\">\n<title>x</title>\n")
                                  << QStringLiteral("第 4 行");
        QTest::newRow("wrong root") << Document("<report version=\"1\"/>") << QStringLiteral("<report>");
        QTest::newRow("newer version")
            << Document("<receiptTemplate version=\"2.0\"/>") << QStringLiteral("升级程序");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("空");
        // Blanks and line breaks alone must give the same message as no bytes at all, not an XML
        // syntax error.
        QTest::newRow("blank") << QByteArray("  \n ") << QStringLiteral("空");
        // The bytes follow from a formula instead of a random source, so a failure can be
        // repeated. The factor is odd, so each run of 256 steps passes through all byte values,
        // zero included.
        QByteArray garbage;
        for (int i = 0; i < 4096; ++i)
            garbage.append(char((i * 7919) % 256));
        QTest::newRow("garbage") << garbage << QStringLiteral("XML");
        QTest::newRow("text after root")
            << Document("<receiptTemplate version=\"1\"/>\n<page/>") << QStringLiteral("第 3 行");
    }

    void unreadable() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        const TemplateReadResult read = ReadTemplate(xml);
        QVERIFY(!read.ok);
        // Only a fragment is compared, which leaves the rest of the message free to be reworded.
        QVERIFY2(read.error.contains(expected), qPrintable(read.error));
    }

    // Every cut of a valid file is refused with a message (or, cut after the root's end, still read).
    void truncatedFilesRefused() {
        const QByteArray xml = WriteTemplate(EveryProperty());
        // One past the end tag's last character, so a cut of exactly this size still holds the
        // complete root and is not required to fail.
        const qsizetype rootEnd = xml.indexOf("</receiptTemplate>") + qsizetype(strlen("</receiptTemplate>"));
        // Every third length is tried, from the empty input on, which keeps the number of reads
        // down while cuts still fall inside tags, attribute values and text.
        for (qsizetype size = 0; size < xml.size(); size += 3) {
            const TemplateReadResult read = ReadTemplate(xml.left(size));
            if (size < rootEnd)
                QVERIFY2(!read.ok && !read.error.isEmpty(), qPrintable(QString::number(size)));
        }
    }

    // The file's name is in every message about it.
    void loadErrorsNameTheFile() {
        QTemporaryDir dir;
        const TemplateReadResult missing = LoadTemplate(dir.filePath(QStringLiteral("不存在.fr3")));
        QVERIFY(!missing.ok);
        QVERIFY2(missing.error.contains(QStringLiteral("找不到")) &&
                     missing.error.contains(QStringLiteral("不存在.fr3")),
                 qPrintable(missing.error));

        const QString broken = dir.filePath(QStringLiteral("坏的.fr3"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Document("<receiptTemplate version=\"1\">\n<page"));
        // Closing writes out what the file object still buffers; LoadTemplate opens the file
        // separately and would otherwise miss it.
        file.close();
        const TemplateReadResult read = LoadTemplate(broken);
        QVERIFY(!read.ok);
        QVERIFY2(read.error.contains(QStringLiteral("坏的.fr3")) &&
                     read.error.contains(QStringLiteral("第 3 行")),
                 qPrintable(read.error));

        // A folder exists but cannot be read as a file, so it takes another path than a missing
        // file.
        const TemplateReadResult folder = LoadTemplate(dir.path());
        QVERIFY(!folder.ok);
        QVERIFY(!folder.error.isEmpty());
    }

    // A failed save reports itself and leaves the old file as it was.
    void failedSaveKeepsOldFile() {
        QTemporaryDir dir;
        QString error;
        // Saving does not create missing folders, so this must fail.
        QVERIFY(!SaveTemplate(Defaults(), dir.filePath(QStringLiteral("无此目录/a.fr3")), &error));
        QVERIFY2(error.contains(QStringLiteral("a.fr3")), qPrintable(error));

        // A folder the user may not write to (root may write anywhere, so this runs as another user).
        TestFolder folder;
        const QString path = folder.DataPath(QStringLiteral("Data/a.fr3"));
        QVERIFY(SaveTemplate(Defaults(), path, &error));
        // Others keep the read and enter rights, so the unprivileged user can still reach the old
        // file but can neither create nor replace one beside it.
        QVERIFY(
            QFile::setPermissions(folder.DataPath(QStringLiteral("Data")),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // The refused save uses a different template from the one on disk, so any byte of it that
        // got through would show in the comparison at the end.
        const std::optional<bool> refused = RunUnprivileged([&] {
            QString message;
            return !SaveTemplate(EveryProperty(), path, &message) &&
                   message.contains(QStringLiteral("a.fr3"));
        });
        // The write permission comes back before the checks, because a failing QVERIFY returns at
        // once and would leave a folder whose contents cannot be removed.
        QFile::setPermissions(folder.DataPath(QStringLiteral("Data")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // An empty result means that the attempt gave no answer, which is a different failure from
        // a save that was not refused.
        QVERIFY(refused.has_value());
        QVERIFY(*refused);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), WriteTemplate(Defaults()));
    }
};

// A core application without a GUI is enough, since QImage and QColor work without a window
// system.
QTEST_GUILESS_MAIN(TestTemplateFile)
#include "tst_templatefile.moc"
