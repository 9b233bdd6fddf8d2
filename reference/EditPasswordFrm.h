#pragma once

#include "app/BaseFrm.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "修改密码": the logged-in user changes his own password (UserAccounts::ChangePassword); the new password
// counts from the next login. The fields keep what was typed between uses. After a change it emits
// passwordChanged(), which the main window connects to the warning about the super administrator's empty
// password.
class TfrmEditPassword : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmEditPassword(QWidget* parent = nullptr);

    QLineEdit* edtOldPassword = nullptr;
    QLineEdit* edtNewPassword = nullptr;
    QLineEdit* edtConfPassword = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnClose = nullptr;

    // "修改" / Enter.
    void btnEditClick();
    void btnCloseClick();

signals:
    void passwordChanged();
};
