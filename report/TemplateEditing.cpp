/*
 * Carries out the designer's edits on a list of items: moving, aligning, stacking, grouping,
 * pasting and creating them, and prepares items and pictures for display. Edits that take indexes
 * filter them through ValidIndexes() first, and shifts go through Translate(), which keeps
 * coordinates rounded to 0.001 mm. Functions that create items return them without adding them to
 * the template, so the caller must append them before asking for further names. Changes of group
 * membership end by dissolving groups left with one member. No state is kept between calls; the
 * picture cache belongs to the caller.
 */
#include "report/TemplateEditing.h"

#include "report/FieldCaptions.h"
#include "report/FieldReference.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Report {

namespace {

bool Movable(const QList<ReportItem>& items, int index) {
    return index >= 0 && index < items.size() && !items[index].locked;
}

// Drops repeated and out-of-range indexes but keeps the given order, because aligning and resizing
// take the first one as their anchor. With 6 items, {5, 2, 5, -1} becomes {5, 2}.
QList<int> ValidIndexes(const QList<ReportItem>& items, const QList<int>& indexes) {
    QList<int> valid;
    for (int index : indexes) {
        if (index >= 0 && index < items.size() && !valid.contains(index))
            valid.append(index);
    }
    return valid;
}

// Rounds position and size, not the far edges. Negative sizes keep their sign, so a rising line
// still rises.
void RoundRect(QRectF& rect) {
    rect = QRectF(RoundMm(rect.x()), RoundMm(rect.y()), RoundMm(rect.width()), RoundMm(rect.height()));
}

void Translate(ReportItem& item, double dx, double dy) {
    item.rectMm.translate(dx, dy);
    RoundRect(item.rectMm);
}

} // namespace

double RoundMm(double mm) {
    // Adding 0.0 turns a negative zero into zero, so that -0.0001 does not show as "-0.00".
    return std::round(mm * 1000.0) / 1000.0 + 0.0;
}

double SnapMm(double mm, double gridMm) {
    // A grid of 0 or less means no snapping, only rounding. With a 5 mm grid, 12.4 snaps to 10 and
    // 12.6 to 15.
    if (gridMm <= 0)
        return RoundMm(mm);
    return RoundMm(std::round(mm / gridMm) * gridMm);
}

QPointF SnapPoint(const QPointF& pointMm, double gridMm) {
    return {SnapMm(pointMm.x(), gridMm), SnapMm(pointMm.y(), gridMm)};
}

// A line may have a negative width or height; normalizing swaps its edges so that left ≤ right and
// top ≤ bottom for the callers' comparisons.
QRectF ItemBounds(const ReportItem& item) {
    return item.rectMm.normalized();
}

QRectF SelectionBounds(const QList<ReportItem>& items, const QList<int>& indexes) {
    QRectF bounds;
    // The first rectangle is taken as it is; merging it with the empty initial one would stretch
    // the bounds to (0, 0). Without a valid index the empty rectangle is returned.
    bool first = true;
    for (int index : ValidIndexes(items, indexes)) {
        const QRectF b = ItemBounds(items[index]);
        if (first) {
            bounds = b;
            first = false;
        } else {
            // QRectF::united ignores rectangles without area, which a horizontal line is.
            bounds.setLeft(qMin(bounds.left(), b.left()));
            bounds.setTop(qMin(bounds.top(), b.top()));
            bounds.setRight(qMax(bounds.right(), b.right()));
            bounds.setBottom(qMax(bounds.bottom(), b.bottom()));
        }
    }
    return bounds;
}

void MoveItems(QList<ReportItem>& items, const QList<int>& indexes, const QPointF& deltaMm) {
    for (int index : ValidIndexes(items, indexes)) {
        if (Movable(items, index))
            Translate(items[index], deltaMm.x(), deltaMm.y());
    }
}

// Shifts the other items to match the first given one, which stays put and so may be locked. Sizes
// are kept. Fewer than two valid indexes change nothing.
void AlignItems(QList<ReportItem>& items, const QList<int>& indexes, AlignMode mode) {
    const QList<int> valid = ValidIndexes(items, indexes);
    if (valid.size() < 2)
        return;
    const QRectF anchor = ItemBounds(items[valid.first()]);
    for (int index : valid.mid(1)) {
        if (!Movable(items, index))
            continue;
        const QRectF b = ItemBounds(items[index]);
        double dx = 0, dy = 0;
        switch (mode) {
        case AlignMode::Left:
            // With the anchor's left edge at 10 and the item's at 25, dx is -15.
            dx = anchor.left() - b.left();
            break;
        case AlignMode::Right:
            dx = anchor.right() - b.right();
            break;
        case AlignMode::Top:
            dy = anchor.top() - b.top();
            break;
        case AlignMode::Bottom:
            dy = anchor.bottom() - b.bottom();
            break;
        case AlignMode::HorizontalCenters:
            dx = anchor.center().x() - b.center().x();
            break;
        case AlignMode::VerticalCenters:
            dy = anchor.center().y() - b.center().y();
            break;
        }
        Translate(items[index], dx, dy);
    }
}

