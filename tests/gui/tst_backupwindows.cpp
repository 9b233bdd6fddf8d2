// The menu "数据维护" worked as a clerk works it: a backup to a file, the restore window's list and its
// restore, the check, the backup settings, and the automatic backup when the program closes after changes.

#include "app/BackupSettingsFrm.h"
#include "app/MainFrm.h"
#include "app/RestoreFrm.h"
#include "db/DatabaseBackup.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/SettingKeys.h"
#include "receipts/EditFrm.h"
#include "receipts/ListFrm.h"
#include "support/ClerkActions.h"
#include "support/FaultRun.h"
#include "support/TestSession.h"
#include "widgets/DataGridView.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace ClerkActions;

namespace {

// Receipts R-000001 … of today (the session's day), each with its pupil.
bool AddReceipts(int from, int to) {
    // Both bounds are included: 6 and 8 give R-000006, R-000007 and R-000008. The first SELECT
    // yields its row without a test, so from must not be greater than to. The pupils go in only if
    // the receipts did, which keeps the two counts equal.
    return ExecSQL(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO tb_ReceiptMain (Status, ReceiptNO, ReceiptDate, StudentName, Total, "
                       "Actual, IsDeleted) SELECT '正常', printf('R-%06d', i), '2027-01-15 09:00:00', "
                       "'学生' || i, 100, 100, 0 FROM n"),
                   {from, to}) &&
           ExecSQL(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO tb_Student (Grade, StudentName) SELECT '小一班', '学生' || i FROM n"),
                   {from, to});
}

// The files start with their time, as in Data-20270115-100000, so sorting by name also sorts by
// time. A folder that does not exist gives an empty list.
QStringList BackupNames() {
    return QDir(DatabaseBackup::Folder()).entryList({QStringLiteral("*.dll")}, QDir::Files, QDir::Name);
}

} // namespace

