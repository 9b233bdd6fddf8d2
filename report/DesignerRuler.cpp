/*
 * Paints a millimetre ruler, horizontal or vertical, that lines up with a page drawn elsewhere.
 * SetScale and SetMarker only store values and ask for a repaint; paintEvent derives everything
 * from them, placing a position at origin + mm * pixels per mm.
 */
#include "report/DesignerRuler.h"

#include <QPainter>

#include <cmath>

namespace {
// Strip width in pixels; the tick lengths are fractions of it: 11, 7 and 4.
constexpr int kThickness = 22;
}

DesignerRuler::DesignerRuler(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation) {
    // Grows along its own direction and keeps a fixed thickness across it.
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    QFont small = font();
    small.setPointSizeF(7);
    setFont(small);
}

// The origin is the pixel of 0 mm in this widget. With origin 40 and 3 pixels per mm, 10 mm lies
// at pixel 70.
void DesignerRuler::SetScale(double originPx, double pxPerMm, double lengthMm) {
    m_originPx = originPx;
    m_pxPerMm = pxPerMm;
    m_lengthMm = lengthMm;
    update();
}

// A negative position hides the marker.
void DesignerRuler::SetMarker(double mm) {
    m_marker = mm;
    update();
}

QSize DesignerRuler::sizeHint() const {
    return m_orientation == Qt::Horizontal ? QSize(100, kThickness) : QSize(kThickness, 100);
}

void DesignerRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int extent = horizontal ? width() : height();
    p.fillRect(rect(), palette().color(QPalette::Window));
    // The page's own stretch is white.
    const double pageStart = m_originPx, pageEnd = m_originPx + m_lengthMm * m_pxPerMm;
    const QRectF page = horizontal ? QRectF(pageStart, 0, pageEnd - pageStart, height())
                                   : QRectF(0, pageStart, width(), pageEnd - pageStart);
    p.fillRect(page, Qt::white);
    p.setPen(palette().color(QPalette::Mid));
    if (horizontal)
        p.drawLine(0, height() - 1, width(), height() - 1);
    else
        p.drawLine(width() - 1, 0, width() - 1, height());

    // Numbers every 10 mm, or every 20 / 50 mm when the scale is small.
    int labelStep = 10;
    while (labelStep * m_pxPerMm < 28 && labelStep < 100)
        labelStep = labelStep == 10 ? 20 : 50;
    // Rounded outwards so that partly visible millimetres are included. With origin 40 and 3
    // pixels per mm the first is floor(-13.3) = -14; marks before the page get negative numbers.
    const int firstMm = int(std::floor(-m_originPx / m_pxPerMm));
    const int lastMm = int(std::ceil((extent - m_originPx) / m_pxPerMm));
    p.setPen(palette().color(QPalette::WindowText));
    for (int mm = firstMm; mm <= lastMm; ++mm) {
        int tick = 0;
        // Ticks at 5 mm need at least 4 pixels between them and single millimetres at least 3, so
        // a small scale does not turn into a solid bar.
        if (mm % 10 == 0)
            tick = kThickness / 2;
        else if (mm % 5 == 0 && m_pxPerMm * 5 >= 4)
            tick = kThickness / 3;
        else if (m_pxPerMm >= 3)
            tick = kThickness / 5;
        if (tick == 0)
            continue;
        const double at = m_originPx + mm * m_pxPerMm;
        if (horizontal)
            p.drawLine(QPointF(at, kThickness - tick), QPointF(at, kThickness));
        else
            p.drawLine(QPointF(kThickness - tick, at), QPointF(kThickness, at));
        if (mm % labelStep == 0) {
            const QString number = QString::number(mm);
            if (horizontal) {
                p.drawText(QPointF(at + 2, 9), number);
            } else {
                // Turns the number to read downwards. The saved state is restored, or the shift
                // and rotation would add up from one label to the next.
                p.save();
                p.translate(9, at + 2);
                p.rotate(90);
                p.drawText(QPointF(0, 0), number);
                p.restore();
            }
        }
    }
    // Drawn last, so the red line lies over ticks and numbers.
    if (m_marker >= 0) {
        const double at = m_originPx + m_marker * m_pxPerMm;
        p.setPen(QPen(Qt::red, 1));
        if (horizontal)
            p.drawLine(QPointF(at, 0), QPointF(at, kThickness));
        else
            p.drawLine(QPointF(0, at), QPointF(kThickness, at));
    }
}
