/*
 * Tests the receipt editor TfrmEdit, on its own and inside TfrmMain. Input arrives as key and
 * mouse events or through the widgets' setters; results are read from the widgets, tb_ReceiptMain,
 * the remembered settings and the messages a scripted prompt records. The clock, the current user
 * and the current receipt are program-wide, so init resets them before it builds an editor. To
 * change a stored receipt, a test sets CurrentReceipt().ReceiptNo, then calls BeginEdit and
 * ShowReceipt in that order; btnEdit stores the change, btnCancel drops it.
 */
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
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// The time that the clock installed by init returns; a test lets time pass by moving it. New
// receipt numbers follow its date: 14 December 2026 gives 261214, and a four-digit counter comes
// after it.
QDateTime g_now(QDate(2026, 12, 14), QTime(9, 30, 5));

// The texts of one item's digit boxes from the highest place to the lowest; the item counts from
// 0. A box that shows nothing adds an empty string, so the list keeps its length and a digit in
// the wrong place is noticed.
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

// Replaces the text key by key, as a clerk would, so that characters the box refuses at the key
// are refused here as well; setText would not ask a validator. An empty text just empties the box.
void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// The comparison in IsRed is exact, so this has to be the very colour the editor gives a box it
// cannot accept.
const QColor kRed(255, 150, 150);

bool IsRed(const QLineEdit* box) {
    return box->palette().color(QPalette::Base) == kRed;
}

// An amount box of the editor by a short name: "item1" … "item8", "discount", "prepay".
QLineEdit* AmountBox(const TfrmEdit& editor, const QString& name) {
    // The names count from 1 and edtItem from 0: "item8" gives the number 8 and index 7. A name
    // that is neither an item nor "discount" ends at the prepaid box.
    if (name.startsWith(QStringLiteral("item")))
        return editor.edtItem[name.mid(4).toInt() - 1];
    return name == QStringLiteral("discount") ? editor.edtDiscount : editor.edtPrepay;
}

// The table's value for the new receipt's row.
QString StoredOf(const QString& column, const QString& number = QStringLiteral("2612140001")) {
    // The column goes into the statement as plain text, so it may be a whole expression such as
    // "Prepay || '|' || Unpay"; the receipt number is bound as a parameter.
    return Stored(QStringLiteral("select %1 from tb_ReceiptMain where ReceiptNO = ?").arg(column), {number});
}

} // namespace

