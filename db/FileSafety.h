#pragma once

#include <QString>

// Small file operations that make replacing a database file safe.
namespace FileSafety {

// Flushes a file's or a folder's contents to the disk; false when that could not be done.
bool SyncFile(const QString& path);
bool SyncFolder(const QString& path);
// A name for a backup copy of path that no file has yet: "<path>.<tag><yyyyMMddHHmmss>.bak", with "-2",
// "-3", ... added when copies were made within the same second.
QString FreeBackupPath(const QString& path, const QString& tag = QString());

} // namespace FileSafety
