#pragma once

#include "helpers/UiPrompt.h"

#include <QList>
#include <QPair>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

// A UiPrompt for tests: records every message box and question and answers questions, input boxes and file
// dialogs from queues filled beforehand (input boxes and file dialogs are not counted as messages). A
// question nobody prepared an answer for is answered "no" and recorded, so a test can tell that it was asked.
// Installs itself while it lives.
class ScriptedPrompt final : public UiPrompt {
public:
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;

    void Message(Kind kind, const QString& caption, const QString& text) override;
    bool Ask(const QString& caption, const QString& text) override;
    // Recorded as a Confirm message like Ask; unprepared, it answers Cancel (nothing is lost).
    Answer AskYesNoCancel(const QString& caption, const QString& text) override;
    std::optional<QString> Input(const QString& caption, const QString& prompt,
                                 const QString& value) override;
    // Answered from the same queue as Input; LastInputWasSecret() then says so.
    std::optional<QString> InputSecret(const QString& caption, const QString& prompt) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& path, const QString& filter) override;
    // Recorded apart from the message boxes, so that a note never counts as a message.
    void Notify(const QString& text) override { m_notes.append(text); }
    // Recorded; answers as set by SetOpenSucceeds (true unless a test says no program is set up).
    bool OpenExternally(const QString& target) override {
        m_opened.append(target);
        return m_openSucceeds;
    }
    void SetOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }
    // Programs are never started from tests; the command is recorded.
    bool StartProgram(const QString& program, const QStringList& arguments) override {
        m_started.append((QStringList{program} + arguments).join(QLatin1Char(' ')));
        return true;
    }
    const QStringList& Started() const { return m_started; }

    void AnswerNextQuestion(bool yes) { m_answers.enqueue(yes); }
    // Runs meanwhile when the next question is asked, before it is answered: what happens elsewhere (another
    // workstation) while the clerk reads it.
    void WhenAsked(std::function<void()> meanwhile) { m_whenAsked = std::move(meanwhile); }
    void AnswerNextChoice(Answer answer) { m_choices.enqueue(answer); }
    void AnswerNextInput(std::optional<QString> value) { m_inputs.enqueue(std::move(value)); }
    void AnswerNextFile(const QString& path) { m_files.enqueue(path); }

    const QList<Shown>& Messages() const { return m_shown; }
    // What was handed to the desktop to open, in order.
    const QStringList& Opened() const { return m_opened; }
    // The notes shown, in order.
    const QStringList& Notes() const { return m_notes; }
    // The last file dialog's caption, folder or proposed path, and filter.
    struct FileDialog {
        QString caption;
        QString path;
        QString filter;
    };
    const FileDialog& LastFileDialog() const { return m_lastFileDialog; }
    // The last input box's caption and prompt.
    QPair<QString, QString> LastInput() const { return m_lastInput; }
    bool LastInputWasSecret() const { return m_lastInputSecret; }
    // The text of the only message shown so far; fails the expectation of "exactly one" with a clear text.
    QString OnlyMessage() const;
    int Count(Kind kind) const;
    void Clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QQueue<bool> m_answers;
    QQueue<Answer> m_choices;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<QString> m_files;
    QStringList m_opened;
    QStringList m_notes;
    bool m_openSucceeds = true;
    std::function<void()> m_whenAsked;
    QStringList m_started;
    FileDialog m_lastFileDialog;
    QPair<QString, QString> m_lastInput;
    bool m_lastInputSecret = false;
};
