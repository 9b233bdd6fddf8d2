/*
 * Builds the main window: the receipt list and the receipt editor in two tabs, the menu bar and
 * the status bar. Other windows are registered by name with a function that makes them, and a menu
 * item bound to such a name is enabled only while the name is registered. List and editor do not
 * call each other; hooks set here carry saving, opening and printing between them. Both must exist
 * before the hooks and windows are connected, because those connections use them as receivers. A
 * stored change count tells closeEvent whether a backup is needed.
 */
#include "app/MainFrm.h"
#include "report/DesignerFrm.h"

#include "app/BackupActions.h"
#include "app/BackupSettingsFrm.h"
#include "app/CurrentUser.h"
#include "app/RestoreFrm.h"
#include "customisation/EditTranslateFrm.h"
#include "customisation/LogoFrm.h"
#include "customisation/QRCodeFrm.h"
#include "customisation/TranslateFrm.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/BaseHelper.h"
#include "helpers/SettingKeys.h"
#include "helpers/TranslateHelper.h"
#include "helpers/UiPrompt.h"
#include "receipts/AuditLogFrm.h"
#include "receipts/DeletedFrm.h"
#include "receipts/EditFrm.h"
#include "receipts/ImportReceiptFrm.h"
#include "receipts/ListFrm.h"
#include "receipts/NumberReportFrm.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptNoFrm.h"
#include "receipts/StatFrm.h"
#include "reference/AccountantFrm.h"
#include "reference/EditPasswordFrm.h"
#include "reference/GradeFrm.h"
#include "reference/ImportStudentFrm.h"
#include "reference/NamePickers.h"
#include "reference/PayeeFrm.h"
#include "reference/PaytypeFrm.h"
#include "reference/StatusFrm.h"
#include "reference/StudentFrm.h"
#include "reference/TermFrm.h"
#include "reference/UserAccounts.h"
#include "reference/UserFrm.h"
#include "widgets/NamedControl.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Equal minimum and maximum give a panel a fixed width, so a changing text does not shift its
// neighbours. Whoever needs a wider panel has to change both limits.
QLabel* StatusPanel(QStatusBar* bar, int width) {
    auto* panel = new QLabel(bar);
    panel->setMinimumWidth(width);
    panel->setMaximumWidth(width);
    bar->addWidget(panel);
    return panel;
}

