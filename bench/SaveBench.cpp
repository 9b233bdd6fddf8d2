// bench_save: saving receipts from the editor on a database that already holds many.
//
//   bench_save [--rows N] [--folder DIR]
//
// Builds a database of N receipts (default 100000), then saves 1,000 receipts through the editor's
// "仅保存" path (read the sheet, derive every column, number, insert, register the pupil) and prints the
// median and 95th percentile time per save. It prints figures and asserts nothing.

#include "bench/BenchSupport.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/UiPrompt.h"
#include "receipts/EditFrm.h"
#include "widgets/LookupComboBox.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>

using namespace Bench;

namespace {

constexpr int kSaves = 1000;

// Says nothing: the "保存成功" box of each save is answered at once.
class Silent final : public UiPrompt {
public:
    int errors = 0;
    void Message(Kind kind, const QString&, const QString& text) override {
        if (kind == Kind::Error) {
            ++errors;
            Print(QStringLiteral("    error: %1").arg(text));
        }
    }
    bool Ask(const QString&, const QString&) override { return false; }
    std::optional<QString> Input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool OpenExternally(const QString&) override { return false; }
    bool StartProgram(const QString&, const QStringList&) override { return false; }
};

int Run(int argc, char* argv[], const QString& folder, int rows) {
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;
    UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (!OpenProgramFolder(folder))
        return 1;
    Silent silent;
    UiPrompt::Install(&silent);

    TfrmEdit editor;
    editor.resize(1100, 800);
    editor.show();
    QApplication::processEvents();

    std::vector<double> times;
    times.reserve(kSaves);
    for (int i = 0; i < kSaves; ++i) {
        // A new pupil every other receipt, so that half the saves also register one.
        editor.cbbStudentName->SetText(QStringLiteral("测试学生%1").arg(i / 2));
        editor.edtItem[2]->setText(QString::number(100 + i % 37) + QStringLiteral(".5"));
        QElapsedTimer timer;
        timer.start();
        editor.btnSaveClick();
        times.push_back(Seconds(timer));
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const auto ms = [](double s) { return Num(s * 1000, 2); };
    Print(QStringLiteral("[2] %1 saves through the editor's 仅保存 (read, derive, number, insert, pupil)")
              .arg(kSaves));
    Print(QStringLiteral(
              "    median %1 ms, 95th percentile %2 ms, best %3 ms, worst %4 ms (target: median <= 20 ms)")
              .arg(ms(sorted[sorted.size() / 2]), ms(sorted[sorted.size() * 95 / 100]), ms(sorted.front()),
                   ms(sorted.back())));
    ResultSet count;
    GetQuery(count, QStringLiteral("select count(*) from tb_ReceiptMain"));
    Print(QStringLiteral("    receipts now %1; errors %2").arg(count.Text(0, 0)).arg(silent.errors));
    UiPrompt::Install(nullptr);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_save", QStringLiteral("Save benchmark: %1 receipts already stored"), Run);
}
