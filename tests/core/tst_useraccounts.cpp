/*
 * Exercises adding, editing, deleting, password changes and login for the users in tb_User by
 * calling UserAccounts and UserLogin, then reading the table back with queries of its own. Before
 * a test init() opens a session, adds three users beside the super administrator and sets
 * CurrentUser(); cleanup() drops the session again. The data-driven tests compare the returned
 * message and done flag first and then look at the row, the password hash or the row count. The
 * query helpers open their own ResultSet, so they show what the database holds and not what
 * UserAccounts reports.
 */
#include "app/CurrentUser.h"
#include "app/UserLogin.h"
#include "db/PasswordHash.h"
#include "helpers/ADOHelper.h"
#include "reference/UserAccounts.h"
#include "support/TestSession.h"

#include <QTest>

namespace {

// Besides the super administrator (empty password): 王会计 (管理员, "mima"), 李老师 (普通用户, "abc") and
// 赵出纳 (普通用户, "zz", 失效). The hashes are made once: each costs a noticeable moment by design.
bool AddFixtureUsers() {
    // The four texts of a user stand in the order of the insert's placeholders: name, hash, role,
    // status.
    static const QList<QStringList> users{{"王会计", PasswordHash::Hash("mima"), kRoleAdmin, kStatusValid},
                                          {"李老师", PasswordHash::Hash("abc"), kRoleUser, kStatusValid},
                                          {"赵出纳", PasswordHash::Hash("zz"), kRoleUser, kStatusInvalid}};
    for (const QStringList& u : users) {
        // The first insert that fails ends the loop with false, and the QVERIFY in init() then
        // stops the test before it runs on half a fixture.
        if (!ExecSQL("insert into tb_User ([RealName], [Password], [Power], [Status]) values (?, ?, ?, ?)",
                     {u[0], u[1], u[2], u[3]}))
            return false;
    }
    return true;
}

// Finds a user's ID by exact name. If two rows share the name, the first in ID order is taken; a
// failed query and an unknown name both give an empty string.
QString IdOf(const QString& name) {
    ResultSet rs;
    if (!GetQuery(rs, "select ID from tb_User where RealName = ? order by ID", {name}) ||
        rs.RecordCount() == 0)
        return QString();
    return rs.Text(0, 0);
}

// "name|role|status" of the row, or "(none)".
QString Row(const QString& id) {
    ResultSet rs;
    // A failed query gives the same "(none)" as an absent row. deleteRules() compares with that
    // text to see that a row is gone.
    if (!GetQuery(rs, "select RealName, Power, Status from tb_User where ID = ?", {id}) ||
        rs.RecordCount() == 0)
        return QStringLiteral("(none)");
    return rs.Text(0, 0) + "|" + rs.Text(0, 1) + "|" + rs.Text(0, 2);
}

// Checks a plain password against the stored hash with Verify(), since the column never holds the
// plain text to compare with. A failed query or an absent row counts as a wrong password.
bool PasswordIs(const QString& id, const QString& password) {
    ResultSet rs;
    return GetQuery(rs, "select Password from tb_User where ID = ?", {id}) && rs.RecordCount() == 1 &&
           PasswordHash::Verify(rs.Text(0, 0), password);
}

// Returns -1 when the query fails, so an error cannot be mistaken for an empty table.
int UserCount() {
    ResultSet rs;
    return GetQuery(rs, "select count(*) from tb_User") ? rs.Text(0, 0).toInt() : -1;
}

// Builds the user record that stands for whoever is logged in. The password stays empty, and the
// status is set to valid without reading it from the row. An unknown name gives a default TUser.
TUser LoggedIn(const QString& name) {
    ResultSet rs;
    if (!GetQuery(rs, "select ID, RealName, Power from tb_User where RealName = ?", {name}) ||
        rs.RecordCount() == 0)
        return TUser();
    return TUser{rs.Text(0, 0), rs.Text(0, 1), QString(), rs.Text(0, 2), kStatusValid};
}

} // namespace

