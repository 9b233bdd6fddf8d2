/*
 * Starts a program in a copy of the system environment with the display variables taken out, waits
 * for it to end and hands back its exit state and both output streams as text.
 */
#include "support/ProgramRun.h"

#include <QProcess>
#include <QProcessEnvironment>

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QString& platform,
                      const std::function<void()>& inChild) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (platform.isEmpty())
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process.setProcessEnvironment(env);
    // Has to be set before start, which creates the child.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, arguments);
    ProgramRun run;
    // False when the program did not start, crashed or took longer than 120 seconds; exitCode
    // means something only when this is true.
    run.finished = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