// Spreads items so that the gaps between neighbours are equal, leaving the first and last by
// position in place. It takes at least three, since with two there is nothing in between to move.
void DistributeItems(QList<ReportItem>& items, const QList<int>& indexes, Axis axis) {
    QList<int> order = ValidIndexes(items, indexes);
    if (order.size() < 3)
        return;
    const bool horizontal = axis == Axis::Horizontal;
    auto start = [&](int index) {
        const QRectF b = ItemBounds(items[index]);
        return horizontal ? b.left() : b.top();
    };
    auto length = [&](int index) {
        const QRectF b = ItemBounds(items[index]);
        return horizontal ? b.width() : b.height();
    };
    // A stable sort keeps the given order for items that start at the same position.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return start(a) < start(b); });
    const double first = start(order.first());
    double end = first;
    double occupied = 0;
    for (int index : order) {
        // The far end is the maximum over all items, since a long item may reach beyond the one
        // that starts last.
        end = qMax(end, start(index) + length(index));
        occupied += length(index);
    }
    // Items 10 mm long at 0, 12 and 40 end at 50 and occupy 30, so the gap is (50 - 30) / 2 = 10
    // and the middle one moves to 20. Overlapping items can make the gap negative, which spreads
    // the overlap evenly.
    const double gap = (end - first - occupied) / (order.size() - 1);
    double position = first;
    for (int i = 0; i < order.size(); ++i) {
        const int index = order[i];
        if (i > 0 && i < order.size() - 1 && Movable(items, index)) {
            const double delta = position - start(index);
            Translate(items[index], horizontal ? delta : 0, horizontal ? 0 : delta);
        }
        // The position advances for locked items too, so later slots are computed as if the locked
        // item stood in its own. The gap is added unrounded, which keeps its rounding from adding
        // up along the row.
        position += length(index) + gap;
    }
}

void MakeSameSize(QList<ReportItem>& items, const QList<int>& indexes, bool width, bool height) {
    const QList<int> valid = ValidIndexes(items, indexes);
    if (valid.size() < 2)
        return;
    const QRectF anchor = ItemBounds(items[valid.first()]);
    for (int index : valid.mid(1)) {
        if (!Movable(items, index))
            continue;
        QRectF& rect = items[index].rectMm;
        // The anchor's size is normalized, so the item's own sign is put back; otherwise a line
        // drawn leftwards or rising would change direction. With an anchor 8 mm high, a height of
        // -5 becomes -8. The rectangle's x and y stay fixed.
        if (width)
            rect.setWidth(rect.width() < 0 ? -anchor.width() : anchor.width());
        if (height)
            rect.setHeight(rect.height() < 0 ? -anchor.height() : anchor.height());
        RoundRect(rect);
    }
}

namespace {

// Moves the given items to one end of the list, keeping the relative order within both parts, and
// returns their new indexes in the order given. Old indexes are invalid afterwards. For A B C D
// with {2, 0} to the front, the list becomes B D A C and the result is {3, 2}.
QList<int> Restack(QList<ReportItem>& items, const QList<int>& indexes, bool toFront) {
    const QList<int> given = ValidIndexes(items, indexes);
    QList<int> sorted = given;
    std::sort(sorted.begin(), sorted.end());
    QList<ReportItem> moved, rest;
    for (int i = 0; i < items.size(); ++i)
        (sorted.contains(i) ? moved : rest).append(items[i]);
    items = toFront ? rest + moved : moved + rest;
    const int base = toFront ? rest.size() : 0;
    QList<int> result;
    // The rank among the sorted indexes is the item's place within the moved block.
    for (int index : given)
        result.append(base + int(sorted.indexOf(index)));
    return result;
}

} // namespace

QList<int> BringToFront(QList<ReportItem>& items, const QList<int>& indexes) {
    return Restack(items, indexes, true);
}

QList<int> SendToBack(QList<ReportItem>& items, const QList<int>& indexes) {
    return Restack(items, indexes, false);
}

