/*
 * Undo and redo restore whole snapshots instead of reversing an edit. A merge therefore keeps the
 * earlier before-state and takes over the later after-state.
 */
#include "report/TemplateCommand.h"

namespace Report {

// The item set is read from m_before because the parameter has already been moved from; this needs
// m_before to be declared ahead of m_items.
TemplateCommand::TemplateCommand(DesignerDocument* document, const QString& text,
                                 DesignerDocument::State before, DesignerDocument::State after,
                                 DesignerDocument::Edit edit, int gesture)
    : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after)),
      m_edit(edit), m_gesture(gesture),
      m_items(QSet<QString>(m_before.selection.cbegin(), m_before.selection.cend())) {}

void TemplateCommand::undo() {
    m_document->Restore(m_before);
}

void TemplateCommand::redo() {
    m_document->Restore(m_after);
}

bool TemplateCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const TemplateCommand*>(other);
    if (!next || next->m_edit == DesignerDocument::Edit::Other || next->m_edit != m_edit ||
        next->m_gesture != m_gesture || next->m_items != m_items)
        return false;
    m_after = next->m_after;
    // Selections are not compared: a drag back to its starting point is obsolete even if the
    // selection differs.
    setObsolete(m_after.report == m_before.report);
    return true;
}

} // namespace Report
