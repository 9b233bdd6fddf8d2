#pragma once

#include "helpers/UiPrompt.h"

// The message boxes, the input box and the file dialogs on screen. Boxes are application-modal and belong to
// the active window.
class WidgetPrompt final : public UiPrompt {
public:
    void Message(Kind kind, const QString& caption, const QString& text) override;
    bool Ask(const QString& caption, const QString& text) override;
    // "是" (the default button), "否", "取消"; Esc answers Cancel.
    Answer AskYesNoCancel(const QString& caption, const QString& text) override;
    std::optional<QString> Input(const QString& caption, const QString& prompt,
                                 const QString& value) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& path, const QString& filter) override;
    void OpenExternally(const QString& target) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
};
