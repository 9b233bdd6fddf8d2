#pragma once

#include "app/CommandLineModes.h"

#include <QList>

// The command-line modes of the database's backups, for scheduled jobs:
//   receiptdesk --backup FILE [--data FOLDER]   a checked backup of the database into FILE (a folder: a new
//                                               file named after the time in it)
//   receiptdesk --restore FILE [--data FOLDER]  the database restored from the backup FILE; refused while a
//                                               program has the database open
//   receiptdesk --check [--data FOLDER]         the integrity check and what the database holds
// Exit 0 when done (for --check: the database is sound), 1 with the reason on stderr, 2 for a wrong command
// line.
namespace BackupCommands {

QList<CommandLineModes::Mode> Modes();

} // namespace BackupCommands
