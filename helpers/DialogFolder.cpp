/*
 * Chooses where a file dialog opens and keeps the folder of the last chosen path in the settings.
 * Remember writes the setting that StartFolder reads, and both pass over the program folder and
 * its Data folder.
 */
#include "helpers/DialogFolder.h"

#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool IsInside(const QString& path, const QString& folder) {
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    // The added slash keeps siblings apart: "/app/Database" does not lie inside "/app/Data".
    return cleanPath == cleanFolder || cleanPath.startsWith(cleanFolder + QLatin1Char('/'));
}

// The program folder itself and its Data folder (database, settings, templates, layouts).
bool IsProgramFolder(const QString& folder) {
    // The program folder matches only exactly, so a folder below it other than Data can still be
    // remembered.
    return QDir::cleanPath(folder) == QDir::cleanPath(AppEnvironment::ProgramFolder()) ||
           IsInside(folder, AppEnvironment::DataPath(QStringLiteral("Data")));
}

} // namespace

QString DialogFolder::StartFolder() {
    const QString remembered = ReadSetting(Setting::LastFolder);
    // The stored folder is checked again on reading, since it may have been deleted or the program
    // moved since it was written.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir() && !IsProgramFolder(remembered))
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString DialogFolder::StartPath(const QString& proposal) {
    if (proposal.isEmpty())
        return StartFolder();
    if (QDir::isAbsolutePath(proposal))
        return proposal;
    return QDir(StartFolder()).filePath(proposal);
}

void DialogFolder::Remember(const QString& chosenPath) {
    if (chosenPath.isEmpty())
        return;
    const QString folder = QFileInfo(chosenPath).absolutePath();
    if (IsProgramFolder(folder))
        return;
    WriteSetting(Setting::LastFolder, folder);
}
