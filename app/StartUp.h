#pragma once

#include "db/DatabaseSetup.h"

// What the program does with its database file around the login: bring it up to date, or leave it to the
// login dialog when it cannot be read yet.
namespace StartUp {

enum class DatabaseState {
    Ready,   // the file is up to date (an upgrade that was due has been applied)
    NotRead, // the file cannot be read yet (missing, wrong key, damaged, locked): nothing was shown or
             // changed
    Stop,    // the program must end: the reason has been shown
};

enum class Moment {
    // Before the login a file that cannot be read is no reason to stop: the login dialog opens all the same,
    // says "连接数据库失败" with the reason at each try, and developer mode stays reachable there.
    BeforeLogin,
    // After the login the file must be readable; if not, "连接数据库失败" is shown and the answer is Stop.
    AfterLogin,
};

// Brings the database file (with the key settings loaded from the settings file) up to date, after clearing
// away what an interrupted change of its key left beside it (DatabaseCipher::RecoverInterruptedRekey) and
// what a killed backup or restore left (DatabaseRestore::RemoveLeftovers). An upgrade that was attempted and
// failed shows "升级数据库失败：…" and answers Stop; nothing else says "升级".
DatabaseState
PrepareDatabase(Moment moment,
                const QList<DatabaseSetup::Migration>& migrations = DatabaseSetup::Migrations());

} // namespace StartUp
