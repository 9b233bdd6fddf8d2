/*
 * Shows one drawn page as a sheet of paper scaled to the widget: SetPage stores it, PaperRect fits
 * it inside the margins, and paintEvent has PaintPage draw it there.
 */
#include "report/DesignerPreview.h"

#include "report/ReportPainter.h"

#include <QPainter>

DesignerPreview::DesignerPreview(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DesignerPreview::SetPage(const Report::DrawPage& page) {
    m_page = page;
    updateGeometry();
    update();
}

int DesignerPreview::heightForWidth(int width) const {
    if (m_page.sizeMm.width() <= 0)
        return width;
    // The 12 pixels are the two 6-pixel margins: for A4, a width of 222 gives 210 * 297 / 210 + 12
    // = 309.
    return int((width - 12) * m_page.sizeMm.height() / m_page.sizeMm.width()) + 12;
}

QRectF DesignerPreview::PaperRect() const {
    if (m_page.sizeMm.isEmpty())
        return {};
    // The smaller ratio keeps the whole sheet visible. A widget under 12 pixels yields an empty
    // rectangle, and paintEvent stops there.
    const double scale =
        qMin((width() - 12) / m_page.sizeMm.width(), (height() - 12) / m_page.sizeMm.height());
    const QSizeF size = m_page.sizeMm * scale;
    return QRectF(QPointF((width() - size.width()) / 2, 6), size);
}

void DesignerPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF paper = PaperRect();
    if (paper.isEmpty())
        return;
    p.fillRect(paper.translated(2, 2), QColor(0, 0, 0, 60));
    p.fillRect(paper, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set before the translation, while paper is still in widget coordinates.
    p.setClipRect(paper);
    p.translate(paper.topLeft());
    // PaintPage maps millimetres through the device resolution: choose the one that fits the paper.
    const double dpi = paper.width() / m_page.sizeMm.width() * 25.4;
    Report::PaintPage(p, m_page, dpi, dpi);
}
