/*
 * Checks what the painter puts on a page by measuring or reading back the result instead of
 * inspecting calls. Items are laid out by Page, then drawn either to an image with RenderPage or
 * to a PDF with WritePdfFile; InkMm turns the dark pixels back into millimetres, so results at
 * different resolutions can be compared. The PDF checks need the poppler command-line tools and
 * the barcode read-back needs ZXing; where these are absent, those parts are skipped.
 */
#include "report/ReportLayout.h"
#include "report/ReportPainter.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef HAVE_ZXING
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#endif

using namespace Report;

// linePosition passes a Calibration through QVariant as a test column, which requires this
// declaration at global scope.
Q_DECLARE_METATYPE(Report::Calibration)

namespace {

constexpr double kMmPerInch = 25.4;

// Assembles a single page by hand. The report data is empty, so there are no receipts for
// LayoutAll to make pages from; laying out record 0 directly still yields steps for items whose
// content is literal. The steps remain usable after the local compiled template is gone.
DrawPage Page(const QSizeF& sizeMm, const QList<ReportItem>& items) {
    ReportTemplate report;
    report.page.paperMm = sizeMm;
    report.items = items;
    const CompiledTemplate compiled(report, {});
    DrawPage page;
    page.sizeMm = sizeMm;
    page.steps = compiled.LayoutRecord(0, {});
    return page;
}

ReportItem Text(const QRectF& rect, const QString& text, const QString& family, double sizePt) {
    ReportItem item;
    item.kind = ItemKind::Text;
    item.rectMm = rect;
    item.text = text;
    item.font.family = family;
    item.font.sizePt = sizePt;
    return item;
}

ReportItem Barcode(const QRectF& rect, const QString& symbology, const QString& data) {
    ReportItem item;
    item.kind = ItemKind::Barcode;
    item.rectMm = rect;
    item.symbology = symbology;
    item.barcodeData = data;
    return item;
}

// The bounding box, in millimetres, of the dark pixels inside an area given in millimetres.
QRectF InkMm(const QImage& image, double dpi, const QRectF& areaMm) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const double px = dpi / kMmPerInch;
    // Converted to whole pixels by truncation, then clipped to the image so that the scan lines
    // below are never read out of bounds.
    const QRect area = QRect(int(areaMm.left() * px), int(areaMm.top() * px), int(areaMm.width() * px),
                             int(areaMm.height() * px))
                           .intersected(gray.rect());
    // Starting values that the first dark pixel replaces; right staying at -1 is the sign that
    // none was found.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            if (line[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    // right and bottom are the last dark pixels, hence the + 1 to reach their outer edge. At 254
    // dpi, with 10 pixels per millimetre, a single dark pixel in column 100 gives left 10.0 and
    // width 0.1.
    return QRectF(left / px, top / px, (right + 1 - left) / px, (bottom + 1 - top) / px);
}

