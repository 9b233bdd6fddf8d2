#pragma once

#include "db/DatabaseContents.h"
#include "db/SqlConnection.h"

#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Backups of the database file, made while the program runs. A backup is a copy of the file's bytes taken
// inside one read transaction (so one committed state of the data, encrypted with the database's own key
// and cipher settings), written into a hidden temporary file beside the target, checked (it is encrypted
// when the database is, opens with the key on a connection of its own, passes the integrity check and holds
// as many rows in every table as the database held in that transaction), and only then given its name. A
// killed backup leaves no file under the backup's name; its temporary file goes at the next backup into the
// same folder.
//
// The automatic backups go to the backup folder ([Main] BackupFolder, default Data/Backup), named after the
// time they were made ("Data-20270115-100000-start.dll"); the newest [Main] BackupKeep of them are kept, and
// never is the newest backup that still opens removed.
namespace DatabaseBackup {

enum class Kind {
    Manual,        // "Data-yyyyMMdd-HHmmss.dll": made from the menu or the command line
    AtStart,       // "...-start.dll": the first start of a day
    AtClose,       // "...-close.dll": the program closed after changes
    BeforeRestore, // "...-before-restore.dll": the database a restore replaced
    Other,         // a file of another name
};

// What a database holds, as the backup list and the check show it.
struct Summary {
    qint64 receipts = 0;  // every stored receipt, those in the recycle bin included
    qint64 recycled = -1; // of them in the recycle bin; -1 when not counted (the backup list)
    qint64 pupils = 0;
    QString lastReceiptNo; // of the receipt stored last
    int schemaVersion = 0;
};
// "收据 12 张（其中回收站 1 张），学生 8 人"
QString SummaryText(const Summary& summary);

// Asked between the steps of long work with what is being done and how far it is (0 to 100, -1 when there
// is no figure); an answer of false stops the work.
using Progress = std::function<bool(const QString& what, int percent)>;

struct Result {
    bool ok = false;
    bool cancelled = false; // stopped through the progress function; nothing was left behind
    QString path;           // the backup made, checked or restored from
    QString error;          // why it failed, in the user's words (never the key)
    Summary summary;        // what the backup holds
    DatabaseContents::Contents contents;
    QString keptPath; // a restore: the backup of the database that was replaced (empty when there was none)
};

// The folder of the automatic backups: [Main] BackupFolder (a relative path from the program folder), or
// Data/Backup of the program folder when the setting is empty.
QString Folder();
// The kind as the backup list shows it ("启动时自动备份").
QString KindText(Kind kind);
// A name for a backup of this kind made now, in folder, that no file has yet ("-2", "-3", ... added).
QString NewPath(const QString& folder, Kind kind);

// Why the program may not write a backup to path: the database file itself, or a place inside the program's
// data folder other than the backup folder (the settings, the templates). Empty when it may.
QString TargetProblem(const QString& path);

// A backup of the database the shared connection has open (opened if need be), written to target (an
// existing file there is replaced only by a checked backup).
Result Make(const QString& target, const Progress& progress = {});
// The same of the file source describes, read through sourceFd, a descriptor of that file that stays open
// (the restore keeps the database it replaces so).
Result MakeFrom(const SqlConnection::Options& source, int sourceFd, const QString& target,
                const Progress& progress = {});

// Copies the bytes of the file open as from into to and puts them on the disk, asking progress with what
// and the share done of percentSpan. Empty text, or why not ("已取消", with cancelled set).
QString CopyBytes(int from, QFileDevice& to, const Progress& progress, const QString& what, int percentSpan,
                  bool* cancelled);

// Checks a backup file with the current key settings: it opens, passes the integrity check, is a database
// of this program and not of a newer version of it. ok with what it holds, or why it cannot be used.
Result Verify(const QString& path, const Progress& progress = {});

struct Entry {
    QString path;
    QDateTime time; // from the name; the file's modification time for a file of another name
    Kind kind = Kind::Other;
    qint64 size = 0;
    bool inspected = false; // opened (usable and problem say what came of it)
    bool usable = false;    // opens with the current key settings and is a database of this program
    QString problem;        // why it is not usable
    Summary summary;
};
// The entry of one file, not inspected.
Entry EntryOf(const QString& path);
// The backups (files ending in .dll) in folder, newest first; with inspect, each is opened with the current
// key settings (no integrity check) to tell what it holds or that it cannot be used.
QList<Entry> List(const QString& folder, bool inspect);
// Opens the entry's file and fills in what it holds, or why it is not usable.
void Inspect(Entry* entry);

// Removes the automatic backups in folder beyond the newest keep (at least 1), never the newest backup
// that is usable. Answers the paths removed.
QStringList Rotate(const QString& folder, int keep);

// Whether a backup is due at this start: [Main] BackupOnStart and no start backup of today's date yet.
bool StartBackupDue();
// An automatic backup into Folder(), then the rotation with [Main] BackupKeep.
Result MakeAutomatic(Kind kind, const Progress& progress = {});

// The check of the database file: integrity check and what it holds, with the newest backup.
struct CheckResult {
    bool ok = false;   // opens and passes the integrity check
    QString error;     // why it could not be opened or read
    QString integrity; // what the integrity check said ("ok", or the problems)
    Summary summary;
    bool hasBackup = false;
    Entry lastBackup; // not inspected
};
CheckResult Check(const Progress& progress = {});
// The check's result as lines for the user (the first says whether the database is sound).
QStringList CheckLines(const CheckResult& result);

} // namespace DatabaseBackup
