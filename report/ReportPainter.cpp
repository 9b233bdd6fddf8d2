/*
 * Paints laid-out pages through a QPainter whose unit is the millimetre, and turns barcode data
 * into vector shapes with zint. PaintPage sets up the transform and hands the steps in list order
 * to PaintStep, which picks the helpers for the step's kind; RenderPage does the same onto a fresh
 * image. Drawing a barcode, explaining its failure and making a stored picture of it share one
 * encoder, so they apply the same checks to the data. The helpers change pen, brush and font
 * freely because PaintStep saves and restores the painter around them.
 */
#include "report/ReportPainter.h"

#include "report/ReportText.h"

#include <QPainterPath>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Report {

namespace {

// An invalid colour means "draw nothing" here, while MmPen turns it into black, so callers test
// this before asking for a pen.
bool Invisible(const QColor& color) {
    return !color.isValid() || color.alpha() == 0;
}

// A pen of the given width in millimetres; 0 is the thinnest line the device can draw.
QPen MmPen(const QColor& color, double widthMm, Qt::PenStyle style, Qt::PenCapStyle cap) {
    QPen pen(color.isValid() ? color : QColor(Qt::black));
    pen.setWidthF(std::max(0.0, widthMm));
    // A cosmetic pen ignores the millimetre transform, which keeps a zero or negative width at one
    // device pixel. Positive widths must scale instead: 0.2 mm at 600 dpi becomes about 4.7 dots.
    pen.setCosmetic(widthMm <= 0);
    pen.setStyle(style);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void PaintFill(QPainter& painter, const DrawStep& step) {
    if (!Invisible(step.fill))
        painter.fillRect(step.rectMm, step.fill);
}

// Each framed side as a line centred on the rectangle's edge; square caps close the corners.
void PaintFrame(QPainter& painter, const DrawStep& step) {
    const FrameSpec& frame = step.frame;
    if (!frame.Any() || Invisible(frame.color))
        return;
    // Half the width lies outside the rectangle: a 0.2 mm frame reaches 0.1 mm beyond each edge,
    // and the square caps lengthen each side by the same 0.1 mm.
    painter.setPen(MmPen(frame.color, frame.widthMm, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF r = step.rectMm;
    if (frame.left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (frame.top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (frame.right)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (frame.bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void PaintImage(QPainter& painter, const DrawStep& step) {
    if (!step.image || step.image->isNull())
        return;
    const QImage& image = *step.image;
    QRectF target = step.rectMm;
    if (step.keepAspect && image.width() > 0 && image.height() > 0) {
        // The pixel size only supplies the ratio. An image of 400 × 200 pixels in a 30 × 30 mm box
        // becomes 30 × 15 mm, starting 7.5 mm below the top edge.
        const QSizeF size = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    painter.drawImage(target, image);
}

// ---- barcodes -------------------------------------------------------------------------------------

struct SymbolDeleter {
    // Deleting the symbol also frees its vector data, so references into symbol->vector are valid
    // only while the owning Symbol lives.
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

int ZintSymbology(const QString& name) {
    // Both EAN names map to one zint symbology, which chooses the variant from the length of the
    // data.
    static const QHash<QString, int> ids = {
        {QStringLiteral("code128"), BARCODE_CODE128},
        {QStringLiteral("code39"), BARCODE_CODE39},
        {QStringLiteral("ean13"), BARCODE_EANX},
        {QStringLiteral("ean8"), BARCODE_EANX},
        {QStringLiteral("upca"), BARCODE_UPCA},
        {QStringLiteral("itf14"), BARCODE_ITF14},
        {QStringLiteral("codabar"), BARCODE_CODABAR},
        {QStringLiteral("qr"), BARCODE_QRCODE},
        {QStringLiteral("datamatrix"), BARCODE_DATAMATRIX},
        {QStringLiteral("pdf417"), BARCODE_PDF417},
    };
    // Names match case-sensitively; 0 stands for an unknown name, and Encode turns it into an
    // error.
    return ids.value(name, 0);
}

bool TwoDimensional(int symbology) {
    return symbology == BARCODE_QRCODE || symbology == BARCODE_DATAMATRIX || symbology == BARCODE_PDF417;
}

// Encodes the data as vector output; null with *error set when zint refuses it.
Symbol Encode(const QString& symbologyName, const QString& data, bool showText, QString* error) {
    // error must not be null: every failure below writes through it.
    const int symbology = ZintSymbology(symbologyName);
    if (symbology == 0) {
        *error = QStringLiteral("未知的条码类型“%1”").arg(symbologyName);
        return {};
    }
    if (data.isEmpty()) {
        *error = QStringLiteral("条码内容为空");
        return {};
    }
    Symbol symbol(ZBarcode_Create());
    if (!symbol) {
        *error = QStringLiteral("内存不足");
        return {};
    }
    const QByteArray utf8 = data.toUtf8();
    symbol->symbology = symbology;
    // Tells zint that the input bytes are UTF-8, matching the conversion above.
    symbol->input_mode = UNICODE_MODE;
    // PaintBarcode reads this flag back to decide whether to draw the text, so two-dimensional
    // symbols never get any.
    symbol->show_hrt = showText && !TwoDimensional(symbology) ? 1 : 0;
    if (TwoDimensional(symbology)) {
        // Chinese and other non-ASCII content as UTF-8, announced by ECI 26 so that readers decode it as
        // such.
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
        if (!ascii)
            symbol->eci = 26;
        if (symbology == BARCODE_QRCODE)
            symbol->option_1 = 2; // error correction level M
    }
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), static_cast<int>(utf8.size()),
        0);
    // Results below ZINT_ERROR are warnings and still give a usable symbol. The size checks matter
    // because PaintBarcode and BarcodeImage divide by these dimensions.
    if (result >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 ||
        symbol->vector->height <= 0) {
        *error = QStringLiteral("无法生成条码：%1").arg(QString::fromUtf8(symbol->errtxt));
        return {};
    }
    return symbol;
}

void PaintBarcode(QPainter& painter, const DrawStep& step) {
    QString error;
    const Symbol symbol = Encode(step.symbology, step.barcodeData, step.showBarcodeText, &error);
    if (!symbol)
        return;
    const zint_vector& vector = *symbol->vector;
    const QRectF rect = step.rectMm;
    // Millimetres per symbol unit. Linear codes keep separate factors and are stretched to fill
    // the rectangle in both directions.
    double sx = rect.width() / vector.width;
    double sy = rect.height() / vector.height;
    QPointF origin = rect.topLeft();
    if (TwoDimensional(symbol->symbology)) {
        // Modules stay square, the symbol centred in the rectangle.
        const double s = std::min(sx, sy);
        // For 50 × 50 units in a 40 × 20 mm rectangle the factors are 0.8 and 0.4; the smaller
        // gives a 20 mm square, moved 10 mm to the right.
        origin += QPointF((rect.width() - vector.width * s) / 2, (rect.height() - vector.height * s) / 2);
        sx = sy = s;
    }
    const QColor ink = step.color.isValid() ? step.color : QColor(Qt::black);

    // One path for all bars: adjacent modules join without hairline seams.
    QPainterPath bars;
    // With winding fill, overlapping shapes stay solid; the default odd-even rule would punch
    // holes where they overlap.
    bars.setFillRule(Qt::WindingFill);
    for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7)
            bars.addRect(
                QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy));
    }
    for (const zint_vector_circle* c = vector.circles; c; c = c->next) {
        if (c->colour == 0)
            bars.addEllipse(QPointF(origin.x() + c->x * sx, origin.y() + c->y * sy), c->diameter * sx / 2,
                            c->diameter * sy / 2);
    }
    painter.fillPath(bars, ink);

    // Human-readable text: zint gives each string's baseline point, size and alignment in symbol units.
    if (symbol->show_hrt) {
        for (const zint_vector_string* s = vector.strings; s; s = s->next) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
            FontSpec font = step.font;
            font.bold = font.italic = font.underline = false;
            const double heightMm = s->fsize * std::min(sx, sy);
            // Millimetres to points: a height of 3.5 mm gives about 9.9 pt.
            font.sizePt = heightMm * 72 / 25.4;
            if (font.sizePt <= 0 || text.isEmpty())
                continue;
            const QFont f = TextFont(font);
            const QFontMetricsF metrics(f);
            // TextFont sizes its glyphs in text units, so both the measured width and the painter
            // are scaled back to millimetres.
            const double scale = 1 / kTextUnitsPerMm;
            const double width = metrics.horizontalAdvance(text) * scale;
            const QPointF anchor(origin.x() + s->x * sx, origin.y() + s->y * sy);
            // An halign of 1 starts the text at the anchor, 2 ends it there, and other values
            // centre it on the anchor.
            const double left = s->halign == 1   ? anchor.x()
                                : s->halign == 2 ? anchor.x() - width
                                                 : anchor.x() - width / 2;
            painter.save();
            // Translating before scaling keeps the offset in millimetres; drawText at (0,0) then
            // puts the baseline on the anchor.
            painter.translate(left, anchor.y());
            painter.scale(scale, scale);
            painter.setFont(f);
            painter.setPen(ink);
            painter.drawText(QPointF(0, 0), text);
            painter.restore();
        }
    }
}

} // namespace

QTransform Calibration::Transform() const {
    // Scale first, then shift: with scaleX 1.01 and offsetXMm 0.5, x = 100 lands at 101.5.
    return QTransform(scaleX, 0, 0, scaleY, offsetXMm, offsetYMm);
}

QString BarcodeError(const QString& symbology, const QString& data) {
    QString error;
    // Runs the complete encoding and discards the symbol, so each call costs as much as encoding
    // for a drawing.
    return Encode(symbology, data, false, &error) ? QString() : error;
}

QImage BarcodeImage(const QString& symbology, const QString& data, int modulePixels, int quietModules,
                    QString* error) {
    const Symbol symbol = Encode(symbology, data, false, error);
    if (!symbol)
        return {};
    // zint's vector units are a fixed multiple of the module; the symbol is symbol->width modules wide.
    const zint_vector& vector = *symbol->vector;
    // For 21 modules spanning 42 units at 4 pixels per module this is 2 pixels per unit. The
    // symbol is then 84 pixels wide, and 4 quiet modules add 16 pixels on each side, 116 in total.
    const double pixelsPerUnit = double(modulePixels) * symbol->width / vector.width;
    const int quiet = quietModules * modulePixels;
    const QSize symbolPixels(symbol->width * modulePixels, int(std::lround(vector.height * pixelsPerUnit)));
    QImage image(symbolPixels + QSize(2 * quiet, 2 * quiet), QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawStep step;
    step.kind = DrawStep::Kind::Barcode;
    // The painter below has no transform, so rectMm holds pixels here. PaintBarcode encodes the
    // same data again, without text as above, and so fits this rectangle.
    step.rectMm = QRectF(QPointF(quiet, quiet), QSizeF(symbolPixels));
    step.symbology = symbology;
    step.barcodeData = data;
    step.showBarcodeText = false;
    step.color = Qt::black;
    QPainter painter(&image);
    PaintBarcode(painter, step); // no antialiasing: the modules fall on whole pixels
    // Painting has to finish before the image is read for the conversion.
    painter.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

void PaintStep(QPainter& painter, const DrawStep& step) {
    painter.save();
    switch (step.kind) {
    case DrawStep::Kind::Text:
        // Fill, content, frame: this order keeps the fill behind the text and the frame on top of
        // both.
        PaintFill(painter, step);
        DrawTextBox(painter, step.rectMm, step.text, step.font, step.color, step.hAlign, step.vAlign,
                    step.wordWrap);
        PaintFrame(painter, step);
        break;
    case DrawStep::Kind::Image:
        PaintFill(painter, step);
        PaintImage(painter, step);
        PaintFrame(painter, step);
        break;
    case DrawStep::Kind::Line:
        // A width of 0 still draws the thinnest line here, whereas a rectangle's outline is
        // dropped at 0. Flat caps end the line exactly at its end points.
        if (step.lineStyle != Qt::NoPen && !Invisible(step.lineColor)) {
            painter.setPen(MmPen(step.lineColor, step.lineWidthMm, step.lineStyle, Qt::FlatCap));
            painter.drawLine(step.rectMm.topLeft(), step.rectMm.bottomRight());
        }
        break;
    case DrawStep::Kind::Rectangle:
        PaintFill(painter, step);
        if (step.lineWidthMm > 0 && step.lineStyle != Qt::NoPen && !Invisible(step.lineColor)) {
            painter.setPen(MmPen(step.lineColor, step.lineWidthMm, step.lineStyle, Qt::SquareCap));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(step.rectMm);
        }
        PaintFrame(painter, step);
        break;
    case DrawStep::Kind::Barcode:
        PaintFill(painter, step);
        PaintBarcode(painter, step);
        PaintFrame(painter, step);
        break;
    }
    painter.restore();
}

void PaintPage(QPainter& painter, const DrawPage& page, double dpiX, double dpiY,
               const Calibration& calibration) {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // Calibration applies first, while units are still millimetres: at 600 dpi a 1 mm offset
    // becomes about 23.6 dots. In the reverse order it would shift by one dot. Passing true
    // combines this with the painter's existing transform instead of replacing it.
    painter.setWorldTransform(calibration.Transform() * QTransform::fromScale(dpiX / 25.4, dpiY / 25.4),
                              true);
    for (const DrawStep& step : page.steps)
        PaintStep(painter, step);
    painter.restore();
}

QImage RenderPage(const DrawPage& page, double dpi, const Calibration& calibration) {
    // Rounds up so the page edge is not cut off: 210 mm at 300 dpi is 2480.3, giving 2481 pixels.
    // The small subtraction stops floating-point noise from adding a pixel to an exact result, and
    // the minimum of 1 keeps an empty page from producing a null image.
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(page.sizeMm.width() / 25.4 * dpi - 1e-6))),
                       std::max(1, static_cast<int>(std::ceil(page.sizeMm.height() / 25.4 * dpi - 1e-6))));
    QImage image(pixels, QImage::Format_RGB32);
    // Records the physical resolution in the image: 300 dpi becomes 11811 dots per metre.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds uninitialised pixels, so the background must be filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, dpi, dpi, calibration);
    painter.end();
    return image;
}

} // namespace Report
