/*
 * Shows the template as an editable page and turns mouse, keys and drops into calls on the
 * document. A press chooses a gesture, moves carry it on through DragTo, and the release completes
 * it. Screen positions are converted to millimetres before they reach the document. The canvas
 * does not change items itself: the document's changed signal comes back, marks the cached drawing
 * steps stale, refits the widget and repaints. Painting draws the page contents in millimetres
 * first, then frames and handles in pixels, so that these keep their size at every zoom.
 */
#include "report/DesignerCanvas.h"

#include "report/DesignerDocument.h"
#include "report/DesignerFieldList.h"
#include "report/DesignerSample.h"
#include "report/FieldReference.h"
#include "report/ReportPainter.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Report;

namespace {

// Sizes for the mouse are in pixels and so feel the same at every zoom; the smallest item size is
// in millimetres because it ends up in the template.
constexpr double kHandlePx = 7;       // side of a resize handle
constexpr double kHitTolerancePx = 4; // how near a line the mouse must be
constexpr double kMinSizeMm = 0.5;
constexpr double kDragStartPx = 3;

// Projects p onto the line and limits the result to the segment, so beyond an end the distance to
// that end counts. For a segment from (0,0) to (10,0), the point (13,4) gives t = 1.3, cut to 1,
// and a distance of 5. A segment without length is treated as a point, which avoids a division by
// zero.
double DistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    double t = length2 > 0 ? QPointF::dotProduct(p - a, ab) / length2 : 0;
    t = qBound(0.0, t, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// Overlap that also counts rectangles without area (a horizontal line's bounds).
bool Touches(const QRectF& a, const QRectF& b) {
    // QRectF::intersects answers false for a rectangle without width or height, so the edges are
    // compared directly; touching edges count as overlap.
    return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

// The size of a new item placed with a click, by kind.
QSizeF DefaultSize(ItemKind kind) {
    switch (kind) {
    case ItemKind::Text:
        return {30, 6};
    case ItemKind::Image:
        return {20, 20};
    case ItemKind::Line:
        // Height 0 makes the new line horizontal.
        return {40, 0};
    case ItemKind::Rectangle:
        return {40, 20};
    case ItemKind::Barcode:
        return {40, 12};
    }
    // Reached only for a value outside the listed kinds.
    return {20, 10};
}

// Opposite corners share a cursor because they are dragged along the same diagonal.
Qt::CursorShape CursorFor(DesignerCanvas::Handle handle) {
    using H = DesignerCanvas::Handle;
    switch (handle) {
    case H::TopLeft:
    case H::BottomRight:
        return Qt::SizeFDiagCursor;
    case H::TopRight:
    case H::BottomLeft:
        return Qt::SizeBDiagCursor;
    case H::Top:
    case H::Bottom:
        return Qt::SizeVerCursor;
    case H::Left:
    case H::Right:
        return Qt::SizeHorCursor;
    case H::LineStart:
    case H::LineEnd:
        return Qt::CrossCursor;
    case H::None:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace

DesignerCanvas::DesignerCanvas(DesignerDocument* document, QWidget* parent)
    : QWidget(parent), m_document(document) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and neither the cursor nor
    // the shown position would follow the free mouse.
    setMouseTracking(true);
    setAcceptDrops(true);
    setAutoFillBackground(false);
    connect(m_document, &DesignerDocument::changed, this, &DesignerCanvas::DocumentChanged);
    // The selection is not part of the drawing steps, so a repaint is enough and they stay cached.
    connect(m_document, &DesignerDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    UpdateSize();
}

void DesignerCanvas::SetSampleData(const ReportData& data) {
    m_sample = data;
    m_stepsDirty = true;
    update();
}

void DesignerCanvas::SetShowSample(bool show) {
    m_showSample = show;
    m_stepsDirty = true;
    update();
}

void DesignerCanvas::SetSnapStep(double mm) {
    // Zero stands for no snapping; negative steps are taken as that too.
    m_snap = mm > 0 ? mm : 0;
    update();
}

void DesignerCanvas::SetGridVisible(bool visible) {
    m_gridVisible = visible;
    update();
}

// An unchanged zoom ends before the signal, so a control that both sets the zoom and listens to it
// does not go round in circles. m_zoom must be set before UpdateSize, which calculates with it.
void DesignerCanvas::SetZoom(double percent) {
    percent = qBound(MinZoom, percent, MaxZoom);
    if (std::abs(percent - m_zoom) < 1e-9)
        return;
    m_zoom = percent;
    UpdateSize();
    update();
    emit zoomChanged(m_zoom);
}

// At 96 dpi a page 210 mm wide takes about 794 px at 100 %, so with 397 px left between the
// margins the result is about 50, before it is held within the zoom limits. A page without width
// gives 100 instead of a division by zero.
double DesignerCanvas::FitWidthZoom(int viewportWidth) const {
    const double widthMm = m_document->Template().page.DesignSizeMm().width();
    const double pxPerMmAt100 = logicalDpiX() / 25.4;
    if (widthMm <= 0)
        return 100;
    return qBound(MinZoom, (viewportWidth - 2 * MarginPx) / (widthMm * pxPerMmAt100) * 100, MaxZoom);
}

double DesignerCanvas::FitPageZoom(const QSize& viewport) const {
    const QSizeF size = m_document->Template().page.DesignSizeMm();
    const double pxPerMmAt100 = logicalDpiX() / 25.4;
    if (size.width() <= 0 || size.height() <= 0)
        return 100;
    const double byWidth = (viewport.width() - 2 * MarginPx) / (size.width() * pxPerMmAt100);
    const double byHeight = (viewport.height() - 2 * MarginPx) / (size.height() * pxPerMmAt100);
    // The tighter direction decides, so that the whole page is visible.
    return qBound(MinZoom, qMin(byWidth, byHeight) * 100, MaxZoom);
}

// Also drops a gesture in progress: a drag begun with one tool must not be completed with another.
void DesignerCanvas::SetInsertKind(std::optional<ItemKind> kind) {
    m_insertKind = kind;
    m_gesture = Gesture::None;
    setCursor(kind ? Qt::CrossCursor : Qt::ArrowCursor);
}

// At 96 dpi and 200 % this is 2 × 96 / 25.4, about 7.56 px. The conversions and the painter's
// scale all use it, which keeps clicks and drawing together.
double DesignerCanvas::PxPerMm() const {
    return m_zoom / 100.0 * logicalDpiX() / 25.4;
}

// The inverse of ToPx; the page corner (0,0) lies MarginPx inside the widget on both axes, so the
// margin gives negative positions.
QPointF DesignerCanvas::ToMm(const QPointF& px) const {
    return (px - QPointF(MarginPx, MarginPx)) / PxPerMm();
}

QPointF DesignerCanvas::ToPx(const QPointF& mm) const {
    return mm * PxPerMm() + QPointF(MarginPx, MarginPx);
}

// Searches from the end of the list, as later items are drawn over earlier ones and the one on top
// should be hit. The tolerance is turned into millimetres to stay the same distance on screen.
// Gives -1 where nothing is hit.
int DesignerCanvas::ItemAt(const QPointF& mm) const {
    const QList<ReportItem>& items = m_document->Template().items;
    const double tolerance = kHitTolerancePx / PxPerMm();
    for (int i = items.size() - 1; i >= 0; --i) {
        const ReportItem& item = items[i];
        if (item.kind == ItemKind::Line) {
            // A slanted line has large bounds that are mostly empty, and a straight one has bounds
            // without area, so the distance to the line itself counts.
            if (DistanceToSegment(mm, item.rectMm.topLeft(), item.rectMm.bottomRight()) <= tolerance)
                return i;
        } else if (ItemBounds(item)
                       .adjusted(-tolerance / 2, -tolerance / 2, tolerance / 2, tolerance / 2)
                       .contains(mm)) {
            return i;
        }
    }
    return -1;
}

// Places the field with its top left corner at the snapped position, 20 × 20 mm for a picture and
// 30 × 6 mm for text. The result is the new item's name, or empty when the document inserted
// nothing.
QString DesignerCanvas::PlaceField(const QString& dataset, const QString& column, bool picture,
                                   const QPointF& mm) {
    const ReportTemplate& report = m_document->Template();
    const QPointF at = SnapPoint(mm, m_snap);
    ReportItem item = NewItem(report, picture ? ItemKind::Image : ItemKind::Text,
                              QRectF(at, picture ? QSizeF(20, 20) : QSizeF(30, 6)));
    if (picture)
        item.imageField = Reference(dataset, column);
    else
        item.text = Reference(dataset, column);
    const QStringList names = m_document->Insert({item}, QStringLiteral("放置字段"));
    // Lets the arrow keys move the new item at once.
    setFocus();
    if (!names.isEmpty())
        emit itemPlaced(names.first());
    return names.value(0);
}

// Rebuilds the steps only after something they depend on has changed, since painting asks for them
// each time. The sample is used only if it is switched on and has a record; otherwise the items
// are drawn as designed.
const QList<DrawStep>& DesignerCanvas::Steps() {
    if (!m_stepsDirty)
        return m_steps;
    const ReportTemplate& report = m_document->Template();
    m_steps.clear();
    const bool sample = m_showSample && m_sample.d && m_sample.d->RecordCount() > 0;
    if (sample) {
        for (const DrawStep& step : SampleSteps(report, m_sample)) {
            // Items that do not print are left out here, as paintEvent draws them in a pass of its
            // own. The range check keeps a step without a matching item from reading outside the
            // list.
            if (step.item >= 0 && step.item < report.items.size() && report.items[step.item].printable)
                m_steps.append(step);
        }
    } else {
        for (int i = 0; i < report.items.size(); ++i) {
            if (report.items[i].printable)
                m_steps.append(DesignStep(report, i, &m_pictures));
        }
    }
    m_stepsDirty = false;
    return m_steps;
}

void DesignerCanvas::DocumentChanged() {
    m_stepsDirty = true;
    const DesignerBackground& background = m_document->Template().background;
    // The image is loaded again only when its path changes, because this runs after every edit,
    // also during a drag. The path is remembered even if the file is missing, in which case the
    // empty image makes paintEvent skip it.
    if (background.file != m_backgroundFile) {
        m_backgroundFile = background.file;
        m_background = QImage();
        if (!m_backgroundFile.isEmpty() && QFileInfo::exists(m_backgroundFile))
            m_background.load(m_backgroundFile);
    }
    // Pictures no longer used are decoded again when they come back (undo); the cache stays small.
    if (m_pictures.size() > 16)
        m_pictures.clear();
    UpdateSize();
    update();
}

void DesignerCanvas::UpdateSize() {
    const QSizeF size = m_document->Template().page.DesignSizeMm() * PxPerMm();
    // Rounded up so that the last part of a pixel of the page is not cut off, plus a margin on
    // each side.
    const QSize wanted(qCeil(size.width()) + 2 * MarginPx, qCeil(size.height()) + 2 * MarginPx);
    // setFixedSize also sets the minimum, so comparing both tells whether this size is already
    // fixed; layoutChanged is then not sent for edits that leave the page as it is.
    if (wanted != this->size() || minimumSize() != wanted) {
        setFixedSize(wanted);
        emit layoutChanged();
    }
}

// Holding Alt switches snapping off for the moment without changing the set step.
double DesignerCanvas::SnapFor(Qt::KeyboardModifiers modifiers) const {
    return modifiers & Qt::AltModifier ? 0 : m_snap;
}

QList<QPair<DesignerCanvas::Handle, QPointF>> DesignerCanvas::Handles(const ReportItem& item) const {
    // The ends are taken as stored, not normalized, so the start handle stays at the start even
    // when the line runs to the left or upwards.
    if (item.kind == ItemKind::Line)
        return {{Handle::LineStart, ToPx(item.rectMm.topLeft())},
                {Handle::LineEnd, ToPx(item.rectMm.bottomRight())}};
    const QRectF b(ToPx(ItemBounds(item).topLeft()), ToPx(ItemBounds(item).bottomRight()));
    const QPointF c = b.center();
    return {{Handle::TopLeft, b.topLeft()},         {Handle::Top, {c.x(), b.top()}},
            {Handle::TopRight, b.topRight()},       {Handle::Right, {b.right(), c.y()}},
            {Handle::BottomRight, b.bottomRight()}, {Handle::Bottom, {c.x(), b.bottom()}},
            {Handle::BottomLeft, b.bottomLeft()},   {Handle::Left, {b.left(), c.y()}}};
}

// Only the first selected item has handles, the same one PaintOutlines draws them on, and a locked
// one has none. Each handle can be grasped within 4.5 px of its centre in both directions. On a
// very small item they overlap, and the first in the list is taken.
std::pair<int, DesignerCanvas::Handle> DesignerCanvas::HandleAt(const QPointF& px) const {
    const QList<ReportItem>& items = m_document->Template().items;
    const QList<int> selected = m_document->SelectedIndexes();
    if (!selected.isEmpty()) {
        const int index = selected.first();
        if (items[index].locked)
            return {-1, Handle::None};
        for (const auto& [handle, at] : Handles(items[index])) {
            if (std::abs(px.x() - at.x()) <= kHandlePx / 2 + 1 &&
                std::abs(px.y() - at.y()) <= kHandlePx / 2 + 1)
                return {index, handle};
        }
    }
    return {-1, Handle::None};
}

// Asks in the same order as mousePressEvent, insert tool, handle, item, so that the cursor
// announces what a press would do.
void DesignerCanvas::UpdateCursor(const QPointF& px) {
    if (m_insertKind) {
        setCursor(Qt::CrossCursor);
        return;
    }
    const auto [index, handle] = HandleAt(px);
    if (index >= 0) {
        setCursor(CursorFor(handle));
        return;
    }
    const int item = ItemAt(ToMm(px));
    setCursor(item >= 0 && !m_document->Template().items[item].locked ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

// Chooses the gesture: the insert tool goes first, then a handle of the selected item, then the
// item under the mouse, and empty space starts a selection band. Handles go before items because
// they reach beyond their item and may lie over a neighbour.
void DesignerCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF px = event->position();
    // Kept in both units: pixels decide whether the mouse has moved far enough for a drag,
    // millimetres give the distance on the page.
    m_pressPx = px;
    m_pressMm = ToMm(px);
    if (m_insertKind) {
        m_gesture = Gesture::Inserting;
        m_bandPx = QRectF(px, px);
        return;
    }
    const auto [handleItem, handle] = HandleAt(px);
    if (handleItem >= 0) {
        const ReportItem& item = m_document->Template().items[handleItem];
        m_gesture = Gesture::Resizing;
        m_handle = handle;
        m_anchorName = item.name;
        // The geometry at the start is kept and each move is calculated from it, so that rounding
        // to the grid does not add up on the way.
        m_startRects = {{item.name, item.rectMm}};
        // One number for the whole drag marks its many small changes as belonging together.
        m_gestureId = m_document->NewGesture();
        return;
    }
    const int index = ItemAt(m_pressMm);
    const bool toggle = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (index < 0) {
        // With Ctrl or Shift held the selection stays, so that a band can add to it.
        if (!toggle)
            m_document->SetSelection({});
        m_gesture = Gesture::RubberBand;
        m_bandPx = QRectF(px, px);
        return;
    }
    const QString name = m_document->Template().items[index].name;
    QStringList selection = m_document->Selection();
    if (toggle) {
        // A group comes and goes as a whole.
        if (selection.contains(name)) {
            for (const QString& member : WithGroupMembers(m_document->Template().items, {name}))
                selection.removeAll(member);
        } else {
            selection.append(name);
        }
        m_document->SetSelection(selection);
        // A click that toggles does not begin a drag.
        m_gesture = Gesture::None;
        return;
    }
    // Pressing on an item that is already selected keeps the others selected too, so that they can
    // be dragged together.
    if (!selection.contains(name))
        m_document->SetSelection({name});
    // Not yet a move: the first few pixels are waited for, so that a plain click does not shift
    // the item onto the grid.
    m_gesture = Gesture::Pending;
    m_anchorName = name;
    m_startRects.clear();
    for (int i : m_document->SelectedIndexes()) {
        const ReportItem& item = m_document->Template().items[i];
        // Locked items stay behind when the selection moves. If the pressed item is itself locked
        // it is missing here, and DragTo does not start the move.
        if (!item.locked)
            m_startRects.insert(item.name, item.rectMm);
    }
    m_gestureId = m_document->NewGesture();
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF px = event->position();
    const QPointF mm = ToMm(px);
    emit mouseMoved(mm);
    if (m_gesture == Gesture::None) {
        UpdateCursor(px);
        return;
    }
    DragTo(px, event->modifiers());
}

void DesignerCanvas::DragTo(const QPointF& px, Qt::KeyboardModifiers modifiers) {
    const QPointF mm = ToMm(px);
    const double snap = SnapFor(modifiers);
    switch (m_gesture) {
    case Gesture::None:
        return;
    case Gesture::Pending:
        // The horizontal and vertical ways are added: 2 px right and 1 px down reach the limit of
        // 3.
        if ((px - m_pressPx).manhattanLength() < kDragStartPx || !m_startRects.contains(m_anchorName))
            return;
        m_gesture = Gesture::Moving;
        [[fallthrough]];
    case Gesture::Moving: {
        // The item under the mouse snaps; the others keep their distance to it.
        const QPointF anchorStart = m_startRects.value(m_anchorName).normalized().topLeft();
        // If the pressed item starts at 10.3 and the mouse has gone 2.1 mm, the target is 12.4;
        // should that snap to 12, delta is 1.7, and an item at 20 goes to 21.7. Snapping each item
        // by itself would change the gaps between them.
        const QPointF delta = SnapPoint(anchorStart + (mm - m_pressMm), snap) - anchorStart;
        QHash<QString, QRectF> rects;
        for (auto it = m_startRects.cbegin(); it != m_startRects.cend(); ++it)
            rects.insert(it.key(), it.value().translated(delta));
        m_document->SetGeometry(rects, DesignerDocument::Edit::Move, m_gestureId);
        return;
    }
    case Gesture::Resizing: {
        const QRectF start = m_startRects.value(m_anchorName);
        QPointF p = SnapPoint(mm, snap);
        QRectF rect;
        if (m_handle == Handle::LineStart || m_handle == Handle::LineEnd) {
            // The end that is not held stays where it is.
            const QPointF fixed = m_handle == Handle::LineStart ? start.bottomRight() : start.topLeft();
            // Shift keeps the line horizontal or vertical.
            if (modifiers & Qt::ShiftModifier) {
                if (std::abs(p.x() - fixed.x()) >= std::abs(p.y() - fixed.y()))
                    p.setY(fixed.y());
                else
                    p.setX(fixed.x());
            }
            // The ends keep their roles, so the handle under the mouse remains the same one even
            // when it crosses the other end.
            rect = m_handle == Handle::LineStart ? QRectF(p, fixed) : QRectF(fixed, p);
        } else {
            const QRectF b = start.normalized();
            // A handle moves only the edges it touches, a corner two and a side one. Each edge
            // stops 0.5 mm before the opposite one, so the rectangle cannot turn over: with edges
            // at 10 and 30 mm, pulling the left one to 40 leaves it at 29.5.
            double l = b.left(), t = b.top(), r = b.right(), bottom = b.bottom();
            if (m_handle == Handle::TopLeft || m_handle == Handle::Left || m_handle == Handle::BottomLeft)
                l = qMin(p.x(), r - kMinSizeMm);
            if (m_handle == Handle::TopRight || m_handle == Handle::Right || m_handle == Handle::BottomRight)
                r = qMax(p.x(), l + kMinSizeMm);
            if (m_handle == Handle::TopLeft || m_handle == Handle::Top || m_handle == Handle::TopRight)
                t = qMin(p.y(), bottom - kMinSizeMm);
            if (m_handle == Handle::BottomLeft || m_handle == Handle::Bottom ||
                m_handle == Handle::BottomRight)
                bottom = qMax(p.y(), t + kMinSizeMm);
            rect = QRectF(QPointF(l, t), QPointF(r, bottom));
        }
        m_document->SetGeometry({{m_anchorName, rect}}, DesignerDocument::Edit::Resize, m_gestureId);
        return;
    }
    case Gesture::RubberBand:
    case Gesture::Inserting:
        // The band lives only on screen; the document learns of it at the release.
        m_bandPx = QRectF(m_pressPx, px).normalized();
        update();
        return;
    }
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF px = event->position();
    if (m_gesture == Gesture::RubberBand) {
        const QRectF band(ToMm(m_bandPx.topLeft()), ToMm(m_bandPx.bottomRight()));
        QStringList selection = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)
                                    ? m_document->Selection()
                                    : QStringList();
        // A band smaller than 3 px in all is just a click on empty space. Otherwise an item need
        // only be touched, not enclosed.
        if (m_bandPx.width() + m_bandPx.height() >= kDragStartPx) {
            for (const ReportItem& item : m_document->Template().items) {
                if (Touches(band, ItemBounds(item)) && !selection.contains(item.name))
                    selection.append(item.name);
            }
        }
        m_document->SetSelection(selection);
        update();
    } else if (m_gesture == Gesture::Inserting) {
        FinishInsert(px, event->modifiers());
    } else if (m_gesture == Gesture::Moving || m_gesture == Gesture::Resizing) {
        // The release may lie further on than the last move event, so its position is applied as
        // well.
        DragTo(px, event->modifiers());
    }
    m_gesture = Gesture::None;
    m_startRects.clear();
    UpdateCursor(px);
}

// Runs only for the Inserting gesture, which starts only with a tool chosen and is dropped when
// the tool changes; m_insertKind therefore holds a value here.
void DesignerCanvas::FinishInsert(const QPointF& px, Qt::KeyboardModifiers modifiers) {
    const ItemKind kind = *m_insertKind;
    const double snap = SnapFor(modifiers);
    const QPointF from = SnapPoint(m_pressMm, snap);
    QRectF rect;
    // A click without a drag gives the usual size for the kind, with its top left corner at the
    // press.
    if ((px - m_pressPx).manhattanLength() < kDragStartPx) {
        rect = QRectF(from, DefaultSize(kind));
    } else {
        const QPointF to = SnapPoint(ToMm(px), snap);
        // A line keeps the direction in which it was drawn. Other kinds may be drawn towards any
        // corner, so their rectangle is put upright and brought to at least 0.5 mm each way.
        rect = kind == ItemKind::Line ? QRectF(from, to) : QRectF(from, to).normalized();
        if (kind != ItemKind::Line) {
            rect.setWidth(qMax(rect.width(), kMinSizeMm));
            rect.setHeight(qMax(rect.height(), kMinSizeMm));
        }
    }
    const QStringList names =
        m_document->Insert({NewItem(m_document->Template(), kind, rect)}, QStringLiteral("插入"));
    // The tool serves for one item and is put away before the signals go out, so that their
    // receivers find the canvas back in its normal state.
    SetInsertKind(std::nullopt);
    update();
    if (!names.isEmpty())
        emit itemPlaced(names.first());
    // Sent even when nothing was inserted, with an empty name, so that the tool's button can be
    // released in either case.
    emit insertFinished(names.value(0));
}

void DesignerCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    const int index = ItemAt(ToMm(event->position()));
    if (index >= 0 && m_document->Template().items[index].kind == ItemKind::Text)
        emit textEditRequested();
}

void DesignerCanvas::keyPressEvent(QKeyEvent* event) {
    // The keys move by 0.1 mm, or 1 mm with Shift, whatever the grid step is, which allows
    // positions between the grid lines.
    const double step = event->modifiers() & Qt::ShiftModifier ? 1.0 : 0.1;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = {-step, 0};
        break;
    case Qt::Key_Right:
        delta = {step, 0};
        break;
    case Qt::Key_Up:
        delta = {0, -step};
        break;
    case Qt::Key_Down:
        delta = {0, step};
        break;
    case Qt::Key_Escape:
        // Escape undoes one thing at a time: first the insert tool, then the selection, and only
        // then does it go on to the surrounding window.
        if (m_insertKind) {
            SetInsertKind(std::nullopt);
            emit insertFinished(QString());
            return;
        }
        if (!m_document->Selection().isEmpty()) {
            m_document->SetSelection({});
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // With nothing selected the arrow keys are passed on, so that a surrounding scroll area can
    // use them.
    if (m_document->Selection().isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_document->Nudge(delta);
}

void DesignerCanvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    // The factors are inverse to each other: 100 goes to 125 and back to 100. The result is
    // rounded to whole percents and limited by SetZoom.
    const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    SetZoom(std::round(m_zoom * factor));
    event->accept();
}

void DesignerCanvas::leaveEvent(QEvent*) {
    // A position off the page tells the receiver that the mouse is gone.
    emit mouseMoved(QPointF(-1, -1));
}

// A drag must be accepted on entering, or Qt sends neither its moves nor the drop.
void DesignerCanvas::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(DesignerFieldList::MimeType))
        event->acceptProposedAction();
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(DesignerFieldList::MimeType)) {
        event->acceptProposedAction();
        emit mouseMoved(ToMm(event->position()));
    }
}

void DesignerCanvas::dropEvent(QDropEvent* event) {
    QString dataset, column;
    bool picture = false;
    if (!DesignerFieldList::ReadFieldMime(event->mimeData(), &dataset, &column, &picture))
        return;
    event->acceptProposedAction();
    // PlaceField snaps with m_snap, so Alt sets it to zero for this one call and the step is put
    // back afterwards.
    const double keep = m_snap;
    if (event->modifiers() & Qt::AltModifier)
        m_snap = 0;
    PlaceField(dataset, column, picture, ToMm(event->position()));
    m_snap = keep;
}

// Draws from back to front: surroundings, shadow, paper, background picture, grid, items, frames,
// and last the band of a running gesture.
void DesignerCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const ReportTemplate& report = m_document->Template();
    p.fillRect(event->rect(), palette().color(QPalette::Dark));
    const QRectF page(ToPx(QPointF(0, 0)),
                      ToPx(QPointF(report.page.DesignSizeMm().width(), report.page.DesignSizeMm().height())));
    p.fillRect(page.translated(3, 3), QColor(0, 0, 0, 60));
    p.fillRect(page, Qt::white);
    if (!m_background.isNull()) {
        p.setOpacity(qBound(0.0, report.background.opacity, 1.0));
        p.drawImage(page, m_background);
        p.setOpacity(1);
    }
    if (m_gridVisible)
        PaintGrid(p, event->rect());

    // Between save and restore the painter works in millimetres from the page corner, the unit of
    // the steps. What follows the restore is in pixels again.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(MarginPx, MarginPx);
    p.scale(PxPerMm(), PxPerMm());
    // Steps() has to run before PaintOutlines, which reads the refreshed m_steps directly.
    for (const DrawStep& step : Steps())
        PaintStep(p, step);
    // Items that do not print are shown faintly.
    p.setOpacity(0.35);
    for (int i = 0; i < report.items.size(); ++i) {
        if (!report.items[i].printable)
            PaintStep(p, DesignStep(report, i, &m_pictures));
    }
    p.restore();

    PaintOutlines(p);

    if (m_gesture == Gesture::RubberBand || m_gesture == Gesture::Inserting) {
        p.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
        p.setBrush(QColor(0, 120, 215, 30));
        p.drawRect(m_bandPx);
    }
}

void DesignerCanvas::PaintGrid(QPainter& p, const QRect& exposed) {
    const QSizeF size = m_document->Template().page.DesignSizeMm();
    const double ppm = PxPerMm();
    // Lines every grid step when they are at least 6 px apart, else every 5 or 10 mm; every 10 mm darker.
    double step = m_snap > 0 ? m_snap : 1;
    // At 96 dpi and 100 % a step of 0.5 mm would be under 2 px, so it becomes 5 mm, about 19 px.
    // At 25 % even 5 mm is less than 6 px and is doubled to 10.
    while (step * ppm < 6)
        step = step < 5 ? 5 : step * 2;
    const QPointF from = ToMm(exposed.topLeft()), to = ToMm(exposed.bottomRight());
    const QColor minor(225, 232, 240), major(190, 205, 225);
    // Starts at a whole multiple of the step, so that a partial repaint meets the lines already
    // there; the grid does not begin before the page edge.
    const auto firstX = qMax(0.0, std::floor(from.x() / step) * step);
    const auto firstY = qMax(0.0, std::floor(from.y() / step) * step);
    for (double x = firstX; x <= qMin(size.width(), to.x()); x += step) {
        // Adding steps leaves small rounding errors. std::remainder measures to the nearest
        // multiple of 10, so 9.9999999 still counts as 10.
        const bool isMajor = std::abs(std::remainder(x, 10.0)) < 1e-6;
        p.setPen(isMajor ? major : minor);
        const double at = ToPx(QPointF(x, 0)).x();
        p.drawLine(QPointF(at, ToPx(QPointF(0, 0)).y()), QPointF(at, ToPx(QPointF(0, size.height())).y()));
    }
    for (double y = firstY; y <= qMin(size.height(), to.y()); y += step) {
        const bool isMajor = std::abs(std::remainder(y, 10.0)) < 1e-6;
        p.setPen(isMajor ? major : minor);
        const double at = ToPx(QPointF(0, y)).y();
        p.drawLine(QPointF(ToPx(QPointF(0, 0)).x(), at), QPointF(ToPx(QPointF(size.width(), 0)).x(), at));
    }
}

void DesignerCanvas::PaintOutlines(QPainter& p) {
    const ReportTemplate& report = m_document->Template();
    const QList<int> selected = m_document->SelectedIndexes();
    QFont small = font();
    small.setPointSizeF(7);
    p.setFont(small);
    for (int i = 0; i < report.items.size(); ++i) {
        const ReportItem& item = report.items[i];
        const QRectF box(ToPx(ItemBounds(item).topLeft()), ToPx(ItemBounds(item).bottomRight()));
        if (item.kind != ItemKind::Line) {
            // Width 0 is a pen that stays one pixel wide.
            p.setPen(QPen(QColor(120, 160, 220), 0, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
        }
        const bool hasPicture = std::any_of(m_steps.cbegin(), m_steps.cend(), [i](const DrawStep& step) {
            return step.item == i && step.image;
        });
        // An image item with nothing to draw would be an empty box, so its field, or a general
        // word, is written into it.
        if (item.kind == ItemKind::Image && !hasPicture) {
            p.setPen(QColor(120, 120, 120));
            p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
                       item.imageField.isEmpty() ? QStringLiteral("图片") : item.imageField);
        }
    }
    // Each selected group in a dashed frame, so that it is plain which items move together.
    QSet<QString> groups;
    for (int index : selected) {
        const QString& group = report.items[index].group;
        if (group.isEmpty() || groups.contains(group))
            continue;
        groups.insert(group);
        // The frame goes around every item of the group in the template, not just those in the
        // selection.
        QList<int> members;
        for (int i = 0; i < report.items.size(); ++i) {
            if (report.items[i].group == group)
                members.append(i);
        }
        const QRectF bounds = SelectionBounds(report.items, members);
        p.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // Four pixels outside the items, so that the group's frame does not cover their own.
        p.drawRect(QRectF(ToPx(bounds.topLeft()), ToPx(bounds.bottomRight())).adjusted(-4, -4, 4, 4));
    }
    for (int index : selected) {
        const ReportItem& item = report.items[index];
        // Grey frames mark locked items, which a drag leaves in place.
        const QColor color = item.locked ? QColor(150, 150, 150) : QColor(0, 120, 215);
        p.setPen(QPen(color, 1));
        p.setBrush(Qt::NoBrush);
        if (item.kind == ItemKind::Line)
            p.drawLine(ToPx(item.rectMm.topLeft()), ToPx(item.rectMm.bottomRight()));
        else
            p.drawRect(QRectF(ToPx(ItemBounds(item).topLeft()), ToPx(ItemBounds(item).bottomRight())));
        // Handles on the anchor only: on a row of small boxes they would hide what is selected.
        if (item.locked || index != selected.first())
            continue;
        p.setBrush(Qt::white);
        // The squares are centred on the very points that HandleAt tests.
        for (const auto& [handle, at] : Handles(item))
            p.drawRect(QRectF(at.x() - kHandlePx / 2, at.y() - kHandlePx / 2, kHandlePx, kHandlePx));
    }
}