// A disabled item serves as the visible line between groups. It has no tag, so the lookup by tag
// in the constructor passes it by.
QAction* Divider(QMenuBar* bar, const QString& objectName) {
    QAction* divider = bar->addAction(QStringLiteral("|"));
    divider->setObjectName(objectName);
    divider->setEnabled(false);
    return divider;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kProductName);
    // Only the family is replaced; the point size stays what it was.
    setFont(QFont(MainFontFamily(), font().pointSize()));

    PageControl1 = MakeNamed<QTabWidget>("PageControl1", this);
    // Made without a parent; addTab hands both pages to the tab widget. The order matters, since
    // the editor's hooks switch by index: 0 is the list, 1 the editor.
    TabSheetList = MakeNamed<QWidget>("TabSheetList");
    TabSheetEdit = MakeNamed<QWidget>("TabSheetEdit");
    PageControl1->addTab(TabSheetList, QStringLiteral("历史记录"));
    PageControl1->addTab(TabSheetEdit, QStringLiteral("新增单据"));
    setCentralWidget(PageControl1);

    // The menu bar: items with a tag open a window through MenuItemClick.
    QMenuBar* mm1 = menuBar();
    mm1->setObjectName(QStringLiteral("mm1"));
    mniUserManager = AddWindowItem(mm1, QStringLiteral("mniUserManager"), QStringLiteral("用户管理"), 1);
    N5 = AddWindowItem(mm1, QStringLiteral("N5"), QStringLiteral("修改密码"), 2);
    N27 = AddWindowItem(mm1, QStringLiteral("N27"), QStringLiteral("更改界面文字"), 3);
    N11 = AddWindowItem(mm1, QStringLiteral("N11"), QStringLiteral("设置Logo"), 4);
    N24 = AddWindowItem(mm1, QStringLiteral("N24"), QStringLiteral("设置二维码"), 5);
    mniReceiptNO = AddWindowItem(mm1, QStringLiteral("mniReceiptNO"), QStringLiteral("单据编号"), 6);
    // Has no tag, so it is bound to its window by hand below; the loop over m_windowOfTag would
    // not find it.
    miStatus = mm1->addAction(QStringLiteral("单据状态"), this, &TfrmMain::miStatusClick);
    miStatus->setObjectName(QStringLiteral("miStatus"));
    m_windowOfItem.insert(miStatus, QStringLiteral("TfrmStatus"));

    N10 = mm1->addMenu(QStringLiteral("模板管理"));
    N10->setObjectName(QStringLiteral("N10"));
    mniTemplate = N10->addMenu(QStringLiteral("切换当前模板"));
    mniTemplate->setObjectName(QStringLiteral("mniTemplate"));
    // Tags 8, 9 and 10 are commands handled directly in MenuItemClick and have no entry in
    // m_windowOfTag.
    N21 = N10->addAction(QStringLiteral("修改当前模板"), this, [this] { MenuItemClick(8); });
    N21->setObjectName(QStringLiteral("N21"));
    N23 = N10->addAction(QStringLiteral("刷新模板列表"), this, [this] { MenuItemClick(9); });
    N23->setObjectName(QStringLiteral("N23"));
    N25 = N10->addAction(QStringLiteral("打开模板目录"), this, [this] { MenuItemClick(10); });
    N25->setObjectName(QStringLiteral("N25"));
    BuildMaintenanceMenu(mm1);

    Divider(mm1, QStringLiteral("N20"));
    N19 = AddWindowItem(mm1, QStringLiteral("N19"), QStringLiteral("会计"), 11);
    N3 = AddWindowItem(mm1, QStringLiteral("N3"), QStringLiteral("收款人"), 12);
    N2 = AddWindowItem(mm1, QStringLiteral("N2"), QStringLiteral("收款方式"), 13);
    N28 = AddWindowItem(mm1, QStringLiteral("N28"), QStringLiteral("学期"), 14);
    N26 = AddWindowItem(mm1, QStringLiteral("N26"), QStringLiteral("班级"), 15);
    N4 = AddWindowItem(mm1, QStringLiteral("N4"), QStringLiteral("学生信息"), 16);
    N8 = AddWindowItem(mm1, QStringLiteral("N8"), QStringLiteral("单据统计"), 17);
    Divider(mm1, QStringLiteral("N22"));

    N7 = mm1->addMenu(QStringLiteral("帮助"));
    N7->setObjectName(QStringLiteral("N7"));
    N9 = N7->addAction(QStringLiteral("使用帮助"), this, &TfrmMain::OpenHelp);
    N9->setObjectName(QStringLiteral("N9"));
    N1 = N7->addAction(QStringLiteral("单据回收站"), this, &TfrmMain::N1Click);
    N1->setObjectName(QStringLiteral("N1"));
    // Items inside a submenu are bound by hand, because the loop further down looks only at the
    // items directly on the menu bar.
    m_windowOfItem.insert(N1, QStringLiteral("TfrmDeleted"));
    // Beside the recycle bin: the audit trail (administrators only) and the number report.
    mniAuditLog = N7->addAction(QStringLiteral("操作日志"), this,
                                [this] { m_windows.Show(QStringLiteral("TfrmAuditLog")); });
    mniAuditLog->setObjectName(QStringLiteral("mniAuditLog"));
    mniAuditLog->setVisible(IsNotOrdinaryUser());
    m_windowOfItem.insert(mniAuditLog, QStringLiteral("TfrmAuditLog"));
    mniNumberReport = N7->addAction(QStringLiteral("号码核对"), this,
                                    [this] { m_windows.Show(QStringLiteral("TfrmNumberReport")); });
    mniNumberReport->setObjectName(QStringLiteral("mniNumberReport"));
    m_windowOfItem.insert(mniNumberReport, QStringLiteral("TfrmNumberReport"));
    N7->addSeparator()->setObjectName(QStringLiteral("N13"));
    const auto webLink = [this](const QString& objectName, const QString& caption,
                                const TextSetting& setting) {
        // Read once while the menu is built, and copied into the action. An empty or blank setting
        // hides the item instead of leaving a link that leads nowhere.
        const QString address = ReadSetting(setting).trimmed();
        QAction* item = N7->addAction(caption, this, [address] { OpenWithShell(address); });
        item->setObjectName(objectName);
        item->setVisible(!address.isEmpty());
        return item;
    };
    N12 = webLink(QStringLiteral("N12"), QStringLiteral("晓舟软件官网"), Setting::WebSite);
    QQ1 = webLink(QStringLiteral("QQ1"), QStringLiteral("联系QQ客服"), Setting::QQService);
    N14 = webLink(QStringLiteral("N14"), QStringLiteral("联系旺旺客服"), Setting::WangwangService);
    N6 = mm1->addAction(QStringLiteral("计算器"), this, &TfrmMain::StartCalculator);
    N6->setObjectName(QStringLiteral("N6"));

    // The tags given to AddWindowItem and the names used with Register meet here. A name that
    // differs in one letter from the registered one leaves its menu item disabled.
    m_windowOfTag = {{1, QStringLiteral("TfrmUser")},        {2, QStringLiteral("TfrmEditPassword")},
                     {3, QStringLiteral("TfrmTranslate")},   {4, QStringLiteral("TfrmLogo")},
                     {5, QStringLiteral("TfrmQRCode")},      {6, QStringLiteral("TfrmReceiptNo")},
                     {11, QStringLiteral("TfrmAccountant")}, {12, QStringLiteral("TfrmPayee")},
                     {13, QStringLiteral("TfrmPaytype")},    {14, QStringLiteral("TfrmTerm")},
                     {15, QStringLiteral("TfrmGrade")},      {16, QStringLiteral("TfrmStudent")},
                     {17, QStringLiteral("TfrmStat")}};
    for (auto it = m_windowOfTag.cbegin(); it != m_windowOfTag.cend(); ++it) {
        // Items without a tag read as 0, which is no key of the map, so they are not bound by
        // mistake.
        for (QAction* item : mm1->actions()) {
            if (item->data().toInt() == it.key())
                m_windowOfItem.insert(item, it.value());
        }
    }
    connect(&m_windows, &WindowRegistry::registered, this, &TfrmMain::UpdateMenuAvailability);
    // At this point the windows of the bound items are not registered yet, so those items start
    // disabled and are enabled as the registrations below arrive.
    UpdateMenuAvailability();

    // 1. Only the super administrator manages users.
    mniUserManager->setVisible(IsSuperAdministrator());

    // Status bar.
    QStatusBar* StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setToolTip(QStringLiteral("双击打开程序目录"));
    pnlUser = StatusPanel(StatusBar1, 250);
    pnlAddress = StatusPanel(StatusBar1, 200);
    pnlDatabase = StatusPanel(StatusBar1, 200);
    pnlFolder = StatusPanel(StatusBar1, 1000);
    pnlUser->setText(QStringLiteral("当前用户: ") + CurrentUser().Realname + QStringLiteral(" [ ") +
                     CurrentUser().Power + QStringLiteral(" ]"));
    pnlAddress->setText(QStringLiteral("本机 IP: ") + LocalAddress());
    if (DatabaseSession::Kind() == DatabaseKind::PostgreSQL) {
        // The server's address does not fit the panel's usual width.
        pnlDatabase->setText(QStringLiteral("数据库: 网络版 %1").arg(DatabaseSession::Server().Where()));
        pnlDatabase->setToolTip(QStringLiteral("数据库服务器：%1").arg(DatabaseSession::Server().Text()));
        pnlDatabase->setMaximumWidth(QWIDGETSIZE_MAX);
        // Text width plus 12 pixels, but at least the usual 200: a text of 260 pixels gives 272,
        // one of 100 stays at 200.
        pnlDatabase->setMinimumWidth(
            std::max(200, pnlDatabase->fontMetrics().horizontalAdvance(pnlDatabase->text()) + 12));
    } else {
        pnlDatabase->setText(QStringLiteral("数据库: 单机版"));
    }
    pnlFolder->setText(QStringLiteral("程序目录: ") +
                       QDir::toNativeSeparators(AppEnvironment::ProgramFolder()));
    // A double-click on a panel reaches the panel first, so the filter is put on the panels as
    // well as on the bar.
    StatusBar1->installEventFilter(this);
    for (QLabel* panel : {pnlUser, pnlAddress, pnlDatabase, pnlFolder})
        panel->installEventFilter(this);
    // Beside the user: the warning that the super administrator has no password yet.
    pnlPassword = MakeNamed<QLabel>("pnlPassword", QStringLiteral("尚未设置超级管理员密码"));
    pnlPassword->setStyleSheet(QStringLiteral("color: #ff0000; font-weight: bold;"));
    pnlPassword->setCursor(Qt::PointingHandCursor);
    pnlPassword->setToolTip(
        IsSuperAdministrator()
            ? QStringLiteral("任何人都能不输密码以超级管理员的身份登录。点击这里设置密码。")
            : QStringLiteral("任何人都能不输密码以超级管理员的身份登录。请超级管理员登录后设置密码。"));
    // Position 1 is directly behind the user's panel, ahead of the address.
    StatusBar1->insertWidget(1, pnlPassword);
    pnlPassword->installEventFilter(this);
    RefreshPasswordWarning();

    // 2. The receipt editor, made once and kept in its tab.
    m_edit = new TfrmEdit;
    // TfrmEdit and TfrmList are made without a parent; SetTabPage gives them one.
    SetTabPage(TabSheetEdit, m_edit);
    // 3. The receipt list, likewise.
    m_list = new TfrmList;
    SetTabPage(TabSheetList, m_list);
    // From here on m_edit and m_list are used as signal receivers, so neither may be created later
    // than this.
    ConnectEditor();
    RegisterNameLists();
    LoadTemplateList();
    // "修改当前模板": the designer edits the file in place; a template saved under a new name joins the
    // catalogue at once.
    SetTemplateCommands([this](const QString& path) {
        if (EditTemplateFile(path, this))
            LoadTemplateList();
    });

    PageControl1->setCurrentWidget(TabSheetList);
    // 7. The kindergarten's wording.
    ApplyTranslate(this);
    // Taken last, so that anything written while the window was being built does not count as a
    // change worth a backup.
    m_changesAtStart = DatabaseSession::ChangeCount();
}

