/*
 * Runs the pupil register's add, edit, load and delete calls against a test database made anew for
 * each test, then compares the outcome's flags and text with the rows left in tb_Student. Pupils
 * come from one helper and are read back as one joined line each, so a change in any compared
 * column shows up as a differing line. AddPupil also leaves its pupil in the global
 * CurrentStudent(), so that is emptied before and after each test.
 */
#include "helpers/ADOHelper.h"
#include "receipts/ReceiptMain.h"
#include "reference/StudentRecords.h"
#include "reference/StudentRegister.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace StudentRegister;

namespace {

// Only class and name vary; Id stays unset. The quote in Weixin means that each pupil added here
// also checks that a value with a quote is stored unchanged.
TStudent Pupil(const QString& grade, const QString& name) {
    TStudent s;
    s.Grade = grade;
    s.StudentName = name;
    s.Sex = QStringLiteral("女");
    s.InDate = QStringLiteral("2026-09-01");
    s.FatherPhone = QStringLiteral("13900000001");
    s.MotherPhone = QStringLiteral("13900000002");
    s.Weixin = QStringLiteral("wx_o'neil");
    s.QQ = QStringLiteral("10001");
    s.Address = QStringLiteral("幸福路 1 号");
    return s;
}

// Every pupil as stored, "class|name|sex|entry date|father|mother|weixin|qq|address", in the order of id.
QStringList Stored() {
    ResultSet rows;
    // A failed query gives a marker line instead of an empty list, so it cannot pass for an
    // emptied register.
    if (!GetQuery(rows, ListSql()))
        return {QStringLiteral("<query failed>")};
    QStringList lines;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList values;
        for (const char* column : {"Grade", "StudentName", "Sex", "InDate", "FatherPhone", "MotherPhone",
                                   "Weixin", "QQ", "Address"})
            values << rows.AsString(column);
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

// Must keep the column order of Stored(), since the two are compared as text. An empty field
// leaves two bars side by side. Id is left out, so tests that care about it check it separately.
QString Line(const TStudent& s) {
    return QStringList{s.Grade,       s.StudentName, s.Sex, s.InDate, s.FatherPhone,
                       s.MotherPhone, s.Weixin,      s.QQ,  s.Address}
        .join(QLatin1Char('|'));
}

// Answers an empty string when the query fails, when nobody matches and when several pupils match,
// so it is of use only while class and name are unique.
QString IdOf(const QString& grade, const QString& name) {
    ResultSet rows;
    if (!GetQuery(rows, "select id from tb_Student where Grade = ? and StudentName = ?", {grade, name}) ||
        rows.RecordCount() != 1)
        return QString();
    return rows.AsString("id");
}

} // namespace

class TestStudentRegister : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY_TEST_DATABASE(*m_db);
        m_prompt = std::make_unique<ScriptedPrompt>();
        // The current pupil lives outside this class and would otherwise carry over from the test
        // before.
        CurrentStudent() = TStudent();
    }
    // Qt Test runs all tests on one object, so the members must be released here by hand; they go
    // in the reverse order of init().
    void cleanup() {
        CurrentStudent() = TStudent();
        m_prompt.reset();
        m_db.reset();
    }

    // The fields are read without the blanks around them; an empty name is refused with the field's caption
    // as the window shows it.
    void fieldsAreTrimmedAndTheNameIsRequired() {
        TStudent typed = Pupil(QStringLiteral(" 小一班 "), QStringLiteral("  王小明\t"));
        // An id must come through ReadInputs unchanged, as an edit finds its pupil by it.
        typed.Id = QStringLiteral("7");
        typed.Address = QStringLiteral(" 幸福路 1 号 ");
        const TStudent read = ReadInputs(typed);
        QCOMPARE(read.Id, QStringLiteral("7"));
        QCOMPARE(read.Grade, QStringLiteral("小一班"));
        QCOMPARE(read.StudentName, QStringLiteral("王小明"));
        QCOMPARE(read.Address, QStringLiteral("幸福路 1 号"));
        QVERIFY(!CheckInputs(read, QStringLiteral("姓名")));

        // Three blanks are trimmed to an empty name, which is why the check is given the result of
        // ReadInputs and not the raw fields.
        const TStudent blank = ReadInputs(Pupil(QStringLiteral("小一班"), QStringLiteral("   ")));
        QCOMPARE(CheckInputs(blank, QStringLiteral("幼儿姓名")), QStringLiteral("提示: 请填写幼儿姓名"));
    }

    // A pupil is told apart by class and name together.
    void addRefusesOnlyTheSameClassAndName_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("message");
        QTest::newRow("same name, other class") << "小二班"
                                                << "王小明" << true << "提示: 增加成功";
        QTest::newRow("same class and name") << "小一班"
                                             << "王小明" << false << "提示: 已存在 小一班，王小明";
        QTest::newRow("other name, same class") << "小一班"
                                                << "王小红" << true << "提示: 增加成功";
        // An empty class counts as a class of its own, so this pupil does not clash with the one
        // in 小一班.
        QTest::newRow("without a class") << ""
                                         << "王小明" << true << "提示: 增加成功";
        // Would alter the statement if the name were pasted into the SQL; it has to be stored
        // letter for letter.
        QTest::newRow("name holding a quote") << "小一班"
                                              << "O'Neil' or '1'='1" << true << "提示: 增加成功";
        // AddPupil compares the name as given. Trimming belongs to ReadInputs, so a caller that
        // skips it gets a second pupil.
        QTest::newRow("a trailing blank counts") << "小一班"
                                                 << "王小明 " << true << "提示: 增加成功";
    }
    void addRefusesOnlyTheSameClassAndName() {
        QFETCH(QString, grade);
        QFETCH(QString, name);
        QFETCH(bool, added);
        QFETCH(QString, message);
        const TStudent first = Pupil(QStringLiteral("小一班"), QStringLiteral("王小明"));
        QCOMPARE(AddPupil(first).message, QStringLiteral("提示: 增加成功"));

        // The pupil goes through the current pupil, as the receipt editor's pupils do.
        const Outcome outcome = AddPupil(Pupil(grade, name));
        QCOMPARE(outcome.succeeded, added);
        QCOMPARE(outcome.alreadyThere, !added);
        QCOMPARE(outcome.message, message);
        // Holds for the refused pupil too: it stays the current one although nothing was inserted.
        QCOMPARE(CurrentStudent().StudentName, name);
        // True in both cases: the pupil has either just been inserted or was there before.
        QCOMPARE(StudentExists(), true);
        QStringList expected{Line(first)};
        if (added)
            expected << Line(Pupil(grade, name));
        QCOMPARE(Stored(), expected);
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // An edit rewrites only the pupil of its id and may give it the class and name of another pupil; a
    // delete takes only its pupil. An id that is not a pupil's changes nothing and says so.
    void editAndDeleteActOnTheirPupilOnly() {
        QVERIFY(AddPupil(Pupil(QStringLiteral("小一班"), QStringLiteral("王小明"))).succeeded);
        QVERIFY(AddPupil(Pupil(QStringLiteral("小二班"), QStringLiteral("王小明"))).succeeded);
        // Both ids are fetched before the edit, after which two pupils share class and name and
        // IdOf would find no single match.
        const QString first = IdOf(QStringLiteral("小一班"), QStringLiteral("王小明"));
        const QString second = IdOf(QStringLiteral("小二班"), QStringLiteral("王小明"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());

        const std::optional<TStudent> loaded = LoadPupil(second);
        QVERIFY(loaded);
        QCOMPARE(loaded->Id, second);
        QCOMPARE(Line(*loaded), Line(Pupil(QStringLiteral("小二班"), QStringLiteral("王小明"))));

        TStudent changed = Pupil(QStringLiteral("小一班"), QStringLiteral("王小明"));
        changed.Id = second;
        changed.Sex = QStringLiteral("男");
        changed.InDate = QString();
        changed.Address = QStringLiteral("O'Neil 街");
        QCOMPARE(EditPupil(changed).message, QStringLiteral("提示: 修改成功"));
        QCOMPARE(Stored(), QStringList({Line(Pupil(QStringLiteral("小一班"), QStringLiteral("王小明"))),
                                        Line(changed)}));

        // No id, no number, an unused number, and a number followed by a condition that would
        // match every row if it became part of the SQL.
        for (const QString& id :
             {QString(), QStringLiteral("abc"), QStringLiteral("999"), QStringLiteral("1 or 1=1")}) {
            changed.Id = id;
            QCOMPARE(EditPupil(changed), (Outcome{false, QStringLiteral("提示: 修改失败")}));
            QCOMPARE(DeletePupil(id), (Outcome{false, QStringLiteral("提示: 删除失败")}));
            QVERIFY(!LoadPupil(id));
        }
        QCOMPARE(Stored().size(), 2);

        QCOMPARE(DeletePupil(first), (Outcome{true, QStringLiteral("提示: 删除成功")}));
        // The loop has overwritten changed.Id, but Line() leaves the id out, so the comparison
        // still holds.
        QCOMPARE(Stored(), QStringList{Line(changed)});
        // Deleted once, it is no longer there.
        QCOMPARE(DeletePupil(first).message, QStringLiteral("提示: 删除失败"));
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void deleteAllEmptiesTheRegister() {
        // With no pupil to delete the outcome is a failure, not an empty success.
        QCOMPARE(DeleteAllPupils(), (Outcome{false, QStringLiteral("提示: 全部删除失败")}));
        QVERIFY(AddPupil(Pupil(QStringLiteral("小一班"), QStringLiteral("王小明"))).succeeded);
        QVERIFY(AddPupil(Pupil(QStringLiteral("小二班"), QStringLiteral("李小华"))).succeeded);
        QCOMPARE(DeleteAllPupils(), (Outcome{true, QStringLiteral("提示: 全部删除成功")}));
        QCOMPARE(Stored(), QStringList());
    }

    // A failing database is reported once and answered with the failure text, never as success.
    void aBrokenTableIsReportedAsAFailure() {
        ExecSQL("drop table tb_Student"); // changes no row, so it answers false
        // As the answer of ExecSQL says nothing here, the schema table shows whether the drop
        // worked.
        QVERIFY(!Exists("select name from sqlite_master where name = 'tb_Student'"));
        // Drops whatever was reported so far, so the count below covers AddPupil alone.
        m_prompt->Clear();
        const Outcome outcome = AddPupil(Pupil(QStringLiteral("小一班"), QStringLiteral("王小明")));
        QVERIFY(!outcome.succeeded);
        QCOMPARE(outcome.message, QStringLiteral("提示: 增加失败"));
        QCOMPARE(m_prompt->Count(UiPrompt::Kind::Error), 2); // the look-up and the insert
        QCOMPARE(DeleteAllPupils().message, QStringLiteral("提示: 全部删除失败"));
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

QTEST_GUILESS_MAIN(TestStudentRegister)
#include "tst_studentregister.moc"