// Paints the page into a PDF file the way an export does: page size from the page, no margins.
bool WritePdfFile(const DrawPage& page, const QString& path) {
    QPdfWriter writer(path);
    // Size and margins are set before the painter begins, so that they apply to the first page and
    // not just to a later one.
    writer.setPageSize(QPageSize(page.sizeMm, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    PaintPage(painter, page, writer.resolution(), writer.resolution());
    // Ending the painter finishes the document, so its result belongs to the success of the
    // export.
    return painter.end();
}

// Returns an empty string when the program is not on the search path; the tests use that to skip.
QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

} // namespace

class TestReportPainter : public QObject {
    Q_OBJECT

private slots:
    void linePosition_data() {
        QTest::addColumn<Calibration>("calibration");
        // The values are offset x, offset y in millimetres, then scale x, scale y. In the last row
        // the line at x = 50 mm moves to 50 × 0.98 - 1 = 48 mm, and its top from 10 mm to 10 ×
        // 1.01 - 0.5 = 9.6 mm.
        QTest::newRow("as designed") << Calibration{};
        QTest::newRow("offset") << Calibration{2, 1.5, 1, 1};
        QTest::newRow("scaled") << Calibration{0, 0, 1.02, 0.99};
        QTest::newRow("scaled and offset") << Calibration{-1, -0.5, 0.98, 1.01};
    }

    // A 0.3 mm line at x = 50 mm lands within a pixel of 50 mm at 600 dpi, shifted and scaled by the
    // printer's calibration.
    void linePosition() {
        QFETCH(Calibration, calibration);
        ReportItem line;
        line.kind = ItemKind::Line;
        // Zero width makes a vertical line from (50, 10) to (50, 50).
        line.rectMm = QRectF(50, 10, 0, 40);
        line.lineWidthMm = 0.3;
        const DrawPage page = Page(QSizeF(100, 60), {line});
        constexpr double dpi = 600;
        const QImage image = RenderPage(page, dpi, calibration);
        // 100 mm at 600 dpi are 2362.2 pixels and 60 mm are 1417.3; both are rounded up. The size
        // is the same for each calibration, which moves the content and not the paper.
        QCOMPARE(image.size(), QSize(2363, 1418));
        const double px = dpi / kMmPerInch;

        const QRectF ink = InkMm(image, dpi, QRectF(0, 0, 100, 60));
        const double centreX = (ink.left() + ink.width() / 2) * px;
        // Scaling comes first and the offset is added afterwards, so the offset itself is not
        // scaled.
        const double expectedX = (50 * calibration.scaleX + calibration.offsetXMm) * px;
        QVERIFY2(std::abs(centreX - expectedX) <= 1,
                 qPrintable(QStringLiteral("%1 px, expected %2").arg(centreX).arg(expectedX)));
        QVERIFY2(std::abs(ink.width() * px - 0.3 * calibration.scaleX * px) <= 1.5,
                 qPrintable(QString::number(ink.width())));
        // The ends may be off by one pixel. The line is about 7 pixels thick, so caps reaching
        // half a thickness past the ends would fail here.
        const double expectedTop = (10 * calibration.scaleY + calibration.offsetYMm) * px;
        const double expectedBottom = (50 * calibration.scaleY + calibration.offsetYMm) * px;
        QVERIFY(std::abs(ink.top() * px - expectedTop) <= 1);
        QVERIFY(std::abs(ink.bottom() * px - expectedBottom) <= 1);

        QCOMPARE(calibration.Transform().map(QPointF(50, 10)),
                 QPointF(50 * calibration.scaleX + calibration.offsetXMm,
                         10 * calibration.scaleY + calibration.offsetYMm));
    }

    // Text has the same physical size whatever the resolution: the ink of a line of text measures the same in
    // millimetres at 72, 300 and 600 dpi and in a PDF.
    void textSizeIndependentOfDevice() {
        const QRectF box(10, 10, 120, 20);
        const DrawPage page =
            Page(QSizeF(150, 40),
                 {Text(box, QStringLiteral("收据 Receipt 2026"), QStringLiteral("AR PL UMing CN"), 24)});
        const QRectF reference = InkMm(RenderPage(page, 600), 600, box);
        QVERIFY(!reference.isEmpty());
        // 24 pt is 8.47 mm; the ink of these glyphs is a little less than that.
        QVERIFY2(reference.height() > 6 && reference.height() < 8.5,
                 qPrintable(QString::number(reference.height())));
        for (double dpi : {72.0, 300.0}) {
            const QRectF ink = InkMm(RenderPage(page, dpi), dpi, box);
            // One and a half pixels at the resolution under test: about 0.53 mm at 72 dpi and 0.13
            // mm at 300 dpi.
            const double tolerance = 1.5 * kMmPerInch / dpi;
            QVERIFY2(std::abs(ink.width() - reference.width()) <= tolerance &&
                         std::abs(ink.height() - reference.height()) <= tolerance &&
                         std::abs(ink.left() - reference.left()) <= tolerance,
                     qPrintable(QStringLiteral("%1 dpi: %2 × %3 mm, at 600 dpi %4 × %5 mm")
                                    .arg(dpi)
                                    .arg(ink.width())
                                    .arg(ink.height())
                                    .arg(reference.width())
                                    .arg(reference.height())));
        }

        // Placed after the image checks, so those still run where the tool is missing.
        if (Tool("pdftoppm").isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
        QVERIFY(WritePdfFile(page, pdf));
        // With -singlefile the output name gets no page number, and -gray makes it a .pgm, hence
        // the text.pgm read below. The 300 dpi must match the value given to InkMm.
        QProcess::execute(Tool("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                           QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("text"))});
        const QImage rasterised(dir.filePath(QStringLiteral("text.pgm")));
        QVERIFY(!rasterised.isNull());
        const QRectF ink = InkMm(rasterised, 300, box);
        // Two pixels, about 0.17 mm, because another program rasterises the glyphs here.
        const double tolerance = 2 * kMmPerInch / 300;
        QVERIFY2(std::abs(ink.width() - reference.width()) <= tolerance &&
                     std::abs(ink.height() - reference.height()) <= tolerance,
                 qPrintable(QStringLiteral("PDF: %1 × %2 mm, at 600 dpi %3 × %4 mm")
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(reference.width())
                                .arg(reference.height())));
    }

    // Text in a PDF is real text: pdftotext gets the Chinese back, from both fonts the setup installs.
    void pdfTextExtracts() {
        if (Tool("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const DrawPage page =
            Page(QSizeF(210, 99),
                 {Text(QRectF(10, 10, 190, 10), QStringLiteral("晓舟幼儿园收费收据 壹仟贰佰元伍角整"),
                       QStringLiteral("AR PL UMing CN"), 16),
                  Text(QRectF(10, 30, 190, 10), QStringLiteral("保教费 伙食费 ￥1,200.50"),
                       QStringLiteral("WenQuanYi Micro Hei"), 12)});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        QVERIFY(WritePdfFile(page, pdf));
        QProcess tool;
        // The dash sends the text to standard output, which is read once the process has finished.
        tool.start(Tool("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(tool.waitForFinished(30000));
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("晓舟幼儿园收费收据 壹仟贰佰元伍角整")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("保教费 伙食费 ￥1,200.50")), qPrintable(text));
    }

    void barcodeDecodes_data() {
        QTest::addColumn<QString>("symbology");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("code 128") << QStringLiteral("code128") << QStringLiteral("2026121400012")
                                  << QRectF(10, 10, 60, 18);
        QTest::newRow("qr, Chinese") << QStringLiteral("qr")
                                     << QStringLiteral("收据 2026121400012 ￥1,200.50")
                                     << QRectF(10, 10, 30, 30);
    }

    // Barcodes drawn as vector bars read back to their value (rendered at 300 dpi).
    void barcodeDecodes() {
        QFETCH(QString, symbology);
        QFETCH(QString, data);
        QFETCH(QRectF, rect);
        // Asks for the encoder's verdict first, so that unusable data fails with its reason and
        // not as a blank picture further down.
        QVERIFY2(BarcodeError(symbology, data).isEmpty(), qPrintable(BarcodeError(symbology, data)));
        const DrawPage page = Page(QSizeF(80, 50), {Barcode(rect, symbology, data)});
        QCOMPARE(page.steps.size(), 1);
        const QImage image = RenderPage(page, 300).convertToFormat(QImage::Format_Grayscale8);
        // The symbol fills its rectangle (2-D codes keep square modules and are centred).
        const QRectF ink = InkMm(image, 300, QRectF(0, 0, 80, 50));
        // For the 60 mm symbol this allows 58.2 to 60.2 mm of ink. A blank margin inside the
        // rectangle wider than 3 % in total would fail; the 0.2 mm above covers about two pixels
        // at 300 dpi.
        QVERIFY2(ink.width() > rect.width() * 0.97 && ink.width() < rect.width() + 0.2,
                 qPrintable(QString::number(ink.width())));
#ifdef HAVE_ZXING
        // Restricting the format makes a symbol of another type count as not found.
        ZXing::DecodeHints hints;
        hints.setFormats(symbology == QLatin1String("qr") ? ZXing::BarcodeFormat::QRCode
                                                          : ZXing::BarcodeFormat::Code128);
        // The view refers to the image's own pixels, so the image must outlive the call. Lum
        // expects one byte per pixel, hence the grayscale conversion above. The row stride is
        // passed because QImage pads rows to four bytes: 945 pixels take 948 bytes.
        const ZXing::Result result = ZXing::ReadBarcode(
            ZXing::ImageView(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                             static_cast<int>(image.bytesPerLine())),
            hints);
        QVERIFY2(result.isValid(), "no barcode found");
        QCOMPARE(QString::fromStdString(result.text()), data);
#else
        QSKIP("libzxing-dev is not installed: the barcode is drawn but not read back");
#endif
    }

    // What zint refuses is drawn as nothing, and the reason can be asked for.
    void barcodeErrors() {
        QVERIFY(!BarcodeError(QStringLiteral("ean13"), QStringLiteral("收据")).isEmpty());
        QVERIFY(!BarcodeError(QStringLiteral("maxicode"), QStringLiteral("1")).isEmpty());
        QVERIFY(!BarcodeError(QStringLiteral("code128"), QString()).isEmpty());
        const DrawPage page =
            Page(QSizeF(80, 50),
                 {Barcode(QRectF(10, 10, 60, 20), QStringLiteral("ean13"), QStringLiteral("收据"))});
        // The layout still issues a step, because the data is not empty; it is the painting that
        // leaves the area blank.
        QCOMPARE(page.steps.size(), 1);
        QVERIFY(InkMm(RenderPage(page, 100), 100, QRectF(0, 0, 80, 50)).isEmpty());
    }

    // Frames per side, fills and pictures keeping their aspect, centred.
    void framesFillsAndImages() {
        ReportItem framed = Text(QRectF(10, 10, 30, 10), QString(), {}, 0);
        framed.frame.left = framed.frame.bottom = true;
        framed.frame.widthMm = 0.5;
        ReportItem filled;
        filled.kind = ItemKind::Rectangle;
        filled.rectMm = QRectF(50, 10, 20, 10);
        filled.lineWidthMm = 0;
        filled.fill = Qt::black;
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::black);
        ReportItem image;
        image.kind = ItemKind::Image;
        image.rectMm = QRectF(10, 30, 30, 30);
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        image.imageData = bytes;
        const QImage out = RenderPage(Page(QSizeF(80, 70), {framed, filled, image}), 254);
        // At 254 dpi one millimetre is exactly 10 pixels, so positions convert without rounding
        // trouble: (25, 38) mm is pixel (250, 380).
        auto dark = [&](double xMm, double yMm) {
            return qGray(out.pixel(int(xMm * 10), int(yMm * 10))) < 128;
        };
        QVERIFY(dark(10, 15));  // left side
        QVERIFY(dark(25, 20));  // bottom side
        QVERIFY(!dark(25, 10)); // no top side
        QVERIFY(!dark(40, 15)); // no right side
        QVERIFY(dark(60, 15));  // the fill
        // 40 × 20 pixels into 30 × 30 mm: 30 × 15 mm, centred vertically (37.5 … 52.5 mm).
        QVERIFY(!dark(25, 36));
        // The probes at 38 and 52 mm lie half a millimetre inside the picture's edges, those at 36
        // and 54 mm lie 1.5 mm outside.
        QVERIFY(dark(25, 38));
        QVERIFY(dark(25, 52));
        QVERIFY(!dark(25, 54));
    }
};

QTEST_MAIN(TestReportPainter)
#include "tst_reportpainter.moc"
