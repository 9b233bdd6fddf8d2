#pragma once

#include "db/DatabaseBackup.h"

#include <QString>

class QWidget;

// What the menu "数据维护" and the main window's start and close do with the database's backups, with a
// progress window for the longer steps (shown once the work takes more than half a second; its "取消"
// stops the work, leaving nothing behind).
namespace BackupActions {

// Runs work with a progress window captioned title over parent; work gets the progress function.
DatabaseBackup::Result
RunWithProgress(QWidget* parent, const QString& title,
                const std::function<DatabaseBackup::Result(const DatabaseBackup::Progress&)>& work);

// "备份数据库…": asks where (the backup folder and a name after the time are proposed), makes a checked
// backup there and says where it went and what it holds.
void BackupNow(QWidget* parent);
// "检查数据库": the integrity check and what the database holds, in a message box.
void CheckNow(QWidget* parent);
// The automatic backup of the first start of a day (when due) or of the close after changes. A failure is
// shown once and stops nothing; answers whether a backup was made.
bool RunAutomatic(QWidget* parent, DatabaseBackup::Kind kind);

} // namespace BackupActions
