#pragma once

#include "helpers/IniHelper.h"

// Every key of section Main of the settings file, with the default that a read supplies.
// Read and write them through ReadSetting / WriteSetting so that name and default stay together.

struct TextSetting {
    const char* key;
    const char* defaultValue;
};
struct IntSetting {
    const char* key;
    int defaultValue;
};
struct BoolSetting {
    const char* key;
    bool defaultValue;
};

namespace Setting {
inline constexpr IntSetting TemplateIndex{"TemplateIndex", 0};
inline constexpr TextSetting ShortcutName{"ShortcutName", "晓舟收费宝"};
inline constexpr TextSetting Developer{"Developer", ""};
// true: the database file carries no cipher key.
inline constexpr BoolSetting DBPwdEmpty{"DBPwdEmpty", false};
// The cipher key of the database file. Never shown, logged or put into a message.
inline constexpr TextSetting DBKey{"DBKey", "Zq4rT8mW2nLx6"};
// The three marker pairs of the maintenance password (helpers/MaintenancePassword.h), each written as its
// two-character leading marker followed by its three-character middle marker. Never shown or logged.
inline constexpr TextSetting ServiceMarks0{"ServiceMarks0", "WHSFB"};
inline constexpr TextSetting ServiceMarks1{"ServiceMarks1", "KZJYQ"};
inline constexpr TextSetting ServiceMarks2{"ServiceMarks2", "XZHDM"};
inline constexpr TextSetting LastLogin{"LastLogin", "超级管理员"};
// The folder of the file last chosen in a file dialog: the next dialog starts there.
inline constexpr TextSetting LastFolder{"LastFolder", ""};
// Web links of the help menu; a link whose setting is empty is not offered.
inline constexpr TextSetting WebSite{"WebSite", ""};
inline constexpr TextSetting QQService{"QQService", ""};
inline constexpr TextSetting WangwangService{"WangwangService", ""};
inline constexpr TextSetting Paytype{"Paytype", ""};
inline constexpr TextSetting Term{"Term", ""};
inline constexpr TextSetting Payee{"Payee", ""};
inline constexpr TextSetting Accountant{"Accountant", ""};
inline constexpr TextSetting Sex{"Sex", ""};
inline constexpr BoolSetting EnabledChargeDate{"EnabledChargeDate", true};
inline constexpr BoolSetting CanEditDate{"CanEditDate", false};
inline constexpr BoolSetting StatBeginDate{"StatBeginDate", true};
inline constexpr BoolSetting StatEndDate{"StatEndDate", true};
inline constexpr BoolSetting StatPaytype{"StatPaytype", true};
inline constexpr BoolSetting StatAccountant{"StatAccountant", true};
inline constexpr BoolSetting StatPayee{"StatPayee", true};
inline constexpr BoolSetting StatCreater{"StatCreater", true};
inline constexpr BoolSetting StatInDate{"StatInDate", true};
inline constexpr BoolSetting StatTerm{"StatTerm", true};
inline constexpr BoolSetting StatStatus{"StatStatus", true};
// Backups of the database (db/DatabaseBackup): how many automatic backups are kept, whether one is made at
// the first start of a day and when the program closes after changes, and the folder they go to (empty:
// Data/Backup; a relative path is taken from the program folder).
inline constexpr IntSetting BackupKeep{"BackupKeep", 30};
inline constexpr BoolSetting BackupOnStart{"BackupOnStart", true};
inline constexpr BoolSetting BackupOnClose{"BackupOnClose", true};
inline constexpr TextSetting BackupFolder{"BackupFolder", ""};
} // namespace Setting

// Section Calibration: one key per printer, named as the system names the printer, with the value
// "dx;dy;sx;sy" (offsets in millimetres, scale factors; "." as decimal point), so that objects land where a
// pre-printed form expects them on that printer (report/ReportOutput: CalibrationFor, SetCalibrationFor).
inline const QString kCalibrationSection = QStringLiteral("Calibration");

// The currency sign of the digit boxes. Fixed: the settings file never carries another one.
inline const QString kCurrencySign = QStringLiteral("￥");

inline QString ReadSetting(const TextSetting& s) {
    return IniReadString(kMainSection, QString::fromUtf8(s.key), QString::fromUtf8(s.defaultValue));
}
inline int ReadSetting(const IntSetting& s) {
    return IniReadInteger(kMainSection, QString::fromUtf8(s.key), s.defaultValue);
}
inline bool ReadSetting(const BoolSetting& s) {
    return IniReadBool(kMainSection, QString::fromUtf8(s.key), s.defaultValue);
}
inline bool WriteSetting(const TextSetting& s, const QString& value) {
    return IniWriteString(kMainSection, QString::fromUtf8(s.key), value);
}
inline bool WriteSetting(const IntSetting& s, int value) {
    return IniWriteInteger(kMainSection, QString::fromUtf8(s.key), value);
}
inline bool WriteSetting(const BoolSetting& s, bool value) {
    return IniWriteBool(kMainSection, QString::fromUtf8(s.key), value);
}
template <typename S>
bool DeleteSetting(const S& s) {
    return IniDeleteKey(kMainSection, QString::fromUtf8(s.key));
}
