/*
 * Times window work by wall clock, either until a grid has repainted or across repeated saves in
 * the receipt editor. Error boxes are counted and printed instead of shown, so a run never waits
 * for an answer.
 */
#include "bench/BenchWindows.h"

#include "bench/BenchSupport.h"
#include "receipts/EditFrm.h"
#include "widgets/LookupComboBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace {

// Notes the first paint of a widget after it is armed.
class PaintWatch final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        // False lets the paint go on to the widget itself.
        return false;
    }
};

} // namespace

namespace Bench {

double UntilPainted(QWidget* rows, const std::function<void()>& work) {
    PaintWatch watch;
    rows->installEventFilter(&watch);
    QElapsedTimer timer;
    timer.start();
    work();
    // Queues a paint even if work changed nothing; rows must be visible, or the loop below never
    // ends.
    rows->update();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = Seconds(timer);
    rows->removeEventFilter(&watch);
    return seconds;
}

void SilentPrompt::Message(Kind kind, const QString&, const QString& text) {
    if (kind == Kind::Error) {
        ++errors;
        Print(QStringLiteral("    error: %1").arg(text));
    }
}

void TimeEditorSaves(TfrmEdit& editor, int count) {
    std::vector<double> times;
    times.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // Saves 0 and 1 share pupil 0, saves 2 and 3 pupil 1.
        editor.cbbStudentName->SetText(QStringLiteral("测试学生%1").arg(i / 2));
        editor.edtItem[2]->setText(QString::number(100 + i % 37) + QStringLiteral(".5"));
        QElapsedTimer timer;
        timer.start();
        editor.btnSaveClick();
        times.push_back(Seconds(timer));
    }
    // Sorted so that positions give the figures: of 200 times, index 100 is the median and 190 the
    // 95th percentile. Needs count >= 1.
    std::sort(times.begin(), times.end());
    const auto ms = [](double s) { return Num(s * 1000, 2); };
    Print(QStringLiteral(
              "    median %1 ms, 95th percentile %2 ms, best %3 ms, worst %4 ms (target: median <= 20 ms)")
              .arg(ms(times[times.size() / 2]), ms(times[times.size() * 95 / 100]), ms(times.front()),
                   ms(times.back())));
}

} // namespace Bench
