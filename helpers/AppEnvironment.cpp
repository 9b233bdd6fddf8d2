/*
 * Answers where the program's files lie and what time it is, each from a static override that
 * gives way to Qt's own answer while it is empty.
 */
#include "helpers/AppEnvironment.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString& FolderOverride() {
    static QString folder;
    return folder;
}

std::function<QDateTime()>& ClockOverride() {
    static std::function<QDateTime()> clock;
    return clock;
}

QString WithTrailingSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString AppEnvironment::ProgramFolder() {
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

void AppEnvironment::SetProgramFolder(const QString& folder) {
    // The folder is made absolute, so a later change of working directory does not move it. An
    // empty text must stay empty: a lone "/" would count as an override.
    FolderOverride() = folder.isEmpty() ? QString() : WithTrailingSlash(QDir(folder).absolutePath());
}

QString AppEnvironment::DataPath(const QString& relative) {
    return ProgramFolder() + relative;
}

QDateTime AppEnvironment::Now() {
    return ClockOverride() ? ClockOverride()() : QDateTime::currentDateTime();
}

void AppEnvironment::SetClock(std::function<QDateTime()> clock) {
    ClockOverride() = std::move(clock);
}
