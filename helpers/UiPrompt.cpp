#include "helpers/UiPrompt.h"

#include <cstdio>

namespace {

class ConsolePrompt final : public UiPrompt {
public:
    void Message(Kind, const QString& caption, const QString& text) override {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    }
    bool Ask(const QString& caption, const QString& text) override {
        Message(Kind::Tip, caption, text);
        return false;
    }
    Answer AskYesNoCancel(const QString& caption, const QString& text) override {
        Message(Kind::Tip, caption, text);
        return Answer::Cancel;
    }
    std::optional<QString> Input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool OpenExternally(const QString&) override { return false; }
    bool StartProgram(const QString&, const QStringList&) override { return false; }
};

// Returns a reference to the pointer, so Install can assign through it. As a local static it is
// initialised before its first use, even during static initialisation.
UiPrompt*& Installed() {
    static UiPrompt* prompt = nullptr;
    return prompt;
}

} // namespace

UiPrompt::~UiPrompt() = default;

void UiPrompt::Notify(const QString& text) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

UiPrompt::Answer UiPrompt::AskYesNoCancel(const QString&, const QString&) {
    return Answer::Cancel;
}

std::optional<QString> UiPrompt::InputSecret(const QString& caption, const QString& prompt) {
    return Input(caption, prompt, QString());
}

UiPrompt& UiPrompt::Current() {
    static ConsolePrompt console;
    return Installed() ? *Installed() : console;
}

void UiPrompt::Install(UiPrompt* prompt) {
    Installed() = prompt;
}
