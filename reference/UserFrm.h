#pragma once

#include "app/BaseFrm.h"
#include "app/CurrentUser.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StringGrid;

// The user manager ("用户管理"): the users with their roles and statuses, added, changed and deleted by the
// super administrator. A row click puts the user into the fields; "修改" and "删除" act only on that row.
// The rules live in UserAccounts; this window only reads its fields and shows the answers in lblMsg.
// After every change it emits usersChanged(), which the main window connects to what depends on the users
// (the warning about the super administrator's empty password).
class TfrmUser : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmUser(QWidget* parent = nullptr);

    QLabel* lblNote = nullptr;
    QGroupBox* grpEdit = nullptr;
    QLineEdit* edtRealname = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtConfPassword = nullptr;
    QCheckBox* chkClearPassword = nullptr;
    QComboBox* cbbPower = nullptr;
    QComboBox* cbbStatus = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnAdd = nullptr;
    QGroupBox* grpUsers = nullptr;
    StringGrid* sg = nullptr;

    // The user chosen in the grid (empty Id after a clean).
    const TUser& EditedUser() const { return m_user; }

    // Reads the users into the grid and the count into the group caption.
    void LoadUsers();
    void sgClick(int row);
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    // Empties the fields and goes back to adding a user.
    void btnCancelClick();
    // A role chosen in the picker: "超级管理员" is refused and the picker put back.
    void cbbPowerChange();

signals:
    void usersChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowOutcome(bool done, const QString& message);

    TUser m_user;
};
