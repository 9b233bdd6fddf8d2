#pragma once

#include "report/ReportLayout.h"
#include "report/ReportTemplate.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>

// The arithmetic of the template designer, without widgets: snapping to the grid, nudging, aligning,
// distributing, sizing, stacking order, pasting copies and laying out digit boxes. Items are addressed by
// their index in ReportTemplate::items; the first index of a selection is its anchor (the item the others
// are aligned to or sized like). Locked items are never moved or resized (an anchor may be locked).
namespace Report {

// A length rounded to the designer's working resolution (0.001 mm), so that repeated nudges and mouse
// positions do not collect floating-point noise (20.1 + 0.1 is stored as 20.2).
double RoundMm(double mm);
// The nearest multiple of gridMm (halves away from zero); gridMm ≤ 0 (snap bypassed) only rounds.
double SnapMm(double mm, double gridMm);
QPointF SnapPoint(const QPointF& pointMm, double gridMm);

// The bounds of an item with a positive width and height (a line's rectangle may run backwards).
QRectF ItemBounds(const ReportItem& item);
// The bounding box of the given items; empty for no items.
QRectF SelectionBounds(const QList<ReportItem>& items, const QList<int>& indexes);

// Moves the unlocked items by delta (rounded to RoundMm).
void MoveItems(QList<ReportItem>& items, const QList<int>& indexes, const QPointF& deltaMm);

enum class AlignMode {
    Left,
    Right,
    Top,
    Bottom,
    HorizontalCenters, // the same centre x: the items stand in a column
    VerticalCenters    // the same centre y: the items stand in a row
};
// Aligns the unlocked items to the anchor's edge or centre line.
void AlignItems(QList<ReportItem>& items, const QList<int>& indexes, AlignMode mode);

enum class Axis { Horizontal, Vertical };
// Spreads three or more items so that the gaps between neighbours are equal; the outermost two stay where
// they are (fewer than three items: nothing changes). Locked items keep their place but count as neighbours.
void DistributeItems(QList<ReportItem>& items, const QList<int>& indexes, Axis axis);

// Gives the unlocked items the anchor's width and/or height (top-left corner kept; a line keeps its
// direction).
void MakeSameSize(QList<ReportItem>& items, const QList<int>& indexes, bool width, bool height);

// Moves the items to the end (drawn last, on top) or the start of the list, keeping their order among
// themselves. Returns their new indexes, in the order given.
QList<int> BringToFront(QList<ReportItem>& items, const QList<int>& indexes);
QList<int> SendToBack(QList<ReportItem>& items, const QList<int>& indexes);

// Groups: items with the same ReportItem::group belong together and are selected and moved as one.
// The names followed by the other members of their groups (in drawing order), each name once; the given
// names keep their order, so the first stays the anchor.
QStringList WithGroupMembers(const QList<ReportItem>& items, const QStringList& names);
// Makes the items one new group and returns its name; fewer than two items: nothing changes, empty name.
// Items taken out of another group leave it; a group left with one member is dissolved.
QString GroupItems(ReportTemplate& report, const QList<int>& indexes);
// Takes the items out of their groups; a group left with one member is dissolved.
void UngroupItems(QList<ReportItem>& items, const QList<int>& indexes);

// Copies of items for pasting into report: each moved by offset and given a new name unique in report and
// among the copies (the prefix of the original name kept: "Text3" → "Text7"). Locks are kept; copied
// members of a group form a new group of their own.
QList<ReportItem> PasteCopies(const ReportTemplate& report, const QList<ReportItem>& copied,
                              const QPointF& offsetMm);
// The name's prefix: the name without its trailing digits ("Text12" → "Text"; "Logo" → "Logo").
QString NamePrefix(const QString& name);
// The name prefix for new items of a kind: "Text", "Image", "Line", "Rect", "Barcode".
QString KindPrefix(ItemKind kind);

// A new item of that kind with sensible defaults, placed at rectMm and named uniquely in report.
ReportItem NewItem(const ReportTemplate& report, ItemKind kind, const QRectF& rectMm);

// Digit columns of a receipt row: prefix + k holds the decimal place k (1 = 分, 2 = 角, 3 = 元, …).
struct DigitColumnGroup {
    QString prefix;  // "Item1_", "Total", "TotalBig"
    QString caption; // "保教费 Item1", "应收 Total", "应收大写 TotalBig"
    int digits = 8;  // the highest k
};
QList<DigitColumnGroup> DigitColumnGroups();

// A row of one-character text boxes for the digit columns prefix + count … prefix + 1, from left to right
// (the highest place first), each showing [d."prefix k"], centred, one box every pitchMm.
struct DigitBoxRow {
    QString prefix = QStringLiteral("Total");
    int count = 8;
    QPointF originMm{20, 20}; // top-left corner of the leftmost box
    QSizeF boxMm{5, 6};
    double pitchMm = 5;
    bool frame = false; // frame each box (on blank paper; a pre-printed form has its own)
    FontSpec font;
};
QList<ReportItem> MakeDigitBoxes(const ReportTemplate& report, const DigitBoxRow& row);

// Decoded embedded pictures, by their bytes, so that redrawing after every edit decodes each picture once.
using PictureCache = QHash<QByteArray, QSharedPointer<const QImage>>;
QSharedPointer<const QImage> DecodePicture(const QByteArray& bytes, PictureCache* cache = nullptr);

// The drawing step for an item as the designer shows it without sample data: the text as written (its
// references unresolved), fonts completed from the template's default, an embedded picture decoded.
DrawStep DesignStep(const ReportTemplate& report, int index, PictureCache* cache = nullptr);

} // namespace Report
