// Several workstations on one database: other processes (workstation_driver, the program's editor worked as
// a clerk works it) save and change receipts while this one does.

#include "app/MainFrm.h"
#include "helpers/ADOHelper.h"
#include "receipts/EditFrm.h"
#include "receipts/ListFrm.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "support/Workstations.h"
#include "widgets/DataGridView.h"
#include "widgets/LookupComboBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace ClerkActions;

namespace {

QString Stored(const QString& sql, const SqlParams& params = {}) {
    ResultSet rs;
    return GetQuery(rs, sql, params) && rs.RecordCount() > 0 ? rs.Text(0, 0) : QStringLiteral("<none>");
}

// Address|Item1|DataEditCount of a receipt.
QString ChangedColumns(const QString& number) {
    ResultSet rs;
    if (!GetQuery(rs, "select Address, Item1, DataEditCount from tb_ReceiptMain where ReceiptNO = ?",
                  {number}) ||
        rs.RecordCount() == 0)
        return QStringLiteral("<none>");
    return QStringLiteral("%1|%2|%3")
        .arg(rs.AsString("Address"))
        .arg(rs.AsFloat("Item1"))
        .arg(rs.AsInteger("DataEditCount"));
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY_TEST_DATABASE(*m_session);
    }
    void cleanup() { m_session.reset(); }

    // Two workstations each save 1,000 receipts through the editor at the same time: every receipt is
    // stored under a number of its own, and neither clerk sees an error.
    void twoWorkstationsSavingAtOnceNeverShareANumber() {
        Workstations others(QStringLiteral(WORKSTATION_DRIVER_PATH), m_session->Path(),
                            {{"save", "1000", "甲"}, {"save", "1000", "乙"}});
        QVERIFY(others.Go());
        const QStringList outcome = others.Finish();
        QVERIFY2(outcome.size() == 2 && outcome[0].startsWith("saved 1000 in ") &&
                     outcome[1].startsWith("saved 1000 in "),
                 qPrintable(outcome.join(u'\n')));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("2000"));
        QCOMPARE(Stored("select count(distinct ReceiptNO) from tb_ReceiptMain"), QStringLiteral("2000"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain where StudentName like '甲-%'"),
                 QStringLiteral("1000"));
        QCOMPARE(Stored("select count(distinct StudentName) from tb_ReceiptMain"), QStringLiteral("2000"));
        QCOMPARE(Stored("select count(*) from tb_Student"), QStringLiteral("2000"));
    }

    // The clerk here opens a receipt; another workstation changes it; the clerk's change is refused with
    // what happened, nothing of the other's change is lost, and once reopened the receipt changes as usual.
    void aChangeMadeElsewhereMeanwhileIsNeverOverwritten() {
        TfrmMain main;
        main.resize(1200, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TfrmEdit& editor = *main.Editor();
        TfrmList& list = *main.List();
        main.PageControl1->setCurrentIndex(1);
        editor.cbbStudentName->SetText(QStringLiteral("小明"));
        editor.edtItem[0]->setText(QStringLiteral("1000"));
        QTest::mouseClick(editor.btnSave, Qt::LeftButton);
        const QString number = editor.SavedReceiptNo();
        QVERIFY(!number.isEmpty());
        m_session->Prompt().Clear();

        QVERIFY(DoubleClickRow(list.tvList, number));
        QVERIFY(editor.IsModifying());
        {
            Workstations other(QStringLiteral(WORKSTATION_DRIVER_PATH), m_session->Path(),
                               {{"modify", number, "新地址 8 号"}});
            QVERIFY(other.Go());
            QCOMPARE(other.Finish(), QStringList{"modified"});
        }
        editor.edtItem[0]->setFocus();
        editor.edtItem[0]->selectAll();
        QTest::keyClicks(editor.edtItem[0], "1500");
        QTest::mouseClick(editor.btnEdit, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().Messages().size(), 1);
        const QString told = m_session->Prompt().Messages().first().text;
        QVERIFY2(told.startsWith(
                     QStringLiteral("收据 %1 已被修改过（修改人：另一台电脑，修改时间：").arg(number)) &&
                     told.contains(QStringLiteral("这次的修改没有保存")),
                 qPrintable(told));
        QVERIFY(editor.IsModifying());
        QCOMPARE(editor.edtItem[0]->text(), QStringLiteral("1500"));
        QCOMPARE(ChangedColumns(number), QStringLiteral("新地址 8 号|1000|1"));

        // Cancelled, refreshed and opened again, the receipt as stored now takes the change.
        m_session->Prompt().Clear();
        QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
        QTest::mouseClick(list.btnRefresh, Qt::LeftButton);
        QVERIFY(DoubleClickRow(list.tvList, number));
        QCOMPARE(editor.edtAddress->text(), QStringLiteral("新地址 8 号"));
        editor.edtItem[0]->setFocus();
        editor.edtItem[0]->selectAll();
        QTest::keyClicks(editor.edtItem[0], "1500");
        QTest::mouseClick(editor.btnEdit, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().OnlyMessage(), QStringLiteral("修改成功"));
        QCOMPARE(ChangedColumns(number), QStringLiteral("新地址 8 号|1500|2"));
    }

private:
    std::unique_ptr<TestSession> m_session;
};

QTEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