// Runs after a caption is saved and after a restore. The pairs are loaded once and used for the
// window, the list and the editor, so all three show the same wording.
void TfrmMain::ApplyInterfaceTexts() {
    const InterfaceTexts::TextPairs pairs = InterfaceTexts::LoadPairs();
    ApplyTranslate(this, {}, pairs);
    ApplyTranslate(m_list, {m_list->tvList}, pairs);
    ApplyTranslate(m_edit, {}, pairs);
}

// The editing window is brought up only when it accepts the field; otherwise nothing opens.
void TfrmMain::EditInterfaceText(const QString& field, const QString& text) {
    auto* editor = qobject_cast<TfrmEditTranslate*>(m_windows.Get(QStringLiteral("TfrmEditTranslate")));
    if (editor && editor->EditText(field, text))
        m_windows.Show(QStringLiteral("TfrmEditTranslate"));
}

// Also registers the restore and backup settings windows. It runs before the editor exists, so the
// functions given here may look at m_edit only when they are called.
void TfrmMain::BuildMaintenanceMenu(QMenuBar* bar) {
    mniMaintenance = bar->addMenu(QStringLiteral("数据维护"));
    mniMaintenance->setObjectName(QStringLiteral("mniMaintenance"));
    mniBackup = mniMaintenance->addAction(QStringLiteral("备份数据库…"), this,
                                          [this] { BackupActions::BackupNow(this); });
    mniBackup->setObjectName(QStringLiteral("mniBackup"));
    mniBackup->setToolTip(QStringLiteral("把数据库备份到一个文件（可以放到 U 盘上）"));
    mniRestore = mniMaintenance->addAction(QStringLiteral("恢复数据库…"), this,
                                           [this] { m_windows.Show(QStringLiteral("TfrmRestore")); });
    mniRestore->setObjectName(QStringLiteral("mniRestore"));
    mniCheck = mniMaintenance->addAction(QStringLiteral("检查数据库"), this,
                                         [this] { BackupActions::CheckNow(this); });
    mniCheck->setObjectName(QStringLiteral("mniCheck"));
    mniMaintenance->addSeparator();
    mniBackupSettings = mniMaintenance->addAction(
        QStringLiteral("备份设置…"), this, [this] { m_windows.Show(QStringLiteral("TfrmBackupSettings")); });
    mniBackupSettings->setObjectName(QStringLiteral("mniBackupSettings"));
    mniMaintenance->setToolTipsVisible(true);
    // A server database is the server's to back up, restore and check: the file's commands are not offered,
    // and one item says who keeps the data safe.
    const bool server = DatabaseSession::Kind() == DatabaseKind::PostgreSQL;
    // Must run before the server item is added below, as it would hide that one too. The separator
    // is among these actions and disappears with the file's commands.
    for (QAction* item : mniMaintenance->actions())
        item->setVisible(!server);
    mniServerBackup = mniMaintenance->addAction(QStringLiteral("网络版的数据备份…"), this, [] {
        ShowTip(
            QStringLiteral(
                "%1。\n\n数据库服务器：%2\n\n请由管理员在服务器上定时备份（如每天用 pg_dump 备份到另一块硬"
                "盘），并保管好备份。")
                .arg(DatabaseBackup::ServerDatabaseText(), DatabaseSession::Server().Where()));
    });
    mniServerBackup->setObjectName(QStringLiteral("mniServerBackup"));
    // Shown exactly when the items above are hidden, so the menu is never empty.
    mniServerBackup->setVisible(server);

    m_windows.Register(QStringLiteral("TfrmRestore"), [this] {
        auto* form = new TfrmRestore(this);
        TfrmRestore::Hooks hooks;
        // The receipt being changed belongs to the data that would go.
        hooks.blocker = [this] {
            // A text is the reason why restoring is refused; an empty one lets it go ahead.
            return m_edit && m_edit->IsModifying()
                       ? QStringLiteral("正在修改一张单据。请先在“修改单据”中保存或取消，再恢复数据库。")
                       : QString();
        };
        hooks.restored = [this] { ReloadAfterRestore(); };
        form->SetHooks(hooks);
        return form;
    });
    m_windows.Register(QStringLiteral("TfrmBackupSettings"), [this] { return new TfrmBackupSettings(this); });
}