// Each test starts at 10:00:00 on 2027-01-15 with five receipts and five pupils, the figures that
// the expected messages and file names are built on. The main window is a local variable of the
// test, so it is destroyed before cleanup takes the session away.
class TestBackupWindows : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
        // These rows are written before a main window exists, so they do not count as a change
        // made while the program was open; closeAfterChanges relies on that.
        QVERIFY(AddReceipts(1, 5));
    }
    void cleanup() { m_session.reset(); }

    void backupFromTheMenu() {
        TfrmMain main;
        const QString target = m_session->Database().DataPath(QStringLiteral("U盘/收费备份.dll"));
        // The parent folder is made here, since the backup is to be written into a place that
        // exists, as a mounted drive would.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // The answer is queued first because the trigger runs the whole backup, file dialog
        // included, before it returns. The proposed name comes from the session's clock: 10:00:00
        // on the 15th gives Data-20270115-100000.dll.
        m_session->Prompt().AnswerNextFile(target);
        main.mniBackup->trigger();
        // The dialog proposed the backup folder and a name after the time.
        QCOMPARE(m_session->Prompt().LastFileDialog().path,
                 DatabaseBackup::Folder() + QStringLiteral("/Data-20270115-100000.dll"));
        QCOMPARE(m_session->Prompt().OnlyMessage(),
                 QStringLiteral("已备份到：%1\n\n备份中有收据 5 张，学生 5 人。").arg(target));
        // Checks the written file itself and not just the message about it.
        QVERIFY(DatabaseBackup::Verify(target).ok);

        // Into the settings' folder: refused, nothing written.
        m_session->Prompt().Clear();
        m_session->Prompt().AnswerNextFile(m_session->Database().DataPath(QStringLiteral("Data/Config.dll")));
        main.mniBackup->trigger();
        QCOMPARE(m_session->Prompt().Count(UiPrompt::Kind::Error), 1);
        QVERIFY(!QFileInfo::exists(m_session->Database().DataPath(QStringLiteral("Data/Config.dll"))));
    }

    // The list shows each backup's time, kind and receipts; a damaged one cannot be chosen. The chosen one
    // restored, the receipt list shows the restored receipts and the windows made from the menu start anew.
    void restoreFromTheList() {
        QVERIFY(DatabaseBackup::MakeAutomatic(DatabaseBackup::Kind::AtStart).ok);
        // The content is no database, yet the name has the form of an automatic backup, so the
        // list can still show the time and kind of a file it cannot read.
        QVERIFY(WriteFileBytes(DatabaseBackup::Folder() + QStringLiteral("/Data-20270114-080000-start.dll"),
                               QByteArray(8192, 'x')));
        // The backup holds five receipts and the database now eight, so the counts tell the two
        // apart in every check that follows.
        QVERIFY(AddReceipts(6, 8));

        TfrmMain main;
        main.show();
        main.N8->trigger(); // the statistics window, made from the menu
        // A QPointer turns null when its widget is deleted, which lets the end of the test see
        // that the restore got rid of this window.
        QPointer<QWidget> statistics = main.Windows().Existing(QStringLiteral("TfrmStat"));
        QVERIFY(statistics);
        QVERIFY(RecordOf(main.List()->tvList, QStringLiteral("R-000008")) >= 0);

        main.mniRestore->trigger();
        auto* restore = qobject_cast<TfrmRestore*>(main.Windows().Existing(QStringLiteral("TfrmRestore")));
        QVERIFY(restore && restore->isVisible());
        // Newest first, so row 0 is the good backup and row 1 the damaged one.
        QCOMPARE(RowTexts(restore->sgBackups),
                 (QStringList{QStringLiteral("2027-01-15 10:00:00|启动时自动备份"),
                              QStringLiteral("2027-01-14 08:00:00|启动时自动备份")}));
        // Column 3 holds the number of receipts and column 6 the state. The damaged file has no
        // count to show.
        QCOMPARE(restore->sgBackups->Text(0, 3), QStringLiteral("5"));
        QCOMPARE(restore->sgBackups->Text(0, 6), QStringLiteral("可用"));
        QCOMPARE(restore->sgBackups->Text(1, 3), QString());
        QVERIFY(restore->sgBackups->Text(1, 6).startsWith(QStringLiteral("已损坏")));

        // The damaged one cannot be restored: highlighted, the button is off and the note says why.
        QVERIFY(restore->btnRestore->isEnabled());
        QVERIFY(ClickGridRow(restore->sgBackups, 1, QStringLiteral("2027-01-14 08:00:00")));
        QCOMPARE(restore->ChosenBackup(), QString());
        QVERIFY(!restore->btnRestore->isEnabled());
        QVERIFY(restore->lblTips->text().contains(QStringLiteral("已损坏")));
        // A click on a disabled button does nothing: no question appears, and the list keeps its
        // eight receipts.
        QTest::mouseClick(restore->btnRestore, Qt::LeftButton);
        QVERIFY(m_session->Prompt().Messages().isEmpty());
        QCOMPARE(main.List()->tvList->RecordCount(), 8);

        // An hour later, the database that the restore sets aside gets a time of its own,
        // 11:00:00, and so comes above the backup of 10:00:00 in the list.
        m_session->SetNow(m_session->Now().addSecs(3600));
        QVERIFY(ClickGridRow(restore->sgBackups, 1, QStringLiteral("2027-01-15 10:00:00")));
        m_session->Prompt().AnswerNextQuestion(true);
        QTest::mouseClick(restore->btnRestore, Qt::LeftButton);
        const QList<ScriptedPrompt::Shown> shown = m_session->Prompt().Messages();
        // First the question, which sets the five receipts of the backup against the eight of the
        // present database, then the report that it is done.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].text.contains(QStringLiteral("备份中有：收据 5 张，学生 5 人")) &&
                     shown[0].text.contains(QStringLiteral("现在的数据库：收据 8 张，学生 8 人")),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[1].kind, UiPrompt::Kind::Done);
        QVERIFY2(
            shown[1].text.startsWith(QStringLiteral("已从 2027-01-15 10:00:00 的备份恢复数据库：收据 5 张")),
            qPrintable(shown[1].text));

        // The list in the main window was reloaded by the restore itself; the test does nothing to
        // refresh it.
        QCOMPARE(main.List()->tvList->RecordCount(), 5);
        QCOMPARE(RecordOf(main.List()->tvList, QStringLiteral("R-000008")), -1);
        // The restored database says where it came from.
        ResultSet lines;
        // The query now reads the restored database. The backup was made before the restore, so
        // this line must have been added after the data was replaced.
        QVERIFY(GetQuery(lines, QStringLiteral("select Details from tb_AuditLog where Action = ?"),
                         {QStringLiteral("恢复数据库")}));
        QCOMPARE(lines.RecordCount(), 1);
        QVERIFY2(lines.Text(0, 0).startsWith(QStringLiteral("从 2027-01-15 10:00:00 的备份恢复")) &&
                     lines.Text(0, 0).contains(QStringLiteral("恢复前的数据库保存为")),
                 qPrintable(lines.Text(0, 0)));
        // Widgets released with deleteLater go away when the event loop handles their deferred
        // deletion. No loop does that here, so the pending deletions are carried out by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!statistics);
        // The list now also shows the database the restore replaced.
        QCOMPARE(restore->sgBackups->rowCount(), 3);
        QCOMPARE(restore->sgBackups->Text(0, 2), QStringLiteral("恢复前的数据库"));
        QCOMPARE(restore->sgBackups->Text(0, 3), QStringLiteral("8"));
    }

    // Nothing is restored while it would take away what the clerk is doing or may not do.
    void restoreRefused_data() {
        QTest::addColumn<QString>("why");
        // The key picks the setup and the expected message in the test below. The first two cases
        // are refused before the question is asked; the third gets the question and answers no.
        QTest::newRow("a receipt being changed") << "modifying";
        QTest::newRow("an ordinary user") << "ordinary";
        QTest::newRow("the clerk says no") << "no";
    }
    void restoreRefused() {
        QFETCH(QString, why);
        QVERIFY(DatabaseBackup::MakeAutomatic(DatabaseBackup::Kind::AtStart).ok);
        QVERIFY(AddReceipts(6, 8));
        // The user is changed before the main window is built, so the window is created for the
        // ordinary user.
        if (why == "ordinary")
            CurrentUser() = TestSession::Ordinary();
        TfrmMain main;
        main.show();
        if (why == "modifying")
            main.Editor()->BeginEdit();
        main.mniRestore->trigger();
        auto* restore = qobject_cast<TfrmRestore*>(main.Windows().Existing(QStringLiteral("TfrmRestore")));
        QVERIFY(restore);
        QVERIFY(ClickGridRow(restore->sgBackups, 1, QStringLiteral("2027-01-15 10:00:00")));
        // Queued in all three cases, though only the last one uses it. Should a refusal fail to
        // come, the answer would still be no and the single message would be the wrong one.
        m_session->Prompt().AnswerNextQuestion(false);
        QTest::mouseClick(restore->btnRestore, Qt::LeftButton);
        // value(0) gives an empty entry when there was no message, so the checks below fail in the
        // normal way instead of reading past the end of the list.
        const QString said = m_session->Prompt().Messages().value(0).text;
        if (why == "modifying")
            QVERIFY2(said.contains(QStringLiteral("正在修改一张单据")), qPrintable(said));
        else if (why == "ordinary")
            QCOMPARE(said, QStringLiteral("只有管理员才能恢复数据库"));
        else
            QVERIFY(said.startsWith(QStringLiteral("确定要用这个备份恢复数据库吗？")));
        // One message in all: a refusal is not followed by the question, and a no is not followed
        // by a report.
        QCOMPARE(m_session->Prompt().Messages().size(), 1);
        QCOMPARE(ExecSQL(QStringLiteral("select 1")), false); // nothing but a read
        ResultSet rs;
        QVERIFY(GetQuery(rs, QStringLiteral("select count(*) from tb_ReceiptMain")));
        QCOMPARE(rs.Integer(0, 0), 8);
        // Still the one backup made above. The present database is set aside only when a restore
        // goes ahead, so a refused one adds no file.
        QCOMPARE(BackupNames().size(), 1);
    }

    void checkFromTheMenu() {
        TfrmMain main;
        main.mniCheck->trigger();
        QCOMPARE(m_session->Prompt().Count(UiPrompt::Kind::Done), 1);
        const QString text = m_session->Prompt().OnlyMessage();
        // R-000005 is the last of the receipts that init adds, and no backup has been made in this
        // test, which the summary mentions as well.
        QVERIFY2(text.startsWith(QStringLiteral("数据库完好")) &&
                     text.contains(QStringLiteral("收据：5 张")) &&
                     text.contains(QStringLiteral("最后一张收据：R-000005")) &&
                     text.contains(QStringLiteral("还没有备份")),
                 qPrintable(text));
    }

    // The settings typed in and saved with Ctrl+S are what the backups go by.
    void backupSettings() {
        TfrmMain main;
        main.mniBackupSettings->trigger();
        auto* settings =
            qobject_cast<TfrmBackupSettings*>(main.Windows().Existing(QStringLiteral("TfrmBackupSettings")));
        QVERIFY(settings && settings->isVisible());
        settings->activateWindow();
        // Keyboard shortcuts work in the active window, so Ctrl+S below would have no effect
        // before this one is active.
        QVERIFY(QTest::qWaitForWindowActive(settings));
        // The values that apply while nothing has been saved: both automatic backups on and 30
        // copies kept.
        QVERIFY(settings->chkOnStart->isChecked() && settings->chkOnClose->isChecked());
        QCOMPARE(settings->spnKeep->value(), 30);
        QTest::mouseClick(settings->chkOnClose, Qt::LeftButton);
        // With the old value selected, the typed 7 replaces it. Otherwise the digit would be added
        // to the 30.
        settings->spnKeep->selectAll();
        TypeText(settings->spnKeep, QStringLiteral("7"));
        TypeText(settings->edtFolder, QStringLiteral("异地备份"));
        QTest::keyClick(settings->edtFolder, Qt::Key_S, Qt::ControlModifier);
        // Read back from the stored settings, not from the window. The backup at the start was
        // left alone and must still be on.
        QVERIFY(!ReadSetting(Setting::BackupOnClose));
        QVERIFY(ReadSetting(Setting::BackupOnStart));
        QCOMPARE(ReadSetting(Setting::BackupKeep), 7);
        // A relative folder name is taken from the session's data directory, and the folder exists
        // before a first backup is written to it.
        QCOMPARE(DatabaseBackup::Folder(), m_session->Database().DataPath(QStringLiteral("异地备份")));
        QVERIFY(QFileInfo(DatabaseBackup::Folder()).isDir());
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // Closing after a change makes a backup; closing without one, or with the setting off, makes none.
    void closeAfterChanges_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("backup");
        QTest::newRow("a change") << true << true << true;
        // The five receipts added by init are in the database, but nothing has changed since the
        // window was opened, so no backup is due.
        QTest::newRow("no change") << false << true << false;
        QTest::newRow("a change, the setting off") << true << false << false;
    }
    void closeAfterChanges() {
        QFETCH(bool, change);
        QFETCH(bool, setting);
        QFETCH(bool, backup);
        QVERIFY(WriteSetting(Setting::BackupOnClose, setting));
        {
            // The window lives in a block of its own, so it has been both closed and destroyed by
            // the time the folder is looked at.
            TfrmMain main;
            main.show();
            if (change)
                QVERIFY(
                    ExecSQL(QStringLiteral("update tb_ReceiptMain set Status = '作废' where ReceiptNO = ?"),
                            {QStringLiteral("R-000002")}));
            main.close();
        }
        // The whole list is compared, so a second backup would fail the test as well. The ending
        // "-close" tells this kind from the "-start" backups.
        QCOMPARE(BackupNames(),
                 backup ? QStringList{QStringLiteral("Data-20270115-100000-close.dll")} : QStringList());
        QVERIFY(m_session->Prompt().Messages().isEmpty());
        // Success is told as a passing note and not as a message to be confirmed, which is why
        // Messages() has to be empty even when a backup was made.
        if (backup)
            QCOMPARE(m_session->Prompt().Notes().value(0),
                     QStringLiteral("已自动备份数据库：%1/Data-20270115-100000-close.dll")
                         .arg(QDir::toNativeSeparators(DatabaseBackup::Folder())));
    }

    // A failed automatic backup is said once and the program goes on (here: closes).
    void failedAutomaticBackupIsShownOnce() {
        // The path leads through Data.dll, which is a file, so no folder can be made beneath it
        // and the backup has to fail.
        QVERIFY(WriteSetting(Setting::BackupFolder, QStringLiteral("Data/Data.dll/不行")));
        TfrmMain main;
        main.show();
        // Without a change, closing would not try to make a backup and there would be no failure
        // to report.
        QVERIFY(ExecSQL(QStringLiteral("delete from tb_ReceiptMain where ReceiptNO = 'R-000001'")));
        main.close();
        QCOMPARE(m_session->Prompt().Count(UiPrompt::Kind::Error), 1);
        QVERIFY(m_session->Prompt().OnlyMessage().startsWith(QStringLiteral("自动备份没有成功")));
        // The failure does not keep the window open.
        QVERIFY(!main.isVisible());
    }

private:
    std::unique_ptr<TestSession> m_session;
};

// Supplies main() with an application object and runs the private slots as tests. The class is
// declared in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(TestBackupWindows)
#include "tst_backupwindows.moc"
