/*
 * Runs the recycle bin's calls on a seeded test database and reads the table back with separate
 * SQL, so a wrong return value and a wrong row both show. Each test that touches data builds its
 * own Fixture, checks its ready flag, calls RecycleBin, then compares the binned and live numbers
 * and the messages the prompt collected.
 */
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "receipts/RecycleBin.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "support/TestResultSet.h"

#include <QTest>

namespace {

// Receipts B-1 … B-n in the bin (deleted by 王会计), L-1 and L'2 live.
struct Fixture {
    TestDatabase db;
    ScriptedPrompt prompt;
    bool ready = false;
    // A constructor returns nothing, so a failed step leaves ready false and the test has to check
    // it before going on.
    explicit Fixture(int binned = 3) {
        if (!db.IsValid())
            return;
        // Counts i up to the bound value: 3 gives B-1, B-2, B-3. The first select has no
        // condition, so even 0 would give B-1.
        if (!ExecSQL(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, IsDeleted, DeleteTime, "
                "Deleter) select 'B-' || i, '2024-03-01 09:00:00', '张小明', 1, '2024-03-02 10:00:00', "
                "'王会计' from n",
                {binned}))
            return;
        // The quote in L'2 would break a statement that pasted the number in unescaped.
        for (const char* number : {"L-1", "L'2"}) {
            if (!ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName) values (?, "
                         "'2024-03-01 09:00:00', '李小红')",
                         {QString::fromUtf8(number)}))
                return;
        }
        ready = true;
    }
};

// Gives the first cell of the first row. A failed query or an empty result becomes "(failed)",
// which matches no expected value.
QString Text(const QString& sql, const SqlParams& params = {}) {
    ResultSet rs;
    return GetQuery(rs, sql, params) && rs.RecordCount() > 0 ? rs.Text(0, 0) : QStringLiteral("(failed)");
}

// Sorted by id because the expected texts compare order too: a restored B-1 comes before L-1
// again.
QString BinnedNumbers() {
    return Text("select group_concat(ReceiptNO, ' ') from (select ReceiptNO from tb_ReceiptMain "
                "where IsDeleted = 1 order by id)");
}

// IfNull counts a null IsDeleted as live, like 0.
QString LiveNumbers() {
    return Text("select group_concat(ReceiptNO, ' ') from (select ReceiptNO from tb_ReceiptMain "
                "where IfNull(IsDeleted, 0) <> 1 order by id)");
}

} // namespace

class TestRecycleBin : public QObject {
    Q_OBJECT

private slots:
    void columnsFollowTheListWithTheDeletionFirst() {
        const QList<GridColumn> columns = RecycleBin::Columns();
        QStringList head;
        for (int i = 0; i < 5; ++i)
            head << columns.at(i).field + '=' + columns.at(i).caption;
        QCOMPARE(head, QStringList({"Selected=选择", "id=序号", "DeleteTime=删除时间", "Deleter=删除人",
                                    "Status=单据状态"}));
        QVERIFY(!columns.at(1).visible);
        QCOMPARE(columns.at(2).width, 180);
        QCOMPARE(columns.at(3).width, 150);
        // Found by field name, so the test does not fix the column's position.
        const auto item1 = std::find_if(columns.cbegin(), columns.cend(), [](const GridColumn& c) {
            return c.field == QLatin1String("Item1");
        });
        // Has to precede the use of item1: QVERIFY leaves the function on failure, so end() is
        // never dereferenced.
        QVERIFY(item1 != columns.cend());
        QCOMPARE(item1->caption, QStringLiteral("保教费")); // as on the receipt: one rename renames both
        QCOMPARE(columns.last().field, QStringLiteral("LastDataEditTime"));
    }

    // Restoring and removing touch exactly the ticked receipts that are in the bin: a live receipt among the
    // numbers, or one that is not there at all, is left alone.
    void actsOnlyOnTickedReceiptsInTheBin_data() {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("binned");
        QTest::addColumn<QString>("live");
        QTest::newRow("restore three of four") << false << QStringList{"B-1", "B-2", "B-4"} << 3 << "B-3"
                                               << "B-1 B-2 B-4 L-1 L'2";
        // Of the four numbers only B-2 is in the bin, so the count is 1 and not 4.
        QTest::newRow("restore with live and unknown numbers")
            << false << QStringList{"B-2", "L-1", "L'2", "X-9"} << 1 << "B-1 B-3 B-4"
            << "B-2 L-1 L'2";
        // An empty list is no failure: it gives 0, not -1, and no message.
        QTest::newRow("restore nothing") << false << QStringList{} << 0 << "B-1 B-2 B-3 B-4"
                                         << "L-1 L'2";
        QTest::newRow("remove two") << true << QStringList{"B-3", "B-4"} << 2 << "B-1 B-2"
                                    << "L-1 L'2";
        QTest::newRow("remove never takes a live receipt")
            << true << QStringList{"B-1", "L-1", "L'2"} << 1 << "B-2 B-3 B-4"
            << "L-1 L'2";
    }
    void actsOnlyOnTickedReceiptsInTheBin() {
        QFETCH(bool, remove);
        QFETCH(QStringList, numbers);
        QFETCH(int, count);
        QFETCH(QString, binned);
        QFETCH(QString, live);
        // Built anew for each data row, so no row sees what another restored or removed.
        Fixture f(4);
        QVERIFY(f.ready);
        const int done = remove ? RecycleBin::RemoveForGood(numbers) : RecycleBin::Restore(numbers);
        QCOMPARE(done, count);
        QCOMPARE(BinnedNumbers(), binned);
        QCOMPARE(LiveNumbers(), live);
        // A restored receipt no longer says when and by whom it was deleted.
        QCOMPARE(Text("select count(*) from tb_ReceiptMain where IfNull(IsDeleted, 0) <> 1 and "
                      "(DeleteTime is not null or Deleter is not null)"),
                 QStringLiteral("0"));
        QVERIFY(f.prompt.Messages().isEmpty());
    }

    // More receipts than one statement takes go in one transaction: a failure on the last one leaves every
    // receipt where it was, and says so once.
    void manyReceiptsAllOrNone() {
        Fixture f(2500);
        QVERIFY(f.ready);
        QStringList numbers;
        for (int i = 1; i <= 2500; ++i)
            numbers << QStringLiteral("B-%1").arg(i);
        // Refuses only the last number, when the receipts before it may already be deleted inside
        // the transaction. Batches committed one by one would leave fewer than 2500 in the bin.
        ExecSQL("create trigger test_refuse before delete on tb_ReceiptMain when old.ReceiptNO = 'B-2500' "
                "begin select raise(abort, 'refused'); end");
        // Nothing is reported yet, so the single message counted below comes from the removal.
        QVERIFY(f.prompt.Messages().isEmpty());
        QCOMPARE(RecycleBin::RemoveForGood(numbers), -1);
        QCOMPARE(Text("select count(*) from tb_ReceiptMain where IsDeleted = 1"), QStringLiteral("2500"));
        QCOMPARE(f.prompt.Messages().size(), 1);
        ExecSQL("drop trigger test_refuse");
        // The same list now goes through, so the failed attempt left nothing behind that blocks
        // another.
        QCOMPARE(RecycleBin::RemoveForGood(numbers), 2500);
        // Just L-1 and L'2 remain.
        QCOMPARE(Text("select count(*) from tb_ReceiptMain"), QStringLiteral("2"));
    }
};

// The class is defined in a .cpp, so its moc output is included here; without it the Q_OBJECT
// members would be undefined at link time.
QTEST_MAIN(TestRecycleBin)
#include "tst_recyclebin.moc"