// Does nothing unless StartBackupDue says that a backup is due.
void TfrmMain::RunStartBackup() {
    if (DatabaseBackup::StartBackupDue())
        BackupActions::RunAutomatic(this, DatabaseBackup::Kind::AtStart);
}

// Brings every part of the window that holds data in memory up to the restored database.
void TfrmMain::ReloadAfterRestore() {
    // Other open windows may still show rows of the former data. The restore window stays, since
    // the call comes from its own hook.
    m_windows.CloseAllExcept(QStringLiteral("TfrmRestore"));
    // The pickers of the editor and the list; the status list's refill loads the receipt list again.
    for (const QString& table :
         {QStringLiteral("tb_Accountant"), QStringLiteral("tb_Payee"), QStringLiteral("tb_Paytype"),
          QStringLiteral("tb_Term"), QStringLiteral("tb_Status")})
        RefillNamePickers(table);
    // Classes and pupils have their own refresh methods and are not among the tables refilled
    // above.
    m_edit->BindGradeList();
    m_edit->RefreshStudentList();
    // The restored receipts may end at another number than the one the editor shows.
    m_edit->ShowNextReceiptNo();
    RefreshPasswordWarning();
    // The restored file may word the screens otherwise.
    ApplyInterfaceTexts();
    // The restored state becomes the new starting point, so the restore by itself does not cause a
    // backup on closing.
    m_changesAtStart = DatabaseSession::ChangeCount();
}

