/*
 * Drives the receipt number settings form through its widgets and checks three results: what the
 * form shows, what the settings row in the database holds, and which messages the prompt received.
 * Before each test a new TestDatabase, a ScriptedPrompt, a fixed clock and a super administrator
 * are put in place; the clock and the current user are global, so they are reset afterwards. Tests
 * that must leave the row alone take it as text first and compare at the end. Saves are observed
 * through the form's saved signal, connected to a counter or to code that reads the row back.
 */
#include "app/CurrentUser.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "receipts/ReceiptNoFrm.h"
#include "receipts/ReceiptNumbering.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The fixed time behind each expected number: 2018-01-01 09:08:07, with no milliseconds. It lies
// one day after the CurrDay 20171231 that init() stores, so a daily restart is due whenever that
// option is on.
const QDateTime kNow(QDate(2018, 1, 1), QTime(9, 8, 7));
const QString kWidthMessage = QStringLiteral("必须填写递增数长度一个大于或等于2的数字");

// The settings row as text, for "nothing was stored".
QString StoredSettings() {
    ResultSet row;
    if (!GetQuery(row,
                  "select CustomText, FormatDate, NumLong, OverAgain, CurrDay, CurrNum from tb_ReceiptNO") ||
        row.RecordCount() != 1)
        return QStringLiteral("<none>");
    QStringList values;
    for (int field = 0; field < row.FieldCount(); ++field)
        values << row.Text(0, field);
    return values.join(QLatin1Char('|'));
}

// Writes straight to the table, past the form and its checks. The values are bound by position, so
// the list must keep the order of the question marks. A true overAgain is stored as -1, which is
// why the expected rows show -1 and not 1. There is no where clause: the table is taken to hold a
// single row.
bool SetNumbering(const QString& prefix, const QString& pattern, int width, bool overAgain, qint64 currDay,
                  qint64 currNum) {
    return ExecSQL("update tb_ReceiptNO set CustomText = ?, FormatDate = ?, NumLong = ?, OverAgain = ?,"
                   " CurrDay = ?, CurrNum = ?",
                   {prefix, pattern, width, overAgain ? -1 : 0, currDay, currNum});
}

} // namespace

