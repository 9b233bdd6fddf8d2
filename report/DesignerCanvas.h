#pragma once

#include "report/ReportData.h"
#include "report/ReportLayout.h"
#include "report/TemplateEditing.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <optional>

namespace Report {
class DesignerDocument;
}

// The page of the template designer, in millimetres at the chosen zoom: the background scan, the grid, the
// items drawn by the report painter (so the page shows what prints), and the selection with its handles.
// The mouse selects (click, Ctrl/Shift+click, rubber band), moves and resizes; arrow keys nudge by 0.1 mm
// (Shift: 1 mm); positions snap to the grid unless Alt is held. A click on a member of a group selects the
// whole group, which then moves as one. Fields dropped from the field list become items. Every change goes
// through the document, so it can be undone.
class DesignerCanvas : public QWidget {
    Q_OBJECT

public:
    enum class Handle {
        None,
        TopLeft,
        Top,
        TopRight,
        Right,
        BottomRight,
        Bottom,
        BottomLeft,
        Left,
        LineStart,
        LineEnd
    };

    explicit DesignerCanvas(Report::DesignerDocument* document, QWidget* parent = nullptr);

    // The sample receipt (null datasets: none). With ShowSample the items show its values.
    void SetSampleData(const Report::ReportData& data);
    void SetShowSample(bool show);
    bool ShowSample() const { return m_showSample; }

    // Snap step in mm (1 or 0.5); 0 switches snapping off.
    void SetSnapStep(double mm);
    double SnapStep() const { return m_snap; }
    void SetGridVisible(bool visible);
    bool GridVisible() const { return m_gridVisible; }

    static constexpr double MinZoom = 50;
    static constexpr double MaxZoom = 400;
    // Zoom in percent, held within MinZoom … MaxZoom.
    void SetZoom(double percent);
    double Zoom() const { return m_zoom; }
    // The zoom at which the design area fills the width, or the whole of, a viewport of that size.
    double FitWidthZoom(int viewportWidth) const;
    double FitPageZoom(const QSize& viewport) const;

    // The next click (or drag) on the page places a new item of this kind; nothing: select mode.
    void SetInsertKind(std::optional<Report::ItemKind> kind);
    std::optional<Report::ItemKind> InsertKind() const { return m_insertKind; }

    double PxPerMm() const;
    static constexpr int MarginPx = 24;
    QPointF ToMm(const QPointF& px) const;
    QPointF ToPx(const QPointF& mm) const;
    // The topmost item under a point (mm), or -1.
    int ItemAt(const QPointF& mm) const;

    // Places a field at a point of the page (mm, snapped): a text item with its reference, or an image item
    // for a picture column. Returns the new item's name.
    QString PlaceField(const QString& dataset, const QString& column, bool picture, const QPointF& mm);
    // The drawing steps shown now (for tests: what the page displays).
    const QList<Report::DrawStep>& Steps();

signals:
    void zoomChanged(double percent);
    // The mouse position on the page in mm (negative when the mouse left the page).
    void mouseMoved(const QPointF& mm);
    // The widget's size or the position of 0 mm changed (the rulers follow).
    void layoutChanged();
    // Insert mode ended: the item `placed` was placed, or (empty name) Esc cancelled it.
    void insertFinished(const QString& placed);
    // An item was placed on the page (insert mode or a field from the list).
    void itemPlaced(const QString& name);
    // A double click on a text item: the designer puts the caret into the text box.
    void textEditRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Gesture { None, Pending, Moving, Resizing, RubberBand, Inserting };

    void DocumentChanged();
    void UpdateSize();
    double SnapFor(Qt::KeyboardModifiers modifiers) const;
    QList<QPair<Handle, QPointF>> Handles(const Report::ReportItem& item) const;
    std::pair<int, Handle> HandleAt(const QPointF& px) const;
    void UpdateCursor(const QPointF& px);
    void DragTo(const QPointF& px, Qt::KeyboardModifiers modifiers);
    void FinishInsert(const QPointF& px, Qt::KeyboardModifiers modifiers);
    void PaintGrid(QPainter& painter, const QRect& exposed);
    void PaintOutlines(QPainter& painter);

    Report::DesignerDocument* m_document;
    Report::ReportData m_sample;
    bool m_showSample = true;
    double m_snap = 1;
    bool m_gridVisible = true;
    double m_zoom = 100;
    std::optional<Report::ItemKind> m_insertKind;

    QList<Report::DrawStep> m_steps;
    bool m_stepsDirty = true;
    Report::PictureCache m_pictures;
    QString m_backgroundFile;
    QImage m_background;

    // The gesture under way.
    Gesture m_gesture = Gesture::None;
    QPointF m_pressPx;
    QPointF m_pressMm;
    int m_gestureId = 0;
    QString m_anchorName;
    Handle m_handle = Handle::None;
    QHash<QString, QRectF> m_startRects;
    QRectF m_bandPx;
};
