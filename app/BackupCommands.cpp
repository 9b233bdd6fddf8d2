/*
 * Runs backup, restore and check from the command line. Each command goes the same way: Parse
 * reads the arguments, OpenDataFolder prepares the program folder and settings, and only then is
 * the database work called and its result turned into an Outcome. A mistake in the arguments gives
 * WrongArguments, failed work gives Failure, so a calling script can tell them apart by exit code.
 * Modes puts the three functions into the table from which the runner picks one.
 */
#include "app/BackupCommands.h"

#include "db/DatabaseBackup.h"
#include "db/DatabaseRestore.h"
#include "helpers/CommandLineOptions.h"
#include "receipts/AuditTrail.h"

#include <QDir>
#include <QFileInfo>

namespace BackupCommands {

namespace {

using CommandLineModes::Outcome;

const QString kData = QStringLiteral("--data");

// What Parse found. ok starts false, so a return before the end of Parse counts as a refusal, with
// the reason in error.
struct Parsed {
    bool ok = false;
    QString error;
    QString file;
    QString dataFolder;
};

// option FILE [--data FOLDER], or option alone [--data FOLDER] when fileName is empty.
Parsed Parse(const QStringList& arguments, const QString& option, const QString& fileName) {
    Parsed parsed;
    const CommandLineOptions::Parsed options =
        CommandLineOptions::Parse(arguments, {{option, fileName, false, /*flag=*/fileName.isEmpty()},
                                              {kData, QStringLiteral("程序文件夹（其中有 Data 文件夹）")}});
    if (!options.ok) {
        parsed.error = options.error;
        return parsed;
    }
    for (const CommandLineOptions::Value& v : options.values) {
        // Just two options are declared above, so a value that isn't the mode's own belongs to
        // --data. If one comes twice in the list, the last wins.
        if (v.option == option)
            parsed.file = v.value;
        else
            parsed.dataFolder = v.value;
    }
    // Catches a mode whose file is absent or empty. Flag modes skip this, since they have no file
    // to miss.
    if (!fileName.isEmpty() && parsed.file.isEmpty()) {
        parsed.error = QStringLiteral("选项 %1 后面缺少%2").arg(option, fileName);
        return parsed;
    }
    parsed.ok = true;
    return parsed;
}

Outcome Backup(const QStringList& arguments) {
    const Parsed parsed = Parse(arguments, QStringLiteral("--backup"), QStringLiteral("备份文件"));
    if (!parsed.ok)
        return Outcome::WrongArguments(parsed.error);
    // A filled optional is the failure itself, ready to return; an empty one means the work can
    // start.
    if (auto failed = CommandLineModes::OpenDataFolder(parsed.dataFolder, QStringLiteral("无法备份")))
        return *failed;
    // A folder takes a new file named after the time.
    const QString target = QFileInfo(parsed.file).isDir()
                               ? DatabaseBackup::NewPath(parsed.file, DatabaseBackup::Kind::Manual)
                               : QFileInfo(parsed.file).absoluteFilePath();
    // An unusable target counts as a wrong command line (exit code 2), whereas a backup that fails
    // while being made gives 1.
    if (const QString problem = DatabaseBackup::TargetProblem(target); !problem.isEmpty())
        return Outcome::WrongArguments(problem);
    const DatabaseBackup::Result result = DatabaseBackup::Make(target);
    if (!result.ok)
        return Outcome::Failure(result.error);
    return Outcome::Success(
        QStringLiteral("已备份到 %1：%2")
            .arg(QDir::toNativeSeparators(result.path), DatabaseBackup::SummaryText(result.summary)));
}

Outcome Restore(const QStringList& arguments) {
    const Parsed parsed = Parse(arguments, QStringLiteral("--restore"), QStringLiteral("备份文件"));
    if (!parsed.ok)
        return Outcome::WrongArguments(parsed.error);
    if (auto failed = CommandLineModes::OpenDataFolder(parsed.dataFolder, QStringLiteral("无法恢复")))
        return *failed;
    const DatabaseBackup::Result result = DatabaseRestore::Restore(parsed.file);
    if (!result.ok)
        return Outcome::Failure(result.error);
    // The text may span several lines; each becomes its own line on stdout.
    Outcome done{CommandLineModes::Done, DatabaseRestore::RestoredText(result).split(QLatin1Char('\n')), {}};
    SqlError error;
    // The database is already restored at this point, so a log entry that can't be written adds a
    // line on stderr but leaves the exit code at Done.
    if (!AuditTrail::NoteRestore(result, &error))
        done.err << QStringLiteral("操作日志未能记下这次恢复：%1").arg(error.message);
    return done;
}

Outcome Check(const QStringList& arguments) {
    const Parsed parsed = Parse(arguments, QStringLiteral("--check"), QString());
    if (!parsed.ok)
        return Outcome::WrongArguments(parsed.error);
    if (auto failed = CommandLineModes::OpenDataFolder(parsed.dataFolder, QStringLiteral("无法检查数据库")))
        return *failed;
    const DatabaseBackup::CheckResult result = DatabaseBackup::Check();
    const QStringList lines = DatabaseBackup::CheckLines(result);
    // The same lines serve both outcomes: stdout with Done for a sound database, stderr with
    // Failed otherwise.
    if (result.ok)
        return {CommandLineModes::Done, lines, {}};
    return {CommandLineModes::Failed, {}, lines};
}

} // namespace

// The option texts here must match those the functions pass to Parse. False is needsGui: none of
// these modes needs the GUI library.
QList<CommandLineModes::Mode> Modes() {
    return {{QStringLiteral("--backup"),
             QStringLiteral("用法：receiptdesk --backup 备份文件或文件夹 [--data 程序文件夹]"), false,
             Backup},
            {QStringLiteral("--restore"),
             QStringLiteral("用法：receiptdesk --restore 备份文件 [--data 程序文件夹]"), false, Restore},
            {QStringLiteral("--check"), QStringLiteral("用法：receiptdesk --check [--data 程序文件夹]"),
             false, Check}};
}

} // namespace BackupCommands
