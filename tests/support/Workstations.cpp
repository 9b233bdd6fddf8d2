/*
 * Runs a group of child processes in step: the constructor starts them, Go() holds them at a
 * common starting point, and Finish() collects their output and how they ended.
 */
#include "support/Workstations.h"

#include <QProcess>

Workstations::Workstations(const QString& driver, const QString& folder, const QList<QStringList>& commands) {
    for (const QStringList& command : commands) {
        auto process = std::make_unique<QProcess>();
        process->start(driver, QStringList{folder} + command);
        m_processes.push_back(std::move(process));
    }
}

Workstations::~Workstations() {
    for (const auto& process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
}

bool Workstations::Go() {
    for (const auto& process : m_processes) {
        // The 60 seconds count for each wait for output, not for the whole group. readLine() runs
        // only once a complete line is buffered, so "ready" is not read in halves.
        while (!process->canReadLine()) {
            if (!process->waitForReadyRead(60000))
                return false;
        }
        if (process->readLine().trimmed() != "ready")
            return false;
    }
    // A second loop, so that no process gets its "go" while a later one is still getting ready.
    for (const auto& process : m_processes)
        process->write("go\n");
    return true;
}

QStringList Workstations::Finish() {
    QStringList outcome;
    for (const auto& process : m_processes) {
        if (!process->waitForFinished(240000))
            outcome << QStringLiteral("did not finish");
        outcome << QString::fromUtf8(process->readAllStandardOutput()).trimmed();
        const QString errors = QString::fromUtf8(process->readAllStandardError()).trimmed();
        if (!errors.isEmpty())
            outcome << errors;
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            outcome << QStringLiteral("exit %1").arg(process->exitCode());
    }
    return outcome;
}
