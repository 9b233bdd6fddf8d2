#pragma once

#include "app/BaseFrm.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The login dialog: a valid user's name and password open the main window. "连接设置…" opens the window
// that says which database this workstation works on (TfrmConnectionSettings); a database that cannot be
// reached when the dialog opens is said in its tip line. In developer mode (the settings key Developer says
// "KIVA") its context menu puts the cipher key on the database file or takes it off (the file's only: not
// offered while the workstation works on a server).
class TfrmLogin : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmLogin(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QComboBox* cbbRealname = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* lblTips = nullptr;
    QPushButton* btnLogin = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnConnection = nullptr;
    QMenu* pmDeveloper = nullptr;
    QAction* miEncryptSQLite = nullptr;
    QAction* miDecryptSQLite = nullptr;

    bool IsDeveloperMode() const { return m_developerMode; }

    // "登录" / Enter.
    void ActionLoginExecute();
    // The two developer commands: tag 1 puts the key on the file, tag 2 takes it off.
    void miDeveloperClick(int tag);
    // "连接设置…": the connection window; after a save the dialog works on the database saved.
    void btnConnectionClick();

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The valid users' names from the database; the tip line says when the database cannot be reached.
    void LoadUserNames();
    void UpdateDeveloperMenu();

    bool m_developerMode = false;
};
