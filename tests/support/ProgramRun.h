#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The built program run as a child process, for the command-line modes.
struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs program with arguments without any display. platform is put into QT_QPA_PLATFORM ("no-such-platform":
// a mode that tried to make a window could not start); empty takes the variable away, so the program must
// choose a platform itself. inChild, when given, runs in the child just before the program starts (only
// async-signal-safe calls: limits, signal dispositions).
ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const QString& platform = QString(), const std::function<void()>& inChild = {});
