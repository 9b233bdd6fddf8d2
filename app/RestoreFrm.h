#pragma once

#include "app/BaseFrm.h"
#include "db/DatabaseBackup.h"

#include <functional>

class QLabel;
class QPushButton;
class StringGrid;

// "恢复数据库": the backups of the backup folder, newest first, each with its time, kind, receipts and pupils
// (a file that does not open with the current key is shown as damaged, greyed, and cannot be restored), and
// the restore of the chosen one or of another backup file. Opened from the menu "数据维护".
class TfrmRestore : public TfrmBase {
    Q_OBJECT

public:
    // What the window asks of the rest of the program (set by the main window).
    struct Hooks {
        // Why a restore cannot start now (a receipt being changed in the editor); empty when it can.
        std::function<QString()> blocker;
        // After a restore: the windows show the restored data.
        std::function<void()> restored;
    };

    explicit TfrmRestore(QWidget* parent = nullptr);
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // Lists the backups of the backup folder again.
    void LoadBackups();
    // The backup of the highlighted row; empty when none (or a damaged one) is highlighted.
    QString ChosenBackup() const;

    void btnRestoreClick();
    void btnRestoreFileClick();
    void btnOpenFolderClick();

    QLabel* lblFolder = nullptr;
    StringGrid* sgBackups = nullptr;
    QLabel* lblTips = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnRestoreFile = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnOpenFolder = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The restore button and the note follow the highlighted row.
    void SelectionChanged();
    // Asks, restores path (described by entry) and tells what came of it.
    void RestoreFrom(const QString& path, const DatabaseBackup::Summary& summary, const QDateTime& time);

    Hooks m_hooks;
    QList<DatabaseBackup::Entry> m_entries;
};
