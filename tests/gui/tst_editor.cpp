#include "app/CurrentUser.h"
#include "app/MainFrm.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/SettingKeys.h"
#include "receipts/EditFrm.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptNoFrm.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "widgets/CheckComboBox.h"
#include "widgets/LookupComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

namespace {

QDateTime g_now(QDate(2026, 12, 14), QTime(9, 30, 5));

QStringList Digits(const TfrmEdit& editor, int item) {
    QStringList digits;
    for (QLabel* label : editor.lblDigit[item])
        digits << label->text();
    return digits;
}

QString Stored(const QString& sql, const SqlParams& params = {}) {
    ResultSet rs;
    return GetQuery(rs, sql, params) && rs.RecordCount() > 0 ? rs.Text(0, 0) : QStringLiteral("<none>");
}

void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

} // namespace

class TestEditor : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        g_now = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5));
        AppEnvironment::SetClock([] { return g_now; });
        CurrentUser() = TUser{"1", "超级管理员", QString(), kRoleSuper, kStatusValid};
        CurrentReceipt() = TReceiptMain();
        QVERIFY(ExecSQL(
            "insert into tb_Grade (Name, Price1, Price2, Discount) values ('大班', 1200, 300.5, 100)"));
        QVERIFY(
            ExecSQL("insert into tb_Student (Grade, StudentName, Sex, InDate, FatherPhone, Address) values "
                    "('小一班', '王小明', '男', '2025-09-01', '13800138000', '幸福路1号')"));
        m_editor = std::make_unique<TfrmEdit>();
        m_editor->hooks.reloadList = [this] { ++m_reloads; };
        m_editor->hooks.printReceipt = [this](bool preview) { m_prints << preview; };
        m_editor->resize(1100, 800);
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    }
    void cleanup() {
        m_editor.reset();
        AppEnvironment::SetClock({});
        m_prompt.reset();
        m_db.reset();
        m_reloads = 0;
        m_prints.clear();
    }

    // Showing fills the lists, the first class's prices, today's dates and the next number.
    void showingPreparesANewReceipt() {
        TfrmEdit& e = *m_editor;
        QCOMPARE(e.cbbGrade->currentText(), QStringLiteral("小一班"));
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1800"));
        QCOMPARE(e.edtItem[1]->text(), QStringLiteral("450"));
        QCOMPARE(e.edtDiscount->text(), QStringLiteral("0"));
        QCOMPARE(e.edtTotal->text(), QStringLiteral("2700"));
        QCOMPARE(e.edtActual->text(), QStringLiteral("2700"));
        QCOMPARE(e.edtPrepay->text(), QStringLiteral("2700"));
        QCOMPARE(e.edtUnpay->text(), QStringLiteral("0"));
        QCOMPARE(e.lblReceiptNo->text(), QStringLiteral("2612140001"));
        QCOMPARE(e.cbbStatus->currentText(), QStringLiteral("正常"));
        QCOMPARE(e.lblCreatorName->text(), QStringLiteral("超级管理员"));
        QCOMPARE(e.cbbTerm->currentText(), QString()); // no remembered term
        QVERIFY(e.chkEnabledChargeDateBegin->isChecked() && e.chkEnabledChargeDateEnd->isChecked());
        QVERIFY(!e.chkCanEditDate->isChecked() && e.tmrClock->isActive());
        QCOMPARE(e.dtpReceiptDate_Date->date(), QDate(2026, 12, 14));
        QCOMPARE(e.dtpReceiptDate_Time->time(), QTime(9, 30, 5));
        QCOMPARE(e.cbbPaytype->DisplayText(), QStringLiteral("请选择"));
        QCOMPARE(e.lblTitle->text(), QStringLiteral("晓舟幼儿园专用收据"));
        QCOMPARE(e.pnlItem[3]->text(), QStringLiteral("校车接送费"));
    }

    void totalsFollowTheItems() {
        TfrmEdit& e = *m_editor;
        e.CleanItems();
        Type(e.edtItem[0], "1200");
        Type(e.edtItem[1], "300.5");
        Type(e.edtDiscount, "100");
        QCOMPARE(e.edtTotal->text(), QStringLiteral("1500.5"));
        QCOMPARE(e.edtActual->text(), QStringLiteral("1400.5"));
        QCOMPARE(e.edtPrepay->text(), QStringLiteral("1400.5"));
        QCOMPARE(e.edtUnpay->text(), QStringLiteral("0"));
        Type(e.edtPrepay, "1000");
        QCOMPARE(e.edtUnpay->text(), QStringLiteral("400.5"));
        QCOMPARE(e.edtActual->text(), QStringLiteral("1400.5"));
        // Any later change of an item puts the prepaid amount back to the actual one.
        Type(e.edtItem[2], "99.5");
        QCOMPARE(e.edtPrepay->text(), QStringLiteral("1500"));
        QCOMPARE(e.edtUnpay->text(), QStringLiteral("0"));
        // A reduction larger than the total gives a negative actual amount.
        Type(e.edtDiscount, "2000");
        QCOMPARE(e.edtActual->text(), QStringLiteral("-400"));
    }

    void digitBoxesAndAmountKeys() {
        TfrmEdit& e = *m_editor;
        Type(e.edtItem[0], "1200");
        QCOMPARE(Digits(e, 0), QStringList({"", "￥", "1", "2", "0", "0", "0", "0"}));
        // A second "." is refused at the key; letters never get in.
        QTest::keyClicks(e.edtItem[0], ".5.x");
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1200.5"));
        QCOMPARE(Digits(e, 0), QStringList({"", "￥", "1", "2", "0", "0", "5", "0"}));
        const QString total = e.edtTotal->text();
        // A "-" after digits gets in and makes the box red; digits and totals stay.
        QTest::keyClicks(e.edtItem[0], "-");
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1200.5-"));
        QCOMPARE(e.edtItem[0]->palette().color(QPalette::Base), QColor(255, 150, 150));
        QCOMPARE(Digits(e, 0)[6], QStringLiteral("5"));
        QCOMPARE(e.edtTotal->text(), total);
        // Emptied by backspace: the digits go and the total drops.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(e.edtItem[0], Qt::Key_Backspace);
        QCOMPARE(e.edtItem[0]->text(), QString());
        QCOMPARE(Digits(e, 0), QStringList(8, QString()));
        QCOMPARE(e.edtTotal->text(), QStringLiteral("900")); // 2700 without the 1800
        QCOMPARE(e.edtItem[0]->palette().color(QPalette::Base), QColor(Qt::white));
    }

    void choicesAreRemembered() {
        TfrmEdit& e = *m_editor;
        e.cbbTerm->setCurrentIndex(1);
        e.cbbPayee->setEditText(QStringLiteral("张会计"));
        e.cbbPaytype->SetChecked(1, true);
        e.cbbPaytype->SetChecked(0, true);
        QCOMPARE(ReadSetting(Setting::Term), QStringLiteral("秋季学期"));
        QCOMPARE(ReadSetting(Setting::Payee), QStringLiteral("张会计"));
        QCOMPARE(ReadSetting(Setting::Paytype), QStringLiteral("现金、微信"));
        e.chkEnabledChargeDateEnd->click();
        QVERIFY(!e.chkEnabledChargeDateBegin->isChecked() && !e.dtpChargeBegin->isEnabled());
        QVERIFY(!ReadSetting(Setting::EnabledChargeDate));
        e.chkCanEditTime->click();
        QVERIFY(e.chkCanEditDate->isChecked() && !e.tmrClock->isActive());
        QVERIFY(ReadSetting(Setting::CanEditDate));
        e.btnClearItem[1]->click();
        QVERIFY(e.edtItem[1]->text().isEmpty());
        QCOMPARE(IniReadString(kMainSection, "Item2", "<absent>"), QString());

        // Shown again, the remembered choices come back; a saved text ticks every method it names.
        QVERIFY(WriteSetting(Setting::Paytype, QStringLiteral("微信、银行卡转账")));
        e.hide();
        e.show();
        QCOMPARE(e.cbbTerm->currentText(), QStringLiteral("秋季学期"));
        QCOMPARE(e.cbbPaytype->CheckedText(), QStringLiteral("微信、银行卡、转账"));
        QVERIFY(!e.chkEnabledChargeDateBegin->isChecked());
        QVERIFY(e.chkCanEditDate->isChecked());
        g_now = g_now.addSecs(60);
        e.ClockTick();
        QCOMPARE(e.dtpReceiptDate_Time->time(), QTime(9, 30, 5)); // the clock is stopped
    }

    // Showing the tab again starts a fresh receipt with the same number (numbers are not reserved).
    void showingAgainStartsAfresh() {
        TfrmEdit& e = *m_editor;
        e.cbbGrade->setCurrentIndex(1);
        emit e.cbbGrade->activated(1);
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1200"));
        QCOMPARE(e.edtDiscount->text(), QStringLiteral("100"));
        g_now = g_now.addDays(0).addSecs(3600);
        e.hide();
        e.show();
        QCOMPARE(e.cbbGrade->currentText(), QStringLiteral("小一班"));
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1800"));
        QCOMPARE(e.lblReceiptNo->text(), QStringLiteral("2612140001"));
        QCOMPARE(e.dtpReceiptDate_Time->time(), QTime(10, 30, 5));
    }

    void pupilsComeFromTheRegister() {
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("王小明"));
        QCOMPARE(e.cbbSex->currentText(), QStringLiteral("男"));
        QCOMPARE(e.dtpInDate->date(), QDate(2025, 9, 1));
        QCOMPARE(e.edtFatherPhone->text(), QStringLiteral("13800138000"));
        QCOMPARE(e.edtAddress->text(), QStringLiteral("幸福路1号"));
        // A name not in the class's list empties the contacts and leaves class and entry date alone.
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        QVERIFY(e.edtFatherPhone->text().isEmpty() && e.cbbSex->currentText().isEmpty());
        QCOMPARE(e.dtpInDate->date(), QDate(2025, 9, 1));
        QCOMPARE(e.cbbGrade->currentText(), QStringLiteral("小一班"));
    }

    void savingStoresEveryColumnAndMovesOn() {
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        e.cbbSex->setEditText(QStringLiteral("女"));
        e.edtMotherPhone->setText(QStringLiteral("13900000000"));
        e.cbbPaytype->SetChecked(1, true);
        e.btnSave->click();
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().caption, QStringLiteral("完成"));
        QCOMPARE(m_prompt->Messages().first().text, QStringLiteral("保存成功"));
        QCOMPARE(m_reloads, 1);
        QVERIFY(e.SaveSucceeded());
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("2612140001"));
        QCOMPARE(e.lblReceiptNo->text(), QStringLiteral("2612140002"));
        QVERIFY(e.cbbStudentName->Text().isEmpty() && e.edtMotherPhone->text().isEmpty());
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1800")); // items stay for the next receipt

        const QString row = "select %1 from tb_ReceiptMain where ReceiptNO = '2612140001'";
        QCOMPARE(Stored(row.arg("StudentName || '|' || Sex || '|' || Grade || '|' || MotherPhone")),
                 QStringLiteral("李新|女|小一班|13900000000"));
        QCOMPARE(Stored(row.arg("Total")), QStringLiteral("2700.0"));
        QCOMPARE(Stored(row.arg("TotalBig")), QStringLiteral("贰仟柒佰元整"));
        QCOMPARE(Stored(row.arg("Item1_7 || Item1_6 || Item1_5 || Item1_4 || Item1_3 || Item1_2 || Item1_1")),
                 QStringLiteral("￥180000"));
        QCOMPARE(Stored(row.arg("ReceiptDate || '|' || ChargeBegin || '|' || Paytype || '|' || Creator")),
                 QStringLiteral("2026-12-14 09:30:05|2026-12-14|微信|超级管理员"));
        QCOMPARE(Stored(row.arg("Status || PrintCount || DataEditCount || Selected")),
                 QStringLiteral("正常000"));
        // The new pupil is registered, once.
        QCOMPARE(Stored("select count(*) from tb_Student where StudentName = '李新' and Grade = '小一班'"),
                 QStringLiteral("1"));

        // Saving again without changes: the next number; the pupil is not registered twice.
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        e.btnSave->click();
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("2612140002"));
        QCOMPARE(Stored("select count(*) from tb_Student where StudentName = '李新'"), QStringLiteral("1"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("2"));
    }

    void savingRefusesWhatCannotBeStored() {
        TfrmEdit& e = *m_editor;
        e.btnSave_Preview->click(); // no name
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("请输入姓名"));
        QCOMPARE(e.tabInfo->currentIndex(), 0);
        m_prompt->Clear();
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        e.CleanItems();
        e.btnSave_Preview->click();
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("合计不能为零"));
        QVERIFY(m_prints.isEmpty());
        m_prompt->Clear();
        Type(e.edtItem[0], "100");
        e.edtDiscount->clear();
        e.btnSave->click();
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("减免金额格式不正确"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("0"));
        // With the reduction, the receipt goes to the preview right after it is stored.
        m_prompt->Clear();
        Type(e.edtDiscount, "0");
        e.btnSave_Print->click();
        QVERIFY(m_prompt->Messages().isEmpty());
        QCOMPARE(m_prints, QList<bool>{false});
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("1"));
    }

    void aModificationKeepsWhatItMustKeep() {
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        Type(e.edtDiscount, "50");
        e.btnSave->click();
        QVERIFY(ExecSQL(
            "update tb_ReceiptMain set Status = '作废', PrintCount = 3 where ReceiptNO = '2612140001'"));

        // Another user changes the receipt an hour later.
        g_now = g_now.addSecs(3600);
        CurrentUser().Realname = QStringLiteral("王会计");
        CurrentReceipt().ReceiptNo = QStringLiteral("2612140001");
        e.BeginEdit();
        e.ShowReceipt();
        QVERIFY(e.IsModifying());
        QVERIFY(!e.btnSave->isEnabled() && e.btnEdit->isEnabled() && !e.lblReceiptNo->isEnabled());
        QCOMPARE(e.cbbStudentName->Text(), QStringLiteral("李新"));
        QCOMPARE(e.edtDiscount->text(), QStringLiteral("50.00"));
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1800.00"));
        QCOMPARE(e.lblCreatorName->text(), QStringLiteral("超级管理员"));
        e.ClockTick(); // the clock leaves the loaded time alone
        QCOMPARE(e.dtpReceiptDate_Time->time(), QTime(9, 30, 5));
        Type(e.edtItem[1], "500");
        m_prompt->Clear();
        e.btnEdit->click();
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("修改成功"));
        QVERIFY(!e.IsModifying());
        const QString row = "select %1 from tb_ReceiptMain where ReceiptNO = '2612140001'";
        QCOMPARE(Stored(row.arg("Total || '|' || Discount || '|' || Actual")),
                 QStringLiteral("2750.0|50.0|2700.0"));
        QCOMPARE(Stored(row.arg("Status || '|' || PrintCount || '|' || Creator || '|' || DataEditCount")),
                 QStringLiteral("作废|3|超级管理员|1"));
        QCOMPARE(Stored(row.arg("ReceiptDate || '|' || LastDataEditor || '|' || LastDataEditTime")),
                 QStringLiteral("2026-12-14 09:30:05|王会计|2026-12-14 10:30:05"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("1"));
    }

    void cancellingTakesAFreshNumber() {
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        e.btnSave->click();
        CurrentReceipt().ReceiptNo = QStringLiteral("2612140001");
        e.BeginEdit();
        e.ShowReceipt();
        QCOMPARE(e.lblReceiptNo->text(), QStringLiteral("2612140001"));
        e.btnCancel->click();
        QCOMPARE(e.lblReceiptNo->text(), QStringLiteral("2612140002"));
        QVERIFY(e.btnSave->isEnabled() && !e.btnCancel->isEnabled());
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        e.btnSave->click();
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("2612140002"));
        // An old number left on screen is found taken at save time and replaced.
        e.lblReceiptNo->setText(QStringLiteral("2612140001"));
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        e.btnSave->click();
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("2612140003"));
    }

    void captionsAndCreatorCallOut() {
        TfrmEdit& e = *m_editor;
        QStringList asked;
        e.hooks.editText = [&](const QString& field, const QString& text) { asked << field + "=" + text; };
        QTest::mouseDClick(e.lblTitle, Qt::LeftButton);
        QTest::mouseDClick(e.pnlItem[7], Qt::LeftButton);
        QCOMPARE(asked, QStringList({"Title=晓舟幼儿园专用收据", "Item8=保险费"}));
        CurrentUser().Power = kRoleAdmin;
        QTest::mouseClick(e.lblCreatorName, Qt::LeftButton);
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("只有超级管理员权限才能改用户名"));
    }

    // In the main window, a modification takes the editor's tab and gives it back.
    void theMainWindowFollowsTheMode() {
        m_editor.reset();
        TfrmMain main;
        main.show();
        TfrmEdit* e = main.Editor();
        QVERIFY(e);
        e->BeginEdit();
        QCOMPARE(main.PageControl1->currentIndex(), 1);
        QCOMPARE(main.PageControl1->tabText(1), QStringLiteral("修改单据"));
        QVERIFY(!main.mniReceiptNO->isEnabled());
        e->EndEdit();
        QCOMPARE(main.PageControl1->currentIndex(), 0);
        QCOMPARE(main.PageControl1->tabText(1), QStringLiteral("新增单据"));
        // New numbering settings give the editor's receipt a new number at once.
        QVERIFY(main.mniReceiptNO->isEnabled());
        main.mniReceiptNO->trigger();
        auto* numbering = qobject_cast<TfrmReceiptNo*>(main.Windows().Existing("TfrmReceiptNo"));
        QVERIFY(numbering && numbering->isVisible());
        numbering->edtCustomText->setText(QStringLiteral("SF"));
        numbering->btnSaveClick();
        QCOMPARE(e->lblReceiptNo->text(), QStringLiteral("SF2612140001"));
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<TfrmEdit> m_editor;
    int m_reloads = 0;
    QList<bool> m_prints;
};

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
