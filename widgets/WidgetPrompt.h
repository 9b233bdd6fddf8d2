#pragma once

#include "helpers/UiPrompt.h"

class QFont;

// The message boxes, the input box and the file dialogs on screen. Boxes are application-modal, belong to
// the active window and are wide enough for their caption and text. Notes go to the main window's status bar.
class WidgetPrompt final : public UiPrompt {
public:
    // How long a note stays in the status bar.
    static constexpr int kNoteMilliseconds = 10000;

    void Message(Kind kind, const QString& caption, const QString& text) override;
    bool Ask(const QString& caption, const QString& text) override;
    // "是" (the default button), "否", "取消"; Esc answers Cancel.
    Answer AskYesNoCancel(const QString& caption, const QString& text) override;
    std::optional<QString> Input(const QString& caption, const QString& prompt,
                                 const QString& value) override;
    // The same with every typed character shown as a dot.
    std::optional<QString> InputSecret(const QString& caption, const QString& prompt) override;
    // In the status bar of the program's main window (a top-level QMainWindow on screen); stderr without one.
    void Notify(const QString& text) override;
    // Both start where DialogFolder says and remember the folder of the file chosen.
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& path, const QString& filter) override;
    bool OpenExternally(const QString& target) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;

    // The least width of a box with this caption and text: the caption must fit into the title bar beside
    // the window's icon and buttons, which a box only as wide as a short text ("保存成功") would cut off.
    static int MinimumBoxWidth(const QString& caption, const QFont& font);
};
