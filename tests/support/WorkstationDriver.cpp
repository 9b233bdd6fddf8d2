// Another workstation for the tests and the benchmarks: the program's receipt editor, in a process of its
// own, on the database that a program folder's settings name (the file, or a server), worked as a clerk works
// it.
//
//   workstation_driver FOLDER save COUNT PUPIL      saves COUNT receipts with "仅保存", for the pupils
//                                                   PUPIL-1 … PUPIL-COUNT, and prints "saved N in S s"
//   workstation_driver FOLDER modify NUMBER ADDRESS opens receipt NUMBER for a change, types ADDRESS into its
//                                                   address box, presses "修改" and prints "modified"
//
// Each prints "ready" once the editor is up and then waits for a line on stdin, so that several drivers
// started one after another begin at the same moment. Every message box other than "保存成功" and "修改成功"
// goes to stderr; the exit status is 0 when there was none, 1 otherwise, 2 for a wrong command line.

#include "app/CurrentUser.h"
#include "db/DatabaseSession.h"
#include "helpers/AppEnvironment.h"
#include "receipts/EditFrm.h"
#include "receipts/ReceiptMain.h"
#include "support/ScriptedPrompt.h"
#include "widgets/LookupComboBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void Out(const QString& line) {
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

// The messages that are not the success a command expects, each on stderr; how many there were.
int ReportProblems(const ScriptedPrompt& prompt) {
    int problems = 0;
    for (const ScriptedPrompt::Shown& shown : prompt.Messages()) {
        if (shown.kind == UiPrompt::Kind::Done &&
            (shown.text == QStringLiteral("保存成功") || shown.text == QStringLiteral("修改成功")))
            continue;
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(shown.caption), qUtf8Printable(shown.text));
        ++problems;
    }
    return problems;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // stderr is for the message boxes: the library's notes about its surroundings stay out of it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    });
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool save = args.size() == 4 && args[1] == QLatin1String("save") && args[2].toInt() > 0;
    const bool modify = args.size() == 4 && args[1] == QLatin1String("modify");
    if (!save && !modify) {
        std::fprintf(stderr,
                     "usage: workstation_driver FOLDER save COUNT PUPIL | FOLDER modify NUMBER ADDRESS\n");
        return 2;
    }
    AppEnvironment::SetProgramFolder(args[0]);
    DatabaseSession::LoadSettings();
    ScriptedPrompt prompt;
    CurrentUser() = TUser{"1", QStringLiteral("另一台电脑"), QString(), kRoleAdmin, kStatusValid};

    TfrmEdit editor;
    editor.resize(1100, 800);
    editor.show();
    Out(QStringLiteral("ready"));
    std::string go;
    std::getline(std::cin, go);

    if (save) {
        const int count = args[2].toInt();
        editor.edtItem[0]->setText(QStringLiteral("1200.50"));
        editor.edtItem[1]->setText(QStringLiteral("300"));
        QElapsedTimer timer;
        timer.start();
        int saved = 0;
        for (int n = 1; n <= count; ++n) {
            editor.cbbStudentName->SetText(QStringLiteral("%1-%2").arg(args[3]).arg(n));
            editor.btnSave->click();
            saved += editor.SaveSucceeded() ? 1 : 0;
        }
        Out(QStringLiteral("saved %1 in %2 s").arg(saved).arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 3));
    } else {
        CurrentReceipt().ReceiptNo = args[2];
        editor.BeginEdit();
        editor.ShowReceipt();
        editor.edtAddress->setText(args[3]);
        editor.btnEdit->click();
        if (!editor.IsModifying())
            Out(QStringLiteral("modified"));
    }
    return ReportProblems(prompt) == 0 ? 0 : 1;
}
