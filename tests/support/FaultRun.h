#pragma once

#include "support/ProgramRun.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Faults produced for the fault suite: a disk that refuses writes past a size, and listings to show that a
// refused or killed write left nothing behind.

// Runs fn in a forked child and gives back its text answer, read through a pipe. prepare runs in the child
// first (a false answer ends the child unanswered). Nothing comes back when prepare failed, or the child
// crashed or had not finished after timeoutMs (it is then killed): a crash or a hang fails one case instead
// of taking the test program down.
std::optional<QString> RunInChild(const std::function<QString()>& fn,
                                  const std::function<bool()>& prepare = {}, int timeoutMs = 120000);

// Runs fn as the unprivileged user "nobody" in a child when the tests run as root (as CI does), so that
// file permissions refuse as they do for a clerk; directly otherwise. fn's answer, or nothing when the
// child could not drop its privileges or did not finish.
std::optional<QString> RunAsClerk(const std::function<QString()>& fn);

// Runs fn in a forked child in which no file may grow beyond limit bytes: a write past it fails (EFBIG), as
// on a full disk, instead of ending the child. fn's answer, or nothing when the child did not finish.
std::optional<bool> RunWithFileLimit(qint64 limit, const std::function<bool()>& fn);

// The built program run as RunProgram does, under the same file size limit.
ProgramRun RunProgramWithFileLimit(const QString& program, const QStringList& arguments, qint64 limit);

// The names in folder, hidden ones included, sorted.
QStringList FolderEntries(const QString& folder);
