#pragma once

#include <QString>
#include <QStringList>

// The built program run as a child process, for the command-line modes.
struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs program with arguments without any display. platform is put into QT_QPA_PLATFORM ("no-such-platform":
// a mode that tried to make a window could not start); empty takes the variable away, so the program must
// choose a platform itself.
ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const QString& platform = QString());
