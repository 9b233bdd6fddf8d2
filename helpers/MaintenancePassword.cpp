/*
 * Derives a password from a date and a marker pair read from the settings at each call, and puts
 * tries through a gate that remembers only the last wrong one.
 */
#include "helpers/MaintenancePassword.h"

#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"

#include <algorithm>

namespace {

// The marker pair with the given number, from the settings file.
QString MarkerPair(int number) {
    static constexpr TextSetting kPairs[] = {Setting::ServiceMarks0, Setting::ServiceMarks1,
                                             Setting::ServiceMarks2};
    const TextSetting& setting = kPairs[number];
    const QString pair = ReadSetting(setting).trimmed();
    return pair.size() == 5 ? pair : QString::fromUtf8(setting.defaultValue);
}

} // namespace

QString MaintenancePassword(const QDate& date) {
    QString reversed = date.toString(QStringLiteral("yyMMdd"));
    std::reverse(reversed.begin(), reversed.end());
    int digitSum = 0;
    for (const QChar digit : reversed)
        digitSum += digit.digitValue();
    // For 2026-12-14 the digits add up to 16, and 16 % 3 picks pair 1.
    const QString pair = MarkerPair(digitSum % 3);
    return pair.left(2) + reversed + pair.mid(2) + reversed;
}

bool CheckMaintenancePassword(const QString& text, const QDate& date) {
    const QString typed = text.trimmed();
    // An invalid date formats as empty text, which would leave the bare marker pair as the
    // password.
    return date.isValid() && !typed.isEmpty() && typed == MaintenancePassword(date);
}

MaintenancePasswordGate::Answer MaintenancePasswordGate::Try(const QString& text) {
    const QDateTime now = AppEnvironment::Now();
    // After the clock is set back the wrong try lies in the future and no longer blocks.
    if (m_lastWrongTry.isValid() && m_lastWrongTry.msecsTo(now) < 1000 && m_lastWrongTry <= now)
        return Answer::TooSoon;
    if (CheckMaintenancePassword(text, now.date())) {
        m_lastWrongTry = QDateTime();
        return Answer::Accepted;
    }
    m_lastWrongTry = now;
    return Answer::Refused;
}
