#include "app/CurrentUser.h"
#include "app/LoginFrm.h"
#include "app/MainFrm.h"
#include "db/PasswordHash.h"
#include "helpers/ADOHelper.h"
#include "receipts/EditFrm.h"
#include "reference/EditPasswordFrm.h"
#include "reference/UserFrm.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "widgets/StringGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace ClerkActions;

namespace {

// Besides the super administrator (no password yet): 王会计 (管理员, "mima") and 李老师 (普通用户, "abc").
// The hashes are made once: each costs a noticeable moment by design.
bool AddFixtureUsers() {
    static const QString mima = PasswordHash::Hash("mima");
    static const QString abc = PasswordHash::Hash("abc");
    return ExecSQL("insert into tb_User ([RealName], [Password], [Power], [Status]) values (?, ?, ?, ?)",
                   {QStringLiteral("王会计"), mima, kRoleAdmin, kStatusValid}) &&
           ExecSQL("insert into tb_User ([RealName], [Password], [Power], [Status]) values (?, ?, ?, ?)",
                   {QStringLiteral("李老师"), abc, kRoleUser, kStatusValid});
}

TUser UserRow(const QString& name) {
    ResultSet rs;
    if (!GetQuery(rs, "select ID, RealName, Power, Status from tb_User where RealName = ? order by ID",
                  {name}) ||
        rs.RecordCount() == 0)
        return TUser();
    return TUser{rs.Text(0, 0), rs.Text(0, 1), QString(), rs.Text(0, 2), rs.Text(0, 3)};
}

int UserCount() {
    ResultSet rs;
    return GetQuery(rs, "select count(*) from tb_User") ? rs.Text(0, 0).toInt() : -1;
}

// Picks an entry of a drop-down as a clerk does: opens it with the mouse and clicks the entry.
bool ChooseInPicker(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    if (index < 0 || !box->isEnabled())
        return false;
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* view = box->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return false;
    // The list takes no click as quick as a double click after it opened (that is the opening click).
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect rect = view->visualRect(view->model()->index(index, box->modelColumn()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

// Clicks a tick box where a clerk does: on its box (the widget may be wider than its caption).
void ClickTickBox(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect tick = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, tick.center());
}

// Replaces the text of a box as a clerk does: select everything, type over it.
void Retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    TypeText(box, text);
}

} // namespace

class TestUsers : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>(TestSession::SuperAdmin());
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
        QVERIFY(AddFixtureUsers());
        CurrentUser().Id = UserRow(QStringLiteral("超级管理员")).Id;
    }
    void cleanup() { m_session.reset(); }

    // The screen, and which buttons and pickers a row click and a clean leave usable.
    void screenAndButtonStates() {
        TfrmUser form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("用户管理"));
        QCOMPARE(form.lblNote->text(),
                 QStringLiteral(
                     "1、只有【超级管理员】权限才能进入到本界面；2、只有【管理员】权限才能修改删除单据"));
        QCOMPARE(form.edtPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(form.edtConfPassword->echoMode(), QLineEdit::Password);
        QStringList roles, statuses;
        for (int i = 0; i < form.cbbPower->count(); ++i)
            roles << form.cbbPower->itemText(i);
        for (int i = 0; i < form.cbbStatus->count(); ++i)
            statuses << form.cbbStatus->itemText(i);
        QCOMPARE(roles, QStringList({"普通用户", "管理员", "超级管理员"}));
        QCOMPARE(statuses, QStringList({"有效", "失效"}));
        // 取消, 删除, 修改, 增加 from left to right.
        QVERIFY(form.btnCancel->x() < form.btnDelete->x() && form.btnDelete->x() < form.btnEdit->x() &&
                form.btnEdit->x() < form.btnAdd->x());
        QStringList headers;
        for (int c = 0; c < form.sg->columnCount(); ++c)
            headers << form.sg->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, QStringList({"序号", "ID", "用户名", "权限", "状态"}));
        QVERIFY(form.sg->isColumnHidden(1));
        QCOMPARE(form.sg->columnWidth(2), 200);
        QCOMPARE(form.grpUsers->title(), QStringLiteral("用户: 3"));
        QCOMPARE(form.sg->rowCount(), 3);

        const auto states = [&] {
            return QList<bool>{form.cbbPower->isEnabled(),         form.cbbStatus->isEnabled(),
                               form.chkClearPassword->isEnabled(), form.btnAdd->isEnabled(),
                               form.btnEdit->isEnabled(),          form.btnDelete->isEnabled(),
                               form.btnCancel->isEnabled()};
        };
        const QList<bool> adding{true, true, false, true, false, false, true};
        QCOMPARE(states(), adding); // nothing chosen yet: only a new user can be added

        QVERIFY(ClickGridRow(form.sg, 2, "王会计"));
        QCOMPARE(form.edtRealname->text(), QStringLiteral("王会计"));
        QCOMPARE(form.cbbPower->currentText(), kRoleAdmin);
        QCOMPARE(form.cbbStatus->currentText(), kStatusValid);
        QCOMPARE(form.EditedUser().Id, UserRow("王会计").Id);
        QCOMPARE(states(), QList<bool>({true, true, true, false, true, true, true}));

        QVERIFY(ClickGridRow(form.sg, 2, "超级管理员"));
        QCOMPARE(form.cbbPower->currentText(), kRoleSuper);
        QVERIFY(m_session->Prompt().Messages().isEmpty()); // showing his role is no choice of the clerk's
        QCOMPARE(states(), QList<bool>({false, false, true, false, true, false, true}));

        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
        QCOMPARE(states(), adding);
        QVERIFY(form.edtRealname->text().isEmpty());
        QCOMPARE(form.cbbPower->currentText(), kRoleUser);
        QVERIFY(form.EditedUser().Id.isEmpty());
    }

    // Choosing 超级管理员 puts the picker back (to the chosen user's role, or 普通用户) and never stores it.
    void theSuperAdministratorRoleIsNeverGiven() {
        TfrmUser form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TypeText(form.edtRealname, QStringLiteral("张老师"));
        QVERIFY(ChooseInPicker(form.cbbPower, kRoleSuper));
        QCOMPARE(m_session->Prompt().OnlyMessage(), QStringLiteral("只能存在一个【超级管理员】"));
        QCOMPARE(form.cbbPower->currentText(), kRoleUser);
        QTest::mouseClick(form.btnAdd, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 增加成功"));
        QCOMPARE(UserRow("张老师").Power, kRoleUser);
        QCOMPARE(form.grpUsers->title(), QStringLiteral("用户: 4"));

        m_session->Prompt().Clear();
        QVERIFY(ClickGridRow(form.sg, 2, "王会计"));
        QVERIFY(ChooseInPicker(form.cbbPower, kRoleUser));
        QVERIFY(ChooseInPicker(form.cbbPower, kRoleSuper));
        QCOMPARE(m_session->Prompt().Messages().size(), 1);
        QCOMPARE(form.cbbPower->currentText(), kRoleAdmin); // back to his stored role
        QTest::mouseClick(form.btnEdit, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 修改成功"));
        QCOMPARE(UserRow("王会计").Power, kRoleAdmin);
    }

    // A disabled user cannot log in; a role change leaves the password as it was (both fields empty);
    // "清除密码" empties it on purpose. Each is checked through the real login dialog.
    void statusRoleAndPasswordAtTheNextLogin() {
        TfrmUser form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(ClickGridRow(form.sg, 2, "李老师"));
        QVERIFY(ChooseInPicker(form.cbbStatus, kStatusInvalid));
        QTest::mouseClick(form.btnEdit, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 修改成功"));
        QVERIFY(!LogsIn("李老师", "abc"));

        QVERIFY(ClickGridRow(form.sg, 2, "王会计"));
        QVERIFY(ChooseInPicker(form.cbbPower, kRoleUser));
        QTest::mouseClick(form.btnEdit, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 修改成功"));
        QVERIFY(!LogsIn("王会计", ""));
        QVERIFY(LogsIn("王会计", "mima"));
        QCOMPARE(m_loggedIn.Power, kRoleUser);

        QVERIFY(ClickGridRow(form.sg, 2, "王会计"));
        ClickTickBox(form.chkClearPassword);
        QVERIFY(form.chkClearPassword->isChecked());
        QTest::mouseClick(form.btnEdit, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 修改成功"));
        QVERIFY(!form.chkClearPassword->isChecked()); // cleaned with the rest
        QVERIFY(!LogsIn("王会计", "mima"));
        QVERIFY(LogsIn("王会计", ""));
    }

    // He renames himself and sets his password; his role and status stay, his row cannot be deleted.
    void theSuperAdministratorsOwnRow() {
        TfrmUser form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString id = UserRow("超级管理员").Id;
        QVERIFY(ClickGridRow(form.sg, 2, "超级管理员"));
        QVERIFY(!ChooseInPicker(form.cbbStatus, kStatusInvalid)); // disabled
        Retype(form.edtRealname, QStringLiteral("园长"));
        TypeText(form.edtPassword, QStringLiteral("yz27"));
        TypeText(form.edtConfPassword, QStringLiteral("yz27"));
        QTest::mouseClick(form.btnDelete, Qt::LeftButton); // disabled: nothing happens
        QCOMPARE(UserCount(), 3);
        QTest::mouseClick(form.btnEdit, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 修改成功"));
        const TUser stored = UserRow("园长");
        QCOMPARE(stored.Id, id);
        QCOMPARE(stored.Power, kRoleSuper);
        QCOMPARE(stored.Status, kStatusValid);
        QVERIFY(form.sg->RowOf(2, "园长") >= 0);
        QVERIFY(!LogsIn("园长", ""));
        QVERIFY(LogsIn("园长", "yz27"));
        QCOMPARE(m_loggedIn.Power, kRoleSuper);
        QVERIFY(m_session->Prompt().Messages().isEmpty()); // the delete asked nothing
    }

    // Names are trimmed before the test for a present name; a change may take another user's name.
    void namesOnAddAndOnChange() {
        TfrmUser form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TypeText(form.edtRealname, QStringLiteral("  王会计 "));
        QTest::mouseClick(form.btnAdd, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 用户名已存在:王会计"));
        QCOMPARE(UserCount(), 3);
        TypeText(form.edtPassword, QStringLiteral("a"));
        Retype(form.edtRealname, QStringLiteral("张老师"));
        QTest::mouseClick(form.btnAdd, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 两次输入的密码不相同"));

        QVERIFY(ClickGridRow(form.sg, 2, "李老师"));
        Retype(form.edtRealname, QStringLiteral("王会计"));
        form.edtPassword->clear();
        QTest::mouseClick(form.btnEdit, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 修改成功"));
        QCOMPARE(form.grpUsers->title(), QStringLiteral("用户: 3"));
        int named = 0;
        for (int r = 0; r < form.sg->rowCount(); ++r)
            named += form.sg->Text(r, 2) == QStringLiteral("王会计") ? 1 : 0;
        QCOMPARE(named, 2);
    }

    // Deleting asks first; no deletes nothing, yes deletes the chosen row.
    void deletingAsksFirst() {
        TfrmUser form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(ClickGridRow(form.sg, 2, "李老师"));
        m_session->Prompt().AnswerNextQuestion(false);
        QTest::mouseClick(form.btnDelete, Qt::LeftButton);
        QVERIFY(m_session->Prompt().OnlyMessage().contains(QStringLiteral("确定要删除用户“李老师”")));
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 没有删除"));
        QCOMPARE(UserCount(), 3);
        m_session->Prompt().AnswerNextQuestion(true);
        QTest::mouseClick(form.btnDelete, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 删除成功"));
        QVERIFY(UserRow("李老师").Id.isEmpty());
        QCOMPARE(form.grpUsers->title(), QStringLiteral("用户: 2"));
        QVERIFY(!form.btnDelete->isEnabled());
    }

    // The logged-in user changes his password: the old one must be right, the new one counts at the next
    // login, the login of the moment is left alone.
    void passwordWindow() {
        CurrentUser() = UserRow("王会计");
        CurrentUser().Status = kStatusValid;
        const TUser before = CurrentUser();
        TfrmEditPassword form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("修改密码"));
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示"));
        for (QLineEdit* box : {form.edtOldPassword, form.edtNewPassword, form.edtConfPassword})
            QCOMPARE(box->echoMode(), QLineEdit::Password);
        QVERIFY(form.btnEdit->isDefault());

        const auto typeAll = [&](const QString& oldOne, const QString& newOne, const QString& conf) {
            for (QLineEdit* box : {form.edtOldPassword, form.edtNewPassword, form.edtConfPassword})
                box->clear();
            TypeText(form.edtOldPassword, oldOne);
            TypeText(form.edtNewPassword, newOne);
            TypeText(form.edtConfPassword, conf);
            form.edtConfPassword->setFocus();
            QTest::keyClick(form.edtConfPassword, Qt::Key_Return); // Enter presses 修改
        };
        typeAll("wrong", "neu", "neu");
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 旧密码不正确"));
        typeAll("mima", "neu", "new");
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 两次输入的新密码不相同"));
        QVERIFY(LogsIn("王会计", "mima"));
        typeAll("mima", "neu", "neu");
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 修改成功，下次登录生效"));
        QCOMPARE(CurrentUser().Id, before.Id);
        QCOMPARE(CurrentUser().Power, before.Power);
        QVERIFY(!LogsIn("王会计", "mima"));
        QVERIFY(LogsIn("王会计", "neu"));

        QTest::mouseClick(form.btnClose, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        form.show();
        QCOMPARE(form.edtNewPassword->text(), QStringLiteral("neu")); // kept between uses
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // The main window: the red warning while the super administrator has no password; a click opens the
    // password window for him and tells anybody else whom to ask; it goes once a password is set.
    void emptySuperAdministratorPasswordIsShown() {
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.pnlPassword->isVisible());
        QCOMPARE(main.pnlPassword->text(), QStringLiteral("尚未设置超级管理员密码"));
        QCOMPARE(main.pnlPassword->palette().color(QPalette::WindowText), QColor(Qt::red));
        QTest::mouseClick(main.pnlPassword, Qt::LeftButton);
        auto* form = qobject_cast<TfrmEditPassword*>(main.Windows().Existing("TfrmEditPassword"));
        QVERIFY(form && form->isVisible());
        TypeText(form->edtNewPassword, QStringLiteral("Yz-27"));
        TypeText(form->edtConfPassword, QStringLiteral("Yz-27"));
        QTest::mouseClick(form->btnEdit, Qt::LeftButton);
        QCOMPARE(form->lblMsg->text(), QStringLiteral("提示: 修改成功，下次登录生效"));
        QVERIFY(!main.pnlPassword->isVisible());

        // Emptied again in the user manager (the way there: the creator's name in the receipt editor).
        QTest::mouseClick(main.Editor()->lblCreatorName, Qt::LeftButton);
        auto* users = qobject_cast<TfrmUser*>(main.Windows().Existing("TfrmUser"));
        QVERIFY(users && users->isVisible());
        QVERIFY(ClickGridRow(users->sg, 2, "超级管理员"));
        ClickTickBox(users->chkClearPassword);
        QTest::mouseClick(users->btnEdit, Qt::LeftButton);
        QCOMPARE(users->lblMsg->text(), QStringLiteral("提示: 修改成功"));
        QVERIFY(main.pnlPassword->isVisible());
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    void otherUsersAreToldWhomToAsk() {
        CurrentUser() = UserRow("王会计");
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.pnlPassword->isVisible());
        QTest::mouseClick(main.pnlPassword, Qt::LeftButton);
        QVERIFY(m_session->Prompt().OnlyMessage().contains(QStringLiteral("请超级管理员登录后")));
        QVERIFY(!main.Windows().Existing("TfrmEditPassword"));
        QVERIFY(ExecSQL("update tb_User set Password = ? where Power = ?",
                        {PasswordHash::Hash("x"), kRoleSuper}));
        TfrmMain later;
        QVERIFY(later.pnlPassword->isHidden());
    }

private:
    // Logs in through the real login dialog (name and password typed, Enter); the session's user is put back.
    bool LogsIn(const QString& name, const QString& password) {
        const TUser session = CurrentUser();
        m_session->Prompt().Clear();
        TfrmLogin login;
        login.show();
        login.cbbRealname->setEditText(name);
        login.edtPassword->setFocus();
        TypeText(login.edtPassword, password);
        QTest::keyClick(login.edtPassword, Qt::Key_Return);
        const bool in = login.result() == QDialog::Accepted;
        m_loggedIn = CurrentUser();
        CurrentUser() = session;
        m_session->Prompt().Clear();
        return in;
    }

    std::unique_ptr<TestSession> m_session;
    TUser m_loggedIn;
};

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
