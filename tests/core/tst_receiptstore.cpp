/*
 * Checks how receipts and pupils are stored, changed and loaded again through the current receipt
 * and the current pupil, two global records that the store functions read and write. A typical
 * test fills both records with FillCurrent, calls a store function, then reads the table directly
 * and compares. Every test starts with a new database, a recording prompt, a fixed clock and empty
 * records. Several tests play a second workstation, either by changing rows with plain SQL or
 * through a second connection that holds a lock. The same tests serve SQLite and a database
 * server, and branch where locking or error texts differ.
 */
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptRecord.h"
#include "receipts/ReceiptStore.h"
#include "reference/StudentRecords.h"
#include "support/OtherConnection.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <array>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// The clock for every test. Receipt numbers are built from its day: 5 March 2024 gives 240305, and
// the first number of the day is 2403050001.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));

// What a user would type, kept as text, because deriving the stored columns from such texts is
// part of what is tested. `items` holds the eight charge items in order; an empty text is an item
// left blank.
struct ReceiptInput {
    QString number;
    QString pupil;
    std::array<QString, 8> items;
    std::array<QString, 5> amounts; // Total, Discount, Actual, Prepay, Unpay
};

// Chosen to hit the awkward cases: a quote in the name, an empty item, three decimals, a negative
// item and a large one. The amounts fit together: 1236156.216 - 100.125 = 1236056.091, all of it
// prepaid, so nothing is left unpaid.
const ReceiptInput kFirst = {
    "R-001",
    "O'Brien 小明",
    {"1800", "450.5", "", "300", "0.126", "-12.3", "1234567.89", "50"},
    {"1236156.216", "100.125", "1236056.091", "1236056.091", "0"},
};
// Differs from kFirst in every item and amount, so a column that an update forgets still holds its
// old value and is noticed. The items add up: 900 + 2.675 + 1000.005 + 1 = 1903.68, less 3.68 is
// 1900, of which 1000 is prepaid and 900 open.
const ReceiptInput kChanged = {
    "R-001",
    "小明改",
    {"900", "", "2.675", "1000.005", "", "", "", "1"},
    {"1903.68", "3.68", "1900", "1000", "900"},
};

// Fills the current receipt and pupil as the editor does before a save: fixed fields, every derived column,
// the counters and the stamp.
bool FillCurrent(const ReceiptInput& input) {
    TReceiptMain& r = CurrentReceipt();
    // Clears the record first, so that nothing from an earlier fill or load, such as an Id, slips
    // into the next save.
    r = {};
    r.Selected = "0";
    r.Status = "正常";
    r.ReceiptNo = input.number;
    r.ReceiptDate = "2024-03-05 09:30:00";
    r.ChargeBegin = "2024-03-01";
    r.ChargeEnd = "2024-06-30";
    r.Term = "春季学期";
    r.Paytype = "现金、微信";
    r.Accountant = "王会计";
    r.Payee = "李'出纳";
    r.Creator = "张老师";
    // Items are numbered from 1 in the record and from 0 in the array, hence n - 1.
    for (int n = 1; n <= 8; ++n)
        DeriveItem(r, n, input.items[n - 1]);
    // Must keep the order of ReceiptInput::amounts, since the two arrays are paired by index.
    const ReceiptAmount amounts[] = {ReceiptAmount::Total, ReceiptAmount::Discount, ReceiptAmount::Actual,
                                     ReceiptAmount::Prepay, ReceiptAmount::Unpay};
    for (int i = 0; i < 5; ++i) {
        // An amount that cannot be derived ends the fill at once, with the pupil not yet set.
        // Callers wrap the call in QVERIFY so that no test goes on with a half-filled record.
        if (!DeriveAmount(r, amounts[i], input.amounts[i]))
            return false;
    }
    r.PrintCount = r.StatusEditCount = r.DataEditCount = "0";
    r.LastDataEditor = "张老师";
    r.LastDataEditTime = "2024-03-05 09:30:00";

    // The pupil lives in a record of its own, though a receipt row stores these columns as well.
    // The quotes in Weixin and Address show whether values reach the database as bound parameters.
    TStudent& s = CurrentStudent();
    s = {};
    s.Grade = "小一班";
    s.StudentName = input.pupil;
    s.Sex = "女";
    s.InDate = "2021-09-01";
    s.FatherPhone = "13800000001";
    s.MotherPhone = "13800000002";
    s.Weixin = "wx'mother";
    s.QQ = "123456";
    s.Address = "幸福路 1 号 'A' 座";
    return true;
}

