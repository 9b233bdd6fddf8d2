#include "helpers/ADOHelper.h"
#include "reference/NameLists.h"
#include "support/TestSession.h"

#include <QTest>

using NameLists::List;
using NameLists::Outcome;

Q_DECLARE_METATYPE(NameLists::List)

namespace {

// The list as stored, in the order the database keeps it: "id:name" each.
QStringList Stored(List list) {
    QList<NameLists::Entry> entries;
    if (!NameLists::Load(list, entries))
        return {QStringLiteral("<error>")};
    QStringList texts;
    for (const NameLists::Entry& entry : entries)
        texts << entry.id + QLatin1Char(':') + entry.name;
    return texts;
}

// "kind message" of an outcome, so that a failing comparison shows both.
QString Said(const Outcome& outcome) {
    static const char* const kinds[] = {"Changed", "EmptyName", "Duplicate", "Failed"};
    return QString::fromLatin1(kinds[outcome.kind]) + QLatin1Char(' ') + outcome.message;
}

} // namespace

class TestNameLists : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY_TEST_DATABASE(*m_session);
    }
    void cleanup() { m_session.reset(); }

    void eachListAddsEditsAndDeletes_data() {
        QTest::addColumn<List>("list");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("nameCaption");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("seeded"); // entries a new database brings
        QTest::newRow("accountants") << List::Accountant << "tb_Accountant"
                                     << "会计"
                                     << "名称"
                                     << "cbbAccountant" << 0;
        QTest::newRow("payees") << List::Payee << "tb_Payee"
                                << "收款人"
                                << "名称"
                                << "cbbPayee" << 0;
        QTest::newRow("payment methods") << List::Paytype << "tb_Paytype"
                                         << "收款方式"
                                         << "名称"
                                         << "cbbPaytype" << 5;
        QTest::newRow("terms") << List::Term << "tb_Term"
                               << "学期"
                               << "名称"
                               << "cbbTerm" << 4;
        QTest::newRow("statuses") << List::Status << "tb_Status"
                                  << "单据状态"
                                  << "单据状态"
                                  << "cbbStatus" << 3;
    }
    void eachListAddsEditsAndDeletes() {
        QFETCH(List, list);
        QFETCH(QString, table);
        QFETCH(QString, caption);
        QFETCH(QString, nameCaption);
        QFETCH(QString, picker);
        QFETCH(int, seeded);
        const NameLists::Definition& definition = NameLists::Of(list);
        QCOMPARE(definition.table, table);
        QCOMPARE(definition.caption, caption);
        QCOMPARE(definition.nameCaption, nameCaption);
        QCOMPARE(NameLists::PickerName(table), picker);
        QCOMPARE(Stored(list).size(), seeded);

        // Delete all empties the list; on an empty list it changes nothing and says so.
        QCOMPARE(Said(NameLists::DeleteAll(list)), seeded > 0 ? QStringLiteral("Changed 提示: 全部删除成功")
                                                              : QStringLiteral("Failed 提示: 全部删除失败"));
        QCOMPARE(Said(NameLists::DeleteAll(list)), QStringLiteral("Failed 提示: 全部删除失败"));
        QVERIFY(Stored(list).isEmpty());

        // Names are stored without the blanks around them; blanks only are no name; a name already in the
        // list is refused, however it is padded; quotes are names like any other.
        QCOMPARE(Said(NameLists::Add(list, "  甲 ")), QStringLiteral("Changed 提示: 增加成功"));
        QCOMPARE(Said(NameLists::Add(list, "   ")), QStringLiteral("EmptyName 提示: 请填写名称"));
        QCOMPARE(Said(NameLists::Add(list, QString())), QStringLiteral("EmptyName 提示: 请填写名称"));
        QCOMPARE(Said(NameLists::Add(list, "\t甲  ")), QStringLiteral("Duplicate 提示: 名称已存在 甲"));
        QCOMPARE(Said(NameLists::Add(list, "O'乙")), QStringLiteral("Changed 提示: 增加成功"));
        const QStringList added = Stored(list);
        QCOMPARE(added.size(), 2);
        const QString first = added[0].section(QLatin1Char(':'), 0, 0);
        const QString second = added[1].section(QLatin1Char(':'), 0, 0);
        QCOMPARE(added, QStringList({first + ":甲", second + ":O'乙"}));

        // Renaming may give an entry the name another has; a blank name is refused; an entry that is not
        // there (or no entry chosen) is not renamed.
        QCOMPARE(Said(NameLists::Edit(list, second, " 甲 ")), QStringLiteral("Changed 提示: 修改成功"));
        QCOMPARE(Said(NameLists::Edit(list, second, "  ")), QStringLiteral("EmptyName 提示: 请填写名称"));
        QCOMPARE(Said(NameLists::Edit(list, "9999", "丙")), QStringLiteral("Failed 提示: 修改失败"));
        QCOMPARE(Said(NameLists::Edit(list, QString(), "丙")), QStringLiteral("Failed 提示: 修改失败"));
        QCOMPARE(Stored(list), QStringList({first + ":甲", second + ":甲"}));

        // Deleting takes exactly the entry with that id, once.
        QCOMPARE(Said(NameLists::Delete(list, first)), QStringLiteral("Changed 提示: 删除成功"));
        QCOMPARE(Said(NameLists::Delete(list, first)), QStringLiteral("Failed 提示: 删除失败"));
        QCOMPARE(Said(NameLists::Delete(list, QString())), QStringLiteral("Failed 提示: 删除失败"));
        QCOMPARE(Stored(list), QStringList({second + ":甲"}));
        QCOMPARE(Said(NameLists::DeleteAll(list)), QStringLiteral("Changed 提示: 全部删除成功"));
        QVERIFY(Stored(list).isEmpty());

        // The other lists kept what a new database brings them (5 payment methods, 4 terms, 3 statuses).
        qsizetype others = 0;
        for (const NameLists::Definition& other : NameLists::All()) {
            if (other.list != list)
                others += Stored(other.list).size();
        }
        QCOMPARE(others, 12 - seeded);
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // The lists are separate: what one holds does not count as a duplicate in another.
    void listsAreSeparate() {
        QCOMPARE(Said(NameLists::Add(List::Accountant, "张三")), QStringLiteral("Changed 提示: 增加成功"));
        QCOMPARE(Said(NameLists::Add(List::Payee, "张三")), QStringLiteral("Changed 提示: 增加成功"));
        QCOMPARE(Said(NameLists::Add(List::Status, "现金")), QStringLiteral("Changed 提示: 增加成功"));
        QCOMPARE(Stored(List::Accountant).size(), 1);
        QCOMPARE(Stored(List::Paytype).size(), 5);
    }

    // A database error is reported in the error box and the action counts as failed.
    void databaseErrorReportedAndFailed() {
        ExecSQL("drop table tb_Term"); // changes no row, so it answers false
        QVERIFY(!Exists("select 1 from sqlite_master where name = 'tb_Term'"));
        QCOMPARE(Said(NameLists::Add(List::Term, "春季")), QStringLiteral("Failed 提示: 增加失败"));
        QCOMPARE(Said(NameLists::Edit(List::Term, "1", "春季")), QStringLiteral("Failed 提示: 修改失败"));
        QCOMPARE(Said(NameLists::DeleteAll(List::Term)), QStringLiteral("Failed 提示: 全部删除失败"));
        QCOMPARE(Stored(List::Term), QStringList{"<error>"});
        QVERIFY(m_session->Prompt().Count(UiPrompt::Kind::Error) >= 4);
        for (const ScriptedPrompt::Shown& shown : m_session->Prompt().Messages())
            QVERIFY2(shown.text.startsWith(QStringLiteral("【方法】")), qPrintable(shown.text));
    }

private:
    std::unique_ptr<TestSession> m_session;
};

QTEST_GUILESS_MAIN(TestNameLists)
#include "tst_namelists.moc"