// Makes the closing backup only when the setting asks for it and the change count has moved: with
// 120 at the start, closing at 120 makes none, closing at 123 makes one.
void TfrmMain::closeEvent(QCloseEvent* event) {
    // A failed backup is shown and the program closes all the same.
    if (ReadSetting(Setting::BackupOnClose) && DatabaseSession::ChangeCount() != m_changesAtStart)
        BackupActions::RunAutomatic(this, DatabaseBackup::Kind::AtClose);
    // Moves the starting point on, so that closing again without further changes makes no second
    // backup.
    m_changesAtStart = DatabaseSession::ChangeCount();
    QMainWindow::closeEvent(event);
}

// Connects the editor and the list through their hooks and registers the windows whose signals
// concern them. The functions passed to Register build a form and wire its signals in one place,
// so a form never exists without its connections.
void TfrmMain::ConnectEditor() {
    TfrmEdit::Hooks editor;
    editor.modeChanged = [this](bool modifying) {
        // Starting to modify a receipt brings up the editor's tab under its other caption; leaving
        // that mode returns to the list.
        PageControl1->setCurrentIndex(modifying ? 1 : 0);
        PageControl1->setTabText(1, modifying ? QStringLiteral("修改单据") : QStringLiteral("新增单据"));
        // Has to agree with UpdateMenuAvailability, which sets the same item: disabled while
        // modifying, otherwise enabled if the window is registered.
        mniReceiptNO->setEnabled(!modifying && m_windows.IsRegistered(QStringLiteral("TfrmReceiptNo")));
    };
    editor.showEditorTab = [this] { PageControl1->setCurrentIndex(1); };
    // After a save or a change the list shows the stored receipts again, with the receipt the editor has
    // just stored highlighted (and so current) when the list's filters show it.
    editor.reloadList = [this] {
        // Copied before the list is loaded again, so that the reload cannot change which receipt
        // is looked for.
        const QString stored = CurrentReceipt().ReceiptNo;
        m_list->BindReceiptMain();
        m_list->FocusReceipt(stored);
    };
    TfrmList::Hooks list;
    list.openReceipt = [this] {
        m_edit->BeginEdit();
        m_edit->ShowReceipt();
    };
    list.currentTemplate = [this] { return CurrentTemplate(); };
    list.openImport = [this] { m_windows.Show(QStringLiteral("TfrmImportReceipt")); };
    m_list->SetHooks(list);
    // "保存并预览" / "保存并打印": the receipt just saved, whatever the list shows, highlights or ticks.
    editor.printReceipt = [this](bool preview) { m_list->PrintReceipt(m_edit->SavedReceiptNo(), preview); };
    // Goes through the menu's own path, so the editor opens the same window as the menu item.
    editor.openNumbering = [this] { MenuItemClick(6); };
    editor.openUserManager = [this] { MenuItemClick(1); };
    editor.editText = [this](const QString& field, const QString& text) { EditInterfaceText(field, text); };
    m_edit->SetHooks(editor);
    m_windows.Register(QStringLiteral("TfrmDeleted"), [this] { return new TfrmDeleted(this); });
    // The interface texts: the whole list from the menu, one caption of the editor by a double-click on it.
    m_windows.Register(QStringLiteral("TfrmTranslate"), [this] { return new TfrmTranslate(this); });
    m_windows.Register(QStringLiteral("TfrmEditTranslate"), [this] {
        auto* form = new TfrmEditTranslate(this);
        // One saved caption words the whole program anew, not only the editor it was clicked in.
        connect(form, &TfrmEditTranslate::textSaved, this, &TfrmMain::ApplyInterfaceTexts);
        return form;
    });
    // Users and passwords: a change may set or clear the super administrator's password.
    m_windows.Register(QStringLiteral("TfrmUser"), [this] {
        auto* form = new TfrmUser(this);
        connect(form, &TfrmUser::usersChanged, this, &TfrmMain::RefreshPasswordWarning);
        return form;
    });
    m_windows.Register(QStringLiteral("TfrmEditPassword"), [this] {
        auto* form = new TfrmEditPassword(this);
        connect(form, &TfrmEditPassword::passwordChanged, this, &TfrmMain::RefreshPasswordWarning);
        return form;
    });
    m_windows.Register(QStringLiteral("TfrmStat"), [this] { return new TfrmStat(this); });
    m_windows.Register(QStringLiteral("TfrmAuditLog"), [this] { return new TfrmAuditLog(this); });
    m_windows.Register(QStringLiteral("TfrmNumberReport"), [this] { return new TfrmNumberReport(this); });
    m_windows.Register(QStringLiteral("TfrmLogo"), [this] { return new TfrmLogo(this); });
    m_windows.Register(QStringLiteral("TfrmQRCode"), [this] { return new TfrmQRCode(this); });
    // After an import the list shows the stored receipts again.
    m_windows.Register(QStringLiteral("TfrmImportReceipt"), [this] {
        auto* form = new TfrmImportReceipt(this);
        // Connected straight to the list, which lives as long as the main window.
        connect(form, &TfrmImportReceipt::imported, m_list, &TfrmList::BindReceiptMain);
        return form;
    });
    m_windows.Register(QStringLiteral("TfrmReceiptNo"), [this] {
        auto* form = new TfrmReceiptNo(this);
        // New settings give the editor's receipt a new number at once.
        connect(form, &TfrmReceiptNo::saved, m_edit, &TfrmEdit::ShowNextReceiptNo);
        return form;
    });
    m_windows.Register(QStringLiteral("TfrmGrade"), [this] {
        auto* form = new TfrmGrade(this);
        // The editor's class picker offers the classes as they are now.
        connect(form, &TfrmGrade::gradesChanged, m_edit, &TfrmEdit::BindGradeList);
        return form;
    });
    m_windows.Register(QStringLiteral("TfrmStudent"), [this] {
        auto* form = new TfrmStudent(this);
        // The editor's pupil picker offers the pupils as they are now.
        connect(form, &TfrmStudent::studentsChanged, m_edit, &TfrmEdit::RefreshStudentList);
        // The pupil window only asks for the import; opening the other window is left to the
        // registry here.
        connect(form, &TfrmStudent::importRequested, this,
                [this] { m_windows.Show(QStringLiteral("TfrmImportStudent")); });
        return form;
    });
    // After a pupil import the register and the editor's pupil picker show the pupils as they are now.
    m_windows.Register(QStringLiteral("TfrmImportStudent"), [this] {
        auto* form = new TfrmImportStudent(this);
        connect(form, &TfrmImportStudent::imported, this, [this] {
            // Existing gives nothing when the pupil window has not been opened, and then there is
            // no list to refresh. The editor's picker is refreshed in either case.
            if (auto* pupils = qobject_cast<TfrmStudent*>(m_windows.Existing(QStringLiteral("TfrmStudent"))))
                pupils->BindStudent();
            m_edit->RefreshStudentList();
        });
        return form;
    });
}

