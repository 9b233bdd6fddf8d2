/*
 * Stands in for the user's dialogs: a call records what would have been shown and takes the next
 * prepared answer. Yes/no questions, three-way choices and inputs have separate queues, while open
 * and save dialogs share one. An empty queue answers as a refusal: no, Cancel, no input or an
 * empty path.
 */
#include "support/ScriptedPrompt.h"

#include <utility>

ScriptedPrompt::ScriptedPrompt() {
    UiPrompt::Install(this);
}

ScriptedPrompt::~ScriptedPrompt() {
    UiPrompt::Install(nullptr);
}

void ScriptedPrompt::Message(Kind kind, const QString& caption, const QString& text) {
    m_shown.append({kind, caption, text});
}

bool ScriptedPrompt::Ask(const QString& caption, const QString& text) {
    m_shown.append({Kind::Confirm, caption, text});
    // The hook is taken out before it runs, so it serves one question and a question asked inside
    // it does not start it again. It can still queue the answer used below.
    if (const std::function<void()> meanwhile = std::exchange(m_whenAsked, {}))
        meanwhile();
    return m_answers.isEmpty() ? false : m_answers.dequeue();
}

UiPrompt::Answer ScriptedPrompt::AskYesNoCancel(const QString& caption, const QString& text) {
    m_shown.append({Kind::Confirm, caption, text});
    return m_choices.isEmpty() ? Answer::Cancel : m_choices.dequeue();
}

std::optional<QString> ScriptedPrompt::Input(const QString& caption, const QString& prompt, const QString&) {
    m_lastInput = {caption, prompt};
    m_lastInputSecret = false;
    return m_inputs.isEmpty() ? std::nullopt : m_inputs.dequeue();
}

std::optional<QString> ScriptedPrompt::InputSecret(const QString& caption, const QString& prompt) {
    const std::optional<QString> answer = Input(caption, prompt, QString());
    // Set after the call, because Input resets the flag to false.
    m_lastInputSecret = true;
    return answer;
}

QString ScriptedPrompt::OpenFileName(const QString& caption, const QString& folder, const QString& filter) {
    m_lastFileDialog = {caption, folder, filter};
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedPrompt::SaveFileName(const QString& caption, const QString& path, const QString& filter) {
    m_lastFileDialog = {caption, path, filter};
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedPrompt::OnlyMessage() const {
    // The count takes the text's place, as in "<2 messages shown>", so a failed comparison tells
    // how many there were.
    if (m_shown.size() != 1)
        return QStringLiteral("<%1 messages shown>").arg(m_shown.size());
    return m_shown.first().text;
}

int ScriptedPrompt::Count(Kind kind) const {
    int n = 0;
    for (const Shown& s : m_shown)
        n += s.kind == kind ? 1 : 0;
    return n;
}
