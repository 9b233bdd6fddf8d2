#pragma once

#include "report/ReportData.h"
#include "report/ReportTemplate.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSharedPointer>
#include <QSizeF>
#include <QString>

// Laying a template out: each receipt row becomes positioned drawing steps in millimetres, collected into
// pages; report/ReportPainter paints a page onto any device (printer, PDF writer, image, preview).
namespace Report {

struct DrawStep {
    enum class Kind { Text, Image, Line, Rectangle, Barcode };
    Kind kind = Kind::Text;
    int item = -1;   // index of the template item it comes from
    int record = -1; // "d" row it was laid out from
    QRectF rectMm;   // on the page (cell offset applied); for a line, from topLeft() to bottomRight()

    // Text: the resolved, formatted text and the font actually used (after shrink-to-fit).
    QString text;
    FontSpec font; // family and size always filled in
    QColor color;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;

    FrameSpec frame;
    QColor fill = Qt::transparent;
    double lineWidthMm = 0;
    QColor lineColor;
    Qt::PenStyle lineStyle = Qt::SolidLine;

    // Image: decoded once per job and shared between the steps that show it.
    QSharedPointer<const QImage> image;
    bool keepAspect = true;

    // Barcode: symbology and the resolved data.
    QString symbology;
    QString barcodeData;
    bool showBarcodeText = true;
};

struct DrawPage {
    QSizeF sizeMm;
    QList<DrawStep> steps;
};

// A template whose references are resolved once into column indexes of the datasets, so that laying out
// thousands of rows does not look column names up again. The datasets must outlive it. Items not to be
// printed are left out. An image or barcode item with nothing to show leaves a Rectangle step with just its
// frame and fill, if it has either and does not hide when empty. Pictures and shrink-to-fit sizes are cached
// inside, so one object is not to be used from several threads at once.
class CompiledTemplate {
public:
    CompiledTemplate(const ReportTemplate& report, const ReportData& data);
    ~CompiledTemplate();
    CompiledTemplate(const CompiledTemplate&) = delete;
    CompiledTemplate& operator=(const CompiledTemplate&) = delete;

    // References to columns the datasets do not have (each once, as written): they resolve to empty text.
    QStringList UnknownReferences() const;

    // The steps of one receipt row, placed at offsetMm (the cell's origin in grid mode).
    QList<DrawStep> LayoutRecord(int record, const QPointF& offsetMm) const;
    // All rows of "d" in their order, cut into pages as the template's layout mode says. With no rows:
    // no pages.
    QList<DrawPage> LayoutAll() const;

private:
    struct Private;
    Private* d;
};

// The step an item becomes before any value is filled in: kind, place, font with the template's defaults,
// colours, frame, pen, alignment, barcode settings. The designer draws its items from it too, so that it
// shows what prints.
DrawStep ItemStep(const ReportItem& item, int index, const FontSpec& defaults);

// The text a text or barcode item shows for a row (references resolved, value format applied).
QString ResolveText(const ReportItem& item, const ReportData& data, int record);

// The font used for text: the family and point size given (a step's font has both filled in from the
// template default where the item leaves them open), hinting off so that line breaks and widths are the same
// on every device. Its point size suits a painter in device units; PaintStep draws text in millimetres.
QFont MakeFont(const FontSpec& font);

} // namespace Report