class TestUserAccounts : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, so an edit or delete
    // in one row is not seen by the next. The order matters: the fixture needs the session's
    // database, and LoggedIn() needs the rows in it.
    void init() {
        m_session = std::make_unique<TestSession>(TestSession::SuperAdmin());
        QVERIFY_TEST_DATABASE(*m_session);
        QVERIFY(AddFixtureUsers());
        CurrentUser() = LoggedIn(QStringLiteral("超级管理员"));
    }
    // Runs after each data row, also when a check in it failed, and ends the session before init()
    // makes the next one.
    void cleanup() { m_session.reset(); }

    // By name, with role and status; the password hash stays in the database.
    void usersAreLoadedByName() {
        bool ok = false;
        const QList<TUser> users = UserAccounts::LoadUsers(&ok);
        QVERIFY(ok);
        QStringList rows;
        for (const TUser& u : users) {
            QVERIFY(u.Password.isEmpty());
            // Row() reads the user again by ID, so the loaded fields are compared with the
            // database and not with texts repeated here.
            QCOMPARE(Row(u.Id), u.Realname + "|" + u.Power + "|" + u.Status);
            rows << u.Realname;
        }
        QStringList sorted = rows;
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            // Byte order of the UTF-8 form gives 李老师 (E6…), 王会计 (E7…), 赵出纳 (E8 B5…), 超级管理员 (E8
            // B6…).
            return a.toUtf8() < b.toUtf8(); // the database's order of texts
        });
        QCOMPARE(rows, sorted);
        // Three fixture users and the super administrator; the disabled 赵出纳 is loaded as well.
        QCOMPARE(rows.size(), 4);
        // Lists are compared element by element, so the order of the roles is checked too, not
        // just their presence.
        QCOMPARE(UserAccounts::Roles(), QStringList({"普通用户", "管理员", "超级管理员"}));
        QCOMPARE(UserAccounts::Statuses(), QStringList({"有效", "失效"}));
    }

    // The last column does two jobs: a text is the row expected in Row()'s form, and "" says that
    // the add must be refused with the given message.
    void addRules_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored"); // the new row, "" when none is added

        // Blanks around both passwords go before they are compared: " 12 3" and "12 3 " both
        // become "12 3", and the blank inside stays.
        QTest::newRow("trimmed name and passwords")
            << " 张老师 "
            << " 12 3"
            << "12 3 " << kRoleAdmin << kStatusValid << "提示: 增加成功"
            << "张老师|管理员|有效";
        // The name goes in and is found again unchanged, and an empty password is accepted for a
        // new user.
        QTest::newRow("a quote is a letter like any other")
            << "O'Neil"
            << ""
            << "" << kRoleUser << kStatusInvalid << "提示: 增加成功"
            << "O'Neil|普通用户|失效";
        QTest::newRow("passwords differ")
            << "张老师"
            << "123"
            << "124" << kRoleUser << kStatusValid << "提示: 两次输入的密码不相同"
            << "";
        // The message quotes the name without its blanks, which shows that trimming comes before
        // the search for a present name.
        QTest::newRow("present name with blanks around it")
            << "  王会计 "
            << ""
            << "" << kRoleUser << kStatusValid << "提示: 用户名已存在:王会计"
            << "";
        // The search for a present name does not look at the status, so 赵出纳 stays reserved while
        // the account is disabled.
        QTest::newRow("disabled user's name is taken too")
            << "赵出纳"
            << ""
            << "" << kRoleUser << kStatusValid << "提示: 用户名已存在:赵出纳"
            << "";
        QTest::newRow("blank name") << "   "
                                    << ""
                                    << "" << kRoleUser << kStatusValid << "提示: 用户名不能为空"
                                    << "";
        QTest::newRow("a second super administrator")
            << "张老师"
            << ""
            << "" << kRoleSuper << kStatusValid << "提示: 只能存在一个【超级管理员】"
            << "";
        // A role outside the list is refused with a message of its own, different from the one for
        // the super administrator's role.
        QTest::newRow("unknown role") << "张老师"
                                      << ""
                                      << ""
                                      << "财务" << kStatusValid << "提示: 权限只能是“普通用户”或“管理员”"
                                      << "";
        QTest::newRow("unknown status") << "张老师"
                                        << ""
                                        << "" << kRoleUser << "暂停"
                                        << "提示: 状态只能是“有效”或“失效”"
                                        << "";
    }
    void addRules() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, conf);
        QFETCH(QString, power);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // Taken before the call, because the check afterwards is on the change: one row more after
        // success, the same number after a refusal.
        const int before = UserCount();
        const UserAccounts::Outcome outcome = UserAccounts::AddUser({name, password, conf, power, status});
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.done, !stored.isEmpty());
        QCOMPARE(UserCount(), before + (outcome.done ? 1 : 0));
        if (outcome.done) {
            // The name is the text before the first bar, so "张老师|管理员|有效" gives 张老师. A name that
            // contains a bar could not be used in this table.
            const QString id = IdOf(stored.section('|', 0, 0));
            QCOMPARE(Row(id), stored);
            // The typed password is trimmed here as well, since the stored hash belongs to the
            // trimmed text: " 12 3" must verify as "12 3".
            QVERIFY(PasswordIs(id, password.trimmed()));
        }
        // The result comes back in the Outcome alone; adding a user must not open a message or a
        // question.
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // For a refused edit the last two columns repeat the target's old row and old password, which
    // shows that nothing was stored, not even the fields that were acceptable.
    void editRules_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("row");         // the target's row afterwards
        QTest::addColumn<QString>("passwordNow"); // the password the target's row checks with afterwards

        const QString super = QStringLiteral("超级管理员");
        const QString done = QStringLiteral("提示: 修改成功");
        // Two blanks in the confirmation count as empty. The role still changes to 普通用户 while
        // "mima" goes on working.
        QTest::newRow("both password fields empty keep the password")
            << "王会计" << super << "王会计"
            << ""
            << "  " << kRoleUser << kStatusValid << false << done << "王会计|普通用户|有效"
            << "mima";
        // Empty password fields alone would keep the password, as in the row above; the clear flag
        // makes the empty text the new one.
        QTest::newRow("清除密码 empties it")
            << "王会计" << super << "王会计"
            << ""
            << "" << kRoleAdmin << kStatusValid << true << done << "王会计|管理员|有效"
            << "";
        QTest::newRow("清除密码 with a password typed") << "王会计" << super << "王会计"
                                                        << "neu"
                                                        << "neu" << kRoleAdmin << kStatusValid << true
                                                        << "提示: 勾选“清除密码”时，新密码和确认密码都要留空"
                                                        << "王会计|管理员|有效"
                                                        << "mima";
        QTest::newRow("new password, trimmed")
            << "李老师" << super << "李老师"
            << " neu"
            << "neu " << kRoleUser << kStatusInvalid << false << done << "李老师|普通用户|失效"
            << "neu";
        // The new name 李小姐 is acceptable by itself but is not stored either, because the differing
        // passwords refuse the edit as a whole.
        QTest::newRow("passwords differ")
            << "李老师" << super << "李小姐"
            << "neu"
            << "new" << kRoleUser << kStatusValid << false << "提示: 两次输入的密码不相同"
            << "李老师|普通用户|有效"
            << "abc";
        // Unlike an add, an edit goes through with a name that another row has. From then on the
        // name no longer identifies one row, so the checks use the ID.
        QTest::newRow("another user's name is taken")
            << "李老师" << super << " 王会计 "
            << ""
            << "" << kRoleUser << kStatusValid << false << done << "王会计|普通用户|有效"
            << "abc";
        QTest::newRow("blank name") << "李老师" << super << " "
                                    << ""
                                    << "" << kRoleUser << kStatusValid << false << "提示: 用户名不能为空"
                                    << "李老师|普通用户|有效"
                                    << "abc";
        QTest::newRow("nobody becomes super administrator")
            << "王会计" << super << "王会计"
            << ""
            << "" << kRoleSuper << kStatusValid << false << "提示: 只能存在一个【超级管理员】"
            << "王会计|管理员|有效"
            << "mima";
        // The requested 普通用户 and 失效 are passed over without an error: the edit reports success,
        // and the row keeps 超级管理员 and 有效.
        QTest::newRow("super administrator: name and password, never role or status")
            << super << super << "园长"
            << "yz"
            << "yz" << kRoleUser << kStatusInvalid << false << done << "园长|超级管理员|有效"
            << "yz";
        // Target and logged-in user are the same account here; the row "disabling another user"
        // below asks for the same status on a different account and succeeds.
        QTest::newRow("the logged-in user cannot disable himself")
            << "王会计"
            << "王会计"
            << "王会计"
            << ""
            << "" << kRoleAdmin << kStatusInvalid << false << "提示: 不能把当前登录的帐号设为失效"
            << "王会计|管理员|有效"
            << "mima";
        QTest::newRow("the logged-in user may rename himself")
            << "王会计"
            << "王会计"
            << "王主任"
            << ""
            << "" << kRoleAdmin << kStatusValid << false << done << "王主任|管理员|有效"
            << "mima";
        QTest::newRow("disabling another user")
            << "李老师"
            << "王会计"
            << "李老师"
            << ""
            << "" << kRoleUser << kStatusInvalid << false << done << "李老师|普通用户|失效"
            << "abc";
    }
    void editRules() {
        QFETCH(QString, target);
        QFETCH(QString, loggedIn);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, conf);
        QFETCH(QString, power);
        QFETCH(QString, status);
        QFETCH(bool, clear);
        QFETCH(QString, message);
        QFETCH(QString, row);
        QFETCH(QString, passwordNow);
        // The ID is looked up before the edit, since a row that renames the user could not be
        // found by its old name afterwards.
        const QString id = IdOf(target);
        const int before = UserCount();
        const UserAccounts::Outcome outcome =
            UserAccounts::EditUser(id, {name, password, conf, power, status, clear}, LoggedIn(loggedIn));
        QCOMPARE(outcome.message, message);
        // Success has a single wording for edits, so the expected flag follows from the expected
        // message and needs no column.
        QCOMPARE(outcome.done, message == QStringLiteral("提示: 修改成功"));
        QCOMPARE(Row(id), row);
        QVERIFY(PasswordIs(id, passwordNow));
        QCOMPARE(UserCount(), before);
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // Only a row that is there: none chosen, or gone in the meantime.
    void editAndDeleteNeedARow() {
        // The input would be acceptable for a real user, so the refusals below come from the ID
        // alone.
        const UserAccounts::UserInput input{"张老师", "", "", kRoleUser, kStatusValid};
        QCOMPARE(UserAccounts::EditUser(QString(), input).message,
                 QStringLiteral("提示: 请先在下面的列表中点选要修改的用户"));
        // An empty ID means that nothing was chosen and gets a hint; "999" belongs to no fixture
        // row and is reported as a failed edit.
        QCOMPARE(UserAccounts::EditUser("999", input).message, QStringLiteral("提示: 修改失败"));
        QCOMPARE(UserAccounts::DeleteUser(QString()).message,
                 QStringLiteral("提示: 请先在下面的列表中点选要删除的用户"));
        QCOMPARE(UserAccounts::DeleteUser("999").message, QStringLiteral("提示: 删除失败"));
        QCOMPARE(UserCount(), 4);
        QVERIFY(m_session->Prompt().Messages().isEmpty()); // nothing asked
    }

    void deleteRules_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<int>("answer"); // -1: no question may be asked, 0: no, 1: yes
        QTest::addColumn<QString>("message");
        QTest::newRow("confirmed") << "李老师"
                                   << "超级管理员" << 1 << "提示: 删除成功";
        QTest::newRow("declined") << "李老师"
                                  << "超级管理员" << 0 << "提示: 没有删除";
        QTest::newRow("disabled user") << "赵出纳"
                                       << "王会计" << 1 << "提示: 删除成功";
        // With -1 no answer is queued and no question may be recorded, so the refusal has to come
        // before the user is asked.
        QTest::newRow("the super administrator's row") << "超级管理员"
                                                       << "王会计" << -1 << "提示: 【超级管理员】不能删除";
        QTest::newRow("the logged-in user's own account") << "王会计"
                                                          << "王会计" << -1 << "提示: 不能删除当前登录的帐号";
    }
    void deleteRules() {
        QFETCH(QString, target);
        QFETCH(QString, loggedIn);
        QFETCH(int, answer);
        QFETCH(QString, message);
        const QString id = IdOf(target);
        const QString row = Row(id);
        // The answer must be queued first, because the question is asked inside DeleteUser().
        if (answer >= 0)
            m_session->Prompt().AnswerNextQuestion(answer == 1);
        const UserAccounts::Outcome outcome = UserAccounts::DeleteUser(id, LoggedIn(loggedIn));
        QCOMPARE(outcome.message, message);
        // Of the three answers just 1 deletes. Declining and being refused both leave the row as
        // it was read before the call.
        QCOMPARE(outcome.done, answer == 1);
        QCOMPARE(Row(id), answer == 1 ? QStringLiteral("(none)") : row);
        const auto& asked = m_session->Prompt().Messages();
        QCOMPARE(asked.size(), answer >= 0 ? 1 : 0);
        // The question has to name the user in quotation marks, so that the person answering sees
        // who is about to be deleted.
        if (answer >= 0)
            QVERIFY2(asked.first().text.contains("“" + target + "”"), qPrintable(asked.first().text));
    }

    void changePassword_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confPassword");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("passwordNow");
        const QString done = QStringLiteral("提示: 修改成功，下次登录生效");
        QTest::newRow("right old password, trimmed") << "王会计"
                                                     << " mima "
                                                     << "neu "
                                                     << " neu" << done << "neu";
        // "mimA" differs from "mima" in the case of one letter and is refused although the new
        // passwords agree.
        QTest::newRow("wrong old password, matching new ones") << "王会计"
                                                               << "mimA"
                                                               << "neu"
                                                               << "neu"
                                                               << "提示: 旧密码不正确"
                                                               << "mima";
        QTest::newRow("new ones differ") << "王会计"
                                         << "mima"
                                         << "neu"
                                         << "neu2"
                                         << "提示: 两次输入的新密码不相同"
                                         << "mima";
        // Both mistakes are made at once; the message shows that the old password is checked
        // before the new ones are compared.
        QTest::newRow("wrong old password is said first") << "王会计"
                                                          << "x"
                                                          << "neu"
                                                          << "neu2"
                                                          << "提示: 旧密码不正确"
                                                          << "mima";
        QTest::newRow("an empty new password is accepted") << "李老师"
                                                           << "abc"
                                                           << ""
                                                           << "" << done << "";
        // This account starts with an empty password, so an empty old password is the right one.
        QTest::newRow("the super administrator's first password") << "超级管理员"
                                                                  << ""
                                                                  << "Yz-2027"
                                                                  << "Yz-2027" << done << "Yz-2027";
    }
    void changePassword() {
        QFETCH(QString, user);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confPassword);
        QFETCH(QString, message);
        QFETCH(QString, passwordNow);
        const TUser me = LoggedIn(user);
        const UserAccounts::Outcome outcome =
            UserAccounts::ChangePassword({oldPassword, newPassword, confPassword}, me);
        QCOMPARE(outcome.message, message);
        // The success text goes on after 修改成功, so it is searched for and not compared as a whole.
        QCOMPARE(outcome.done, message.contains(QStringLiteral("修改成功")));
        QVERIFY(PasswordIs(me.Id, passwordNow));
        // The login routine agrees at the next login.
        QCOMPARE(UserLogin::LogIn(user, passwordNow), UserLogin::Outcome::LoggedIn);
        // A successful LogIn() replaces the current user. After a refused change this still holds
        // with the old password, which shows that the account was not locked or altered.
        QCOMPARE(CurrentUser().Id, me.Id);
    }

    // The warning stands while the valid super administrator logs in without a password.
    void superAdministratorWithoutPassword() {
        // Kept from the start, because the account is renamed to 园长 further down and its old name
        // then finds nothing.
        const QString super = IdOf(QStringLiteral("超级管理员"));
        QVERIFY(UserAccounts::SuperAdministratorHasNoPassword());
        // Another user's empty password does not count.
        QVERIFY(
            UserAccounts::EditUser(IdOf("王会计"), {"王会计", "", "", kRoleAdmin, kStatusValid, true}).done);
        // From here 王会计 has an empty password and the super administrator has one, so the next
        // check fails if the warning looks at other users.
        QVERIFY(UserAccounts::ChangePassword({"", "geheim", "geheim"}, LoggedIn("超级管理员")).done);
        QVERIFY(!UserAccounts::SuperAdministratorHasNoPassword());
        // The role 超级管理员 is accepted here because the row already has it; editRules_data() shows
        // the refusal for another user.
        QVERIFY(UserAccounts::EditUser(super, {"园长", "", "", kRoleSuper, kStatusValid, true}).done);
        QVERIFY(UserAccounts::SuperAdministratorHasNoPassword());
        QCOMPARE(UserLogin::LogIn(QStringLiteral("园长"), QString()), UserLogin::Outcome::LoggedIn);
        QCOMPARE(CurrentUser().Power, kRoleSuper);
    }

private:
    // Owned by the test object, filled by init() and emptied by cleanup(), so it is null between
    // tests.
    std::unique_ptr<TestSession> m_session;
};

// Runs the tests without a GUI application. The class with Q_OBJECT is defined in a .cpp file, so
// its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestUserAccounts)
#include "tst_useraccounts.moc"
