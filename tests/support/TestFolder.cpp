#include "support/TestFolder.h"

#include "helpers/AppEnvironment.h"

#include <QDir>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

TestFolder::TestFolder() {
    // Readable by others, so that an unprivileged child (RunUnprivileged) can reach it.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup);
    QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
    AppEnvironment::SetProgramFolder(m_dir.path());
}

TestFolder::~TestFolder() {
    AppEnvironment::SetProgramFolder(QString());
}

QString TestFolder::Path() const {
    return m_dir.path() + QLatin1Char('/');
}

std::optional<bool> RunUnprivileged(const std::function<bool()>& fn) {
    if (geteuid() != 0)
        return fn();
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0 || geteuid() == 0)
            _exit(3);
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}