class TestEditor : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        // Tests move g_now and change the current user and receipt, all of which outlive a single
        // test. Without these resets a test would depend on the ones run before it.
        g_now = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5));
        AppEnvironment::SetClock([] { return g_now; });
        CurrentUser() = TUser{"1", "超级管理员", QString(), kRoleSuper, kStatusValid};
        CurrentReceipt() = TReceiptMain();
        // Gives 大班 prices and a reduction of its own, different from those of 小一班, so that a
        // change of class can be seen in the amounts.
        QVERIFY(ExecSQL(
            "insert into tb_Grade (Name, Price1, Price2, Discount) values ('大班', 1200, 300.5, 100)"));
        QVERIFY(
            ExecSQL("insert into tb_Student (Grade, StudentName, Sex, InDate, FatherPhone, Address) values "
                    "('小一班', '王小明', '男', '2025-09-01', '13800138000', '幸福路1号')"));
        m_editor = std::make_unique<TfrmEdit>();
        // The hooks are in place before the editor is shown, so anything it asks for from then on
        // is counted.
        m_editor->SetHooks(CountingHooks());
        m_editor->resize(1100, 800);
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    }
    void cleanup() {
        // The editor goes first, while the clock, the prompt and the database it uses are still
        // there.
        m_editor.reset();
        AppEnvironment::SetClock({});
        m_prompt.reset();
        m_db.reset();
        // Qt Test runs all test functions on one object, so these counts would otherwise carry
        // over into the next test.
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
        // 1800 + 450 + 300 + 100 + 50 = 2700. With no reduction the actual and the prepaid amount
        // are the same, and nothing is left unpaid.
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
        // The digit boxes are headed by their places; the actual amount shows in capitals as it will print.
        auto* grid = qobject_cast<QGridLayout*>(e.findChild<QWidget*>(QStringLiteral("pnlItems"))->layout());
        QStringList heads;
        // Row 0 of the grid holds the headings; columns 3 to 10 belong to the eight digit boxes.
        for (int column = 3; column < 11; ++column)
            heads << qobject_cast<QLabel*>(grid->itemAtPosition(0, column)->widget())->text();
        QCOMPARE(heads, QStringList({"十万", "万", "千", "百", "十", "元", "角", "分"}));
        QCOMPARE(e.lblActualBig->text(), QStringLiteral("贰仟柒佰元整"));
        // 2700 - 1.5 = 2698.5, so the capitals end in 伍角, without 整.
        Type(e.edtDiscount, "1.5");
        QCOMPARE(e.lblActualBig->text(), QStringLiteral("贰仟陆佰玖拾捌元伍角"));
        // 2700 - 3000 = -300: a negative amount is not written in capitals, a notice takes its
        // place.
        Type(e.edtDiscount, "3000");
        QCOMPARE(e.lblActualBig->text(), QStringLiteral("不能为负数"));
    }

    void totalsFollowTheItems() {
        TfrmEdit& e = *m_editor;
        // Starts from empty items, so the sums hold only what is typed here: 1200 + 300.5 =
        // 1500.5, and less the reduction of 100 that is 1400.5.
        e.CleanItems();
        Type(e.edtItem[0], "1200");
        Type(e.edtItem[1], "300.5");
        Type(e.edtDiscount, "100");
        QCOMPARE(e.edtTotal->text(), QStringLiteral("1500.5"));
        QCOMPARE(e.edtActual->text(), QStringLiteral("1400.5"));
        QCOMPARE(e.edtPrepay->text(), QStringLiteral("1400.5"));
        QCOMPARE(e.edtUnpay->text(), QStringLiteral("0"));
        // A typed prepaid amount moves only the unpaid one, 1400.5 - 1000 = 400.5; the actual
        // amount must not follow it.
        Type(e.edtPrepay, "1000");
        QCOMPARE(e.edtUnpay->text(), QStringLiteral("400.5"));
        QCOMPARE(e.edtActual->text(), QStringLiteral("1400.5"));
        // Any later change of an item puts the prepaid amount back to the actual one.
        Type(e.edtItem[2], "99.5");
        // 1500.5 + 99.5 - 100 = 1500, so the 1000 typed before is gone.
        QCOMPARE(e.edtPrepay->text(), QStringLiteral("1500"));
        QCOMPARE(e.edtUnpay->text(), QStringLiteral("0"));
        // A reduction larger than the total gives a negative actual amount.
        Type(e.edtDiscount, "2000");
        // 1600 - 2000 = -400. The box shows the negative number itself; it is not cut off at zero.
        QCOMPARE(e.edtActual->text(), QStringLiteral("-400"));
    }

    void digitBoxesAndAmountKeys() {
        TfrmEdit& e = *m_editor;
        Type(e.edtItem[0], "1200");
        // 1200.00 fills the six boxes from 千 to 分. The ￥ stands directly before the first digit,
        // in the 万 box, and 十万 stays empty.
        QCOMPARE(Digits(e, 0), QStringList({"", "￥", "1", "2", "0", "0", "0", "0"}));
        // A second "." is refused at the key; letters never get in.
        QTest::keyClicks(e.edtItem[0], ".5.x");
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1200.5"));
        QCOMPARE(Digits(e, 0), QStringList({"", "￥", "1", "2", "0", "0", "5", "0"}));
        // The other items still add up to 900, and 900 + 1200.5 = 2100.5.
        QCOMPARE(e.edtTotal->text(), QStringLiteral("2100.5"));
        // A third decimal is refused at the key.
        QTest::keyClicks(e.edtItem[0], "9");
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1200.59"));
        QTest::keyClicks(e.edtItem[0], "9");
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1200.59"));
        // Takes the 9 away again, so that the text is back at "1200.5" before the "-" is typed.
        QTest::keyClick(e.edtItem[0], Qt::Key_Backspace);
        // A "-" after digits gets in; the box holds no number then: red, no digits, not in the total.
        QTest::keyClicks(e.edtItem[0], "-");
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1200.5-"));
        QVERIFY(IsRed(e.edtItem[0]));
        QCOMPARE(Digits(e, 0), QStringList(8, QString()));
        QCOMPARE(e.edtTotal->text(), QStringLiteral("900"));
        QCOMPARE(e.edtActual->text(), QStringLiteral("900"));
        // Emptied by backspace: the digits go and the total drops.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(e.edtItem[0], Qt::Key_Backspace);
        QCOMPARE(e.edtItem[0]->text(), QString());
        QCOMPARE(Digits(e, 0), QStringList(8, QString()));
        QCOMPARE(e.edtTotal->text(), QStringLiteral("900")); // 2700 without the 1800
        // An empty box counts as nothing and is not marked as an error, unlike one whose text is
        // no number.
        QVERIFY(!IsRed(e.edtItem[0]));
    }

    void choicesAreRemembered() {
        TfrmEdit& e = *m_editor;
        e.cbbTerm->setCurrentIndex(1);
        e.cbbPayee->setEditText(QStringLiteral("张会计"));
        // Ticked as 微信 first and 现金 second, but saved as "现金、微信": the text follows the order of
        // the list, not that of the ticks.
        e.cbbPaytype->SetChecked(1, true);
        e.cbbPaytype->SetChecked(0, true);
        QCOMPARE(ReadSetting(Setting::Term), QStringLiteral("秋季学期"));
        QCOMPARE(ReadSetting(Setting::Payee), QStringLiteral("张会计"));
        QCOMPARE(ReadSetting(Setting::Paytype), QStringLiteral("现金、微信"));
        // One click on the end box switches off both boxes and the date field, and the setting
        // they share is saved at once.
        e.chkEnabledChargeDateEnd->click();
        QVERIFY(!e.chkEnabledChargeDateBegin->isChecked() && !e.dtpChargeBegin->isEnabled());
        QVERIFY(!ReadSetting(Setting::EnabledChargeDate));
        // Allowing the time to be edited allows the date as well and stops the clock, which would
        // otherwise write over what the clerk enters.
        e.chkCanEditTime->click();
        QVERIFY(e.chkCanEditDate->isChecked() && !e.tmrClock->isActive());
        QVERIFY(ReadSetting(Setting::CanEditDate));
        e.btnClearItem[1]->click();
        QVERIFY(e.edtItem[1]->text().isEmpty());
        // The default "<absent>" tells a stored empty text from a missing entry: clearing the box
        // must have written Item2 to the settings.
        QCOMPARE(IniReadString(kMainSection, "Item2", "<absent>"), QString());

        // Shown again, the remembered choices come back; a saved text ticks every method it names.
        QVERIFY(WriteSetting(Setting::Paytype, QStringLiteral("微信、银行卡转账")));
        // The editor reads its remembered choices when it is shown, so hiding and showing it
        // stands for a new start.
        e.hide();
        e.show();
        QCOMPARE(e.cbbTerm->currentText(), QStringLiteral("秋季学期"));
        QCOMPARE(e.cbbPaytype->CheckedText(), QStringLiteral("微信、银行卡、转账"));
        QVERIFY(!e.chkEnabledChargeDateBegin->isChecked());
        QVERIFY(e.chkCanEditDate->isChecked());
        g_now = g_now.addSecs(60);
        // Called directly instead of waiting for the timer: even a tick that does arrive must
        // leave the time alone while it can be edited, though g_now is a minute further on.
        e.ClockTick();
        QCOMPARE(e.dtpReceiptDate_Time->time(), QTime(9, 30, 5)); // the clock is stopped
    }

    // Showing the tab again starts a fresh receipt with the same number (numbers are not reserved).
    void showingAgainStartsAfresh() {
        TfrmEdit& e = *m_editor;
        e.cbbGrade->setCurrentIndex(1);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the test sends the signal itself. The amounts below are those init stored for 大班.
        emit e.cbbGrade->activated(1);
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1200"));
        QCOMPARE(e.edtDiscount->text(), QStringLiteral("100"));
        g_now = g_now.addDays(0).addSecs(3600);
        e.hide();
        e.show();
        QCOMPARE(e.cbbGrade->currentText(), QStringLiteral("小一班"));
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1800"));
        // Nothing has been stored in between, so 0001 is still the next free number.
        QCOMPARE(e.lblReceiptNo->text(), QStringLiteral("2612140001"));
        // 09:30:05 plus 3600 seconds. Editing the time is not ticked here, so showing the editor
        // takes the time of the clock.
        QCOMPARE(e.dtpReceiptDate_Time->time(), QTime(10, 30, 5));
    }

    void pupilsComeFromTheRegister() {
        TfrmEdit& e = *m_editor;
        // Setting the name is enough: the other fields are filled from the row that init put into
        // tb_Student for 小一班.
        e.cbbStudentName->SetText(QStringLiteral("王小明"));
        QCOMPARE(e.cbbSex->currentText(), QStringLiteral("男"));
        QCOMPARE(e.dtpInDate->date(), QDate(2025, 9, 1));
        QCOMPARE(e.edtFatherPhone->text(), QStringLiteral("13800138000"));
        QCOMPARE(e.edtAddress->text(), QStringLiteral("幸福路1号"));
        // A name not in the class's list empties the contacts and leaves class and entry date alone.
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        // The contacts of 王小明 must not stay behind, or they would be stored with the receipt of
        // 李新.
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
        // One save asks for one reload of the list.
        QCOMPARE(m_reloads, 1);
        QVERIFY(e.SaveSucceeded());
        // After a save CurrentReceipt names the receipt just stored, while the label already
        // offers the number of the next one.
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("2612140001"));
        QCOMPARE(e.lblReceiptNo->text(), QStringLiteral("2612140002"));
        QVERIFY(e.cbbStudentName->Text().isEmpty() && e.edtMotherPhone->text().isEmpty());
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1800")); // items stay for the next receipt

        // The %1 takes an expression, so several columns can be compared at once, joined by "|".
        // If one of them were null, the whole text would be null and the comparison would fail.
        const QString row = "select %1 from tb_ReceiptMain where ReceiptNO = '2612140001'";
        QCOMPARE(Stored(row.arg("StudentName || '|' || Sex || '|' || Grade || '|' || MotherPhone")),
                 QStringLiteral("李新|女|小一班|13900000000"));
        // Amounts come back from the table with a decimal, "2700.0", although the box shows
        // "2700".
        QCOMPARE(Stored(row.arg("Total")), QStringLiteral("2700.0"));
        QCOMPARE(Stored(row.arg("TotalBig")), QStringLiteral("贰仟柒佰元整"));
        // The digit columns count from the lowest place: Item1_1 is 分, Item1_3 is 元 and Item1_6 is
        // 千. For 1800.00 the ￥ therefore falls to Item1_7, in front of the digits 180000.
        QCOMPARE(Stored(row.arg("Item1_7 || Item1_6 || Item1_5 || Item1_4 || Item1_3 || Item1_2 || Item1_1")),
                 QStringLiteral("￥180000"));
        QCOMPARE(Stored(row.arg("ReceiptDate || '|' || ChargeBegin || '|' || Paytype || '|' || Creator")),
                 QStringLiteral("2026-12-14 09:30:05|2026-12-14|微信|超级管理员"));
        // The three zeros are the prints, the changes and the tick of a new receipt. All three
        // have to be stored as 0, as a null would empty the whole text.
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
        // OnlyMessage is for a single recorded message, so the earlier one is cleared before the
        // next step.
        m_prompt->Clear();
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        // Now there is a name, but the emptied items add up to nothing. The receipt is refused
        // again, and neither the printer nor the table gets anything.
        e.CleanItems();
        e.btnSave_Preview->click();
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("合计不能为零"));
        QVERIFY(m_prints.isEmpty());
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("0"));
        // An empty reduction box is no reduction; the receipt goes to the printer right after it is stored.
        m_prompt->Clear();
        Type(e.edtItem[0], "100");
        Type(e.edtDiscount, "");
        QCOMPARE(e.edtActual->text(), QStringLiteral("100"));
        e.btnSave_Print->click();
        // Saving with a print shows no "保存成功", unlike saving alone.
        QVERIFY(m_prompt->Messages().isEmpty());
        // The list holds the preview flag of each print asked for; false means that this one goes
        // out without a preview.
        QCOMPARE(m_prints, QList<bool>{false});
        QCOMPARE(StoredOf("Discount || '|' || Actual || '|' || ActualBig"),
                 QStringLiteral("0.0|100.0|壹佰元整"));
    }

    // What a clerk types or pastes into an amount box, what the sheet then shows and whether 仅保存 stores
    // it. The class 小一班 fills the items 1800, 450, 0, 300, 0, 100, 0, 50 and no reduction.
    void amountBoxesTakeOnlyWhatCanBeStored_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("refusal"); // empty: stored
        // The 450 of item 2 drops out as long as its text is no number: 2700 - 450 = 2250.
        QTest::newRow("an item that is no number") << "item2" << false << "1-5"
                                                   << "1-5"
                                                   << "2250"
                                                   << "2250"
                                                   << "伙食费金额“1-5”不是数字，请改正后再保存。";
        // The 6 never gets into the box, which leaves "0.12", and 900 + 0.12 = 900.12. The result
        // is a valid amount, so the receipt is stored.
        QTest::newRow("a third decimal is refused at the key") << "item1" << false << "0.126"
                                                               << "0.12"
                                                               << "900.12"
                                                               << "900.12"
                                                               << "";
        // The blank and the "a" are dropped and the keys around them kept, which makes 12.5. Item
        // 3 was 0 before, so the total grows by just that: 2712.5.
        QTest::newRow("letters and blanks are refused at the key") << "item3" << false << "1 2a.5"
                                                                   << "12.5"
                                                                   << "2712.5"
                                                                   << "2712.5"
                                                                   << "";
        // Eight boxes hold six places before the point and two after it, so 999999.99 is the most
        // that fits; a minus needs a box of its own, which leaves -99999.99 as the least. The item
        // counts for nothing in the sum: 2700 - 50 = 2650.
        QTest::newRow("an item too large for its boxes")
            << "item8" << false << "1234567"
            << "1234567"
            << "2650"
            << "2650"
            << "保险费金额“1234567”太大，收据上的数字格放不下（收费项目的金额须在 -99999.99 到 999999.99 "
               "之间），请改正后再保存。";
        // The total does not depend on the reduction and stays. The actual amount cannot be worked
        // out without it, so its box goes empty instead of showing the unreduced 2700.
        QTest::newRow("a reduction that is no number") << "discount" << false << "1-"
                                                       << "1-"
                                                       << "2700"
                                                       << ""
                                                       << "减免金额“1-”不是数字，请改正后再保存。";
        // Nothing is calculated from the prepaid amount except the unpaid one, so total and actual
        // amount stay as they are.
        QTest::newRow("a prepaid amount that is no number") << "prepay" << false << "5-"
                                                            << "5-"
                                                            << "2700"
                                                            << "2700"
                                                            << "预付金额“5-”不是数字，请改正后再保存。";
        // A paste is taken whole or not at all: "12a" is not cut down to "12", the old 1800 stays.
        // The box then still holds a valid amount, so the receipt can be stored.
        QTest::newRow("pasted text that is no amount") << "item1" << true << "12a"
                                                       << "1800"
                                                       << "2700"
                                                       << "2700"
                                                       << "";
        // The same text that becomes "0.12" when typed is turned away when pasted, and 2700 stays
        // in the box.
        QTest::newRow("pasted third decimal") << "prepay" << true << "0.126"
                                              << "2700"
                                              << "2700"
                                              << "2700"
                                              << "";
        QTest::newRow("a pasted amount") << "item1" << true << "1200.5"
                                         << "1200.5"
                                         << "2100.5"
                                         << "2100.5"
                                         << "";
    }
    void amountBoxesTakeOnlyWhatCanBeStored() {
        QFETCH(QString, box);
        QFETCH(bool, paste);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(QString, total);
        QFETCH(QString, actual);
        QFETCH(QString, refusal);
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        QLineEdit* amount = AmountBox(e, box);
        if (paste) {
            QGuiApplication::clipboard()->setText(input);
            amount->setFocus();
            // With everything selected, an accepted paste replaces the old amount instead of being
            // added to it.
            amount->selectAll();
            QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
        } else {
            Type(amount, input);
        }
        QCOMPARE(amount->text(), shown);
        // A box is red exactly when saving is going to be refused, so the clerk sees the error
        // before pressing the button.
        QCOMPARE(IsRed(amount), !refusal.isEmpty());
        // A box that holds no amount shows no digits and the totals leave it out: the sheet agrees with
        // itself, and the capitals say what the actual amount box says.
        if (box.startsWith(QStringLiteral("item")) && !refusal.isEmpty())
            QCOMPARE(Digits(e, box.mid(4).toInt() - 1), QStringList(8, QString()));
        QCOMPARE(e.edtTotal->text(), total);
        QCOMPARE(e.edtActual->text(), actual);

        QTest::mouseClick(e.btnSave, Qt::LeftButton);
        if (refusal.isEmpty()) {
            QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("保存成功"));
            // Compared as numbers, because the table writes 2700.0 where the box says 2700.
            QCOMPARE(StoredOf("Total").toDouble(), total.toDouble());
            return;
        }
        QCOMPARE(m_prompt->OnlyMessage(), refusal);
        QCOMPARE(m_prompt->Messages().first().caption, QStringLiteral("提示"));
        // focusWidget names the child that has the focus within the form even when the window is
        // not the active one. The refusal has to put the clerk into the box at fault.
        QCOMPARE(e.focusWidget(), amount);
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("0"));
        QVERIFY(!e.SaveSucceeded());
        // A save that went through would have emptied the name; after a refusal it must still be
        // there for the next try.
        QCOMPARE(e.cbbStudentName->Text(), QStringLiteral("李新"));
    }

    // What one pupil paid in advance is not carried over to the next receipt.
    void prepaidAmountsDoNotCarryOver() {
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        Type(e.edtPrepay, "1000");
        // 2700 - 1000 = 1700 is still to be paid.
        QCOMPARE(e.edtUnpay->text(), QStringLiteral("1700"));
        QTest::mouseClick(e.btnSave, Qt::LeftButton);
        QCOMPARE(StoredOf("Prepay || '|' || Unpay"), QStringLiteral("1000.0|1700.0"));
        // The items stay after a save, but the prepaid amount goes back to the actual one, so the
        // next receipt starts with nothing unpaid.
        QCOMPARE(e.edtPrepay->text(), QStringLiteral("2700"));
        QCOMPARE(e.edtUnpay->text(), QStringLiteral("0"));
        e.cbbStudentName->SetText(QStringLiteral("王小明"));
        QTest::mouseClick(e.btnSave, Qt::LeftButton);
        QCOMPARE(StoredOf("Prepay || '|' || Unpay", "2612140002"), QStringLiteral("2700.0|0.0"));
    }

    // Ctrl+S stores what is on the sheet; Enter in the last box (会计) changes nothing that was typed.
    void ctrlSSavesAndEnterKeepsTheLastBox() {
        TfrmEdit& e = *m_editor;
        // The list of accountants is read when the editor is shown, so the row goes in first and
        // the editor is shown again afterwards.
        QVERIFY(ExecSQL("insert into tb_Accountant (Name) values ('WANG')"));
        e.hide();
        e.show();
        e.activateWindow();
        // Qt runs the shortcuts of a window only while it is active, so Ctrl+S below needs this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.cbbStudentName->setFocus();
        QTest::keyClicks(e.cbbStudentName->LineEdit(), "Lily");
        Type(e.edtItem[1], "500");
        e.cbbAccountant->setFocus();
        e.cbbAccountant->lineEdit()->selectAll();
        QTest::keyClicks(e.cbbAccountant, "wang");
        QTest::keyClick(e.cbbAccountant, Qt::Key_Return);
        // By default an editable QComboBox completes text without regard to case and can add it to
        // its list on Enter. The typed "wang" must neither turn into the "WANG" of the list nor
        // become a second entry.
        QCOMPARE(e.cbbAccountant->currentText(), QStringLiteral("wang"));
        QCOMPARE(e.cbbAccountant->count(), 1);
        QCOMPARE(e.cbbStudentName->Text(), QStringLiteral("Lily"));
        // 2700 - 450 + 500 = 2750.
        QCOMPARE(e.edtTotal->text(), QStringLiteral("2750"));
        QVERIFY(m_prompt->Messages().isEmpty());
        // Enter alone must not save: the table is still empty.
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("0"));

        QTest::keyClick(e.cbbAccountant, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("保存成功"));
        QCOMPARE(StoredOf("StudentName || '|' || Accountant || '|' || Item2"),
                 QStringLiteral("Lily|wang|500.0"));

        // Changing a stored receipt, Ctrl+S is "修改".
        m_prompt->Clear();
        CurrentReceipt().ReceiptNo = QStringLiteral("2612140001");
        e.BeginEdit();
        e.ShowReceipt();
        Type(e.edtItem[1], "600");
        QTest::keyClick(e.edtItem[1], Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("修改成功"));
        QCOMPARE(StoredOf("Item2 || '|' || DataEditCount"), QStringLiteral("600.0|1"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("1"));
    }

    // The sex, payee and accountant boxes show their texts whole.
    void namesFitTheirBoxes() {
        TfrmEdit& e = *m_editor;
        // Pages of a tab widget get their final layout when they are shown, so the page is brought
        // to the front before any width is measured.
        e.tabInfo->setCurrentIndex(1);
        const std::pair<QComboBox*, QString> boxes[] = {{e.cbbSex, QStringLiteral("不详")},
                                                        {e.cbbPayee, QStringLiteral("超级管理员")},
                                                        {e.cbbAccountant, QStringLiteral("超级管理员")}};
        for (const auto& [box, text] : boxes) {
            box->setEditText(text);
            QLineEdit* edit = box->lineEdit();
            // QLineEdit keeps two pixels free on either side of its text.
            QVERIFY2(edit->fontMetrics().horizontalAdvance(text) + 4 <= edit->contentsRect().width(),
                     qPrintable(box->objectName()));
        }
    }

    void aModificationKeepsWhatItMustKeep() {
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        Type(e.edtDiscount, "50");
        e.cbbPaytype->SetChecked(1, true);
        e.cbbPayee->setEditText(QStringLiteral("王出纳"));
        e.btnSave->click();
        // The clerk's choices for the receipts to come; loading an old receipt shows its own, and leaves
        // these alone.
        e.cbbPaytype->SetCheckedItems({0});
        e.cbbPayee->setEditText(QStringLiteral("张会计"));
        e.cbbSex->setEditText(QStringLiteral("女"));
        const QStringList remembered = {ReadSetting(Setting::Paytype), ReadSetting(Setting::Payee),
                                        ReadSetting(Setting::Sex), ReadSetting(Setting::Term),
                                        ReadSetting(Setting::Accountant)};
        QCOMPARE(remembered.mid(0, 3), QStringList({"现金", "张会计", "女"}));
        // Changed directly in the table, behind the editor's back. A modification that wrote these
        // columns as for a new receipt would put them back to 正常 and 0.
        QVERIFY(ExecSQL(
            "update tb_ReceiptMain set Status = '作废', PrintCount = 3 where ReceiptNO = '2612140001'"));

        // Another user changes the receipt an hour later.
        g_now = g_now.addSecs(3600);
        // A second name makes it possible to tell the creator of the receipt from the one who
        // changed it last.
        CurrentUser().Realname = QStringLiteral("王会计");
        CurrentReceipt().ReceiptNo = QStringLiteral("2612140001");
        e.BeginEdit();
        e.ShowReceipt();
        QVERIFY(e.IsModifying());
        QVERIFY(!e.btnSave->isEnabled() && e.btnEdit->isEnabled() && !e.lblReceiptNo->isEnabled());
        QCOMPARE(e.cbbStudentName->Text(), QStringLiteral("李新"));
        // Loaded amounts have two decimals, "50.00", while typed ones stay as they were typed.
        QCOMPARE(e.edtDiscount->text(), QStringLiteral("50.00"));
        QCOMPARE(e.edtItem[0]->text(), QStringLiteral("1800.00"));
        QCOMPARE(e.lblCreatorName->text(), QStringLiteral("超级管理员"));
        QCOMPARE(e.cbbPaytype->CheckedText(), QStringLiteral("微信"));
        QCOMPARE(e.cbbPayee->currentText(), QStringLiteral("王出纳"));
        QCOMPARE(QStringList({ReadSetting(Setting::Paytype), ReadSetting(Setting::Payee),
                              ReadSetting(Setting::Sex), ReadSetting(Setting::Term),
                              ReadSetting(Setting::Accountant)}),
                 remembered);
        e.ClockTick(); // the clock leaves the loaded time alone
        // The clock stands at 10:30:05 by now, so a tick that wrote to the field would show here.
        QCOMPARE(e.dtpReceiptDate_Time->time(), QTime(9, 30, 5));
        Type(e.edtItem[1], "500");
        m_prompt->Clear();
        e.btnEdit->click();
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("修改成功"));
        QVERIFY(!e.IsModifying());
        const QString row = "select %1 from tb_ReceiptMain where ReceiptNO = '2612140001'";
        // 1800 + 500 + 300 + 100 + 50 = 2750, less the loaded reduction of 50 is 2700.
        QCOMPARE(Stored(row.arg("Total || '|' || Discount || '|' || Actual")),
                 QStringLiteral("2750.0|50.0|2700.0"));
        QCOMPARE(Stored(row.arg("Status || '|' || PrintCount || '|' || Creator || '|' || DataEditCount")),
                 QStringLiteral("作废|3|超级管理员|1"));
        // The receipt keeps its own date and time; the hour that has passed shows only in the time
        // of the change.
        QCOMPARE(Stored(row.arg("ReceiptDate || '|' || LastDataEditor || '|' || LastDataEditTime")),
                 QStringLiteral("2026-12-14 09:30:05|王会计|2026-12-14 10:30:05"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("1"));
    }

    // A change that cannot be stored leaves the editor in modify mode with everything as typed: the
    // database refused it, or somebody removed the receipt meanwhile (then it says so).
    void aFailedChangeStaysInModifyMode_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("told");
        // In SQLite raise(abort) makes the update fail and undoes it, so the row is still there
        // but cannot be changed.
        QTest::newRow("refused") << "create trigger test_refuse before update on tb_ReceiptMain begin "
                                    "select raise(abort, 'not now'); end"
                                 << "修改失败";
        // An update that matches no row is no error for the database, so the editor has to find
        // out by itself that the receipt is gone; otherwise the clerk would be told it was stored.
        QTest::newRow("removed")
            << "delete from tb_ReceiptMain"
            << "收据 2612140001 已不在数据库中（已被彻底删除），这次的修改没有保存，以免覆盖"
               "别人的改动。\n\n请点“取消”。";
    }
    void aFailedChangeStaysInModifyMode() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, told);
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        e.btnSave->click();
        CurrentReceipt().ReceiptNo = QStringLiteral("2612140001");
        e.BeginEdit();
        e.ShowReceipt();
        m_prompt->Clear();
        // Runs after the receipt was loaded, so the obstacle turns up only when the change is
        // stored.
        ExecSQL(meanwhile);
        Type(e.edtItem[1], "480");
        QTest::mouseClick(e.btnEdit, Qt::LeftButton);
        // Only the last message is compared; others may come before it.
        QCOMPARE(m_prompt->Messages().last().text, told);
        QVERIFY(e.IsModifying() && e.btnEdit->isEnabled() && e.btnCancel->isEnabled());
        QCOMPARE(e.edtItem[1]->text(), QStringLiteral("480"));
        QCOMPARE(e.cbbStudentName->Text(), QStringLiteral("李新"));
        QCOMPARE(e.lblReceiptNo->text(), QStringLiteral("2612140001"));
    }

    void cancellingTakesAFreshNumber() {
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        e.btnSave->click();
        CurrentReceipt().ReceiptNo = QStringLiteral("2612140001");
        e.BeginEdit();
        e.ShowReceipt();
        QCOMPARE(e.lblReceiptNo->text(), QStringLiteral("2612140001"));
        // The number 0001 belongs to the stored receipt, so the sheet for a new one gets 0002 and
        // must not keep the number just shown.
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
        // 0001 and 0002 are both stored by now, so the next free number is 0003. The receipt
        // already stored under 0001 is not overwritten.
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("2612140003"));
    }

    // In the main window: a modification survives a box that cannot be stored, a look at the list and new
    // numbering settings, and is then stored over the receipt it loaded.
    void aModificationSurvivesRefusalsTabsAndNumbering() {
        // TfrmMain has an editor of its own, so the one from init goes away first; the database,
        // the prompt and the clock stay in use.
        m_editor.reset();
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TfrmEdit* e = main.Editor();
        QTabBar* tabs = main.PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QVERIFY(e->isVisible());
        e->cbbStudentName->SetText(QStringLiteral("李新"));
        QTest::mouseClick(e->btnSave, Qt::LeftButton);
        // The numbering dialog is open while the receipt is changed.
        main.mniReceiptNO->trigger();
        auto* numbering = qobject_cast<TfrmReceiptNo*>(main.Windows().Existing("TfrmReceiptNo"));
        QVERIFY(numbering);
        m_prompt->Clear();

        CurrentReceipt().ReceiptNo = QStringLiteral("2612140001");
        e->BeginEdit();
        e->ShowReceipt();
        QCOMPARE(main.PageControl1->currentIndex(), 1);
        Type(e->edtItem[1], "1-5");
        // A valid entry next to the wrong one, to see that the refusal and the change of tabs keep
        // both.
        Type(e->edtDiscount, "10");
        QTest::mouseClick(e->btnEdit, Qt::LeftButton);
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("伙食费金额“1-5”不是数字，请改正后再保存。"));
        QVERIFY(e->IsModifying());
        QCOMPARE(main.PageControl1->currentIndex(), 1);
        QCOMPARE(e->edtItem[1]->text(), QStringLiteral("1-5"));

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(main.PageControl1->currentIndex(), 0);
        numbering->edtCustomText->setText(QStringLiteral("SF"));
        // For a new receipt, saving these settings changes the number on the sheet at once. Here
        // the sheet holds a stored receipt, and its number must stay, or the change would miss its
        // row.
        numbering->btnSaveClick();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(main.PageControl1->currentIndex(), 1);
        QVERIFY(e->IsModifying());
        QCOMPARE(e->lblReceiptNo->text(), QStringLiteral("2612140001"));
        QCOMPARE(e->cbbStudentName->Text(), QStringLiteral("李新"));
        QCOMPARE(e->edtItem[1]->text(), QStringLiteral("1-5"));
        QCOMPARE(e->edtDiscount->text(), QStringLiteral("10"));

        // Corrects the box that was refused; nothing else has to be entered again.
        Type(e->edtItem[1], "500");
        m_prompt->Clear();
        QTest::mouseClick(e->btnEdit, Qt::LeftButton);
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("修改成功"));
        QVERIFY(!e->IsModifying());
        // The items add up to 1800 + 500 + 300 + 100 + 50 = 2750, and less 10 that is 2740. The
        // count of 1 shows that the refused try was not counted as a change.
        QCOMPARE(StoredOf("Item2 || '|' || Discount || '|' || Actual || '|' || DataEditCount"),
                 QStringLiteral("500.0|10.0|2740.0|1"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain"), QStringLiteral("1"));
        // The next new receipt takes a number of the new settings.
        QCOMPARE(e->lblReceiptNo->text(), QStringLiteral("SF2612140002"));
    }

    // The program starts on the history list: a receipt changed before the editor's tab was ever opened keeps
    // its charged period and payment methods.
    void aReceiptChangedBeforeTheEditorWasShown() {
        // The lone editor only serves to store a receipt; the change itself is made by the editor
        // of a new main window.
        TfrmEdit& e = *m_editor;
        e.cbbStudentName->SetText(QStringLiteral("李新"));
        e.cbbPaytype->SetChecked(1, true);
        e.btnSave->click();
        QCOMPARE(StoredOf("ChargeBegin || '|' || Paytype"), QStringLiteral("2026-12-14|微信"));
        m_editor.reset();
        m_prompt->Clear();

        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.PageControl1->currentIndex(), 0);
        TfrmEdit* fresh = main.Editor();
        CurrentReceipt().ReceiptNo = QStringLiteral("2612140001");
        // BeginEdit brings the editor's tab to the front, so its very first showing, with the
        // defaults of a new receipt, happens here. ShowReceipt comes after it, and the values it
        // loads have to win.
        fresh->BeginEdit();
        fresh->ShowReceipt();
        QCOMPARE(fresh->lblReceiptNo->text(), QStringLiteral("2612140001"));
        QVERIFY(fresh->chkEnabledChargeDateBegin->isChecked());
        QCOMPARE(fresh->cbbPaytype->CheckedText(), QStringLiteral("微信"));
        Type(fresh->edtItem[1], "460");
        QTest::mouseClick(fresh->btnEdit, Qt::LeftButton);
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("修改成功"));
        // Only Item2 was typed; the period and the methods must come back out of the widgets as
        // they were loaded.
        QCOMPARE(StoredOf("ChargeBegin || '|' || Paytype || '|' || Item2"),
                 QStringLiteral("2026-12-14|微信|460.0"));
    }

    void captionsAndCreatorCallOut() {
        TfrmEdit& e = *m_editor;
        QStringList asked;
        TfrmEdit::Hooks hooks = CountingHooks();
        // The hook refers to the local list, so it must not be called once this function has
        // returned.
        hooks.editText = [&](const QString& field, const QString& text) { asked << field + "=" + text; };
        e.SetHooks(hooks);
        QTest::mouseDClick(e.lblTitle, Qt::LeftButton);
        // The panel with index 7 reports the field as "Item8": the names of the fields count from
        // 1.
        QTest::mouseDClick(e.pnlItem[7], Qt::LeftButton);
        QCOMPARE(asked, QStringList({"Title=晓舟幼儿园专用收据", "Item8=保险费"}));
        // init signs in with the highest role; with this lower one the click is answered by a
        // refusal.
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
        // No receipt is loaded here: the change of mode alone has to switch the tab, its caption
        // and the menu item.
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
    // The list's reloads and the prints the editor asks for, counted.
    TfrmEdit::Hooks CountingHooks() {
        // The lambdas write to members of the test object, which outlives every editor. A preview
        // adds true to the prints, a direct print adds false.
        TfrmEdit::Hooks hooks;
        hooks.reloadList = [this] { ++m_reloads; };
        hooks.printReceipt = [this](bool preview) { m_prints << preview; };
        return hooks;
    }

    // Declared first and so destroyed last, after the prompt and the editor, should cleanup not
    // have run.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<TfrmEdit> m_editor;
    int m_reloads = 0;
    QList<bool> m_prints;
};

// Supplies main with the application object that widgets need. The class with Q_OBJECT stands in
// this .cpp, so its moc code has to be included after it.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
