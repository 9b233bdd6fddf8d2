#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "receipts/ReceiptPrinting.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "support/TestTemplates.h"

#include <QSet>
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
        QCOMPARE(ParseQuotedList(text), numbers);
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

    // The pages follow the numbers as given, not the order of the rows' ids, across the statements of a long
    // list: numbers that look alike (case, blanks, leading zeros, full-width digits, quotes) are different
    // receipts, and a number given twice is printed once, where it first appears.
    void pagesFollowTheGivenOrder() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        const QStringList lookAlikes = {"A1", "a1", "A1 ", " A1", "01", "1", "１", "1.0", "O'1", "O''1"};
        QStringList stored = lookAlikes;
        for (int i = 1; i <= 1500; ++i)
            stored << QString::asprintf("B%04d", i);
        for (const QString& number : stored)
            QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, StudentName) values (?, ?)",
                            {number, QStringLiteral("学生") + number}));
        // A fixed shuffle (a step prime to the count) puts ids far apart next to each other; the look-alikes
        // land in every chunk of 999.
        QStringList wanted;
        for (int i = 0; i < stored.size(); ++i)
            wanted << stored.at(int((qint64(i) * 7919) % stored.size()));
        QStringList given = wanted;
        given.insert(1200, QStringLiteral("A1"));
        given.insert(5, wanted.at(1300));
        QSet<qsizetype> chunks;
        for (const QString& number : lookAlikes)
            chunks.insert(given.indexOf(number) / 999);
        QCOMPARE(chunks.size(), 2);

        const QString path = TestTemplates::Install(TestTemplates::Receipt(), QStringLiteral("收据"));
        const ReceiptPrinting::Prepared prepared = ReceiptPrinting::Prepare(path, given);
        QVERIFY2(prepared.ok(), qPrintable(prepared.error));
        QVERIFY(prepared.missing.isEmpty());
        QStringList expected = wanted;
        expected.move(1300, 5);
        QCOMPARE(prepared.numbers, expected);
        QCOMPARE(prepared.job.pages.size(), expected.size());
        for (int page = 0; page < expected.size(); ++page) {
            QStringList texts;
            for (const Report::DrawStep& step : prepared.job.pages[page].steps)
                texts << step.text;
            QVERIFY2(texts.contains(QStringLiteral("No. ") + expected[page]) &&
                         texts.contains(QStringLiteral("学生") + expected[page]),
                     qPrintable(QStringLiteral("page %1: %2").arg(page).arg(texts.join(u'|'))));
        }
        QCOMPARE(prompt.Messages().size(), 0);
    }
};

QTEST_MAIN(TestReceiptPrinting)
#include "tst_receiptprinting.moc"
