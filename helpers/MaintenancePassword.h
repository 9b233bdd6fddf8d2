#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The maintenance password: a password of the day that whoever services an installation gives the user. It
// guards the permanent removal of receipts in the recycle bin and the developer tools. It is never stored.
//
// Built from the date: the date written yyMMdd and reversed is R (2026-12-14 → "261214" → R "412162"); the
// sum of R's digits modulo 3 picks one of three marker pairs of the settings file (Setting::ServiceMarks0..2,
// each a two-character leading marker and a three-character middle marker); the password is leading marker,
// R, middle marker, R: 17 characters. scripts/maintenance-password.sh prints it for a day.

// The password of date with the marker pairs of the settings file (a pair that is not five characters long
// stands for its default).
QString MaintenancePassword(const QDate& date);

// True when text, with the blanks around it removed, is the whole maintenance password of date.
bool CheckMaintenancePassword(const QString& text, const QDate& date);

// Tries of the maintenance password, at most one a second after a wrong one: guessing by machine is
// pointless, a clerk who mistyped barely notices. The clock is AppEnvironment::Now().
class MaintenancePasswordGate {
public:
    enum class Answer { Accepted, Refused, TooSoon };
    // TooSoon when a wrong try was made less than a second ago: the text is then not even compared.
    Answer Try(const QString& text);
    // What the clerk is told after TooSoon.
    static QString TooSoonMessage() { return QStringLiteral("密码每秒只能试一次，请稍后再试"); }

private:
    QDateTime m_lastWrongTry;
};
