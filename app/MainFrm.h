#pragma once

#include "app/WindowRegistry.h"
#include "report/TemplateCatalogue.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QActionGroup;
class TfrmEdit;
class TfrmList;
class QLabel;
class QMenu;
class QTabWidget;

// The main window: the receipt list and the receipt editor in two tabs, the menu bar from which every other
// window is opened, and the status bar.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetList = nullptr;
    QWidget* TabSheetEdit = nullptr;

    // Menu items.
    QAction* mniUserManager = nullptr;
    QAction* N5 = nullptr;
    QAction* N27 = nullptr;
    QAction* N11 = nullptr;
    QAction* N24 = nullptr;
    QAction* mniReceiptNO = nullptr;
    QAction* miStatus = nullptr;
    QMenu* N10 = nullptr;
    QMenu* mniTemplate = nullptr;
    QAction* N21 = nullptr;
    QAction* N23 = nullptr;
    QAction* N25 = nullptr;
    // "数据维护": backups, restore, the database check.
    QMenu* mniMaintenance = nullptr;
    QAction* mniBackup = nullptr;
    QAction* mniRestore = nullptr;
    QAction* mniCheck = nullptr;
    QAction* mniBackupSettings = nullptr;
    // In their place on a server database: who backs the data up.
    QAction* mniServerBackup = nullptr;
    QAction* N19 = nullptr;
    QAction* N3 = nullptr;
    QAction* N2 = nullptr;
    QAction* N28 = nullptr;
    QAction* N26 = nullptr;
    QAction* N4 = nullptr;
    QAction* N8 = nullptr;
    QMenu* N7 = nullptr;
    QAction* N9 = nullptr;
    QAction* N1 = nullptr;
    QAction* mniAuditLog = nullptr;     // "操作日志", shown to administrators only
    QAction* mniNumberReport = nullptr; // "号码核对"
    QAction* N12 = nullptr;
    QAction* QQ1 = nullptr;
    QAction* N14 = nullptr;
    QAction* N6 = nullptr;

    // Status bar panels.
    QLabel* pnlUser = nullptr;
    QLabel* pnlAddress = nullptr;
    QLabel* pnlDatabase = nullptr;
    QLabel* pnlFolder = nullptr;
    // Red while the super administrator can log in without a password; a click opens "修改密码".
    QLabel* pnlPassword = nullptr;

    WindowRegistry& Windows() { return m_windows; }
    // The receipt editor in the tab "新增单据".
    TfrmEdit* Editor() const { return m_edit; }
    // The receipt list in the tab "历史记录".
    TfrmList* List() const { return m_list; }
    // Puts a window into a tab, borderless and filling it.
    void SetTabPage(QWidget* tab, QWidget* page);
    // The template designer, opened by "修改当前模板" (tag 8) with the current template's file; the item
    // stays disabled until a designer is set.
    void SetTemplateCommands(std::function<void(const QString& templatePath)> editTemplate);

    // Rebuilds the catalogue under "切换当前模板" from the template folder: one radio item per template,
    // captioned with its name and tagged with its position; the item at [Main] TemplateIndex is ticked (an
    // index past the end is reset to 0 and written back). Run at creation and by "刷新模板列表" (tag 9).
    void LoadTemplateList();
    // A catalogue item chosen: it becomes the current template, written to the settings file at once.
    void TemplateItemClick(QAction* item);
    // The catalogue's names and current index as last loaded.
    const QStringList& TemplateNames() const { return m_templateNames; }
    int TemplateIndex() const { return m_templateIndex; }
    // The current template's file, or why there is none.
    TemplateCatalogue::Choice CurrentTemplate() const;

    void MenuItemClick(int tag);
    void miStatusClick();
    void N1Click();
    void StatusBar1DblClick();
    // Puts the interface texts on the main window, the receipt list (with its grid) and the receipt editor
    // again, after one of them was changed.
    void ApplyInterfaceTexts();
    // "修改文字" for a caption of the receipt editor: its column of tb_Translate and the text it shows.
    void EditInterfaceText(const QString& field, const QString& text);
    // Shows pnlPassword while the super administrator's password is empty, hides it otherwise.
    void RefreshPasswordWarning();
    void pnlPasswordClick();

    // The automatic backup of the first start of a day, when one is due ([Main] BackupOnStart).
    void RunStartBackup();
    // After a restore: the list and the editor show the restored data, the windows made from the menu are
    // closed (the next choice makes them anew), and the data counts as unchanged since the start.
    void ReloadAfterRestore();

    // The first IPv4 address of a running network interface other than the loopback one.
    static QString LocalAddress();
    // "新宋体" where installed, otherwise a Chinese serif face that is.
    static QString MainFontFamily();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing after changes makes the automatic backup ([Main] BackupOnClose) first.
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddWindowItem(QMenuBar* bar, const QString& objectName, const QString& caption, int tag);
    void UpdateMenuAvailability();
    void OpenHelp();
    void StartCalculator();

    void ConnectEditor();
    // The five name-list windows; after a change of a list its pickers on the editor and the list are
    // filled again.
    void RegisterNameLists();
    void RefillNamePickers(const QString& table);
    void BuildMaintenanceMenu(QMenuBar* bar);

    WindowRegistry m_windows;
    TfrmEdit* m_edit = nullptr;
    TfrmList* m_list = nullptr;
    QHash<int, QString> m_windowOfTag;
    QHash<QAction*, QString> m_windowOfItem;
    std::function<void(const QString&)> m_editTemplate;
    QActionGroup* m_templateItems = nullptr;
    QStringList m_templateNames;
    int m_templateIndex = 0;
    // DatabaseSession::ChangeCount() when the data was last known to be backed up or unchanged.
    qint64 m_changesAtStart = 0;
};
