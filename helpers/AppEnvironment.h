#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The program's view of the world outside: the folder it runs from and the clock.
// Tests point both somewhere else; everything else asks here instead of asking Qt or the system.
class AppEnvironment {
public:
    // Folder of the executable, always ending with '/'.
    static QString ProgramFolder();
    // Replaces the program folder (tests, --init-data FOLDER); an empty text restores the executable's
    // folder.
    static void SetProgramFolder(const QString& folder);
    // A path below the program folder, e.g. DataPath("Data/Data.dll").
    static QString DataPath(const QString& relative);

    static QDateTime Now();
    // Replaces the clock; an empty function restores the system clock.
    static void SetClock(std::function<QDateTime()> clock);
};
