/*
 * Holds the report template being designed together with its selection, and turns edits into
 * undoable steps. The editing methods go through Apply, which runs a change on a copy of the state
 * and pushes a before/after pair onto the undo stack if something differs. Restore puts such a
 * state back and emits the signals. The selection is kept as item names, not indexes, so it
 * survives reordering, and it is turned into indexes when an edit needs them. Reset and
 * SetSelection bypass the stack and leave no undo step. Copy and paste use a clipboard shared by
 * all documents of the process.
 */
#include "report/DesignerDocument.h"

#include "report/TemplateCommand.h"

#include <QUndoStack>

#include <algorithm>

namespace Report {

namespace {

// The designer's clipboard: the items last copied and how often they were pasted since.
struct Clipboard {
    QList<ReportItem> items;
    // Zeroed by Copy and raised by Paste, so repeated pastes step further away instead of covering
    // each other.
    int pastes = 0;
};

Clipboard& SharedClipboard() {
    static Clipboard clipboard;
    return clipboard;
}

} // namespace

DesignerDocument::DesignerDocument(QObject* parent) : QObject(parent), m_undo(new QUndoStack(this)) {}

DesignerDocument::~DesignerDocument() = default;

// Clearing the stack also leaves it clean, so IsModified() is false afterwards. Both signals are
// emitted even if the selection was already empty.
void DesignerDocument::Reset(const ReportTemplate& report) {
    m_undo->clear();
    m_report = report;
    m_selection.clear();
    emit changed();
    emit selectionChanged();
}

// Follows the stack's clean mark, so undoing back to the state last marked as saved counts as
// unmodified again.
bool DesignerDocument::IsModified() const {
    return !m_undo->isClean();
}

void DesignerDocument::MarkSaved() {
    m_undo->setClean();
}

// The indexes come in selection order, not drawing order, and names without an item are skipped.
// They are valid until items are inserted, removed or reordered.
QList<int> DesignerDocument::SelectedIndexes() const {
    QList<int> indexes;
    for (const QString& name : m_selection) {
        const int index = IndexOf(name);
        if (index >= 0)
            indexes.append(index);
    }
    return indexes;
}

int DesignerDocument::IndexOf(const QString& name) const {
    for (int i = 0; i < m_report.items.size(); ++i) {
        if (m_report.items[i].name == name)
            return i;
    }
    return -1;
}

// The names pass through WithGroupMembers before the comparison, so a request that expands to the
// present selection emits nothing.
void DesignerDocument::SetSelection(const QStringList& names) {
    const QStringList valid = WithGroupMembers(m_report.items, names);
    if (valid == m_selection)
        return;
    m_selection = valid;
    emit selectionChanged();
}

// Report and selection are both assigned before the first signal, so a slot connected to either
// one sees a matching pair.
void DesignerDocument::Restore(const State& state) {
    m_report = state.report;
    const bool selectionMoved = m_selection != state.selection;
    m_selection = state.selection;
    emit changed();
    if (selectionMoved)
        emit selectionChanged();
}

// Returns false and leaves the stack alone if the change had no effect, so no empty undo steps
// appear. The callback runs exactly once, before Apply returns, and must edit only the copies it
// is given; m_report still holds the old state meanwhile, which is why callbacks may call
// SelectedIndexes().
bool DesignerDocument::Apply(const QString& caption,
                             const std::function<void(ReportTemplate&, QStringList&)>& change, Edit edit,
                             int gesture) {
    State before{m_report, m_selection};
    State after = before;
    change(after.report, after.selection);
    if (after.report == before.report && after.selection == before.selection)
        return false;
    // push() executes the command's redo at once. The states are moved from here, so the
    // comparison has to come first.
    m_undo->push(new TemplateCommand(this, caption, std::move(before), std::move(after), edit, gesture));
    return true;
}

// Adds the items on top of the drawing order, selects them and returns their final names, which
// may differ from those passed in.
QStringList DesignerDocument::Insert(const QList<ReportItem>& items, const QString& caption) {
    QStringList names;
    Apply(caption, [&](ReportTemplate& report, QStringList& selection) {
        for (ReportItem item : items) {
            bool taken = item.name.isEmpty();
            // Items appended earlier in this loop are checked too, so two incoming items both
            // named "A" cannot both keep that name.
            for (const ReportItem& existing : report.items)
                taken = taken || existing.name == item.name;
            if (taken) {
                const QString prefix = NamePrefix(item.name);
                item.name = report.NewItemName(prefix.isEmpty() ? KindPrefix(item.kind) : prefix);
            }
            names.append(item.name);
            report.items.append(item);
        }
        selection = names;
    });
    return names;
}

void DesignerDocument::DeleteSelection() {
    Apply(QStringLiteral("删除"), [](ReportTemplate& report, QStringList& selection) {
        // Runs backwards because removeAt shifts the later items down: going forwards, removing
        // index 1 would move item 2 to 1 and the loop would skip it.
        for (int i = report.items.size() - 1; i >= 0; --i) {
            if (selection.contains(report.items[i].name))
                report.items.removeAt(i);
        }
        selection.clear();
    });
}

// Items that are locked or missing from the hash keep their rectangle. If the rounded values equal
// the present ones, no undo step is made.
void DesignerDocument::SetGeometry(const QHash<QString, QRectF>& rectsMm, Edit edit, int gesture) {
    Apply(
        edit == Edit::Resize ? QStringLiteral("调整大小") : QStringLiteral("移动"),
        [&](ReportTemplate& report, QStringList&) {
            for (ReportItem& item : report.items) {
                const auto found = rectsMm.constFind(item.name);
                if (found != rectsMm.constEnd() && !item.locked) {
                    const QRectF r = found.value();
                    item.rectMm =
                        QRectF(RoundMm(r.x()), RoundMm(r.y()), RoundMm(r.width()), RoundMm(r.height()));
                }
            }
        },
        edit, gesture);
}

void DesignerDocument::Nudge(const QPointF& deltaMm) {
    Apply(
        QStringLiteral("微移"),
        [&](ReportTemplate& report, QStringList&) { MoveItems(report.items, SelectedIndexes(), deltaMm); },
        Edit::Nudge);
}

void DesignerDocument::Align(AlignMode mode) {
    Apply(QStringLiteral("对齐"),
          [&](ReportTemplate& report, QStringList&) { AlignItems(report.items, SelectedIndexes(), mode); });
}

void DesignerDocument::Distribute(Axis axis) {
    Apply(QStringLiteral("等距分布"), [&](ReportTemplate& report, QStringList&) {
        DistributeItems(report.items, SelectedIndexes(), axis);
    });
}

void DesignerDocument::SameSize(bool width, bool height) {
    Apply(width && height ? QStringLiteral("同样大小")
          : width         ? QStringLiteral("同宽")
                          : QStringLiteral("同高"),
          [&](ReportTemplate& report, QStringList&) {
              MakeSameSize(report.items, SelectedIndexes(), width, height);
          });
}

void DesignerDocument::BringSelectionToFront() {
    Apply(QStringLiteral("置于顶层"),
          [&](ReportTemplate& report, QStringList&) { BringToFront(report.items, SelectedIndexes()); });
}

void DesignerDocument::SendSelectionToBack() {
    Apply(QStringLiteral("置于底层"),
          [&](ReportTemplate& report, QStringList&) { SendToBack(report.items, SelectedIndexes()); });
}

void DesignerDocument::SetSelectionLocked(bool locked) {
    Apply(locked ? QStringLiteral("锁定") : QStringLiteral("解除锁定"),
          [&](ReportTemplate& report, QStringList&) {
              for (int index : SelectedIndexes())
                  report.items[index].locked = locked;
          });
}

void DesignerDocument::GroupSelection() {
    if (!CanGroup())
        return;
    Apply(QStringLiteral("组合"),
          [&](ReportTemplate& report, QStringList&) { GroupItems(report, SelectedIndexes()); });
}

void DesignerDocument::UngroupSelection() {
    Apply(QStringLiteral("取消组合"),
          [&](ReportTemplate& report, QStringList&) { UngroupItems(report.items, SelectedIndexes()); });
}

// Needs two or more items that do not already form one group. Groups "A", "A" give false; "A", "B"
// or "A" and none give true, as do two ungrouped items.
bool DesignerDocument::CanGroup() const {
    const QList<int> selected = SelectedIndexes();
    if (selected.size() < 2)
        return false;
    const QString& first = m_report.items[selected.first()].group;
    return first.isEmpty() || std::any_of(selected.cbegin(), selected.cend(),
                                          [&](int index) { return m_report.items[index].group != first; });
}

// One grouped item in the selection is enough; an empty selection gives false.
bool DesignerDocument::CanUngroup() const {
    const QList<int> selected = SelectedIndexes();
    return std::any_of(selected.cbegin(), selected.cend(),
                       [&](int index) { return !m_report.items[index].group.isEmpty(); });
}

// The property key takes the place of the gesture id in the command, next to the edit kind.
void DesignerDocument::ChangeSelectedItems(const QString& caption, int propertyKey,
                                           const std::function<void(ReportItem&)>& change) {
    Apply(
        caption,
        [&](ReportTemplate& report, QStringList&) {
            for (int index : SelectedIndexes())
                change(report.items[index]);
        },
        Edit::ItemProperty, propertyKey);
}

void DesignerDocument::ChangePage(const QString& caption, int propertyKey,
                                  const std::function<void(ReportTemplate&)>& change) {
    Apply(
        caption, [&](ReportTemplate& report, QStringList&) { change(report); }, Edit::PageProperty,
        propertyKey);
}

// With nothing selected, the earlier clipboard content and its paste count are kept.
void DesignerDocument::Copy() {
    const QList<int> indexes = SelectedIndexes();
    if (indexes.isEmpty())
        return;
    Clipboard& clipboard = SharedClipboard();
    clipboard.items.clear();
    // In drawing order, so that pasted copies stack as the originals do.
    for (int i = 0; i < m_report.items.size(); ++i) {
        if (indexes.contains(i))
            clipboard.items.append(m_report.items[i]);
    }
    clipboard.pastes = 0;
}

// Copying has to come first, since deleting empties the selection. Undo brings the items back but
// does not touch the clipboard.
void DesignerDocument::Cut() {
    Copy();
    DeleteSelection();
}

void DesignerDocument::Paste() {
    Clipboard& clipboard = SharedClipboard();
    if (clipboard.items.isEmpty())
        return;
    // The first paste after a copy is shifted by one PasteOffsetMm in both directions, the second
    // by two, the third by three.
    const double offset = PasteOffsetMm * (clipboard.pastes + 1);
    const QList<ReportItem> copies = PasteCopies(m_report, clipboard.items, QPointF(offset, offset));
    Insert(copies, QStringLiteral("粘贴"));
    ++clipboard.pastes;
}

bool DesignerDocument::CanPaste() const {
    return !SharedClipboard().items.isEmpty();
}

} // namespace Report
