#include "helpers/ADOHelper.h"
#include "receipts/ReceiptPrinting.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "support/TestTemplates.h"

#include <QTest>

class TestReceiptPrinting : public QObject {
    Q_OBJECT

private slots:
    // The ticked receipts as the list keeps them: SQL text literals joined by ",".
    void readsTheTickedList_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("plain") << "'A1','A2'" << QStringList{"A1", "A2"};
        QTest::newRow("quote and comma inside") << "'O''5','R,2',''''" << QStringList{"O'5", "R,2", "'"};
        QTest::newRow("one") << "'收据-1'" << QStringList{"收据-1"};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void readsTheTickedList() {
        QFETCH(QString, text);
        QFETCH(QStringList, numbers);
        QCOMPARE(ReceiptPrinting::ParseQuotedList(text), numbers);
    }

    // More receipts than one statement may bind: every one laid out, in the order asked for, and counted
    // with one stamp; numbers without a receipt are named.
    void longBatchesKeepTheirOrder() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        const int count = 2100;
        QVERIFY(ExecSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?)\n"
                        "insert into tb_ReceiptMain (ReceiptNO, StudentName, Total) "
                        "select printf('N%05d', i), 'p' || i, i from n",
                        {count}));
        const QString path = TestTemplates::Install(TestTemplates::Receipt(), QStringLiteral("收据"));
        QVERIFY(!path.isEmpty());
        QStringList wanted;
        for (int i = count; i >= 1; --i)
            wanted << QString::asprintf("N%05d", i);
        wanted.insert(1000, QStringLiteral("nope"));

        const ReceiptPrinting::Prepared prepared = ReceiptPrinting::Prepare(path, wanted);
        QVERIFY2(prepared.ok(), qPrintable(prepared.error));
        QCOMPARE(prepared.missing, QStringList{"nope"});
        wanted.removeAt(1000);
        QCOMPARE(prepared.numbers, wanted);
        QCOMPARE(prepared.job.pages.size(), count);
        QStringList texts;
        for (const Report::DrawStep& step : prepared.job.pages[1500].steps)
            texts << step.text;
        QVERIFY2(texts.contains(QStringLiteral("No. N00600")), qPrintable(texts.join(u'|')));

        QVERIFY(ReceiptPrinting::CountPrint(wanted, QStringLiteral("王会计"),
                                            QDateTime(QDate(2027, 1, 15), QTime(10, 0, 0))));
        ResultSet rs;
        QVERIFY(GetQuery(rs, "select sum(PrintCount), count(distinct LastPrintTime), min(LastPrintMan) "
                             "from tb_ReceiptMain"));
        QCOMPARE(rs.Text(0, 0), QString::number(count));
        QCOMPARE(rs.Text(0, 1), QStringLiteral("1"));
        QCOMPARE(rs.Text(0, 2), QStringLiteral("王会计"));
        QCOMPARE(prompt.Messages().size(), 0);
    }
};

QTEST_MAIN(TestReceiptPrinting)
#include "tst_receiptprinting.moc"