QString KindPrefix(ItemKind kind) {
    switch (kind) {
    case ItemKind::Text:
        return QStringLiteral("Text");
    case ItemKind::Image:
        return QStringLiteral("Image");
    case ItemKind::Line:
        return QStringLiteral("Line");
    case ItemKind::Rectangle:
        return QStringLiteral("Rect");
    case ItemKind::Barcode:
        return QStringLiteral("Barcode");
    }
    return QStringLiteral("Item");
}

// Strips trailing digits: "Text12" gives "Text", and a name made up of digits gives an empty
// string, which PasteCopies() replaces with the kind's prefix.
QString NamePrefix(const QString& name) {
    int end = name.size();
    while (end > 0 && name[end - 1].isDigit())
        --end;
    return name.left(end);
}

namespace {

// A group with a single member is no group.
void DissolveLoneGroups(QList<ReportItem>& items) {
    // Counting has to finish before the second pass clears anything, as members may lie anywhere
    // in the list.
    QHash<QString, int> members;
    for (const ReportItem& item : items) {
        if (!item.group.isEmpty())
            ++members[item.group];
    }
    for (ReportItem& item : items) {
        if (!item.group.isEmpty() && members.value(item.group) < 2)
            item.group.clear();
    }
}

} // namespace

// Expands a selection to whole groups. Each name found is followed by its group's other members in
// list order, without duplicates; names that match no item are dropped.
QStringList WithGroupMembers(const QList<ReportItem>& items, const QStringList& names) {
    QStringList result;
    for (const QString& name : names) {
        const auto found = std::find_if(items.cbegin(), items.cend(),
                                        [&](const ReportItem& item) { return item.name == name; });
        if (found == items.cend())
            continue;
        if (!result.contains(name))
            result.append(name);
        if (found->group.isEmpty())
            continue;
        for (const ReportItem& member : items) {
            if (member.group == found->group && !result.contains(member.name))
                result.append(member.name);
        }
    }
    return result;
}

// Puts the items into one new group, taking them out of any former one, and returns its name, or
// an empty string if fewer than two indexes are valid.
QString GroupItems(ReportTemplate& report, const QList<int>& indexes) {
    const QList<int> valid = ValidIndexes(report.items, indexes);
    if (valid.size() < 2)
        return {};
    const QString group = report.NewGroupName();
    for (int index : valid)
        report.items[index].group = group;
    // Regrouping can strand a member: if two of a group's three items move to the new group, the
    // third loses its group here.
    DissolveLoneGroups(report.items);
    return group;
}

// Only the items given leave their group; other members stay together as long as at least two
// remain.
void UngroupItems(QList<ReportItem>& items, const QList<int>& indexes) {
    for (int index : ValidIndexes(items, indexes))
        items[index].group.clear();
    DissolveLoneGroups(items);
}

// Returns shifted copies with fresh names and groups and leaves the template unchanged. Locked
// originals are shifted as well, as Movable() is not consulted.
QList<ReportItem> PasteCopies(const ReportTemplate& report, const QList<ReportItem>& copied,
                              const QPointF& offsetMm) {
    // The name searches read nothing but name and group, so the placeholders carry just these two.
    ReportTemplate names; // the item and group names taken so far: the template's and the copies'
    names.items.reserve(report.items.size() + copied.size());
    for (const ReportItem& item : report.items) {
        ReportItem placeholder;
        placeholder.name = item.name;
        placeholder.group = item.group;
        names.items.append(placeholder);
    }
    QHash<QString, QString> newGroups; // the original's group → the copies' group
    QList<ReportItem> copies;
    for (const ReportItem& original : copied) {
        ReportItem copy = original;
        Translate(copy, offsetMm.x(), offsetMm.y());
        QString prefix = NamePrefix(original.name);
        if (prefix.isEmpty())
            prefix = KindPrefix(original.kind);
        copy.name = names.NewItemName(prefix);
        if (!original.group.isEmpty()) {
            // Copies from the same original group share one new group, created when its first
            // member is met. Copying Group1 and Group2 with no others in use gives Group3 and
            // Group4.
            auto group = newGroups.find(original.group);
            if (group == newGroups.end())
                group = newGroups.insert(original.group, names.NewGroupName());
            copy.group = group.value();
        }
        ReportItem placeholder;
        placeholder.name = copy.name;
        placeholder.group = copy.group;
        // Must happen before the next copy is named, or two copies with the same prefix would get
        // the same name.
        names.items.append(placeholder);
        copies.append(copy);
    }
    // Runs on the copies alone: if just one member of a group was copied, its copy ends up
    // ungrouped.
    DissolveLoneGroups(copies);
    return copies;
}

