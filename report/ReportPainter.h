#pragma once

#include "report/ReportLayout.h"

#include <QPainter>
#include <QTransform>

// Paints laid-out pages. The painter's user space is set up so that one unit is one millimetre from the
// top-left corner of the paper; a printer calibration (offset and scale per printer) is applied on top.
namespace Report {

struct Calibration {
    double offsetXMm = 0; // added to every x (after scaling)
    double offsetYMm = 0;
    double scaleX = 1; // multiplies every x
    double scaleY = 1;
    bool IsIdentity() const { return offsetXMm == 0 && offsetYMm == 0 && scaleX == 1 && scaleY == 1; }
    // Millimetres on the page → millimetres on paper.
    QTransform Transform() const;
    bool operator==(const Calibration&) const = default;
};

// Paints one page onto a device whose resolution is dpiX × dpiY and whose (0,0) is the paper's top-left
// corner. Barcodes are drawn as vector bars; text with the fonts the steps name.
void PaintPage(QPainter& painter, const DrawPage& page, double dpiX, double dpiY,
               const Calibration& calibration = {});
// Paints one step with the painter already in millimetre units (used by the designer as well).
void PaintStep(QPainter& painter, const DrawStep& step);

// Why a barcode cannot be drawn (zint's reason, in Chinese where it is ours), or empty when it can. A step
// whose barcode fails is painted without it; the designer may show this text.
QString BarcodeError(const QString& symbology, const QString& data);

// A barcode as a picture for storing: every module modulePixels wide (so that no module is blurred) with a
// white quiet zone of quietModules modules on each side, black on white. A null image with *error set when
// zint refuses the data.
QImage BarcodeImage(const QString& symbology, const QString& data, int modulePixels, int quietModules,
                    QString* error);

// Renders a page to an image at the given resolution, white background.
QImage RenderPage(const DrawPage& page, double dpi, const Calibration& calibration = {});

} // namespace Report
