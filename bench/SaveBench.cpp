// bench_save: saving receipts from the editor on a database that already holds many.
//
//   bench_save [--rows N] [--folder DIR]
//
// Builds a database of N receipts (default 100000), then saves 1,000 receipts through the editor's
// "仅保存" path (read the sheet, derive every column, number, insert, register the pupil) and prints the
// median and 95th percentile time per save. It prints figures and asserts nothing.

#include "bench/BenchSupport.h"
#include "bench/BenchWindows.h"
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

int Run(int argc, char* argv[], const QString& folder, int rows) {
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;
    UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (!OpenProgramFolder(folder))
        return 1;
    SilentPrompt silent;
    UiPrompt::Install(&silent);

    TfrmEdit editor;
    editor.resize(1100, 800);
    editor.show();
    QApplication::processEvents();

    Print(QStringLiteral("[2] %1 saves through the editor's 仅保存 (read, derive, number, insert, pupil)")
              .arg(kSaves));
    TimeEditorSaves(editor, kSaves);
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