// Registers the name list windows. Each reports a change through listChanged with its table's
// name, and RefillNamePickers finds the pickers that belong to it.
void TfrmMain::RegisterNameLists() {
    // The functions below outlive this method, so they take a copy of this helper (the "=" in
    // their capture); a reference to it would dangle once the method returns.
    const auto announced = [this](TfrmBaseData* form) {
        connect(form, &TfrmBaseData::listChanged, this, &TfrmMain::RefillNamePickers);
        return form;
    };
    m_windows.Register(QStringLiteral("TfrmAccountant"),
                       [=, this] { return announced(new TfrmAccountant(this)); });
    m_windows.Register(QStringLiteral("TfrmPayee"), [=, this] { return announced(new TfrmPayee(this)); });
    m_windows.Register(QStringLiteral("TfrmPaytype"), [=, this] { return announced(new TfrmPaytype(this)); });
    m_windows.Register(QStringLiteral("TfrmTerm"), [=, this] { return announced(new TfrmTerm(this)); });
    m_windows.Register(QStringLiteral("TfrmStatus"), [=, this] {
        auto* form = new TfrmStatus(this);
        // The list's menu "修改单据状态为" follows the status list after every button, whatever came of it.
        connect(form, &TfrmStatus::buttonDone, m_list, &TfrmList::InitPopupStatus);
        // Goes through the helper as well, so a changed status list also reaches the pickers.
        return announced(form);
    });
}