ReportItem NewItem(const ReportTemplate& report, ItemKind kind, const QRectF& rectMm) {
    ReportItem item;
    item.kind = kind;
    // The name is free only until another item is added; two calls without appending the first
    // result give the same name.
    item.name = report.NewItemName(KindPrefix(kind));
    item.rectMm = rectMm;
    RoundRect(item.rectMm);
    switch (kind) {
    case ItemKind::Text:
        item.text = QStringLiteral("文本");
        break;
    case ItemKind::Barcode:
        item.barcodeData = QStringLiteral("12345678");
        break;
    case ItemKind::Line:
    case ItemKind::Rectangle:
    case ItemKind::Image:
        break;
    }
    return item;
}

QList<DigitColumnGroup> DigitColumnGroups() {
    const QStringList amounts = {QStringLiteral("Total"), QStringLiteral("Discount"),
                                 QStringLiteral("Actual"), QStringLiteral("Prepay"), QStringLiteral("Unpay")};
    QList<DigitColumnGroup> groups;
    for (const QString& name : amounts)
        groups.append({name, ReceiptColumnCaption(name) + QLatin1Char(' ') + name, 12});
    for (int n = 1; n <= 8; ++n) {
        const QString item = QStringLiteral("Item%1").arg(n);
        // The column prefix ends in an underscore ("Item1_"), but the caption is looked up without
        // it. The "Big" prefixes below are looked up in full.
        const QString prefix = item + QLatin1Char('_');
        groups.append({prefix, ReceiptColumnCaption(item) + QLatin1Char(' ') + prefix, 8});
    }
    for (const QString& name : amounts) {
        const QString prefix = name + QStringLiteral("Big");
        groups.append({prefix, ReceiptColumnCaption(prefix) + QLatin1Char(' ') + prefix, 8});
    }
    return groups;
}

// Builds a row of text boxes, one digit column in each, placed row.pitchMm apart from left to
// right. A count of 0 or less gives an empty list.
QList<ReportItem> MakeDigitBoxes(const ReportTemplate& report, const DigitBoxRow& row) {
    ReportTemplate names;
    for (const ReportItem& item : report.items) {
        ReportItem placeholder;
        placeholder.name = item.name;
        names.items.append(placeholder);
    }
    QList<ReportItem> boxes;
    for (int i = 0; i < row.count; ++i) {
        // Places count down from left to right: with prefix "Total" and count 3 the boxes refer to
        // Total3, Total2 and Total1.
        const int place = row.count - i;
        ReportItem box =
            NewItem(names, ItemKind::Text, QRectF(row.originMm + QPointF(i * row.pitchMm, 0), row.boxMm));
        // Replaces the "Text" name that NewItem() assigned.
        box.name = names.NewItemName(QStringLiteral("Digit"));
        box.text = Reference(QStringLiteral("d"), row.prefix + QString::number(place));
        box.hAlign = HAlign::Center;
        box.vAlign = VAlign::Center;
        box.font = row.font;
        box.frame.left = box.frame.top = box.frame.right = box.frame.bottom = row.frame;
        ReportItem placeholder;
        placeholder.name = box.name;
        names.items.append(placeholder);
        boxes.append(box);
    }
    return boxes;
}

// Decodes picture bytes, looking in the cache first if there is one. Empty or undecodable bytes
// give a null pointer, so callers must check the result.
QSharedPointer<const QImage> DecodePicture(const QByteArray& bytes, PictureCache* cache) {
    if (bytes.isEmpty())
        return {};
    if (cache) {
        const auto found = cache->constFind(bytes);
        // Tests for the entry, not for its value: a cached null pointer records bytes that failed
        // to decode.
        if (found != cache->constEnd())
            return found.value();
    }
    QImage image;
    QSharedPointer<const QImage> decoded;
    if (image.loadFromData(bytes))
        decoded = QSharedPointer<const QImage>::create(std::move(image));
    // Failures are stored too, so bad bytes are not decoded again with the same cache.
    if (cache)
        cache->insert(bytes, decoded);
    return decoded;
}

// The index must be valid, as at() requires it. Fields not overwritten here stay as ItemStep() set
// them.
DrawStep DesignStep(const ReportTemplate& report, int index, PictureCache* cache) {
    const ReportItem& item = report.items.at(index);
    DrawStep step = ItemStep(item, index, report.defaultFont);
    // Text and barcode data as written (references included); a picture only when it is embedded.
    step.text = item.kind == ItemKind::Text ? item.text : QString();
    step.barcodeData = item.barcodeData;
    // A field name takes precedence: embedded bytes are not decoded while imageField is set.
    if (item.kind == ItemKind::Image && item.imageField.isEmpty())
        step.image = DecodePicture(item.imageData, cache);
    return step;
}

} // namespace Report