class TestReceiptNoForm : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again for each data row, so no row sees what
    // an earlier one stored. The database must exist before SetNumbering() can update it. The role
    // set here is the one that may change everything; tests for other roles lower it before they
    // build the form.
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY_TEST_DATABASE(*m_db);
        m_prompt = std::make_unique<ScriptedPrompt>();
        AppEnvironment::SetClock([] { return kNow; });
        CurrentUser() = TUser();
        CurrentUser().Realname = QStringLiteral("超级管理员");
        CurrentUser().Power = kRoleSuper;
        QVERIFY(SetNumbering("SJ", "yyyyMMdd", 5, false, 20171231, 12));
    }
    // The clock and the current user would otherwise carry over into the next test, since they do
    // not belong to this object.
    void cleanup() {
        AppEnvironment::SetClock({});
        CurrentUser() = TUser();
        m_prompt.reset();
        m_db.reset();
    }

    // The form is never shown here, so these are the values its constructor gives.
    void controlsBeforeShowing() {
        TfrmReceiptNo form;
        QCOMPARE(form.windowTitle(), QStringLiteral("单据编号"));
        QVERIFY(!form.isModal());
        QCOMPARE(form.lblNote->text(), QStringLiteral("注意：单据编号不允许出现重复！"));
        QCOMPARE(form.lblCustomText->text(), QStringLiteral("文本前缀"));
        QCOMPARE(form.lblFormatDate->text(), QStringLiteral("日期格式"));
        QCOMPARE(form.lblCurrNum->text(), QStringLiteral("当前递增数"));
        QCOMPARE(form.lblNumLong->text(), QStringLiteral("递增数长度"));
        QCOMPARE(form.chkOverAgain->text(), QStringLiteral("递增数每天都恢复从 1 开始"));
        QCOMPARE(form.lblPreview->text(), QStringLiteral("编号预览"));
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示"));
        QCOMPARE(form.btnSave->text(), QStringLiteral("保存"));
        QVERIFY(form.btnSave->isDefault());
        QCOMPARE(form.edtCurrNum->toolTip(), QStringLiteral("只有超级管理员权限才能更改这个起数"));
        QCOMPARE(form.edtNumLong->toolTip(), QStringLiteral("当单据数量超过此长度，则会自动增加1位长度"));
        QVERIFY(form.cbbFormatDate->isEditable());
        QStringList patterns;
        for (int i = 0; i < form.cbbFormatDate->count(); ++i)
            patterns << form.cbbFormatDate->itemText(i);
        QCOMPARE(patterns, QStringList({"yyMMdd", "yyyyMMdd", "yyyyMMddHH", "yyyyMMddHHmm", "yyyyMMddHHmmss",
                                        "yyyyMMddHHmmssZZZ"}));
        // Still the first entry, although the stored pattern is "yyyyMMdd": the settings are
        // loaded on showing, not on construction.
        QCOMPARE(form.cbbFormatDate->currentText(), QStringLiteral("yyMMdd"));
    }

    void showingLoadsTheSettingsAndPreviews() {
        TfrmReceiptNo form;
        form.show();
        QCOMPARE(form.edtCustomText->text(), QStringLiteral("SJ"));
        QCOMPARE(form.cbbFormatDate->currentText(), QStringLiteral("yyyyMMdd"));
        QCOMPARE(form.cbbFormatDate->currentIndex(), 1);
        QCOMPARE(form.edtCurrNum->text(), QStringLiteral("12"));
        QCOMPARE(form.edtNumLong->text(), QStringLiteral("5"));
        QVERIFY(!form.chkOverAgain->isChecked());
        // Prefix "SJ", today's date from the clock as "20180101", then 12 padded to five digits as
        // "00012". The stored day 20171231 plays no part in the text.
        QCOMPARE(form.lblPreview->text(), QStringLiteral("SJ2018010100012"));
        QVERIFY(form.btnSave->isEnabled());

        // Shown again: what is stored now, also a typed pattern that is not on the list.
        form.hide();
        // The row changes while the form is hidden, so the next show() has to read it again and
        // not reuse the old boxes. The empty prefix adds nothing and 7 at width 3 becomes "007".
        // The preview shows the start number itself even with the daily restart on.
        QVERIFY(SetNumbering("", "yy-MM-dd/", 3, true, 20171231, 7));
        form.show();
        QCOMPARE(form.cbbFormatDate->currentText(), QStringLiteral("yy-MM-dd/"));
        QVERIFY(form.chkOverAgain->isChecked());
        QCOMPARE(form.lblPreview->text(), QStringLiteral("18-01-01/007"));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void startNumberEditableOnlyBySuperAdministrator_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("super administrator") << kRoleSuper << false;
        QTest::newRow("administrator") << kRoleAdmin << true;
        QTest::newRow("ordinary user") << kRoleUser << true;
    }
    // The role must be set before the form is built, because the read-only state is checked
    // without showing it. The width box stays editable for each of the three roles.
    void startNumberEditableOnlyBySuperAdministrator() {
        QFETCH(QString, role);
        QFETCH(bool, readOnly);
        CurrentUser().Power = role;
        TfrmReceiptNo form;
        QCOMPARE(form.edtCurrNum->isReadOnly(), readOnly);
        QVERIFY(!form.edtNumLong->isReadOnly());
    }

    // The new prefix and the width 6 are both acceptable, so the refusal can only come from the
    // role. They also differ from the stored values, so a save that slipped through would change
    // the row.
    void ordinaryUserCannotSave() {
        CurrentUser().Power = kRoleUser;
        const QString before = StoredSettings();
        TfrmReceiptNo form;
        int hookCalls = 0;
        connect(&form, &TfrmReceiptNo::saved, this, [&] { ++hookCalls; });
        form.show();
        form.edtCustomText->setText("XY");
        form.edtNumLong->setText("6");
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().kind, UiPrompt::Kind::Tip);
        QCOMPARE(m_prompt->Messages().first().caption, QStringLiteral("提示"));
        QCOMPARE(m_prompt->Messages().first().text, QStringLiteral("只有管理员才能修改单据编号"));
        QCOMPARE(StoredSettings(), before);
        QCOMPARE(hookCalls, 0);
        QVERIFY(!form.lblMsg->text().startsWith(QStringLiteral("保存成功")));
    }

    void keyFilters_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // Letters, the space, the minus sign and the point are dropped one key at a time, which
        // leaves 1, 0 and 9. A negative start number therefore cannot be typed.
        QTest::newRow("start: digits only") << "edtCurrNum"
                                            << "a1b0 -9.x"
                                            << "109";
        // Of the keys 0, 1, a, 2, space, 1, 9 and the minus sign, only 2 and 9 get through. The
        // filter judges single keys, not the number they form: "29" stays in the box although it
        // is above the limit of 12.
        QTest::newRow("width: 2 to 9 only") << "edtNumLong"
                                            << "01a2 19-"
                                            << "29";
    }
    void keyFilters() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TfrmReceiptNo form;
        form.show();
        // Key presses and focus are only dependable once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Looks the box up by its object name, so the names in the data rows must match the names
        // set on the form's widgets.
        auto* edit = form.findChild<QLineEdit*>(box);
        QVERIFY(edit);
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), expected);
        // Backspace must pass the key filter too, or a typed digit could not be taken back.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), expected.chopped(1));
        // Pasting is not typing: the text arrives and is checked where it is used.
        edit->selectAll();
        edit->insert("7x");
        QCOMPARE(edit->text(), QStringLiteral("7x"));
    }

    void widthValidation_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one") << "1" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("pasted text") << "abc" << false;
        // Eleven digits do not fit a 32-bit integer, so this counts as "not a number" and gets the
        // same message as "abc", not the one about the limit of 12.
        QTest::newRow("too large for a number") << "99999999999" << false;
        QTest::newRow("two") << "2" << true;
        QTest::newRow("twelve") << "12" << true;
    }
    void widthValidation() {
        QFETCH(QString, width);
        QFETCH(bool, valid);
        TfrmReceiptNo form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Focus starts in another box, so finding it in the width box further down shows that the
        // form moved it there.
        form.edtCustomText->setFocus();
        form.edtNumLong->setText(width);
        QCOMPARE(form.btnSave->isEnabled(), valid);
        if (valid) {
            QCOMPARE(form.lblMsg->text(), QStringLiteral("提示"));
            // Width 2 leaves "12" as it is, while width 12 pads it to "000000000012".
            QCOMPARE(form.lblPreview->text(),
                     QStringLiteral("SJ20180101") + QStringLiteral("12").rightJustified(width.toInt(), '0'));
            return;
        }
        QCOMPARE(form.lblMsg->text(), kWidthMessage);
        QCOMPARE(QApplication::focusWidget(), form.edtNumLong);
        // The preview still uses the loaded width 5, because a refused width does not replace the
        // last good one.
        QCOMPARE(form.lblPreview->text(), QStringLiteral("SJ2018010100012"));
        // Enter does not save while the width is wrong; a good width lets it save again.
        QTest::keyClick(form.edtNumLong, Qt::Key_Return);
        QVERIFY(m_prompt->Messages().isEmpty());
        form.edtNumLong->setText("3");
        QVERIFY(form.btnSave->isEnabled());
        QCOMPARE(form.lblPreview->text(), QStringLiteral("SJ20180101012"));
    }

    // A width above 12 (99999999 once stalled the dialog, 999999 made numbers of a million digits) is refused
    // as it is typed or pasted: the preview keeps its number, Enter and the save store nothing.
    void widthAboveTwelveIsRefused_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed 99") << "99" << true;
        QTest::newRow("pasted 13") << "13" << false;
        QTest::newRow("pasted 99999999") << "99999999" << false;
    }
    // The typed case goes through an acceptable state: "9" alone previews as
    // "SJ20180101000000012", and the second 9 makes 99, which is refused. The pasted cases replace
    // the loaded 5 in one step, so their preview stays at "SJ2018010100012".
    void widthAboveTwelveIsRefused() {
        QFETCH(QString, width);
        QFETCH(bool, typed);
        const QString before = StoredSettings();
        TfrmReceiptNo form;
        int hookCalls = 0;
        connect(&form, &TfrmReceiptNo::saved, this, [&] { ++hookCalls; });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::mouseDClick(form.edtNumLong, Qt::LeftButton);
        form.edtNumLong->selectAll();
        if (typed)
            QTest::keyClicks(form.edtNumLong, width.chopped(1)); // "9": a good width, previewed
        // Taken after the first typed digit but before the refused value, so it holds the last
        // good preview in both cases.
        const QString preview = form.lblPreview->text();
        if (typed)
            QTest::keyClicks(form.edtNumLong, width.right(1));
        else
            form.edtNumLong->insert(width);
        // Refused does not mean removed: the text stays in the box for the user to correct.
        QCOMPARE(form.edtNumLong->text(), width);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("递增数长度不能大于12"));
        QVERIFY(!form.btnSave->isEnabled());
        QCOMPARE(form.lblPreview->text(), preview); // the last good width stays in use
        QTest::keyClick(form.edtNumLong, Qt::Key_Return);
        QCOMPARE(StoredSettings(), before);
        QVERIFY(m_prompt->Messages().isEmpty());
        // Called directly because the button is disabled at this point and a click would not reach
        // the handler.
        form.btnSaveClick(); // the save itself refuses too
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().kind, UiPrompt::Kind::Error);
        QCOMPARE(m_prompt->Messages().first().text, QStringLiteral("递增数长度不能大于12"));
        QCOMPARE(StoredSettings(), before);
        QCOMPARE(hookCalls, 0);
    }

    // The message names the width box by the caption it shows.
    void widthMessageUsesTheShownCaption() {
        // The caption is changed before the box is cleared, because clearing is what brings up the
        // message. The colon at the end of the caption is left out of the sentence.
        TfrmReceiptNo form;
        form.show();
        form.lblNumLong->setText(QStringLiteral("流水号位数："));
        form.edtNumLong->clear();
        QCOMPARE(form.lblMsg->text(), QStringLiteral("必须填写流水号位数一个大于或等于2的数字"));
    }

    void saveStoresTheSettingsAndCallsTheHook_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("overAgain");
        QTest::addColumn<QString>("storedRow");
        QTest::addColumn<QString>("nextNumber");
        // The start number saved before the first number of the day gives way to the daily restart.
        QTest::newRow("super administrator, daily restart")
            << kRoleSuper << true << "O'K 号|yyyyMMddHH|6|-1|20171231|42"
            << "O'K 号2018010109000001";
        // The administrator cannot change the start number: the loaded one is stored back.
        QTest::newRow("administrator, no restart")
            << kRoleAdmin << false << "O'K 号|yyyyMMddHH|6|0|20171231|12"
            << "O'K 号2018010109000012";
    }
    // In the first row 42 is stored, but the stored day is yesterday and the restart is on, so the
    // next number ends in "000001". In the second row the loaded 12 goes on as "000012". The hour
    // pattern adds "09" after the date in both. The apostrophe in the prefix has to survive the
    // trip to the database, and the outer blanks are trimmed while the inner one stays.
    void saveStoresTheSettingsAndCallsTheHook() {
        QFETCH(QString, role);
        QFETCH(bool, overAgain);
        QFETCH(QString, storedRow);
        QFETCH(QString, nextNumber);
        CurrentUser().Power = role;
        TfrmReceiptNo form;
        QStringList storedAtHook;
        QString shownByEditor;
        // Reading the row inside the slot shows that the settings are already stored when the
        // signal goes out, so a listener can ask for the next number at once.
        connect(&form, &TfrmReceiptNo::saved, this, [&] {
            storedAtHook << StoredSettings();
            shownByEditor = NextReceiptNo();
        });
        form.show();
        form.edtCustomText->setText("  O'K 号 ");
        form.cbbFormatDate->setCurrentIndex(2);
        form.edtNumLong->setText("6");
        // setText() also works on a read-only box, so without this check the administrator's case
        // would put 42 where no user could.
        if (!form.edtCurrNum->isReadOnly())
            form.edtCurrNum->setText("42");
        form.chkOverAgain->setChecked(overAgain);
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        // Comparing with a list of one entry also proves that the signal came exactly once.
        QCOMPARE(storedAtHook, QStringList{storedRow}); // CurrDay is not written by the save
        QCOMPARE(shownByEditor, nextNumber);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("保存成功09:08:07"));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void enterSavesAndEscapeCloses() {
        TfrmReceiptNo form;
        int hookCalls = 0;
        connect(&form, &TfrmReceiptNo::saved, this, [&] { ++hookCalls; });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.cbbFormatDate->setFocus();
        form.cbbFormatDate->setEditText("yyMM");
        // Return must both leave the typed pattern alone and reach the default button. An editable
        // combo box normally adds typed text to its list on Return, hence the count check below.
        QTest::keyClick(form.cbbFormatDate, Qt::Key_Return);
        QCOMPARE(hookCalls, 1);
        QCOMPARE(StoredSettings(), QStringLiteral("SJ|yyMM|5|0|20171231|12"));
        QCOMPARE(form.cbbFormatDate->count(), 6); // a typed pattern is not added to the list
        form.edtCustomText->setFocus();
        // Key_Enter is the key on the number pad, distinct from Key_Return. This save changes
        // nothing, yet the signal is still sent.
        QTest::keyClick(form.edtCustomText, Qt::Key_Enter);
        QCOMPARE(hookCalls, 2);
        QTest::keyClick(form.edtCustomText, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    // A number box holding something that is not a whole number stops the save before anything is stored.
    void saveRefusesNumbersThatAreNotWhole_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("message");
        const QString startMessage = QStringLiteral("当前递增数必须是 0 到 2147483647 之间的整数");
        QTest::newRow("empty start") << ""
                                     << "4" << startMessage;
        QTest::newRow("pasted start") << "12a"
                                      << "4" << startMessage;
        QTest::newRow("negative start") << "-3"
                                        << "4" << startMessage;
        // One more than 2147483647, the largest start number allowed.
        QTest::newRow("start too large") << "2147483648"
                                         << "4" << startMessage;
        QTest::newRow("pasted width") << "12"
                                      << "4x" << kWidthMessage;
    }
    void saveRefusesNumbersThatAreNotWhole() {
        QFETCH(QString, start);
        QFETCH(QString, width);
        QFETCH(QString, message);
        const QString before = StoredSettings();
        TfrmReceiptNo form;
        int hookCalls = 0;
        connect(&form, &TfrmReceiptNo::saved, this, [&] { ++hookCalls; });
        form.show();
        // A changed prefix makes a partial save visible: had it been written before the numbers
        // were checked, the row would differ.
        form.edtCustomText->setText("NEW");
        form.edtCurrNum->setText(start);
        form.edtNumLong->setText(width);
        // Called directly so that the check inside the save is reached whatever state the button
        // is in; a bad width such as "4x" disables it.
        form.btnSaveClick();
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().kind, UiPrompt::Kind::Error);
        QCOMPARE(m_prompt->Messages().first().text, message);
        QCOMPARE(StoredSettings(), before);
        QCOMPARE(hookCalls, 0);
        QVERIFY(!form.lblMsg->text().startsWith(QStringLiteral("保存成功")));
    }

    // The preview follows every box; a number box that does not hold a whole number keeps the value the
    // previous preview used.
    void previewFollowsTheBoxes() {
        TfrmReceiptNo form;
        form.show();
        QCOMPARE(form.lblPreview->text(), QStringLiteral("SJ2018010100012"));
        form.edtCustomText->setText(" A ");
        QCOMPARE(form.lblPreview->text(), QStringLiteral("A2018010100012"));
        form.cbbFormatDate->setCurrentIndex(5);
        // Index 5 is "yyyyMMddHHmmssZZZ": "20180101090807", then "000" for the milliseconds, then
        // "00012".
        QCOMPARE(form.lblPreview->text(), QStringLiteral("A2018010109080700000012"));
        form.cbbFormatDate->setEditText("yy'年'");
        // Text in single quotes is copied as it stands, so only yy is replaced.
        QCOMPARE(form.lblPreview->text(), QStringLiteral("A18年00012"));
        form.edtCurrNum->setText("7");
        QCOMPARE(form.lblPreview->text(), QStringLiteral("A18年00007"));
        form.edtCurrNum->setText("7x");
        QCOMPARE(form.lblPreview->text(), QStringLiteral("A18年00007"));
        // The width falls back to 5, but the prefix typed next must still show: one bad box does
        // not freeze the whole preview.
        form.edtNumLong->setText("abc");
        form.edtCustomText->setText("B");
        QCOMPARE(form.lblPreview->text(), QStringLiteral("B18年00007"));
        form.edtNumLong->setText("3");
        QCOMPARE(form.lblPreview->text(), QStringLiteral("B18年007"));
        form.edtCurrNum->setText("123456");
        // The width is a minimum: six digits at width 3 are shown in full, not cut.
        QCOMPARE(form.lblPreview->text(), QStringLiteral("B18年123456"));
        QCOMPARE(StoredSettings(), QStringLiteral("SJ|yyyyMMdd|5|0|20171231|12")); // nothing stored
    }

private:
    // Rebuilt by init() for each run, so message counts start from zero and the row from its
    // baseline.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestReceiptNoForm)
#include "tst_receiptnofrm.moc"