// Receives a table name such as "tb_Payee", either from a name list window or from
// ReloadAfterRestore. The receipt list is loaded again only when the table is the one behind its
// status filter.
void TfrmMain::RefillNamePickers(const QString& table) {
    // The editor keeps what is chosen where the list still holds it.
    NamePickers::RefillPicker(NamePickers::FindPicker(m_edit, table), table);
    // The list's picker is its status filter: it starts again from "全部状态" and the list is loaded again.
    if (NamePickers::FindPicker(m_list, table) == m_list->cbbStatus)
        m_list->RefreshStatusFilter();
}

// The tag is kept twice for two uses: the click handler opens the window with it, and the item's
// data lets the constructor bind the item to that window's name.
QAction* TfrmMain::AddWindowItem(QMenuBar* bar, const QString& objectName, const QString& caption, int tag) {
    QAction* item = bar->addAction(caption, this, [this, tag] { MenuItemClick(tag); });
    item->setObjectName(objectName);
    item->setData(tag);
    return item;
}

// Can be called at any time and in any number, as it works everything out from the present state.
// The constructor calls it before the editor exists, which is why m_edit is tested first.
void TfrmMain::UpdateMenuAvailability() {
    for (auto it = m_windowOfItem.cbegin(); it != m_windowOfItem.cend(); ++it)
        it.key()->setEnabled(m_windows.IsRegistered(it.value()));
    // The numbering cannot change while a stored receipt is being modified.
    if (m_edit && m_edit->IsModifying())
        mniReceiptNO->setEnabled(false);
    // An empty function means that templates cannot be edited, and the menu item says so by being
    // disabled.
    N21->setEnabled(bool(m_editTemplate));
}

void TfrmMain::SetTabPage(QWidget* tab, QWidget* page) {
    // A widget accepts only one layout, so an existing one must go before the new one is made.
    // Deleting null does nothing.
    delete tab->layout();
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    page->setParent(tab);
    // Strips the flags of a separate window, so that the form becomes part of the tab.
    page->setWindowFlags(Qt::Widget);
    layout->addWidget(page);
    // Changing the parent or the flags hides a widget, so it has to be shown explicitly.
    page->show();
}

// Sets what "修改当前模板" does with the path of the current template. The menu is updated at once,
// because the item depends on whether a function is set.
void TfrmMain::SetTemplateCommands(std::function<void(const QString& templatePath)> editTemplate) {
    m_editTemplate = std::move(editTemplate);
    UpdateMenuAvailability();
}

