/*
 * Lets a permitted user replace the running database with a backup, either one listed from the
 * backup folder or a file picked elsewhere. LoadBackups fills m_entries and the grid together, and
 * the grid's status and path cells then decide what the selection may do. Both restore buttons
 * check the user's rights and end in RestoreFrom, which asks the blocker hook, shows both
 * databases' contents for confirmation, runs the restore and reports the outcome. The restored
 * hook tells the rest of the program that the data changed, after a success and also after a
 * failure that had already replaced the file.
 */
#include "app/RestoreFrm.h"

#include "app/BackupActions.h"
#include "app/CurrentUser.h"
#include "db/DatabaseRestore.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/BaseHelper.h"
#include "helpers/UiPrompt.h"
#include "receipts/AuditTrail.h"
#include "widgets/NamedControl.h"
#include "widgets/StringGrid.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Grid column holding a backup's full path, by which a selected row is traced back to its file and
// its entry in m_entries.
constexpr int kPathColumn = 7;
const QString kTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kTips = QStringLiteral(
    "恢复会用所选的备份替换现在的数据库；现在的数据库会先保存为一份备份（类型“恢复前的数据库”），"
    "需要时可以再用它恢复。");

// Below 1 MB the size is rounded up to whole KB, so a file with content never shows as 0 KB: 1
// byte gives 1 KB and 1025 bytes give 2 KB. From 1048576 bytes on it has one decimal, so 1572864
// bytes give 1.5 MB.
QString SizeText(qint64 bytes) {
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1)
                                : QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

// Tells the user why when it refuses, so callers simply return. RestoreFrom does not ask again; a
// new way into it must call this first.
bool MayRestore() {
    if (IsNotOrdinaryUser())
        return true;
    ShowTip(QStringLiteral("只有管理员才能恢复数据库"));
    return false;
}

} // namespace

TfrmRestore::TfrmRestore(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmRestore"));
    setWindowTitle(QStringLiteral("恢复数据库"));

    lblFolder = MakeNamed<QLabel>("lblFolder", this);
    lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnOpenFolder = MakeNamed<QPushButton>("btnOpenFolder", QStringLiteral("打开备份文件夹"), this);
    sgBackups = MakeNamed<StringGrid>("sgBackups", this);
    sgBackups->SetColumns({{QStringLiteral("序号"), 50, Qt::AlignRight},
                           {QStringLiteral("备份时间"), 160},
                           {QStringLiteral("类型"), 120},
                           {QStringLiteral("收据"), 80, Qt::AlignRight},
                           {QStringLiteral("学生"), 70, Qt::AlignRight},
                           {QStringLiteral("大小"), 80, Qt::AlignRight},
                           {QStringLiteral("状态"), 330},
                           {QString(), -1}});
    lblTips = MakeNamed<QLabel>(
        "lblTips",
        QStringLiteral(
            "恢复会用所选的备份替换现在的数据库；现在的数据库会先保存为一份备份（类型“恢复前的数据库”），"
            "需要时可以再用它恢复。"),
        this);
    lblTips->setWordWrap(true);
    btnRestore = MakeNamed<QPushButton>("btnRestore", QStringLiteral("恢复所选备份"), this);
    btnRestore->setDefault(true);
    btnRestore->setToolTip(QStringLiteral("检查所选的备份，再用它替换现在的数据库"));
    btnRestoreFile = MakeNamed<QPushButton>("btnRestoreFile", QStringLiteral("从其他文件恢复…"), this);
    btnRestoreFile->setToolTip(QStringLiteral("选择不在备份文件夹中的备份文件（如 U 盘上的）来恢复"));
    btnRefresh = MakeNamed<QPushButton>("btnRefresh", QStringLiteral("刷新"), this);
    btnClose = MakeNamed<QPushButton>("btnClose", QStringLiteral("关闭"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(lblFolder, 1);
    top->addWidget(btnOpenFolder);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnRestoreFile);
    buttons->addWidget(btnRefresh);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(sgBackups, 1);
    layout->addWidget(lblTips);
    layout->addLayout(buttons);
    resize(980, 460);
    // Keyboard focus starts at the list and reaches btnOpenFolder last, although that button
    // stands at the top and was created before the grid.
    setTabOrder(sgBackups, btnRestore);
    setTabOrder(btnRestore, btnRestoreFile);
    setTabOrder(btnRestoreFile, btnRefresh);
    setTabOrder(btnRefresh, btnClose);
    setTabOrder(btnClose, btnOpenFolder);

    connect(btnRestore, &QPushButton::clicked, this, &TfrmRestore::btnRestoreClick);
    connect(btnRestoreFile, &QPushButton::clicked, this, &TfrmRestore::btnRestoreFileClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmRestore::LoadBackups);
    connect(sgBackups, &QTableWidget::itemSelectionChanged, this, &TfrmRestore::SelectionChanged);
    connect(btnOpenFolder, &QPushButton::clicked, this, &TfrmRestore::btnOpenFolderClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmRestore::close);
}

// Spontaneous show events come from the window system, for example when a minimized window
// returns. Skipping them keeps the user's selection; each show by the program reads the folder
// anew.
void TfrmRestore::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    if (!event->spontaneous())
        LoadBackups();
}

