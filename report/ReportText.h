#pragma once

#include "report/ReportTemplate.h"

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

// Text measured and drawn the same way for layout (shrink-to-fit) and painting, so that line breaks and
// widths agree on every device. Text is laid out in "text units" of 1/kTextUnitsPerMm mm with a font whose
// pixel size is given in those units: the measurements do not depend on any device's resolution, and a
// large pixel size keeps the rounding of glyph advances far below what paper shows.
namespace Report {

constexpr double kTextUnitsPerMm = 100;

// MakeFont(font) with its size set in text units (font.sizePt must be filled in).
QFont TextFont(const FontSpec& font);

// Whether the text fits a box of the given size in millimetres: single line (or lines broken only where the
// text has line breaks) by width, word-wrapped by height.
bool TextFits(const QString& text, const FontSpec& font, const QSizeF& boxMm, bool wordWrap);

// The largest size at most font.sizePt, in steps of 0.5 pt and not below 4 pt, at which the text fits.
double ShrunkSize(const QString& text, const FontSpec& font, const QSizeF& boxMm, bool wordWrap);

// Draws the text into rectMm (the painter in millimetre units) with the alignment and wrapping given.
void DrawTextBox(QPainter& painter, const QRectF& rectMm, const QString& text, const FontSpec& font,
                 const QColor& color, HAlign hAlign, VAlign vAlign, bool wordWrap);

} // namespace Report