// The stored row of a receipt number (opened and empty when there is none).
ResultSet Row(const QString& number) {
    // Reads the table directly instead of using LoadReceiptMain, so that a fault in loading cannot
    // hide one in saving. The result includes binned receipts, as there is no condition on
    // IsDeleted.
    ResultSet row;
    GetQuery(row, "select * from tb_ReceiptMain where ReceiptNO = ?", {number});
    return row;
}

// Compares the columns of row 0 with the current receipt and pupil: amounts as REAL numbers equal to the
// canonical text, counters as integers, everything else as the very text.
void CompareColumns(const ResultSet& row, const QList<ReceiptColumn>& columns) {
    // These columns are held as text in the record but as integers in the table, so they need
    // their own type check. A failed check leaves this function, not the calling test, but the
    // test still counts as failed.
    const QStringList counters = {"Selected", "PrintCount", "StatusEditCount", "DataEditCount"};
    for (const ReceiptColumn& column : columns) {
        const int field = row.FieldIndex(column.name);
        QVERIFY2(field >= 0, qPrintable(column.name));
        // A receipt row mixes two sources: fromStudent tells whether the column is filled from the
        // pupil or from the receipt. std::as_const passes the receipt as const, as it is only read
        // here.
        const QString expected = column.fromStudent
                                     ? *StudentField(CurrentStudent(), column.name)
                                     : *ReceiptField(std::as_const(CurrentReceipt()), column.name);
        // The type is checked as well as the value, because SQLite can keep a text in a numeric
        // column, where later sums and comparisons would behave differently.
        if (column.amount) {
            QVERIFY2(row.TypeAt(0, field) == ResultSet::Type::Real, qPrintable(column.name));
            QCOMPARE(row.Real(0, field), CanonicalAmountText(expected).toDouble());
        } else if (counters.contains(column.name)) {
            QVERIFY2(row.TypeAt(0, field) == ResultSet::Type::Integer, qPrintable(column.name));
            QCOMPARE(row.Text(0, field), expected);
        } else {
            QVERIFY2(row.TypeAt(0, field) == ResultSet::Type::Text, qPrintable(column.name));
            QCOMPARE(row.Text(0, field), expected);
        }
    }
}

// Counts every row, binned ones too. count(*) returns one row even for an empty table, so reading
// row 0 is valid.
int ReceiptCount() {
    ResultSet rs;
    GetQuery(rs, "select count(*) from tb_ReceiptMain");
    return int(rs.Integer(0, 0));
}

} // namespace

class TestReceiptStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and before each row of a data table, so no test sees
    // receipts, messages or record contents left by another.
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY_TEST_DATABASE(*m_db);
        m_prompt = std::make_unique<ScriptedPrompt>();
        // A fixed time makes the generated numbers predictable and keeps a run around midnight
        // from changing the day part.
        AppEnvironment::SetClock([] { return kNow; });
        CurrentReceipt() = {};
        CurrentStudent() = {};
    }
    // Runs after each test, also after a failed one. The fixed clock is taken out and the rest is
    // released in the reverse order of init.
    void cleanup() {
        AppEnvironment::SetClock({});
        m_prompt.reset();
        m_db.reset();
    }

    void addStoresEveryColumn() {
        QVERIFY(FillCurrent(kFirst));
        // Returns the Id of the new row, or 0 when nothing was stored, which is why success is
        // tested as > 0 throughout.
        const qint64 id = AddReceiptMain();
        QVERIFY(id > 0);
        QVERIFY(m_prompt->Messages().isEmpty());

        const ResultSet row = Row("R-001");
        QCOMPARE(row.RecordCount(), 1);
        QCOMPARE(row.Integer(0, row.FieldIndex("Id")), id);
        // Walks through the list of columns the insert itself works from, so a column added there
        // is covered without a change here.
        CompareColumns(row, InsertColumns());
        // The table keeps the amounts as entered: 0.126 is not rounded to 0.13. Rounding to two
        // decimals happens on loading.
        QCOMPARE(row.Real(0, row.FieldIndex("Item5")), 0.126);
        QCOMPARE(row.Real(0, row.FieldIndex("Item7")), 1234567.89);
        QCOMPARE(row.Real(0, row.FieldIndex("Discount")), 100.125);
        // FillCurrent did set LastDataEditor, so a null here shows that the insert leaves it out
        // on purpose and not for want of a value.
        QVERIFY(row.IsNull("LastDataEditor")); // the stamp belongs to modifications
        QVERIFY(row.IsNull("IsDeleted"));

        // The next receipt gets a higher id.
        QVERIFY(FillCurrent({"R-002", "小红", kFirst.items, kFirst.amounts}));
        // Tested as higher, not as id + 1, since the database may leave gaps.
        QVERIFY(AddReceiptMain() > id);
        QCOMPARE(ReceiptCount(), 2);
    }

    // Another copy of the program stored the number first: the save moves on to the next free number.
    void takenNumberMovesToTheNextFreeNumber() {
        // Written with plain SQL, so the numbering does not learn of it. With the fixed clock this
        // is the first number of the day, the one a save would show.
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, StudentName) values (?, ?)",
                        {"2403050001", "别的电脑"}));
        QVERIFY(FillCurrent({"2403050001", "小明", kFirst.items, kFirst.amounts}));

        const qint64 id = AddReceiptMain();
        QVERIFY(id > 0);
        QVERIFY(m_prompt->Messages().isEmpty());
        // The save writes the number it really used back into the current receipt. Code that shows
        // or prints the receipt afterwards must read it from there and not keep the number shown
        // before.
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("2403050002"));
        const ResultSet row = Row("2403050002");
        QCOMPARE(row.Integer(0, row.FieldIndex("Id")), id);
        QCOMPARE(row.AsString("StudentName"), QStringLiteral("小明"));
        QCOMPARE(Row("2403050001").AsString("StudentName"), QStringLiteral("别的电脑"));
    }

    // Another workstation is storing a receipt under the number this one shows: this save waits for it
    // (the numbering row is locked in the saving transaction) and then stores its receipt under the next
    // number, with no error; without the lock it would have stored the shown number first.
    void aSaveWaitsWhileAnotherWorkstationTakesTheNumber() {
        // Asking for the next number fixes what this workstation shows, but it does not reserve
        // the number: another one can still store a receipt under it.
        const QString shown = NextReceiptNo();
        QCOMPARE(shown, QStringLiteral("2403050001"));
        // The other workstation works in two steps. The first opens a write transaction and reads
        // the numbering row with a lock; the second stores the receipt and commits. Execute
        // returns an empty text on success and the error otherwise, so each step goes on only
        // after an empty text.
        OtherConnection other(
            DatabaseSession::CurrentOptions(),
            [](SqlConnection& db) {
                const QString begun = OtherConnection::Execute(db, db.Dialect().BeginWrite());
                return begun.isEmpty() ? OtherConnection::Execute(db, "select CurrNum from tb_ReceiptNO" +
                                                                          db.Dialect().ForUpdate())
                                       : begun;
            },
            [&](SqlConnection& db) {
                // Keeps the lock long enough for the save below to start and run into it. Without
                // the pause the other side might commit first, and the test would pass without any
                // waiting.
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                const QString stored = OtherConnection::Execute(
                    db, "insert into tb_ReceiptMain (ReceiptNO, StudentName) values (?, ?)",
                    {shown, "别的电脑"});
                return stored.isEmpty() ? OtherConnection::Execute(db, "COMMIT") : stored;
            });
        // Returns once the first step is over, so the lock is held before this side starts to
        // save. Saving earlier could win the race and store the shown number itself.
        const QString lockError = other.WaitBegun();
        QVERIFY(FillCurrent({shown, "小明", kFirst.items, kFirst.amounts}));
        // Without the lock there is nothing to wait for, so the save is skipped, and the lock
        // error is reported below instead of a puzzling id.
        const qint64 id = lockError.isEmpty() ? AddReceiptMain() : 0;
        // Joined before the first check, because a failing QVERIFY returns from the test at once.
        const QString otherError = other.Join();
        QVERIFY2(lockError.isEmpty(), qPrintable(lockError));
        QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
        QVERIFY(id > 0);
        QVERIFY(m_prompt->Messages().isEmpty());
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("2403050002"));
        QCOMPARE(Row("2403050001").AsString("StudentName"), QStringLiteral("别的电脑"));
        QCOMPARE(Row("2403050002").AsString("StudentName"), QStringLiteral("小明"));
        // The numbering has moved past both receipts, the one stored by the other connection and
        // the one moved to 2403050002.
        QCOMPARE(NextReceiptNo(), QStringLiteral("2403050003"));
    }

    // A constraint that is not the receipt number's: no new number is taken, the error is shown once.
    void otherConstraintFailureIsReportedOnce() {
        // Lets a second receipt for the same pupil fail on a column other than the number. R-002
        // is free, so trying further numbers could not help.
        ExecSQL("create unique index idx_test_name on tb_ReceiptMain (StudentName)");
        QVERIFY(FillCurrent({"R-001", "小明", kFirst.items, kFirst.amounts}));
        QVERIFY(AddReceiptMain() > 0);
        QVERIFY(m_prompt->Messages().isEmpty());
        QVERIFY(FillCurrent({"R-002", "小明", kFirst.items, kFirst.amounts}));

        QCOMPARE(AddReceiptMain(), 0);
        QCOMPARE(m_prompt->Count(UiPrompt::Kind::Error), 1);
        QVERIFY(m_prompt->OnlyMessage().contains("ExecSQL"));
        // The column refused, in the database's words.
        QVERIFY(m_prompt->OnlyMessage().contains(m_db->IsServer() ? "(studentname)=(小明)"
                                                                  : "tb_ReceiptMain.StudentName"));
        // The record keeps its number after the failure, so the user can correct the receipt and
        // save it again under the same number.
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("R-002"));
        QCOMPARE(ReceiptCount(), 1);
        ResultSet numbering;
        QVERIFY(GetQuery(numbering, "select CurrDay from tb_ReceiptNO"));
        QCOMPARE(numbering.Integer(0, 0), 0); // the number generator was not asked
    }

    // A number that stays taken whatever is tried ends the attempts with one error box.
    void numberThatStaysTakenEndsTheRetries() {
        // The triggers refuse every insert with an error worded like a real clash on ReceiptNO,
        // even though the table is empty. Each new number the save tries is refused in the same
        // way, so only a limit on the attempts can end it.
        if (m_db->IsServer()) {
            ExecSQL(
                "create function test_always_taken() returns trigger language plpgsql as $$ begin "
                "raise unique_violation using message = 'duplicate key value violates unique constraint', "
                "detail = 'Key (receiptno)=(' || new.receiptno || ') already exists.'; end $$");
            ExecSQL("create trigger test_always_taken before insert on tb_ReceiptMain for each row "
                    "execute function test_always_taken()");
        } else {
            ExecSQL("create trigger test_always_taken before insert on tb_ReceiptMain begin "
                    "select raise(abort, 'UNIQUE constraint failed: tb_ReceiptMain.ReceiptNO'); end");
        }
        QVERIFY(FillCurrent(kFirst));
        QVERIFY(m_prompt->Messages().isEmpty());

        QCOMPARE(AddReceiptMain(), 0);
        QCOMPARE(m_prompt->Count(UiPrompt::Kind::Error), 1);
        // Compared without letter case, because the server's text says receiptno and SQLite's says
        // ReceiptNO.
        QVERIFY(m_prompt->OnlyMessage().contains("ReceiptNO", Qt::CaseInsensitive));
        QCOMPARE(ReceiptCount(), 0);
    }

    // An update writes the entered data and the stamp of the last change. Status, creator and the
    // counters for printing and status changes belong to other actions and must keep their stored
    // values.
    void updateWritesTheDataAndKeepsWhatOthersOwn() {
        QVERIFY(FillCurrent(kFirst));
        QVERIFY(AddReceiptMain() > 0);
        QVERIFY(FillCurrent({"R-002", "小红", kFirst.items, kFirst.amounts}));
        QVERIFY(AddReceiptMain() > 0);
        // Printed three times, status changed twice, ticked in a list.
        QVERIFY(
            ExecSQL("update tb_ReceiptMain set PrintCount = ?, StatusEditCount = ?, Status = ?, Selected = ? "
                    "where ReceiptNO = ?",
                    {3, 2, "作废", 1, "R-001"}));

        QVERIFY(FillCurrent(kChanged));
        // Puts values into the record that differ from the stored ones: status 正常 against 作废,
        // another creator, and 9 for each counter. If the update wrote one of these columns, the
        // checks below would find the wrong value.
        TReceiptMain& r = CurrentReceipt();
        r.Selected = "1";
        r.Status = "正常";
        r.Creator = "别人";
        r.PrintCount = r.StatusEditCount = r.DataEditCount = "9";
        r.LastDataEditor = "钱老师";
        r.LastDataEditTime = "2024-03-06 08:00:00";
        const qint64 id = Row("R-001").AsInteger("Id");
        // A version holds the number, the Id and the edit count the user saw. The first update
        // matches count 0 and raises it to 1, so the second must present 1. That leaves
        // DataEditCount at 2, counted in the database and not taken from the 9 in the record.
        QCOMPARE(UpdateReceiptMain(ReceiptVersion("R-001", id, 0)), AuditTrail::Outcome::Done);
        QCOMPARE(UpdateReceiptMain(ReceiptVersion("R-001", id, 1)), AuditTrail::Outcome::Done);
        QVERIFY(m_prompt->Messages().isEmpty());

        const ResultSet row = Row("R-001");
        QCOMPARE(row.RecordCount(), 1);
        // Compares the columns an update is meant to write; the single checks that follow cover
        // those it must leave alone.
        CompareColumns(row, UpdateColumns());
        QCOMPARE(row.AsString("StudentName"), QStringLiteral("小明改"));
        QCOMPARE(row.AsString("Selected"), QStringLiteral("1"));
        QCOMPARE(row.AsString("Status"), QStringLiteral("作废"));
        QCOMPARE(row.AsString("Creator"), QStringLiteral("张老师"));
        QCOMPARE(row.AsInteger("PrintCount"), 3);
        QCOMPARE(row.AsInteger("StatusEditCount"), 2);
        QCOMPARE(row.AsInteger("DataEditCount"), 2);
        QCOMPARE(row.AsString("LastDataEditor"), QStringLiteral("钱老师"));
        QCOMPARE(row.AsString("LastDataEditTime"), QStringLiteral("2024-03-06 08:00:00"));

        // The other receipt is untouched.
        const ResultSet other = Row("R-002");
        // An update whose condition was too wide would have given this receipt the new name and
        // items as well.
        QCOMPARE(other.AsString("StudentName"), QStringLiteral("小红"));
        QCOMPARE(other.AsInteger("DataEditCount"), 0);
        QCOMPARE(other.AsFloat("Item1"), 1800.0);
    }

    void updateOfAMissingNumberChangesNothing() {
        QVERIFY(FillCurrent(kFirst));
        QVERIFY(AddReceiptMain() > 0);
        QVERIFY(FillCurrent({"R-404", "小明", kChanged.items, kChanged.amounts}));

        // No matching row is reported as Unchanged, without an error box: the statement itself
        // worked, so telling the user is left to the caller.
        QCOMPARE(UpdateReceiptMain(ReceiptVersion("R-404")), AuditTrail::Outcome::Unchanged);
        QVERIFY(m_prompt->Messages().isEmpty());
        const ResultSet row = Row("R-001");
        QCOMPARE(row.AsInteger("DataEditCount"), 0);
        QCOMPARE(row.AsFloat("Item1"), 1800.0);
    }

    // Another workstation acted on the receipt between its loading and the modification: what it did is
    // never overwritten, and what happened can be told. A status change is no reason to refuse: a
    // modification leaves the status alone.
    void aModificationOfAReceiptChangedMeanwhileIsRefused_data() {
        // `meanwhile` is the SQL the other workstation runs, `refused` whether the update must
        // then do nothing, and `kind` and `told` what the comparison afterwards must report.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("told");
        using Kind = ReceiptVersion::Difference::Kind;
        // The raised DataEditCount gives the change away: the row now has 1 while the version
        // shown still says 0.
        QTest::newRow("modified")
            << "update tb_ReceiptMain set StudentName = '别人改的', DataEditCount = DataEditCount + 1, "
               "LastDataEditor = '钱老师', LastDataEditTime = '2024-03-05 10:30:00'"
            << true << int(Kind::DataChanged)
            << "已被修改过（修改人：钱老师，修改时间：2024-03-05 10:30:00）";
        QTest::newRow("moved to the recycle bin")
            << "update tb_ReceiptMain set IsDeleted = 1, Deleter = '钱老师', DeleteTime = '2024-03-05 "
               "10:40:00'"
            << true << int(Kind::InRecycleBin)
            << "已被移入回收站（删除人：钱老师，删除时间：2024-03-05 10:40:00）";
        // The number R-001 exists again, but on a new row with another Id. Going by the number
        // alone, the update would overwrite a different receipt, so the Id has to match too.
        QTest::newRow("removed, the number given again")
            << "delete from tb_ReceiptMain; insert into tb_ReceiptMain (ReceiptNO, StudentName) values "
               "('R-001', '别人改的')"
            << true << int(Kind::Gone) << "已不在数据库中（已被彻底删除）";
        QTest::newRow("status changed")
            << "update tb_ReceiptMain set Status = '作废', StatusEditCount = StatusEditCount + 1" << false
            << int(Kind::None) << "";
    }
    void aModificationOfAReceiptChangedMeanwhileIsRefused() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, refused);
        QFETCH(int, kind);
        QFETCH(QString, told);
        QVERIFY(FillCurrent(kFirst));
        QVERIFY(AddReceiptMain() > 0);
        // Loads the receipt as an editor would, so that Id and edit count come from
        // LoadReceiptMain and not from the values just saved.
        CurrentReceipt() = {};
        CurrentReceipt().ReceiptNo = "R-001";
        QVERIFY(LoadReceiptMain());
        const TReceiptMain& loaded = CurrentReceipt();
        QCOMPARE(loaded.Id, Row("R-001").AsString("Id"));
        QCOMPARE(loaded.DataEditCount, QStringLiteral("0"));
        // Must be built before the FillCurrent below: `loaded` refers to the global record, which
        // that call clears, Id included.
        const ReceiptVersion shown(loaded.ReceiptNo, loaded.Id.toLongLong(),
                                   loaded.DataEditCount.toLongLong());
        // The updates and the delete have no where clause, which is fine because the table holds
        // this one receipt.
        QVERIFY(ExecSQL(meanwhile));
        // Taken after the other workstation's change, since that is the state a refused update has
        // to leave in place.
        const QString before = Row("R-001").AsString("StudentName") + Row("R-001").AsString("DataEditCount");

        QVERIFY(FillCurrent(kChanged));
        QCOMPARE(UpdateReceiptMain(shown), refused ? AuditTrail::Outcome::Unchanged : AuditTrail::Outcome::Done);
        QVERIFY(m_prompt->Messages().isEmpty());
        const ResultSet row = Row("R-001");
        if (refused) {
            QCOMPARE(row.AsString("StudentName") + row.AsString("DataEditCount"), before);
            // The refusal itself says just Unchanged. Compare looks at the database again and
            // finds the reason, with the name and time to show to the user.
            const ReceiptVersion::Difference difference = shown.Compare();
            QCOMPARE(int(difference.kind), kind);
            QCOMPARE(difference.text, told);
        } else {
            QCOMPARE(row.AsString("StudentName"), QStringLiteral("小明改"));
            // The update went through and still kept the 作废 set meanwhile, although the record
            // being saved says 正常.
            QCOMPARE(row.AsString("Status"), QStringLiteral("作废"));
        }
    }

    // Stores two receipts so that loading has to pick the right one, then checks the texts an
    // editor would show.
    void loadGivesTwoDecimalTextsAndThePupil() {
        QVERIFY(FillCurrent(kFirst));
        QVERIFY(AddReceiptMain() > 0);
        QVERIFY(FillCurrent({"R-003", "小刚", kChanged.items, kChanged.amounts}));
        QVERIFY(AddReceiptMain() > 0);

        CurrentReceipt() = {};
        CurrentStudent() = {};
        CurrentReceipt().ReceiptNo = "R-001";
        // Marks two fields that loading leaves as they are. Callers must not expect Actual and
        // Unpay to be filled from the database by this function.
        CurrentReceipt().Actual = "kept";
        CurrentReceipt().Unpay = "kept";
        QVERIFY(LoadReceiptMain());
        QVERIFY(m_prompt->Messages().isEmpty());

        const TReceiptMain& r = CurrentReceipt();
        QCOMPARE(r.ReceiptNo, QStringLiteral("R-001"));
        QCOMPARE(r.Status, QStringLiteral("正常"));
        QCOMPARE(r.ReceiptDate, QStringLiteral("2024-03-05 09:30:00"));
        QCOMPARE(r.ChargeBegin, QStringLiteral("2024-03-01"));
        QCOMPARE(r.ChargeEnd, QStringLiteral("2024-06-30"));
        QCOMPARE(r.Term, QStringLiteral("春季学期"));
        QCOMPARE(r.Paytype, QStringLiteral("现金、微信"));
        QCOMPARE(r.Accountant, QStringLiteral("王会计"));
        QCOMPARE(r.Payee, QStringLiteral("李'出纳"));
        QCOMPARE(r.Creator, QStringLiteral("张老师"));
        // Two decimals, rounded as the capital digit columns round: 0.126 → 0.13, 100.125 → 100.13.
        QCOMPARE(
            QStringList({r.Item1, r.Item2, r.Item3, r.Item4, r.Item5, r.Item6, r.Item7, r.Item8}),
            QStringList({"1800.00", "450.50", "0.00", "300.00", "0.13", "-12.30", "1234567.89", "50.00"}));
        // Rounded from the stored 1236156.216; Prepay below goes the other way, from 1236056.091
        // down to .09.
        QCOMPARE(r.Total, QStringLiteral("1236156.22"));
        QCOMPARE(r.Discount, QStringLiteral("100.13"));
        QCOMPARE(r.Prepay, QStringLiteral("1236056.09"));
        QCOMPARE(r.Actual, QStringLiteral("kept"));
        QCOMPARE(r.Unpay, QStringLiteral("kept"));

        const TStudent& s = CurrentStudent();
        QCOMPARE(s.StudentName, QStringLiteral("O'Brien 小明"));
        QCOMPARE(s.Grade, QStringLiteral("小一班"));
        QCOMPARE(s.Sex, QStringLiteral("女"));
        QCOMPARE(s.InDate, QStringLiteral("2021-09-01"));
        QCOMPARE(s.FatherPhone, QStringLiteral("13800000001"));
        QCOMPARE(s.MotherPhone, QStringLiteral("13800000002"));
        QCOMPARE(s.Weixin, QStringLiteral("wx'mother"));
        QCOMPARE(s.QQ, QStringLiteral("123456"));
        QCOMPARE(s.Address, QStringLiteral("幸福路 1 号 'A' 座"));

        // The other receipt's halfway amounts: 1000.005 rounds up, 2.675 (stored a hair below) down.
        CurrentReceipt().ReceiptNo = "R-003";
        QVERIFY(LoadReceiptMain());
        QCOMPARE(CurrentReceipt().Item3, QStringLiteral("2.67"));
        QCOMPARE(CurrentReceipt().Item4, QStringLiteral("1000.01"));
        QCOMPARE(CurrentReceipt().Discount, QStringLiteral("3.68"));

        // No number, or a number nobody stored: nothing is loaded.
        CurrentReceipt() = {};
        // A mark that shows whether a failed load touches the record. It has to survive all three
        // attempts below.
        CurrentReceipt().Status = "kept";
        QVERIFY(!LoadReceiptMain());
        CurrentReceipt().ReceiptNo = "R-404";
        QVERIFY(!LoadReceiptMain());
        // The number is matched exactly: a trailing blank makes it another number, and no trimming
        // helps the caller.
        CurrentReceipt().ReceiptNo = "R-001 ";
        QVERIFY(!LoadReceiptMain());
        QCOMPARE(CurrentReceipt().Status, QStringLiteral("kept"));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // Each row changes the class or the name of the stored pupil in one respect and tells whether
    // it still counts as the same pupil. Only the unchanged pair does; blanks, letter case and an
    // empty class all make a difference.
    void studentsAreAddedAndMatchedExactly_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");

        QTest::newRow("same class and name") << "小一班"
                                             << "O'Brien 小明" << true;
        QTest::newRow("name with a trailing blank") << "小一班"
                                                    << "O'Brien 小明 " << false;
        QTest::newRow("class with a leading blank") << " 小一班"
                                                    << "O'Brien 小明" << false;
        QTest::newRow("other letter case") << "小一班"
                                           << "o'brien 小明" << false;
        QTest::newRow("other class") << "小二班"
                                     << "O'Brien 小明" << false;
        QTest::newRow("empty class") << ""
                                     << "O'Brien 小明" << false;
        // Pasted into the SQL text, this name would turn the condition into one that is true for
        // every row, and the pupil would seem to exist. As a bound value it matches nobody.
        QTest::newRow("quote that would end a literal") << "小一班"
                                                        << "x' or '1'='1" << false;
    }

    void studentsAreAddedAndMatchedExactly() {
        QFETCH(QString, grade);
        QFETCH(QString, name);
        QFETCH(bool, exists);

        QVERIFY(FillCurrent(kFirst));
        // Asked before and after adding, so the later answers rest on a check that is known to
        // give both results.
        QVERIFY(!StudentExists());
        QVERIFY(AddStudent());
        QVERIFY(StudentExists());

        ResultSet rows;
        QVERIFY(GetQuery(rows, "select * from tb_Student"));
        QCOMPARE(rows.RecordCount(), 1);
        const TStudent& s = CurrentStudent();
        // Compares the stored row with the record column by column, StudentField giving the
        // matching field for each column name.
        for (const char* column : {"Grade", "StudentName", "Sex", "InDate", "FatherPhone", "MotherPhone",
                                   "Weixin", "QQ", "Address"})
            QCOMPARE(rows.AsString(column), *StudentField(CurrentStudent(), column));
        // The loop would still pass if AddStudent had changed the name in the record and stored
        // the changed one; comparing with the literal rules that out.
        QCOMPARE(s.StudentName, QStringLiteral("O'Brien 小明"));

        // Changes only class and name, the two fields varied in the table. The other fields keep
        // the stored pupil's values, so they cannot be the reason for a mismatch.
        CurrentStudent().Grade = grade;
        CurrentStudent().StudentName = name;
        QCOMPARE(StudentExists(), exists);
        QVERIFY(m_prompt->Messages().isEmpty());
    }

private:
    // Held by pointer so that init can build new ones for every test and cleanup can choose the
    // order in which they go.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

// A QCoreApplication is enough, because messages go to the recording prompt and no window is
// opened.
QTEST_GUILESS_MAIN(TestReceiptStore)
#include "tst_receiptstore.moc"
