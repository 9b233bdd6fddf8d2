#include "helpers/SearchFileHelper.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QStringList ListFilesByExtension(const QString& folder, const QString& extension, bool withoutExtension) {
    QStringList names;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return names;
    QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // By the whole file name, as a listing of the folder shows them.
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    for (const QString& entry : entries) {
        if (!extension.isEmpty() && !entry.endsWith(extension, Qt::CaseSensitive))
            continue;
        // Regular files only (a link counts by what it leads to): a device or a named pipe under a
        // template's name would never finish reading.
        if (!QFileInfo(dir.filePath(entry)).isFile())
            continue;
        // The ending itself goes, so that the name and the extension always give the file back.
        const QString name = withoutExtension ? entry.left(entry.size() - extension.size()) : entry;
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}
