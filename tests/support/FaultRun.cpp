#include "support/FaultRun.h"

#include <QDir>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void LimitFileSize(qint64 limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small {};
    small.rlim_cur = rlim_t(limit);
    small.rlim_max = rlim_t(limit);
    setrlimit(RLIMIT_FSIZE, &small);
}

} // namespace

std::optional<bool> RunWithFileLimit(qint64 limit, const std::function<bool()>& fn) {
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        LimitFileSize(limit);
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

ProgramRun RunProgramWithFileLimit(const QString& program, const QStringList& arguments, qint64 limit) {
    return RunProgram(program, arguments, QString(), [limit] { LimitFileSize(limit); });
}

QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
