#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The one door through which code without widgets talks to the user: message boxes, short notes, the input
// box, the file dialogs and handing files to the desktop. The program installs a widget implementation at
// start-up; tests install a scripted one that records every message and answers from a queue. Without
// either, messages and notes go to stderr and every question is answered "no" / cancelled.
class UiPrompt {
public:
    enum class Kind {
        Done,    // "完成", information icon
        Error,   // "错误", error icon
        Tip,     // "提示", information icon
        Confirm, // "确认", question icon (questions only)
        Plain,   // a plain message box with the program's title
    };

    virtual ~UiPrompt();

    virtual void Message(Kind kind, const QString& caption, const QString& text) = 0;
    // A Yes/No question; true when Yes was chosen.
    virtual bool Ask(const QString& caption, const QString& text) = 0;
    // A Yes/No/Cancel question ("模板已修改，是否保存？"). Esc and closing the box answer Cancel. The default
    // answers Cancel, so that a prompt that does not offer the three-way box never loses work.
    enum class Answer { Yes, No, Cancel };
    virtual Answer AskYesNoCancel(const QString& caption, const QString& text);
    // The input box: the text entered, or nothing when cancelled.
    virtual std::optional<QString> Input(const QString& caption, const QString& prompt,
                                         const QString& value) = 0;
    // The input box for a password: what is typed is not shown. The default asks through Input.
    virtual std::optional<QString> InputSecret(const QString& caption, const QString& prompt);
    // A short note that needs no answer ("已导出到……", "已发送到打印机……"): shown for a few seconds where
    // it does not stop the work (the main window's status bar); stderr when there is no such place.
    virtual void Notify(const QString& text);
    // File dialogs: the chosen path, or empty text when cancelled. filter is in Qt's "描述 (*.ext)" form,
    // several separated by ";;". An empty folder, or a proposed path that is only a file name, starts in the
    // folder of the last file chosen, else the user's documents folder (DialogFolder).
    virtual QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& path, const QString& filter) = 0;
    // Asks the desktop to open a file, folder or web address with its default program; false when no
    // program took it (no file manager, browser or program for that kind of file is set up).
    virtual bool OpenExternally(const QString& target) = 0;
    // Starts another program (e.g. the calculator) without waiting for it; false when it could not start.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;

    static UiPrompt& Current();
    // Installs prompt (not owned) as the current one; nullptr restores the console fallback.
    static void Install(UiPrompt* prompt);
};
