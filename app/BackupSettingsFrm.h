#pragma once

#include "app/BaseFrm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "备份设置": when the program backs the database up by itself, how many of those backups it keeps and
// where they go ([Main] BackupOnStart, BackupOnClose, BackupKeep, BackupFolder). "保存" (Enter, Ctrl+S)
// writes them; the window shows what is stored each time it opens.
class TfrmBackupSettings : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmBackupSettings(QWidget* parent = nullptr);

    void LoadSettings();
    // Checks and writes the settings; false (after saying why) when they were not written.
    bool btnSaveClick();

    QCheckBox* chkOnStart = nullptr;
    QCheckBox* chkOnClose = nullptr;
    QSpinBox* spnKeep = nullptr;
    QLineEdit* edtFolder = nullptr;
    QPushButton* btnDefaultFolder = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
