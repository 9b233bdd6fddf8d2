/*
 * Drives the form TfrmDeleted with mouse and key events and checks the outcome in three places:
 * the rows the grid shows, the contents of tb_ReceiptMain and the messages the session's prompt
 * has recorded. Before each test init starts a session, fills the table and only then shows the
 * form, so that its first load finds the rows. The tests tick rows through ClickRow, press a
 * button and read the table back as one blank-separated string. The time comes from the session
 * too, and the password tests depend on it.
 */
#include "helpers/ADOHelper.h"
#include "helpers/MaintenancePassword.h"
#include "receipts/DeletedFrm.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "widgets/DataGridView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ClerkActions;

namespace {

// Receipts B1 … B5 in the bin, their ticks stored as "1" (a reload must not take them for the clerk's),
// and L1 live.
void AddReceipts() {
    for (int i = 1; i <= 5; ++i) {
        QVERIFY(
            ExecSQL("insert into tb_ReceiptMain (Selected, ReceiptNO, ReceiptDate, Status, StudentName, "
                    "IsDeleted, DeleteTime, Deleter) values (1, ?, '2027-01-10 09:00:00', '正常', '学生', "
                    "1, '2027-01-11 08:00:00', '王会计')",
                    {QStringLiteral("B%1").arg(i)}));
    }
    QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, Status, StudentName) values ('L1', "
                    "'2027-01-10 09:00:00', '正常', '学生')"));
}

// Joins the first column of every row with blanks, so that one comparison covers content, order
// and count. A failing query gives "<error>", which no expected value equals; a result without
// rows gives an empty string.
QString Column(const QString& sql) {
    ResultSet rs;
    if (!GetQuery(rs, sql))
        return QStringLiteral("<error>");
    QStringList values;
    for (int r = 0; r < rs.RecordCount(); ++r)
        values << rs.Text(r, 0);
    return values.join(QLatin1Char(' '));
}

QString Binned() {
    return Column("select ReceiptNO from tb_ReceiptMain where IsDeleted = 1 order by ReceiptNO");
}

// Follows the order of the grid, not that of the table, so the callers check the sorting as well:
// freshly loaded, the bin runs from B5 down to B1.
QString Shown(const TfrmDeleted& form) {
    QStringList numbers;
    for (int r : form.tvDeleted->Model()->ShownRecords())
        numbers << form.tvDeleted->Value(r, "ReceiptNo");
    return numbers.join(QLatin1Char(' '));
}

} // namespace