// m_entries is replaced before the grid is touched, because SelectionChanged reads it and can run
// as soon as the selection moves.
void TfrmRestore::LoadBackups() {
    const QString folder = DatabaseBackup::Folder();
    lblFolder->setText(QStringLiteral("备份文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    m_entries = DatabaseBackup::List(folder, /*inspect=*/true);
    QList<QStringList> records;
    for (const DatabaseBackup::Entry& entry : std::as_const(m_entries)) {
        // Seven values for eight columns: the grid's first column, the row number, is not part of
        // the record. The status, sixth here, is therefore read back as column 6 and the path as
        // column 7. The exact word "可用" marks a usable row; the comparisons in this loop's
        // successor, SelectionChanged and ChosenBackup depend on it.
        records.append(
            {entry.time.toString(kTime), DatabaseBackup::KindText(entry.kind),
             entry.usable ? QString::number(entry.summary.receipts) : QString(),
             entry.usable ? QString::number(entry.summary.pupils) : QString(), SizeText(entry.size),
             entry.usable ? QStringLiteral("可用") : QStringLiteral("已损坏：") + entry.problem, entry.path});
    }
    sgBackups->SetRecords(records);
    // A backup that does not open is greyed; highlighted, it cannot be restored (the button says so). Each
    // row's tip names its file, and a damaged one's why.
    for (int row = 0; row < sgBackups->rowCount(); ++row) {
        const bool usable = sgBackups->Text(row, 6) == QStringLiteral("可用");
        const QString tip = QDir::toNativeSeparators(sgBackups->Text(row, kPathColumn)) +
                            (usable ? QString() : QLatin1Char('\n') + sgBackups->Text(row, 6));
        for (int column = 0; column < sgBackups->columnCount(); ++column) {
            if (QTableWidgetItem* item = sgBackups->item(row, column)) {
                item->setToolTip(tip);
                if (!usable)
                    item->setForeground(Qt::gray);
            }
        }
    }
    // The first row is preselected only when it is usable. If it is damaged, nothing is selected,
    // even if a later row would do, and the user has to choose.
    sgBackups->clearSelection();
    if (!m_entries.isEmpty() && m_entries.first().usable)
        sgBackups->selectRow(0);
    // Called directly because an empty list, or one left without a selection, need not emit a
    // selection signal, yet the button and the tip must still match the new list.
    SelectionChanged();
}

// The tip has three cases: no backups at all, a selected row whose status is not "可用" (its status
// text is quoted), and otherwise the general explanation, also when nothing is selected.
void TfrmRestore::SelectionChanged() {
    const QList<QTableWidgetItem*> selected = sgBackups->selectedItems();
    const QString status = selected.isEmpty() ? QString() : sgBackups->Text(selected.first()->row(), 6);
    btnRestore->setEnabled(!ChosenBackup().isEmpty());
    if (m_entries.isEmpty())
        lblTips->setText(
            QStringLiteral("备份文件夹中还没有备份。可以用“从其他文件恢复…”选择别处的备份文件。"));
    else if (!status.isEmpty() && status != QStringLiteral("可用"))
        lblTips->setText(QStringLiteral("这个备份不能用来恢复（%1）。请选择另一个备份。").arg(status));
    else
        lblTips->setText(kTips);
}

// Empty both without a selection and for a damaged row, so one test serves the button's state and
// the click.
QString TfrmRestore::ChosenBackup() const {
    const QList<QTableWidgetItem*> selected = sgBackups->selectedItems();
    if (selected.isEmpty())
        return QString();
    const int row = selected.first()->row();
    return sgBackups->Text(row, 6) == QStringLiteral("可用") ? sgBackups->Text(row, kPathColumn) : QString();
}

void TfrmRestore::btnRestoreClick() {
    if (!MayRestore())
        return;
    const QString path = ChosenBackup();
    if (path.isEmpty()) {
        ShowTip(QStringLiteral("请先在列表中选择一个可用的备份"));
        return;
    }
    // The entry supplies the contents and time for the question as they were at the last
    // LoadBackups.
    for (const DatabaseBackup::Entry& entry : std::as_const(m_entries)) {
        if (entry.path == path) {
            RestoreFrom(path, entry.summary, entry.time);
            return;
        }
    }
}

void TfrmRestore::btnRestoreFileClick() {
    if (!MayRestore())
        return;
    const QString path =
        UiPrompt::Current().OpenFileName(QStringLiteral("选择备份文件"), DatabaseBackup::Folder(),
                                         QStringLiteral("数据库备份 (*.dll);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    // A file from elsewhere is checked before the question, so that the clerk sees what it holds.
    const DatabaseBackup::Result checked =
        BackupActions::RunWithProgress(this, QStringLiteral("检查备份文件"), [&path](const auto& progress) {
            return DatabaseBackup::Verify(path, progress);
        });
    // Cancelling the check ends quietly; only a file that failed it gets an error message.
    if (checked.cancelled)
        return;
    if (!checked.ok) {
        ShowError(checked.error + QStringLiteral("\n\n当前的数据库没有改动。"));
        return;
    }
    RestoreFrom(path, checked.summary, DatabaseBackup::EntryOf(path).time);
}

// When called from btnRestoreClick, summary and time refer into m_entries, so they must not be
// used once LoadBackups has refilled it.
void TfrmRestore::RestoreFrom(const QString& path, const DatabaseBackup::Summary& summary,
                              const QDateTime& time) {
    // A non-empty reason stops the restore before any question is asked; without a blocker it goes
    // ahead.
    if (m_hooks.blocker) {
        if (const QString reason = m_hooks.blocker(); !reason.isEmpty()) {
            ShowTip(reason);
            return;
        }
    }
    // Inspected only for the question. An unreadable current database does not prevent the
    // restore; its problem is shown in place of its contents.
    DatabaseBackup::Entry current = DatabaseBackup::EntryOf(DatabaseSession::DatabasePath());
    DatabaseBackup::Inspect(&current);
    const QString now = current.usable ? DatabaseBackup::SummaryText(current.summary)
                                       : QStringLiteral("无法读取（%1）").arg(current.problem);
    // All four values go into one arg call, so a "%" sequence inside a path is not taken for a
    // later placeholder.
    if (!AskConfirm(
            QStringLiteral("确定要用这个备份恢复数据库吗？\n\n备份：%1\n备份时间：%2\n备份中有：%3\n"
                           "现在的数据库：%4\n\n恢复后，现在的数据库会保存为一份备份（恢复前的数据库）。\n\n"
                           "选【是】恢复，选【否】取消")
                .arg(QDir::toNativeSeparators(path), time.toString(kTime),
                     DatabaseBackup::SummaryText(summary), now)))
        return;
    const DatabaseBackup::Result result =
        BackupActions::RunWithProgress(this, QStringLiteral("恢复数据库"), [&path](const auto& progress) {
            return DatabaseRestore::Restore(path, progress);
        });
    // Tested before ok, so that a cancelled restore is reported as a notice and not as an error,
    // with no reload.
    if (result.cancelled) {
        UiPrompt::Current().Notify(result.error);
        return;
    }
    if (!result.ok) {
        ShowError(result.error);
        // A restore that failed after the file was replaced (its upgrade) changed the data all the same.
        if (!result.keptPath.isEmpty() && m_hooks.restored)
            m_hooks.restored();
        LoadBackups();
        return;
    }
    SqlError error;
    // A failed log entry does not undo the restore or hold back the hook; its reason is only
    // appended to the final message.
    const bool noted = AuditTrail::NoteRestore(result, &error);
    if (m_hooks.restored)
        m_hooks.restored();
    LoadBackups();
    QString text = DatabaseRestore::RestoredText(result);
    if (!noted)
        text += QStringLiteral("\n\n操作日志未能记下这次恢复：%1").arg(error.message);
    ShowDone(text);
}

void TfrmRestore::btnOpenFolderClick() {
    const QString folder = DatabaseBackup::Folder();
    // mkpath also succeeds when the folder already exists, so the button works before the first
    // backup was made.
    if (!QDir().mkpath(folder)) {
        ShowTip(QStringLiteral("备份文件夹不存在，也无法创建：%1").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    OpenWithShell(folder);
}
