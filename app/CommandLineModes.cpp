/*
 * Finds the requested mode, runs it and turns its outcome into printed lines and an exit code.
 * Find's pointer goes to Run; when it is null, UnknownOption and RefuseUnknownOption deal with a
 * mistyped option. OpenDataFolder prepares the settings and database for a mode's work.
 */
#include "app/CommandLineModes.h"

#include "db/DatabaseSession.h"
#include "db/SqlConnection.h"
#include "helpers/AppEnvironment.h"
#include "helpers/IniHelper.h"

#include <QFileInfo>

#include <cstdio>

namespace CommandLineModes {

namespace {

void Print(FILE* stream, const QStringList& lines) {
    for (const QString& line : lines)
        std::fprintf(stream, "%s\n", qUtf8Printable(line));
}

} // namespace

// The arguments form the outer loop, so the first matching argument decides, not the table's
// order. The pointer leads into modes and holds only while that list lives unchanged.
const Mode* Find(const QList<Mode>& modes, const QStringList& arguments) {
    for (const QString& argument : arguments) {
        for (const Mode& mode : modes) {
            // The '=' stops prefix matches: "--print-pdf=x" finds "--print-pdf", "--print-pdfs"
            // does not.
            if (argument == mode.option || argument.startsWith(mode.option + QLatin1Char('=')))
                return &mode;
        }
    }
    return nullptr;
}

int Run(const Mode& mode, const QStringList& arguments) {
    Outcome outcome = mode.run(arguments);
    if (outcome.exitCode == WrongCommandLine)
        outcome.err.append(mode.usage);
    Print(stdout, outcome.out);
    Print(stderr, outcome.err);
    return outcome.exitCode;
}

QString UnknownOption(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--")))
            return argument;
    }
    return QString();
}

int RefuseUnknownOption(const QList<Mode>& modes, const QString& option) {
    QStringList lines{QStringLiteral("未知的选项：%1").arg(option)};
    for (const Mode& mode : modes)
        lines << mode.usage;
    Print(stderr, lines);
    return WrongCommandLine;
}

std::optional<Outcome> OpenDataFolder(const QString& folder, const QString& whatFails) {
    // An empty optional at the end means ready; an Outcome means the mode must stop.
    if (!folder.isEmpty())
        AppEnvironment::SetProgramFolder(QFileInfo(folder).absoluteFilePath());
    if (SqlConnection::CipherVersion().isEmpty())
        return Outcome::Failure(
            QStringLiteral("程序的数据库组件不完整（缺少 SQLCipher），%1。").arg(whatFails));
    const QString settingsProblem = IniFileProblem();
    if (!settingsProblem.isEmpty())
        return Outcome::Failure(settingsProblem);
    DatabaseSession::LoadSettings();
    return std::nullopt;
}

} // namespace CommandLineModes
