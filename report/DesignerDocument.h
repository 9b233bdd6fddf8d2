#pragma once

#include "report/ReportTemplate.h"
#include "report/TemplateEditing.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QStringList>

#include <functional>

class QUndoStack;

namespace Report {

// The template open in the designer, its selection and its undo history. Every change goes through Apply
// (or one of the edits built on it), which pushes one undoable step holding the template and the selection
// before and after; undo and redo put back exactly what was there. Consecutive steps of one kind on the
// same items within one gesture (one mouse drag, a run of arrow-key nudges, typing into one property box)
// are merged into a single undo step.
class DesignerDocument : public QObject {
    Q_OBJECT

public:
    // The kinds of step that may be merged with the one before; Other never is.
    enum class Edit { Other = -1, Move = 1, Resize, Nudge, ItemProperty, PageProperty };

    explicit DesignerDocument(QObject* parent = nullptr);
    ~DesignerDocument() override;

    // Starts over with report: no selection, no undo history, not modified.
    void Reset(const ReportTemplate& report);
    const ReportTemplate& Template() const { return m_report; }
    QUndoStack* UndoStack() const { return m_undo; }
    // Changed since Reset or the last MarkSaved.
    bool IsModified() const;
    void MarkSaved();

    // The selection by item names, the anchor (the item others are aligned to) first.
    const QStringList& Selection() const { return m_selection; }
    QList<int> SelectedIndexes() const;
    int IndexOf(const QString& name) const;
    // Selects the named items and the other members of their groups (a group is selected as a whole).
    void SetSelection(const QStringList& names);

    // A new number for a mouse gesture: the steps of one drag carry the same number and merge.
    int NewGesture() { return ++m_gestures; }

    // Changes a copy of the template and the selection with change and pushes the result as one undo step
    // named caption; nothing is pushed when nothing changed. Steps with the same edit (not Other), the same
    // gesture and the same items (the selection before the step) merge with the step before. Returns
    // whether anything changed.
    bool Apply(const QString& caption, const std::function<void(ReportTemplate&, QStringList&)>& change,
               Edit edit = Edit::Other, int gesture = 0);

    // Inserts items on top, selects them and returns their names.
    QStringList Insert(const QList<ReportItem>& items, const QString& caption);
    void DeleteSelection();
    // Sets the rectangles of the named items (a drag of the mouse: edit Move or Resize).
    void SetGeometry(const QHash<QString, QRectF>& rectsMm, Edit edit, int gesture);
    // Moves the selection by delta (arrow keys); consecutive nudges merge.
    void Nudge(const QPointF& deltaMm);
    void Align(AlignMode mode);
    void Distribute(Axis axis);
    void SameSize(bool width, bool height);
    void BringSelectionToFront();
    void SendSelectionToBack();
    void SetSelectionLocked(bool locked);
    // "组合": the selected items become one group (two or more); "取消组合": they leave their groups.
    void GroupSelection();
    void UngroupSelection();
    // Whether the selection can be grouped (two or more items, not already exactly one group) or ungrouped
    // (some item of it belongs to a group).
    bool CanGroup() const;
    bool CanUngroup() const;
    // Changes every selected item with change; consecutive changes of the same property (key chosen by the
    // caller) on the same items merge, so that typing a text is one undo step.
    void ChangeSelectedItems(const QString& caption, int propertyKey,
                             const std::function<void(ReportItem&)>& change);
    // Changes the page, the default font, the title or the background.
    void ChangePage(const QString& caption, int propertyKey,
                    const std::function<void(ReportTemplate&)>& change);

    // The designer's clipboard, shared by all designers of the program. Each paste lands a further offset
    // (5 mm right and down) from the copied items, so repeated pastes do not hide each other.
    void Copy();
    void Cut();
    void Paste();
    bool CanPaste() const;
    static constexpr double PasteOffsetMm = 5;

signals:
    // The template changed (an edit, undo or redo, Reset).
    void changed();
    void selectionChanged();

private:
    friend class TemplateCommand;
    struct State {
        ReportTemplate report;
        QStringList selection;
    };
    void Restore(const State& state);

    ReportTemplate m_report;
    QStringList m_selection;
    QUndoStack* m_undo;
    int m_gestures = 0;
};

} // namespace Report
