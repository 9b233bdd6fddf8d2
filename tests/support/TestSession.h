#pragma once

#include "app/CurrentUser.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDateTime>

// Everything a window test starts from, in one object: a temporary program folder with a fresh database,
// a scripted prompt answering the message boxes, a fixed clock that can be moved, a logged-in user, and an
// empty current receipt and pupil. All of it is put back when the session ends, so one test cannot leak
// into the next. Typical use: `m_session = std::make_unique<TestSession>();` in init(), reset in cleanup().
class TestSession {
public:
    explicit TestSession(TUser user = Admin(), QDateTime now = DefaultNow());
    ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    bool IsValid() const { return m_db.IsValid(); }
    QString Error() const { return m_db.Error(); }
    QString SkipReason() const { return m_db.SkipReason(); }
    TestDatabase& Database() { return m_db; }
    ScriptedPrompt& Prompt() { return m_prompt; }
    QString Path() const { return m_db.Path(); }

    // The clock every part of the program reads.
    QDateTime Now() const { return m_now; }
    void SetNow(const QDateTime& now) { m_now = now; }

    static TUser Admin() { return TUser{"1", "王会计", QString(), kRoleAdmin, kStatusValid}; }
    static TUser SuperAdmin() { return TUser{"1", "超级管理员", QString(), kRoleSuper, kStatusValid}; }
    static TUser Ordinary() { return TUser{"2", "李出纳", QString(), kRoleUser, kStatusValid}; }
    static QDateTime DefaultNow() { return QDateTime(QDate(2027, 1, 15), QTime(10, 0, 0)); }

private:
    TestDatabase m_db;
    ScriptedPrompt m_prompt;
    QDateTime m_now;
};
