#pragma once

#include "db/DatabaseBackup.h"

// Putting a backup in the database's place. The backup is copied beside the database under a hidden
// temporary name and the copy checked (DatabaseBackup::Verify); the database that is there is kept as a
// backup ("恢复前的数据库", in the backup folder) — a checked one when it opens, its bytes (and journal) as
// they are when it does not; then the copy takes the database's name in one rename, and an older backup is
// brought up to date (DatabaseSetup::UpgradeDatabase). Nothing happens while another program has the
// database open (DatabaseLock): the restore holds the file alone from its first step. A damaged or foreign
// file, or any failure before the rename, leaves the database exactly as it was.
namespace DatabaseRestore {

// Restores the database from backup. Closes the shared connection; the next use opens the restored file.
// ok with what the restored database holds (and where the replaced one was kept), or why nothing changed.
DatabaseBackup::Result Restore(const QString& backup, const DatabaseBackup::Progress& progress = {});

// What a killed backup or restore left: the temporary files in the data folder and in the backup folder
// that no running program holds. Run at start-up.
void RemoveLeftovers();

// "已从 2027-01-15 10:00:00 的备份恢复：收据 12 张，学生 8 人。恢复前的数据库已保存为 …"
QString RestoredText(const DatabaseBackup::Result& result);

} // namespace DatabaseRestore
