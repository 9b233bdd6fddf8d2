#pragma once

#include "report/ReportLayout.h"

#include <QWidget>

// The live preview of the designer: the whole page with the sample receipt, painted by the report painter
// (in grid mode the sample fills every cell), scaled to the widget's width.
class DesignerPreview : public QWidget {
    Q_OBJECT

public:
    explicit DesignerPreview(QWidget* parent = nullptr);

    void SetPage(const Report::DrawPage& page);
    const Report::DrawPage& Page() const { return m_page; }

    QSize sizeHint() const override { return {320, 420}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF PaperRect() const;
    Report::DrawPage m_page;
};
