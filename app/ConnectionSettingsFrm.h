#pragma once

#include "app/BaseFrm.h"
#include "app/ConnectionSettings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "连接设置", opened from the login dialog: which database this workstation works on, 单机版 (the database
// file beside the program) or 网络版 (a database server several workstations share: its address, port,
// database and login). "测试连接" tries the values as typed, before anything is saved; "保存" (Enter,
// Ctrl+S) writes them into the settings file and closes the window. The program keeps no password: a
// password typed here is used for the test and, if the clerk agrees, written into the password file that
// libpq reads (PasswordFile), never into the settings file.
class TfrmConnectionSettings : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmConnectionSettings(QWidget* parent = nullptr);

    // What the boxes say now.
    ConnectionSettings::Values TypedValues() const;

    void btnTestClick();
    // True when the settings were written (the window then closes with the OK result).
    bool btnSaveClick();

    QComboBox* cbbKind = nullptr;
    QLineEdit* edtHost = nullptr;
    QSpinBox* spnPort = nullptr;
    QLineEdit* edtDatabase = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* lblKind = nullptr;         // what the chosen kind means
    QLabel* lblPasswordFile = nullptr; // where the password goes, and whether it is there
    QPushButton* btnTest = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void ShowValues(const ConnectionSettings::Values& values);
    // The server boxes follow the kind; the notes follow what is typed.
    void UpdateState();
    // Offers to write the typed password into the password file; false when writing it failed.
    bool OfferPasswordFile(const ServerAddress& server);
};
