#include "helpers/ADOHelper.h"
#include "helpers/InterfaceTexts.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "support/TestResultSet.h"

#include <QTest>

using namespace InterfaceTexts;

namespace {

// A table of interface texts: the key, then one column per text (and a picture), rows in id order.
TextPairs PairsFrom(const QStringList& fields, const QList<QVariantList>& rows) {
    ResultSet set;
    FillResultSet(set, fields, rows);
    return PairsOf(set);
}

} // namespace

class TestInterfaceTexts : public QObject {
    Q_OBJECT

private slots:
    // The pairs come from the table in column order; the key and the pictures (by name, any letter case)
    // give none, and NULL is an empty text.
    void pairsComeFromTheTable() {
        const TextPairs pairs =
            PairsFrom({"Nr", "Title", "LOGO", "Payee", "qrcode", "Remark"},
                      {{1, "收据", QByteArray("jpg"), "收款人", QVariant(), QVariant()},
                       {2, "专用收据", QByteArray("jpg"), "收费员", QVariant(), "请保管"}});
        QStringList seen;
        for (const TextPair& p : pairs)
            seen << p.column + ":" + p.defaultText + ">" + p.textInUse;
        QCOMPARE(seen, QStringList({"Title:收据>专用收据", "Payee:收款人>收费员", "Remark:>请保管"}));

        // One row maps every text to itself; no row gives no pairs.
        const TextPairs single = PairsFrom({"id", "Title"}, {{1, "收据"}});
        QCOMPARE(single.size(), 1);
        QCOMPARE(single.first().textInUse, QStringLiteral("收据"));
        QVERIFY(PairsFrom({"id", "Title"}, {}).isEmpty());
        // Further rows are not read.
        const TextPairs three = PairsFrom({"id", "Title"}, {{1, "收据"}, {2, "新收据"}, {3, "别的"}});
        QCOMPARE(three.first().textInUse, QStringLiteral("新收据"));
    }

    void translatesByEqualText_data() {
        QTest::addColumn<QStringList>("defaults");
        QTest::addColumn<QStringList>("inUse");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QStringList defaults{"收款人", "会计", "保教费"};
        QTest::newRow("equal rows change nothing") << defaults << defaults << "收款人"
                                                   << "收款人";
        QTest::newRow("replaced") << defaults << QStringList{"收费员", "会计", "保教费"} << "收款人"
                                  << "收费员";
        QTest::newRow("no default of that text")
            << defaults << QStringList{"收费员", "会计", "保教费"} << "收款方式"
            << "收款方式";
        QTest::newRow("blanks count") << defaults << QStringList{"收费员", "会计", "保教费"} << "收款人 "
                                      << "收款人 ";
        QTest::newRow("letter case counts") << QStringList{"QQ"} << QStringList{"QQ号"} << "qq"
                                            << "qq";
        QTest::newRow("chain in column order")
            << defaults << QStringList{"会计", "财务", "保教费"} << "收款人"
            << "财务";
        QTest::newRow("no chain against column order")
            << defaults << QStringList{"收款人", "收款人", "保教费"} << "会计"
            << "收款人";
        QTest::newRow("two renames back to the first")
            << defaults << QStringList{"会计", "收款人", "保教费"} << "收款人"
            << "收款人";
        QTest::newRow("an empty default fills an empty caption")
            << QStringList{"", "会计"} << QStringList{"（未填）", "会计"} << ""
            << "（未填）";
        QTest::newRow("an empty default leaves a caption alone")
            << QStringList{"", "会计"} << QStringList{"（未填）", "会计"} << "会计"
            << "会计";
    }
    void translatesByEqualText() {
        QFETCH(QStringList, defaults);
        QFETCH(QStringList, inUse);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TextPairs pairs;
        for (int i = 0; i < defaults.size(); ++i)
            pairs.append({QStringLiteral("C%1").arg(i), defaults.at(i), inUse.at(i)});
        QCOMPARE(Translate(text, pairs), expected);
    }

    void templatePairNamesBothDatasets() {
        QCOMPARE(TemplatePair("Payee"), QStringLiteral("[t.\"Payee\"]：[d.\"Payee\"]"));
    }

    // A new database holds the texts the windows are built with, the same in both rows.
    void aNewDatabaseChangesNothing() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        const TextPairs pairs = LoadPairs();
        QVERIFY(pairs.size() >= 26);
        QCOMPARE(pairs.first().column, QStringLiteral("Title"));
        for (const TextPair& p : pairs) {
            QVERIFY2(!p.defaultText.isEmpty(), qPrintable(p.column));
            QCOMPARE(p.textInUse, p.defaultText);
            QVERIFY(!IsPictureColumn(p.column));
        }
        QVERIFY(prompt.Messages().isEmpty());
    }

    // The single text: row 2 only, exactly as typed (line breaks, blanks, quotes); a column in another letter
    // case is the same column.
    void savingTheTextInUseKeepsItAsTyped() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        const QString text = QStringLiteral(" 本收据是缴费凭证，\n请妥善保管。\n'家长' 签收 ");
        QCOMPARE(SaveTextInUse("remark", text), QString());
        QCOMPARE(StoredInterfaceText("Remark", 2), text);
        QCOMPARE(StoredInterfaceText("Remark", 1),
                 QStringLiteral("本收据是接受教学服务凭证，专人专用，请妥善保管。"));
        // Both rows together.
        QCOMPARE(SaveTexts("Payee", "收款员", "收费员"), QString());
        QCOMPARE(StoredInterfaceText("Payee", 1), QStringLiteral("收款员"));
        QCOMPARE(StoredInterfaceText("Payee", 2), QStringLiteral("收费员"));
        QVERIFY(prompt.Messages().isEmpty());
    }

    // Only a text column of the table is written; anything else is refused with its reason, and nothing
    // changes.
    void savingRefusesWhatIsNoText_data() {
        QTest::addColumn<QString>("column");
        QTest::newRow("no such column") << "Motto";
        QTest::newRow("the key") << "id";
        QTest::newRow("a picture") << "Logo";
        QTest::newRow("a picture in capitals") << "QRCODE";
        QTest::newRow("a statement") << "Title = 'x'; drop table tb_User; --";
        QTest::newRow("empty") << "";
    }
    void savingRefusesWhatIsNoText() {
        QFETCH(QString, column);
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        const QByteArray before = FileDigest(db.DatabasePath());
        QVERIFY(!SaveTextInUse(column, "x").isEmpty());
        QVERIFY(!SaveTexts(column, "x", "y").isEmpty());
        QCOMPARE(StoredInterfaceText("Title", 2), QStringLiteral("晓舟幼儿园专用收据"));
        QVERIFY(Exists("select 1 from tb_User"));
        QCOMPARE(FileDigest(db.DatabasePath()), before);
        QVERIFY(prompt.Messages().isEmpty());
    }

    // A table without the row a save needs: the save says so instead of counting as done; with both rows
    // wanted, neither is written.
    void savingWithoutItsRowIsNoSuccess() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        ScriptedPrompt prompt;
        QVERIFY(ExecSQL("delete from tb_Translate where id = 2"));
        QCOMPARE(SaveTextInUse("Title", "新标题"), QStringLiteral("界面文字表中没有第 2 行（使用中的文字）"));
        QVERIFY(!SaveTexts("Title", "新原文字", "新标题").isEmpty());
        QCOMPARE(StoredInterfaceText("Title", 1), QStringLiteral("晓舟幼儿园专用收据"));
    }
};

QTEST_MAIN(TestInterfaceTexts)
#include "tst_interfacetexts.moc"