class TestDeleted : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY_TEST_DATABASE(*m_session);
        AddReceipts();
        m_form = std::make_unique<TfrmDeleted>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() {
        // The form goes first, while the session it works on still exists.
        m_form.reset();
        m_session.reset();
    }

    // Ticking three receipts and restoring them brings back exactly those three, without the note of their
    // deletion; the bin lists the others. The stored ticks of the rows count for nothing.
    void restoresExactlyTheTickedReceipts() {
        QCOMPARE(Shown(*m_form), QStringLiteral("B5 B4 B3 B2 B1"));
        for (const char* number : {"B1", "B3", "B4"})
            QVERIFY(ClickRow(m_form->tvDeleted, number, Qt::LeftButton, "Selected"));
        QTest::mouseClick(m_form->btnRestore, Qt::LeftButton);
        QCOMPARE(Binned(), QStringLiteral("B2 B5"));
        // A null operand makes a whole || expression null, so coalesce turns an emptied column
        // into "-": a restored B1 reads "B1:-:-". The coalesce in the condition lets L1 in, which
        // was inserted without IsDeleted.
        QCOMPARE(
            Column("select ReceiptNO || ':' || coalesce(DeleteTime, '-') || ':' || coalesce(Deleter, '-') "
                   "from tb_ReceiptMain where coalesce(IsDeleted, 0) <> 1 order by ReceiptNO"),
            QStringLiteral("B1:-:- B3:-:- B4:-:- L1:-:-"));
        QCOMPARE(Shown(*m_form), QStringLiteral("B5 B2"));
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // After any reload nothing is ticked: restoring then asks for ticks and changes nothing.
    void aReloadLeavesNothingTicked() {
        QVERIFY(ClickRow(m_form->tvDeleted, "B2", Qt::LeftButton, "Selected"));
        QTest::mouseClick(m_form->btnRefresh, Qt::LeftButton);
        QTest::mouseClick(m_form->btnRestore, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().OnlyMessage(), QStringLiteral("请先勾选单据"));
        QCOMPARE(Binned(), QStringLiteral("B1 B2 B3 B4 B5"));
        // "全选" then "反选" leaves nothing ticked either.
        QTest::mouseClick(m_form->btnSelectAll, Qt::LeftButton);
        QTest::mouseClick(m_form->btnInvert, Qt::LeftButton);
        // The password box is empty here too, yet the message asks for ticks: these are looked at
        // before the password.
        QTest::mouseClick(m_form->btnRemove, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().Messages().size(), 2);
        QCOMPARE(m_session->Prompt().Messages().last().text, QStringLiteral("请先勾选单据"));
    }

    // Only today's whole maintenance password removes the ticked receipts for good; the box is emptied after
    // every try.
    void removesOnlyWithTodaysWholePassword_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("removed");
        // Qt Test calls a _data function before init, when m_session does not exist yet. The day
        // is therefore taken from the static default, and the rows fit only while a new session
        // starts on that same day.
        const QDate today = TestSession::DefaultNow().date();
        QTest::newRow("today's") << MaintenancePassword(today) << true;
        QTest::newRow("with blanks around") << "  " + MaintenancePassword(today) + " " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("yesterday's") << MaintenancePassword(today.addDays(-1)) << false;
        // This row and the next hold pieces of the right password, so a check for containment
        // instead of equality would wrongly accept them.
        QTest::newRow("one character of today's") << MaintenancePassword(today).mid(3, 1) << false;
        QTest::newRow("its date part") << MaintenancePassword(today).mid(2, 6) << false;
    }
    void removesOnlyWithTodaysWholePassword() {
        QFETCH(QString, typed);
        QFETCH(bool, removed);
        QVERIFY(ClickRow(m_form->tvDeleted, "B2", Qt::LeftButton, "Selected"));
        QVERIFY(ClickRow(m_form->tvDeleted, "B5", Qt::LeftButton, "Selected"));
        m_form->edtPassword->setFocus();
        TypeText(m_form->edtPassword, typed);
        QTest::mouseClick(m_form->btnRemove, Qt::LeftButton);
        QVERIFY(m_form->edtPassword->text().isEmpty());
        if (removed) {
            QCOMPARE(m_session->Prompt().OnlyMessage(), QStringLiteral("已彻底删除 2 张收据"));
            QCOMPARE(Column("select ReceiptNO from tb_ReceiptMain order by ReceiptNO"),
                     QStringLiteral("B1 B3 B4 L1"));
            QCOMPARE(Shown(*m_form), QStringLiteral("B4 B3 B1"));
        } else {
            QCOMPARE(m_session->Prompt().OnlyMessage(),
                     QStringLiteral("密码不正确，请联系客服获取正确的密码"));
            // Five receipts in the bin and L1 make 6 rows: nothing was removed.
            QCOMPARE(Column("select count(*) from tb_ReceiptMain"), QStringLiteral("6"));
            QVERIFY(m_form->edtPassword->hasFocus());
        }
    }

    // After a wrong password the next try comes a second later at the earliest; Enter in the box tries too.
    void aWrongPasswordWaitsASecond() {
        const QString password = MaintenancePassword(m_session->Now().date());
        QVERIFY(ClickRow(m_form->tvDeleted, "B1", Qt::LeftButton, "Selected"));
        m_form->edtPassword->setFocus();
        TypeText(m_form->edtPassword, QStringLiteral("guess"));
        QTest::keyClick(m_form->edtPassword, Qt::Key_Return);
        TypeText(m_form->edtPassword, password);
        // This is the right password, but the clock stands where it stood at "guess", so the try
        // is turned away for its time alone.
        QTest::keyClick(m_form->edtPassword, Qt::Key_Return);
        QCOMPARE(m_session->Prompt().Messages().size(), 2);
        QCOMPARE(m_session->Prompt().Messages().last().text,
                 QStringLiteral("密码每秒只能试一次，请稍后再试"));
        QCOMPARE(Binned(), QStringLiteral("B1 B2 B3 B4 B5"));
        m_session->SetNow(m_session->Now().addSecs(1));
        // Nothing is typed again: a try that came too early leaves its text in the box, unlike one
        // with a wrong password.
        QTest::keyClick(m_form->edtPassword, Qt::Key_Return);
        QCOMPARE(m_session->Prompt().Messages().last().text, QStringLiteral("已彻底删除 1 张收据"));
        QCOMPARE(Binned(), QStringLiteral("B2 B3 B4 B5"));
    }

private:
    // Declared before the form, so that it outlives the form even when the members are destroyed
    // without cleanup.
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<TfrmDeleted> m_form;
};

QTEST_MAIN(TestDeleted)
#include "tst_deleted.moc"
