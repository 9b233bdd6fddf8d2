#pragma once

#include "report/DesignerDocument.h"

#include <QSet>
#include <QUndoCommand>

namespace Report {

// One undo step of the designer: the template and the selection before and after the step. A later step
// merges into this one when it has the same edit kind (not Other), the same gesture and the same items; a
// merge that returns to the state before the step makes it obsolete, so it leaves the history.
class TemplateCommand : public QUndoCommand {
public:
    TemplateCommand(DesignerDocument* document, const QString& text, DesignerDocument::State before,
                    DesignerDocument::State after, DesignerDocument::Edit edit, int gesture);

    void undo() override;
    void redo() override;
    int id() const override { return int(m_edit); }
    bool mergeWith(const QUndoCommand* other) override;

private:
    DesignerDocument* m_document;
    DesignerDocument::State m_before;
    DesignerDocument::State m_after;
    DesignerDocument::Edit m_edit;
    int m_gesture;
    QSet<QString> m_items;
};

} // namespace Report
