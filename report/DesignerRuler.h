#pragma once

#include <QWidget>

// A ruler in millimetres along the designer's page: ticks every millimetre (when there is room), longer
// ones every 5 and 10 mm, numbers every 10 mm, and a marker at the mouse position.
class DesignerRuler : public QWidget {
    Q_OBJECT

public:
    explicit DesignerRuler(Qt::Orientation orientation, QWidget* parent = nullptr);

    // originPx: where 0 mm lies in this widget's coordinates; lengthMm: the page's extent.
    void SetScale(double originPx, double pxPerMm, double lengthMm);
    // The mouse position in mm, or a negative value for none.
    void SetMarker(double mm);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    double m_originPx = 0;
    double m_pxPerMm = 1;
    double m_lengthMm = 0;
    double m_marker = -1;
};
