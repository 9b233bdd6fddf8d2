/*
 * Checks the main window as a whole: its menus, tabs and status bar, the windows its menu items
 * open, and the way the receipt list and the editor hand a receipt to each other. No login takes
 * place; init() fills CurrentUser() by hand, and the window reads it while it is being built, so a
 * test that needs another role sets it first. Files, links and programs that the window would open
 * are recorded by the scripted prompt and compared afterwards. The same tests run against a local
 * file or a server database, and expectations that differ ask m_db->IsServer().
 */
#include "app/CurrentUser.h"
#include "app/MainFrm.h"
#include "helpers/SettingKeys.h"
#include "receipts/EditFrm.h"
#include "receipts/ListFrm.h"
#include "receipts/ReceiptMain.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "widgets/DataGridView.h"
#include "widgets/LookupComboBox.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Logs in the super administrator by assignment, with an empty password field. This is the
    // role that sees the user management item, so the full menu bar can be compared.
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        CurrentUser() = TUser{"1", "超级管理员", QString(), kRoleSuper, kStatusValid};
    }
    void cleanup() {
        m_prompt.reset();
        m_db.reset();
    }

    void menuBarTabsAndStatusBar() {
        TfrmMain main;
        // The order counts as well as the wording, and the "|" entries are ordinary items used as
        // dividers.
        QStringList captions;
        for (QAction* item : main.menuBar()->actions())
            captions << item->text();
        QCOMPARE(captions,
                 QStringList({"用户管理", "修改密码", "更改界面文字", "设置Logo", "设置二维码", "单据编号",
                              "单据状态", "模板管理", "数据维护",     "|",        "会计",       "收款人",
                              "收款方式", "学期",     "班级",         "学生信息", "单据统计",   "|",
                              "帮助",     "计算器"}));
        QStringList help;
        for (QAction* item : main.N7->actions())
            help << (item->isSeparator() ? QStringLiteral("-") : item->text());
        QCOMPARE(help,
                 QStringList({"使用帮助", "单据回收站", "操作日志", "号码核对", "-", "晓舟软件官网", "联系QQ客服",
                              "联系旺旺客服"}));
        QStringList maintenance;
        for (QAction* item : main.mniMaintenance->actions()) {
            // The menu holds the entries for both kinds of database and hides those that do not
            // apply. Hidden ones are left out here, otherwise neither expected list could match.
            if (item->isVisible())
                maintenance << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        // On a server the file's backups, restore and check give way to who backs the server up.
        QCOMPARE(maintenance, m_db->IsServer() ? QStringList({"网络版的数据备份…"})
                                               : QStringList({"备份数据库…", "恢复数据库…", "检查数据库", "-",
                                                              "备份设置…"}));
        QCOMPARE(main.windowTitle(), QStringLiteral("晓舟收费宝"));
        QCOMPARE(main.PageControl1->count(), 2);
        QCOMPARE(main.PageControl1->tabText(0), QStringLiteral("历史记录"));
        QCOMPARE(main.PageControl1->tabText(1), QStringLiteral("新增单据"));
        QCOMPARE(main.PageControl1->currentWidget(), main.TabSheetList);
        QCOMPARE(main.pnlUser->text(), QStringLiteral("当前用户: 超级管理员 [ 超级管理员 ]"));
        QVERIFY(main.pnlAddress->text().startsWith(QStringLiteral("本机 IP: ")));
        QCOMPARE(main.pnlDatabase->text(), m_db->IsServer()
                                               ? QStringLiteral("数据库: 网络版 ") + m_db->Server().Where()
                                               : QStringLiteral("数据库: 单机版"));
        // The text differs in length between the two kinds of database; the label has to be wide
        // enough to show it uncut.
        QVERIFY(main.pnlDatabase->width() >=
                main.pnlDatabase->fontMetrics().horizontalAdvance(main.pnlDatabase->text()));
        QCOMPARE(main.pnlFolder->text(), QStringLiteral("程序目录: ") + m_db->Path());
        QCOMPARE(main.font().family(), TfrmMain::MainFontFamily());
        // A double click on the folder label opens that folder. The prompt notes the path, so it
        // can be compared exactly.
        QTest::mouseDClick(main.pnlFolder, Qt::LeftButton);
        QCOMPARE(m_prompt->Opened(), QStringList{m_db->Path()});
        if (m_db->IsServer()) {
            main.mniServerBackup->trigger();
            QVERIFY2(m_prompt->OnlyMessage().contains(QStringLiteral("由服务器备份")) &&
                         m_prompt->OnlyMessage().contains(m_db->Server().Where()),
                     qPrintable(m_prompt->OnlyMessage()));
        }
    }

    void onlyTheSuperAdministratorManagesUsers_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<bool>("visible");
        QTest::newRow("super administrator") << kRoleSuper << true;
        QTest::newRow("administrator") << kRoleAdmin << false;
        QTest::newRow("ordinary user") << kRoleUser << false;
    }
    void onlyTheSuperAdministratorManagesUsers() {
        QFETCH(QString, power);
        QFETCH(bool, visible);
        // Set before the window is built, since the constructor decides which items are shown.
        CurrentUser().Power = power;
        TfrmMain main;
        // An action's visibility is its own property, so the answer is right although the window
        // is never shown.
        QCOMPARE(main.mniUserManager->isVisible(), visible);
    }

    // A window plugs in with one line (a later registration takes the place of the one before); it is made
    // once and kept.
    void windowsAreMadeOnceAndShownAgain() {
        TfrmMain main;
        // The five name lists, the classes, the pupils and the two pictures are there from the start.
        for (QAction* item :
             {main.N19, main.N3, main.N2, main.N28, main.miStatus, main.N26, main.N4, main.N11, main.N24})
            QVERIFY2(item->isEnabled(), qPrintable(item->text()));
        QVERIFY(main.N21->isEnabled() && main.N23->isEnabled()); // the designer and the refresh
        int made = 0;
        // Takes the place of the logo window registered by the constructor. The counter goes up
        // each time a window is really built, which tells reuse from rebuilding.
        main.Windows().Register(QStringLiteral("TfrmLogo"), [&] {
            ++made;
            auto* window = new QWidget(&main);
            window->setWindowTitle(QStringLiteral("设置Logo"));
            return window;
        });
        QVERIFY(main.N11->isEnabled());
        main.N11->trigger();
        QWidget* window = main.Windows().Existing(QStringLiteral("TfrmLogo"));
        // A QWidget with a parent is normally embedded in it. The factory sets no window flag, so
        // isWindow() holds only if the opening code turns the widget into a window of its own.
        QVERIFY(window && window->isVisible() && window->isWindow());
        QVERIFY(!window->isModal());
        // Closing must only hide the window: the same pointer is used again below and would dangle
        // if closing deleted it.
        window->close();
        // Reaches the same window by number. "设置Logo" is the fourth caption of the menu bar
        // counted from one, and the counter stays at 1 because the kept window is shown again.
        main.MenuItemClick(4);
        QCOMPARE(made, 1);
        QVERIFY(window->isVisible());
        main.miStatus->trigger();
        QVERIFY(main.Windows().Existing(QStringLiteral("TfrmStatus"))->isVisible());
        // The receipt windows of the menus: the statistics and the recycle bin.
        main.N8->trigger();
        main.N1->trigger();
        for (const char* name : {"TfrmStat", "TfrmDeleted"}) {
            QWidget* receipts = main.Windows().Existing(QString::fromLatin1(name));
            QVERIFY2(receipts && receipts->isVisible() && !receipts->isModal(), name);
        }
        QCOMPARE(main.Windows().Existing(QStringLiteral("TfrmStat"))->windowTitle(),
                 QStringLiteral("单据统计"));
    }

    void helpLinksAndTemplateFolder() {
        // Only this one address is written, and of the three link items checked below only QQ1 is
        // visible.
        QVERIFY(WriteSetting(Setting::QQService, QStringLiteral("https://example.com/qq")));
        TfrmMain main;
        QVERIFY(!main.N12->isVisible() && !main.N14->isVisible());
        QVERIFY(main.QQ1->isVisible());
        main.QQ1->trigger();
        main.N25->trigger(); // the template folder exists in a fresh runtime folder
        QCOMPARE(m_prompt->Opened(),
                 QStringList({"https://example.com/qq", m_db->DataPath("Data/Template")}));
        // The help page ships beside the program; without it the user is told where it was looked for.
        main.N9->trigger();
        QCOMPARE(m_prompt->Messages().size(), 1);
        QVERIFY(m_prompt->Messages().first().text.startsWith(QStringLiteral("找不到帮助文件")));
        // An empty page is enough, because the file is only looked for and handed on, not read.
        QVERIFY(QDir().mkpath(m_db->DataPath("Data/Help")));
        QFile page(m_db->DataPath("Data/Help/index.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        main.N9->trigger();
        QCOMPARE(m_prompt->Opened().last(), m_db->DataPath("Data/Help/index.html"));

        // Where no program opens them, the help page and the template folder say where they are; a missing
        // template folder says so.
        m_prompt->Clear();
        // From here on the prompt reports each attempt to open something as failed, which brings
        // out the messages with the full path.
        m_prompt->SetOpenSucceeds(false);
        main.N9->trigger();
        main.N25->trigger();
        // The third message differs from the second although opening would fail in both cases, so
        // the folder's existence has to be checked before the attempt to open it.
        QVERIFY(QDir(m_db->DataPath("Data/Template")).removeRecursively());
        main.N25->trigger();
        QCOMPARE(m_prompt->Messages().size(), 3);
        QVERIFY(m_prompt->Messages()[0].text.startsWith(QStringLiteral("无法打开文件“index.html”")));
        QVERIFY(m_prompt->Messages()[0].text.endsWith(m_db->DataPath("Data/Help/index.html")));
        QVERIFY(m_prompt->Messages()[1].text.startsWith(QStringLiteral("无法打开文件夹")));
        QVERIFY(m_prompt->Messages()[1].text.endsWith(m_db->DataPath("Data/Template")));
        QCOMPARE(m_prompt->Messages()[2].text,
                 QStringLiteral("模板目录不存在：") + m_db->DataPath("Data/Template"));
    }

    // A saved receipt shows in the list at once; a double click in the list opens it in the editor.
    void listAndEditorWorkTogether() {
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.PageControl1->setCurrentIndex(1);
        TfrmEdit* editor = main.Editor();
        editor->cbbStudentName->SetText(QStringLiteral("李新"));
        editor->btnSave->click();
        // The list is not reloaded by the test. The record is there only if saving in the editor
        // refreshes it.
        QCOMPARE(main.List()->tvList->RecordCount(), 1);
        const QString number = main.List()->tvList->Value(0, "ReceiptNo");
        QCOMPARE(number, CurrentReceipt().ReceiptNo);

        main.PageControl1->setCurrentIndex(0);
        // Lets the list page, just brought to the front, finish its layout; the cell position
        // computed next depends on it.
        QCoreApplication::processEvents();
        DataGridView* grid = main.List()->tvList;
        QTreeView* rows = grid->TreeView();
        // Goes from record and field name to a model index and from there to a rectangle.
        // visualRect() counts from the viewport, so the clicks have to go to the viewport and not
        // to the tree view itself.
        const QPoint cell =
            rows->visualRect(grid->Model()->IndexOfRecord(0, grid->ColumnOfField("ReceiptNo"))).center();
        // An item view accepts a double click only on the item pressed last, so a single click on
        // the same cell goes first.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, cell);
        QVERIFY(editor->IsModifying());
        QCOMPARE(main.PageControl1->currentIndex(), 1);
        QCOMPARE(editor->lblReceiptNo->text(), number);
        QCOMPARE(editor->cbbStudentName->Text(), QStringLiteral("李新"));
        // Cancelling a change leads back to the list from which the receipt was opened.
        editor->btnCancel->click();
        QCOMPARE(main.PageControl1->currentIndex(), 0);
    }

    void calculatorStartsWhenOneIsInstalled() {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir bin;
        // With an empty folder as the whole search path, a calculator installed on the machine
        // cannot be found, and the first attempt must end in the message.
        qputenv("PATH", bin.path().toLocal8Bit());
        TfrmMain main;
        main.N6->trigger();
        QCOMPARE(m_prompt->Messages().size(), 1);
        QVERIFY(m_prompt->Messages().first().text.startsWith(QStringLiteral("没有找到计算器程序")));
        QFile fake(bin.path() + "/galculator");
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\n");
        fake.close();
        // The execute permission is what makes the small script pass for a program.
        fake.setPermissions(fake.permissions() | QFileDevice::ExeOwner);
        main.N6->trigger();
        // The old search path is restored before the last comparison, which would leave the
        // function at once if it failed.
        qputenv("PATH", path);
        QCOMPARE(m_prompt->Started(), QStringList{bin.path() + "/galculator"});
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
