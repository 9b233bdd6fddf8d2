/*
 * Runs test code under conditions that the test process could not undo for itself: a file size
 * limit or a dropped user identity. RunInChild does this in a forked child, with the answer coming
 * back as UTF-8 through a pipe and counting only if the child ended with status 0. The other
 * runners supply the preparation or translate the answer.
 */
#include "support/FaultRun.h"

#include <QDir>
#include <QElapsedTimer>

#include <csignal>

#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void LimitFileSize(qint64 limit) {
    // By default this signal ends the process; ignored, it lets the write return an error that the
    // code under test can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small {};
    small.rlim_cur = rlim_t(limit);
    // Lowering the hard limit as well is final for an unprivileged process, so this belongs in a
    // process that is about to be thrown away.
    small.rlim_max = rlim_t(limit);
    setrlimit(RLIMIT_FSIZE, &small);
}

} // namespace

std::optional<QString> RunInChild(const std::function<QString()>& fn, const std::function<bool()>& prepare,
                                  int timeoutMs) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        // The parent treats all non-zero exit codes alike. _exit skips the exit handlers and
        // buffered output inherited from the test program, which would otherwise run or appear
        // twice.
        if (prepare && !prepare())
            _exit(3);
        const QByteArray answer = fn().toUtf8();
        // A pipe may take only part of a long answer at a time, so the rest is written in further
        // rounds.
        for (qsizetype written = 0; written < answer.size();) {
            const ssize_t n = write(fds[1], answer.constData() + written, size_t(answer.size() - written));
            if (n <= 0)
                _exit(2);
            written += n;
        }
        _exit(0);
    }
    // Without this the parent itself would hold the pipe open, and the end of file that marks a
    // finished child would never come.
    close(fds[1]);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    while (!done && clock.elapsed() < timeoutMs) {
        // The wait is the time left but at least 1 ms, since a negative value would make poll wait
        // without end.
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, int(qMax<qint64>(1, timeoutMs - clock.elapsed()))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            answer.append(buffer, n);
        else
            done = true; // end of file: the child has answered and ended (or crashed)
    }
    close(fds[0]);
    if (!done)
        kill(pid, SIGKILL);
    int status = 0;
    // Reached after a kill too, so no dead child is left behind. A partial answer is dropped,
    // while an empty one from a child that ended well is a valid empty string.
    if (waitpid(pid, &status, 0) != pid || !done || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(answer);
}

std::optional<QString> RunAsClerk(const std::function<QString()>& fn) {
    if (geteuid() != 0)
        return fn();
    return RunInChild(fn, [] {
        const uid_t nobody = 65534;
        // The groups go before the user, because after setuid the process no longer has the right
        // to change them.
        return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0 && geteuid() != 0;
    });
}

std::optional<bool> RunWithFileLimit(qint64 limit, const std::function<bool()>& fn) {
    // The limit applies to files and not to pipes, so the answer gets through however small it is.
    const std::optional<QString> answer =
        RunInChild([&fn] { return fn() ? QStringLiteral("1") : QStringLiteral("0"); },
                   [limit] {
                       LimitFileSize(limit);
                       return true;
                   });
    if (!answer)
        return std::nullopt;
    return *answer == QStringLiteral("1");
}

ProgramRun RunProgramWithFileLimit(const QString& program, const QStringList& arguments, qint64 limit) {
    // The limit is handed over as a function; calling it here would restrict the test program
    // itself.
    return RunProgram(program, arguments, QString(), [limit] { LimitFileSize(limit); });
}

QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