// Rebuilds the submenu from the template names and ticks the current one. It can be repeated at
// will: the constructor, the refresh command and a successful edit of a template all use it.
void TfrmMain::LoadTemplateList() {
    // 1.
    m_templateIndex = ReadSetting(Setting::TemplateIndex);
    // 2.
    delete m_templateItems;
    mniTemplate->clear();
    // The old group was deleted without its actions; those belong to the submenu, whose clear()
    // removed them. The new group lets one template at most be ticked.
    m_templateItems = new QActionGroup(this);
    m_templateItems->setExclusive(true);
    // 3., 4.
    m_templateNames = TemplateCatalogue::Names();
    // A template has the same position in the names, in the group and in the item's data; the
    // ticking below and TemplateItemClick rely on that.
    for (int i = 0; i < m_templateNames.size(); ++i) {
        // The caption is exactly the file name: no accelerator is made from an "&".
        QAction* item = mniTemplate->addAction(
            QString(m_templateNames.at(i)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setCheckable(true);
        item->setData(i);
        m_templateItems->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { TemplateItemClick(item); });
    }
    // 5.
    const int index = TemplateCatalogue::EffectiveIndex(m_templateIndex, int(m_templateNames.size()));
    // Written back only when the stored index had to be replaced, so that the setting, the tick
    // and CurrentTemplate agree.
    if (index != m_templateIndex) {
        m_templateIndex = index;
        WriteSetting(Setting::TemplateIndex, index);
    }
    // 6.
    const bool current = m_templateIndex >= 0 && m_templateIndex < m_templateNames.size();
    // With no templates there is no valid position, and nothing is ticked.
    if (current)
        m_templateItems->actions().at(m_templateIndex)->setChecked(true);
    // The submenu's own entry carries a tick as well, showing without opening it whether a
    // template is chosen.
    mniTemplate->menuAction()->setCheckable(true);
    mniTemplate->menuAction()->setChecked(current);
}

// Ticking one item unticks the former one through the exclusive group. The choice is stored at
// once and so holds at the next start.
void TfrmMain::TemplateItemClick(QAction* item) {
    item->setChecked(true);
    m_templateIndex = item->data().toInt();
    WriteSetting(Setting::TemplateIndex, m_templateIndex);
    mniTemplate->menuAction()->setChecked(true);
}

// The result carries either a path or, when the path is empty, an error text for the user.
TemplateCatalogue::Choice TfrmMain::CurrentTemplate() const {
    return TemplateCatalogue::ChooseCurrent(m_templateNames, m_templateIndex);
}

// The common entry for menu items with a tag and for the editor's hooks. Tags 8 to 10 act
// directly; others are looked up, so 12 opens "TfrmPayee" and a tag without an entry, such as 7,
// does nothing.
void TfrmMain::MenuItemClick(int tag) {
    switch (tag) {
    case 8: {
        // The menu item is disabled in this case, but the method can also be called from
        // elsewhere, and calling an empty function would throw.
        if (!m_editTemplate)
            return;
        const TemplateCatalogue::Choice choice = CurrentTemplate();
        if (choice.path.isEmpty())
            ShowTip(choice.error);
        else
            m_editTemplate(choice.path);
        return;
    }
    case 9:
        LoadTemplateList();
        return;
    case 10: {
        const QString folder = AppEnvironment::DataPath(QStringLiteral("Data/Template"));
        if (QFileInfo(folder).isDir())
            OpenWithShell(folder); // says where the folder is when no file manager opens it
        else
            ShowTip(QStringLiteral("模板目录不存在：%1").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    default:
        if (m_windowOfTag.contains(tag))
            m_windows.Show(m_windowOfTag.value(tag));
        return;
    }
}

void TfrmMain::miStatusClick() {
    m_windows.Show(QStringLiteral("TfrmStatus"));
}

void TfrmMain::N1Click() {
    m_windows.Show(QStringLiteral("TfrmDeleted"));
}

void TfrmMain::StatusBar1DblClick() {
    OpenWithShell(AppEnvironment::ProgramFolder());
}

// Asks for the present state each time. It is connected to the changes made in the user and
// password windows and also runs after a restore, so the warning disappears as soon as a password
// is set.
void TfrmMain::RefreshPasswordWarning() {
    pnlPassword->setVisible(UserAccounts::SuperAdministratorHasNoPassword());
}

void TfrmMain::pnlPasswordClick() {
    // Only the super administrator can set his own password; another user is told whom to ask.
    if (IsSuperAdministrator())
        MenuItemClick(2);
    else
        ShowTip(QStringLiteral("超级管理员的密码还是空的，任何人都能不输密码以超级管理员的身份登录。\n\n"
                               "请超级管理员登录后点击这里（或菜单“修改密码”）设置密码。"));
}

// Serves two kinds of watched widgets: the password warning reacts to a released left button, the
// status bar and its four panels to a double-click. Whatever is not handled goes on to the base
// class.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlPassword) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pnlPasswordClick();
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // Every watched widget other than the warning arrives here, so a filter installed on a further
    // widget would make its double-click open the program folder too.
    if (event->type() == QEvent::MouseButtonDblClick) {
        StatusBar1DblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::OpenHelp() {
    const QString page = AppEnvironment::DataPath(QStringLiteral("Data/Help/index.html"));
    // Checked first, so that the message can name the path where the help was expected.
    if (!QFileInfo::exists(page)) {
        ShowTip(QStringLiteral("找不到帮助文件：%1").arg(QDir::toNativeSeparators(page)));
        return;
    }
    OpenWithShell(page);
}

// Tries the programs in the order listed and stops at the first that starts. One that is found but
// fails to start does not end the search; the message appears only when none is left.
void TfrmMain::StartCalculator() {
    for (const char* program :
         {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "qalculate"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty() && UiPrompt::Current().StartProgram(path, {}))
            return;
    }
    ShowTip(
        QStringLiteral("没有找到计算器程序。\n可以安装 gnome-calculator、kcalc 或 galculator 等计算器。"));
}

// Gives the first IPv4 address of an interface that is up, running and not the loopback. With
// several such interfaces the system's order decides; without any, or with IPv6 only, the answer
// is 127.0.0.1.
QString TfrmMain::LocalAddress() {
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = face.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : face.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

// Gives the first family of the list that is installed, whatever its upper and lower case, so the
// order is the order of preference. With none of them installed the application's own font family
// is kept.
QString TfrmMain::MainFontFamily() {
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"新宋体", "NSimSun", "AR PL UMing CN", "AR PL UMing TW", "Noto Serif CJK SC",
                               "Source Han Serif SC", "WenQuanYi Micro Hei"}) {
        if (installed.contains(QString::fromUtf8(family), Qt::CaseInsensitive))
            return QString::fromUtf8(family);
    }
    return QApplication::font().family();
}
