#include "report/ReportText.h"

#include "report/ReportLayout.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Report {

namespace {

constexpr double kMmPerPt = 25.4 / 72;
constexpr double kMinShrinkPt = 4;

// The lines of a text laid out at width `width` (text units); returns the height of all lines, and the
// widest line in *widest.
double LayOut(QTextLayout& layout, double width, bool wordWrap, HAlign hAlign, double* widest = nullptr) {
    QTextOption option;
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(hAlign == HAlign::Center  ? Qt::AlignHCenter
                        : hAlign == HAlign::Right ? Qt::AlignRight
                                                  : Qt::AlignLeft);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double y = 0;
    double widestLine = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, width));
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widestLine = std::max(widestLine, line.naturalTextWidth());
    }
    layout.endLayout();
    if (widest)
        *widest = widestLine;
    return y;
}

// The pixel size of a font in text units (whole units: QFont takes no fractions of a pixel).
int PixelSize(double sizePt) {
    return std::max(1, static_cast<int>(std::lround(sizePt * kMmPerPt * kTextUnitsPerMm)));
}

// Line breaks of the text as QTextLayout knows them.
QString LayoutText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return t;
}

// The widest line and the height of a text at a size, in millimetres.
QSizeF Measure(const QString& text, const FontSpec& font, double widthMm, bool wordWrap) {
    QTextLayout layout(LayoutText(text), TextFont(font));
    double widest = 0;
    const double height = LayOut(layout, widthMm * kTextUnitsPerMm, wordWrap, HAlign::Left, &widest);
    return QSizeF(widest, height) / kTextUnitsPerMm;
}

bool Fits(const QSizeF& measured, const QSizeF& boxMm, bool wordWrap) {
    // A hair of tolerance: a text measured exactly as wide as its box fits.
    constexpr double slack = 0.005;
    if (measured.width() > boxMm.width() + slack)
        return false;
    return !wordWrap || measured.height() <= boxMm.height() + slack;
}

} // namespace

QFont TextFont(const FontSpec& font) {
    QFont f = MakeFont(font);
    f.setPixelSize(PixelSize(font.sizePt));
    return f;
}

bool TextFits(const QString& text, const FontSpec& font, const QSizeF& boxMm, bool wordWrap) {
    return text.isEmpty() || Fits(Measure(text, font, boxMm.width(), wordWrap), boxMm, wordWrap);
}

double ShrunkSize(const QString& text, const FontSpec& font, const QSizeF& boxMm, bool wordWrap) {
    if (text.isEmpty() || font.sizePt <= kMinShrinkPt)
        return font.sizePt;
    const QSizeF full = Measure(text, font, boxMm.width(), wordWrap);
    if (Fits(full, boxMm, wordWrap))
        return font.sizePt;
    // Sizes font.sizePt - 0.5 * i for i = 1 … steps; the smallest i that fits (a smaller size never needs
    // more room).
    const int steps = static_cast<int>(std::floor((font.sizePt - kMinShrinkPt) / 0.5 + 1e-9));
    if (steps < 1)
        return font.sizePt;
    auto size = [&](int i) { return font.sizePt - 0.5 * i; };
    FontSpec trial = font;
    auto fits = [&](int i) {
        trial.sizePt = size(i);
        return TextFits(text, trial, boxMm, wordWrap);
    };
    if (!wordWrap && full.width() > 0) {
        // Without wrapping, widths grow in proportion to the font's pixel size (no hinting): predict the
        // width at each size from the one measurement, and measure again only where the prediction is too
        // close to the box to trust.
        const double basePixels = PixelSize(font.sizePt);
        auto predicted = [&](int i) { return full.width() * PixelSize(size(i)) / basePixels; };
        constexpr double margin = 1e-3;
        auto fitsPredicted = [&](int i) -> bool {
            const double ratio = predicted(i) / boxMm.width();
            if (ratio < 1 - margin)
                return true;
            if (ratio > 1 + margin)
                return false;
            return fits(i);
        };
        for (int i = 1; i <= steps; ++i) {
            if (fitsPredicted(i))
                return size(i);
        }
        return size(steps);
    }
    int low = 1, high = steps;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (fits(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return size(low);
}

void DrawTextBox(QPainter& painter, const QRectF& rectMm, const QString& text, const FontSpec& font,
                 const QColor& color, HAlign hAlign, VAlign vAlign, bool wordWrap) {
    if (text.isEmpty())
        return;
    QTextLayout layout(LayoutText(text), TextFont(font));
    const double width = rectMm.width() * kTextUnitsPerMm;
    const double height = LayOut(layout, width, wordWrap, hAlign);
    const double room = rectMm.height() * kTextUnitsPerMm;
    const double top = vAlign == VAlign::Center   ? (room - height) / 2
                       : vAlign == VAlign::Bottom ? room - height
                                                  : 0;
    painter.save();
    painter.translate(rectMm.topLeft());
    painter.scale(1 / kTextUnitsPerMm, 1 / kTextUnitsPerMm);
    painter.setPen(color.isValid() ? color : QColor(Qt::black));
    layout.draw(&painter, QPointF(0, top));
    painter.restore();
}

} // namespace Report
