#pragma once

#include "app/BaseFrm.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The login dialog: a valid user's name and password open the main window. In developer mode (the settings
// key Developer says "KIVA") its context menu puts the cipher key on the database file or takes it off.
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
    QMenu* pmDeveloper = nullptr;
    QAction* miEncryptSQLite = nullptr;
    QAction* miDecryptSQLite = nullptr;

    bool IsDeveloperMode() const { return m_developerMode; }

    // "登录" / Enter.
    void ActionLoginExecute();
    // The two developer commands: tag 1 puts the key on the file, tag 2 takes it off.
    void miDeveloperClick(int tag);

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void LoadUserNames();
    void UpdateDeveloperMenu();

    bool m_developerMode = false;
};
