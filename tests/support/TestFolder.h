#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

// A temporary program folder holding an empty Data/ folder. While it lives it is the program folder
// (AppEnvironment), so the settings file and the database resolve into it.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder, ending with '/'.
    QString Path() const;
    QString DataPath(const QString& relative) const { return Path() + relative; }

private:
    QTemporaryDir m_dir;
};

// Runs fn in a child process under an unprivileged user id when the tests run as root (as CI does), so that
// a read-only file or folder refuses writes there as it does for a clerk; runs it directly otherwise.
// Returns fn's answer, or nothing when the child could not be run or could not drop its privileges.
std::optional<bool> RunUnprivileged(const std::function<bool()>& fn);
