#pragma once

#include <QString>
#include <QStringList>

// Small file operations that keep files safe: replacing a database file, refusing outputs that would
// replace the program's own files, and temporary files that are cleaned up.
namespace FileSafety {

// Flushes a file's or a folder's contents to the disk; false when that could not be done.
bool SyncFile(const QString& path);
bool SyncFolder(const QString& path);
// A name for a backup copy of path that no file has yet: "<path>.<tag><yyyyMMddHHmmss>.bak", with "-2",
// "-3", ... added when copies were made within the same second.
QString FreeBackupPath(const QString& path, const QString& tag = QString());

// A system error number in the user's words ("磁盘空间已满", "文件超过了允许的大小", ...).
QString SystemReason(int errnum);

// Whether path lies inside the program's data folder ("Data" of the program folder, and of the executable's
// folder when the two differ), after symbolic links and ".." are resolved.
bool IsProgramDataPath(const QString& path);
// Why the program may not write an output file (a PDF, an export) to path: inside the program's data folder
// (the database, its journal, the settings, the templates), or a name not ending in one of suffixes (without
// the dot, compared without case). Empty when path may be written.
QString OutputTargetProblem(const QString& path, const QStringList& suffixes);

// The template (for QTemporaryFile) of a named scratch file in folder: hidden, and recognisable by
// RemoveScratchLeftovers.
QString ScratchTemplate(const QString& folder);
// Marks an open scratch file as in use (an advisory lock held until the file is closed), so that another
// process does not take it for a leftover.
bool HoldScratch(int fd);
// Removes the scratch files in folder that a killed run left behind: only files named as ScratchTemplate
// makes them (and as earlier versions named the .xlsx scratch file, ".xlsx-XXXXXX"), owned by this user and
// held by no running process.
void RemoveScratchLeftovers(const QString& folder);

} // namespace FileSafety
