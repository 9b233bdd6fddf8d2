/*
 * Carries the database's backup actions to the user: each one hands a piece of work to
 * RunWithProgress, which lends it a progress function and gives back its result. The work reports
 * through that function and learns from its answer whether to go on. Messages are shown only after
 * RunWithProgress has returned, when the progress window is already gone. A cancelled run is kept
 * apart from a failed one, so the user's own choice is not shown as an error.
 */
#include "app/BackupActions.h"

#include "helpers/ADOHelper.h"
#include "helpers/UiPrompt.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace BackupActions {

DatabaseBackup::Result
RunWithProgress(QWidget* parent, const QString& title,
                const std::function<DatabaseBackup::Result(const DatabaseBackup::Progress&)>& work) {
    QProgressDialog dialog(title + QStringLiteral("…"), QStringLiteral("取消"), 0, 100, parent);
    dialog.setObjectName(QStringLiteral("dlgBackupProgress"));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    // With auto-close and auto-reset off, the bar's value can't end the dialog by itself; it lives
    // until this function returns.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // QProgressDialog expects its minimum as the first value for its timing; it also gives a first
    // report without a figure a value to keep.
    dialog.setValue(0);
    // The function refers to the local dialog, so work must not keep it past its own return. False
    // as an answer means "stop". Reports of 40, -1 and 100 put the bar at 40, 40 and 99: the last
    // step is held back until work has really returned.
    const DatabaseBackup::Progress progress = [&dialog](const QString& what, int percent) {
        if (!what.isEmpty() && dialog.labelText() != what)
            dialog.setLabelText(what);
        // Without a figure the bar stays where it is; setValue also lets the window take a click on "取消".
        dialog.setValue(percent >= 0 ? std::min(percent, 99) : dialog.value());
        return !dialog.wasCanceled();
    };
    const DatabaseBackup::Result result = work(progress);
    dialog.reset();
    return result;
}

void BackupNow(QWidget* parent) {
    const QString proposed = DatabaseBackup::NewPath(DatabaseBackup::Folder(), DatabaseBackup::Kind::Manual);
    // Made before the file dialog opens, so that the proposed folder exists there.
    QDir().mkpath(DatabaseBackup::Folder());
    QString path = UiPrompt::Current().SaveFileName(QStringLiteral("备份数据库"), proposed,
                                                    QStringLiteral("数据库备份 (*.dll)"));
    if (path.isEmpty())
        return;
    // Done before the target is checked, so the check sees the final name: "month" becomes
    // "month.dll", while "month.bak" keeps its suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".dll");
    if (const QString problem = DatabaseBackup::TargetProblem(path); !problem.isEmpty()) {
        ShowError(problem);
        return;
    }
    const DatabaseBackup::Result result = RunWithProgress(
        parent, QStringLiteral("备份数据库"),
        [&path](const DatabaseBackup::Progress& progress) { return DatabaseBackup::Make(path, progress); });
    // Must come before the test of ok, or a cancelled backup would be reported as a failure.
    if (result.cancelled) {
        UiPrompt::Current().Notify(QStringLiteral("已取消备份，没有写入任何文件。"));
        return;
    }
    if (!result.ok) {
        ShowError(result.error);
        return;
    }
    // Both values go into one arg call, so a "%2" inside the path is not taken for a placeholder.
    ShowDone(QStringLiteral("已备份到：%1\n\n备份中有%2。")
                 .arg(QDir::toNativeSeparators(result.path), DatabaseBackup::SummaryText(result.summary)));
}

void CheckNow(QWidget* parent) {
    DatabaseBackup::CheckResult check;
    // The check's outcome leaves through the captured variable; the Result returned here only
    // satisfies the signature and is ignored.
    RunWithProgress(parent, QStringLiteral("检查数据库"), [&check](const DatabaseBackup::Progress& progress) {
        check = DatabaseBackup::Check(progress);
        return DatabaseBackup::Result();
    });
    // Cancelling is recognised by this exact text, so it has to stay the same as the one
    // DatabaseBackup::Check sets.
    if (check.error == QStringLiteral("已取消")) {
        UiPrompt::Current().Notify(QStringLiteral("已取消检查数据库。"));
        return;
    }
    const QString text = DatabaseBackup::CheckLines(check).join(QLatin1Char('\n'));
    if (check.ok)
        ShowDone(text);
    else
        ShowError(text);
}

bool RunAutomatic(QWidget* parent, DatabaseBackup::Kind kind) {
    const QString title = kind == DatabaseBackup::Kind::AtStart ? QStringLiteral("启动时自动备份")
                                                                : QStringLiteral("退出前自动备份");
    const DatabaseBackup::Result result =
        RunWithProgress(parent, title, [kind](const DatabaseBackup::Progress& progress) {
            return DatabaseBackup::MakeAutomatic(kind, progress);
        });
    if (result.ok) {
        UiPrompt::Current().Notify(
            QStringLiteral("已自动备份数据库：%1").arg(QDir::toNativeSeparators(result.path)));
        return true;
    }
    // A cancelled backup also answers false, but without a message.
    if (!result.cancelled)
        ShowError(
            QStringLiteral("自动备份没有成功：%1\n\n程序可以照常使用。请检查备份文件夹（菜单“数据维护 → "
                           "备份设置…”），或用“数据维护 → 备份数据库…”另行备份。")
                .arg(result.error));
    return false;
}

} // namespace BackupActions
