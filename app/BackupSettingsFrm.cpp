/*
 * Lets an administrator edit the automatic backup settings. The constructor only builds the
 * controls; the stored values come in through LoadSettings each time the program shows the window,
 * so edits left unsaved at closing are dropped at the next opening. Saving checks the user's
 * rights first, then the folder, and writes only after both pass. The label beside the buttons
 * reports the backup folder in use after loading and after saving.
 */
#include "app/BackupSettingsFrm.h"

#include "app/CurrentUser.h"
#include "db/DatabaseBackup.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"
#include "widgets/NamedControl.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmBackupSettings::TfrmBackupSettings(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmBackupSettings"));
    setWindowTitle(QStringLiteral("备份设置"));

    chkOnStart = MakeNamed<QCheckBox>("chkOnStart", QStringLiteral("每天第一次启动程序时自动备份"), this);
    chkOnClose = MakeNamed<QCheckBox>("chkOnClose", QStringLiteral("数据有改动时，退出程序前自动备份"), this);
    spnKeep = MakeNamed<QSpinBox>("spnKeep", this);
    // The minimum of 1 means that automatic backups can't be set to keep none.
    spnKeep->setRange(1, 999);
    spnKeep->setSuffix(QStringLiteral(" 份"));
    spnKeep->setToolTip(QStringLiteral("自动备份超过这个份数时，删去最旧的；最新一份能打开的备份总会留下。"
                                       "手动备份和“恢复前的数据库”不会被自动删除。"));
    edtFolder = MakeNamed<QLineEdit>("edtFolder", this);
    edtFolder->setPlaceholderText(QStringLiteral("留空：程序文件夹中的 Data/Backup"));
    edtFolder->setToolTip(
        QStringLiteral("自动备份存放的文件夹；可以写另一块硬盘上的文件夹。相对路径从程序文件夹算起。"));
    btnDefaultFolder = MakeNamed<QPushButton>("btnDefaultFolder", QStringLiteral("用默认文件夹"), this);
    lblMsg = MakeNamed<QLabel>("lblMsg", this);
    lblMsg->setWordWrap(true);
    btnSave = MakeNamed<QPushButton>("btnSave", QStringLiteral("保存"), this);
    // Makes Enter save, as Ctrl+S does through the shortcut below.
    btnSave->setDefault(true);
    btnSave->setToolTip(QStringLiteral("保存设置（Ctrl+S）"));
    btnCancel = MakeNamed<QPushButton>("btnCancel", QStringLiteral("取消"), this);

    auto* folder = new QHBoxLayout;
    folder->addWidget(edtFolder, 1);
    folder->addWidget(btnDefaultFolder);
    auto* form = new QFormLayout;
    form->addRow(QString(), chkOnStart);
    form->addRow(QString(), chkOnClose);
    form->addRow(QStringLiteral("保留自动备份："), spnKeep);
    form->addRow(QStringLiteral("备份文件夹："), folder);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblMsg, 1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(520);
    // Each call continues the chain from the control before it; a new control has to be linked in
    // between its neighbours.
    setTabOrder(chkOnStart, chkOnClose);
    setTabOrder(chkOnClose, spnKeep);
    setTabOrder(spnKeep, edtFolder);
    setTabOrder(edtFolder, btnDefaultFolder);
    setTabOrder(btnDefaultFolder, btnSave);
    setTabOrder(btnSave, btnCancel);

    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, &TfrmBackupSettings::btnSaveClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBackupSettings::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmBackupSettings::close);
    // Only empties the box. The default folder takes effect once the empty text is saved.
    connect(btnDefaultFolder, &QPushButton::clicked, edtFolder, &QLineEdit::clear);
}

void TfrmBackupSettings::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Loading then would overwrite what the user has typed but not saved.
    if (!event->spontaneous())
        LoadSettings();
}

void TfrmBackupSettings::LoadSettings() {
    chkOnStart->setChecked(ReadSetting(Setting::BackupOnStart));
    chkOnClose->setChecked(ReadSetting(Setting::BackupOnClose));
    const int keep = ReadSetting(Setting::BackupKeep);
    // A stored count below 1 is replaced by the default; one above the box's range is cut by the
    // spin box, so 5000 shows as 999.
    spnKeep->setValue(keep >= 1 ? keep : Setting::BackupKeep.defaultValue);
    edtFolder->setText(ReadSetting(Setting::BackupFolder).trimmed());
    // Shows the folder actually in use, which tells the user where backups go even when the box is
    // empty.
    lblMsg->setText(
        QStringLiteral("现在的备份文件夹：%1").arg(QDir::toNativeSeparators(DatabaseBackup::Folder())));
}

bool TfrmBackupSettings::btnSaveClick() {
    // Rights are tested on saving, not on opening: an ordinary user can look at the settings but
    // not change them.
    if (!IsNotOrdinaryUser()) {
        ShowTip(QStringLiteral("只有管理员才能修改备份设置"));
        return false;
    }
    const QString typed = edtFolder->text().trimmed();
    if (!typed.isEmpty()) {
        // Relative text counts from the program folder, absolute text stays as it is, and ".." is
        // resolved. With the program in D:/App, "bak" gives D:/App/bak, "../bak" gives D:/bak and
        // "E:/bak" remains E:/bak.
        const QString folder = QDir::cleanPath(QDir(AppEnvironment::ProgramFolder()).absoluteFilePath(typed));
        // mkpath also succeeds for a folder that already exists. A missing one is created here,
        // before any setting is written, so that its writability can be tested.
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
            ShowError(QStringLiteral("无法使用这个备份文件夹（不能创建或不能写入）：%1")
                          .arg(QDir::toNativeSeparators(folder)));
            edtFolder->setFocus();
            return false;
        }
    }
    // The folder is stored as typed, not as resolved above, so a relative path keeps following the
    // program folder if that is moved. Empty text stands for the default folder.
    const bool written = WriteSetting(Setting::BackupOnStart, chkOnStart->isChecked()) &&
                         WriteSetting(Setting::BackupOnClose, chkOnClose->isChecked()) &&
                         WriteSetting(Setting::BackupKeep, spnKeep->value()) &&
                         WriteSetting(Setting::BackupFolder, typed);
    if (!written) {
        ShowError(QStringLiteral("无法写入设置文件（Data/Config.ini），备份设置没有保存。"));
        return false;
    }
    // The folder is asked for again after writing, and the window stays open to show it.
    lblMsg->setText(QStringLiteral("已保存。现在的备份文件夹：%1")
                        .arg(QDir::toNativeSeparators(DatabaseBackup::Folder())));
    return true;
}
