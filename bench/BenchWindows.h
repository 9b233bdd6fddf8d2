#pragma once

// What the benchmarks of windows share: waiting for a first paint, a prompt that answers at once, and timed
// saves through the receipt editor.

#include "helpers/UiPrompt.h"

#include <functional>
#include <vector>

class QWidget;
class TfrmEdit;

namespace Bench {

// Runs work, then the event loop until rows (a grid's viewport) has been painted; the seconds it took.
double UntilPainted(QWidget* rows, const std::function<void()>& work);

// Says nothing: every box is answered at once; errors are counted and printed.
class SilentPrompt final : public UiPrompt {
public:
    int errors = 0;
    void Message(Kind kind, const QString&, const QString& text) override;
    bool Ask(const QString&, const QString&) override { return false; }
    std::optional<QString> Input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool OpenExternally(const QString&) override { return false; }
    bool StartProgram(const QString&, const QStringList&) override { return false; }
};

// Saves count receipts through the editor's "仅保存" (a new pupil every other receipt, so that half the saves
// also register one) and prints the median, 95th percentile, best and worst time per save.
void TimeEditorSaves(TfrmEdit& editor, int count);

} // namespace Bench
