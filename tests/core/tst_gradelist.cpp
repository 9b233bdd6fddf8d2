/*
 * Exercises the reading, checking and storing of class records, each a name, a row of fee amounts
 * and a reduction. The table-driven test sends raw text through ReadInputs and then CheckInputs
 * and compares either the cleaned record or the refusal. The other two tests drive the load, add,
 * edit and delete calls against a real test database and compare the returned Outcome with what a
 * reload shows. A scripted prompt stands in for the user interface, so the tests can also count
 * the messages raised along the way.
 */
#include "helpers/ADOHelper.h"
#include "reference/GradeList.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace GradeList;

// The data table has a column of this enum, and QTest columns need a type known to Qt's meta-type
// system. The macro must stand outside every namespace, hence the qualified name.
Q_DECLARE_METATYPE(GradeList::Refusal::Field)

namespace {

// The position is the price index used in the rows below: index 1 is 伙食费, index 7 is 保险费.
// DefaultCaptions reads with at(), so the list must hold at least kGradePriceCount entries.
const QStringList kPriceCaptions = {"保教费", "伙食费", "住宿费",     "校车接送费",
                                    "园服费", "资料费", "生活用品费", "保险费"};

Captions DefaultCaptions(const QString& name = QStringLiteral("班级")) {
    Captions captions;
    captions.name = name;
    for (int n = 0; n < kGradePriceCount; ++n)
        captions.prices[n] = kPriceCaptions.at(n);
    captions.discount = QStringLiteral("减免金额");
    return captions;
}

// A short price list is padded with "0": {"2000"} gives 2000 followed by zeros. An empty string
// inside the list stays empty, because value() falls back only for a missing index.
TGrade Grade(const QString& name, const QStringList& prices, const QString& discount = QStringLiteral("0")) {
    TGrade grade;
    grade.Name = name;
    for (int n = 0; n < kGradePriceCount; ++n)
        grade.Price[n] = prices.value(n, QStringLiteral("0"));
    grade.Discount = discount;
    return grade;
}

QStringList Prices(const TGrade& grade) {
    return QStringList(grade.Price.begin(), grade.Price.end());
}

QStringList Names(const QList<TGrade>& grades) {
    QStringList names;
    for (const TGrade& grade : grades)
        names << grade.Name;
    return names;
}

} // namespace

class TestGradeList : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and each data row, so no row sees
    // records or messages left by another.
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY_TEST_DATABASE(*m_db);
        m_prompt = std::make_unique<ScriptedPrompt>();
    }
    void cleanup() {
        m_prompt.reset();
        m_db.reset();
    }

    // What the boxes become and what keeps them from being stored.
    void readAndCheck_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("nameCaption");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QStringList>("storedPrices");
        QTest::addColumn<QString>("storedDiscount");
        // For a refusal, field names the offending box and price is its index, or -1 when the box
        // is not a price.
        QTest::addColumn<Refusal::Field>("field");
        QTest::addColumn<int>("price");
        QTest::addColumn<QString>("message"); // empty: the class can be stored
        const QStringList zeros(kGradePriceCount, QStringLiteral("0"));
        // The untouched prices are empty here but "0" in withZeros. Typing with(0, "800") and
        // expecting withZeros(0, "800") therefore also checks that empty boxes become 0.
        const auto with = [&](int n, const QString& text) {
            QStringList prices(kGradePriceCount, QString());
            prices[n] = text;
            return prices;
        };
        const auto withZeros = [&](int n, const QString& text) {
            QStringList prices = zeros;
            prices[n] = text;
            return prices;
        };
        // Field::Name and -1 only fill their columns: readAndCheck returns before comparing them
        // when the message is empty.
        const auto ok = [](const char* row, const QString& name, const QStringList& prices,
                           const QString& discount, const QString& storedName, const QStringList& stored,
                           const QString& storedDiscount) {
            QTest::newRow(row) << name << prices << discount << QStringLiteral("班级") << storedName << stored
                               << storedDiscount << Refusal::Field::Name << -1 << QString();
        };
        const auto no = [](const char* row, const QString& name, const QStringList& prices,
                           const QString& discount, Refusal::Field field, int price, const char* message,
                           const QString& caption = QStringLiteral("班级")) {
            QTest::newRow(row) << name << prices << discount << caption << QString() << QStringList()
                               << QString() << field << price << QString::fromUtf8(message);
        };
        // Only the name is trimmed. " 12" keeps its space, and "12." and ".5" pass as numbers
        // without being rewritten.
        ok("the name trimmed, blanks made 0, the rest as typed", QStringLiteral("  大一班 "),
           {"1200", "", "   ", " 12", "0.50", "-3", "12.", ".5"}, "", "大一班",
           {"1200", "0", "0", " 12", "0.50", "-3", "12.", ".5"}, "0");
        ok("a reduction of blanks is 0", "托班", with(0, "800"), "  ", "托班", withZeros(0, "800"), "0");
        ok("a reduction as typed", "托班", zeros, "100.5 ", "托班", zeros, "100.5 ");
        no("no name", "", zeros, "0", Refusal::Field::Name, -1, "请填写班级");
        no("a name of blanks", "   ", zeros, "0", Refusal::Field::Name, -1, "请填写班级");
        no("the name's caption as shown", "", zeros, "0", Refusal::Field::Name, -1, "请填写年级", "年级");
        // Name, price 1 and reduction are all wrong here, yet only the name is reported.
        no("the name comes before the amounts", " ", with(1, "abc"), "x", Refusal::Field::Name, -1,
           "请填写班级");
        no("letters in 伙食费", "中班", with(1, "abc"), "0", Refusal::Field::Price, 1,
           "伙食费金额“abc”不是数字，请改正后再保存。");
        no("a lone minus in 保险费", "中班", with(7, "-"), "0", Refusal::Field::Price, 7,
           "保险费金额“-”不是数字，请改正后再保存。");
        no("two points in 资料费", "中班", with(5, "1.2.3"), "0", Refusal::Field::Price, 5,
           "资料费金额“1.2.3”不是数字，请改正后再保存。");
        no("a minus after the digits in 园服费", "中班", with(4, "15-"), "0", Refusal::Field::Price, 4,
           "园服费金额“15-”不是数字，请改正后再保存。");
        no("three decimals in 保教费", "中班", with(0, "0.126"), "0", Refusal::Field::Price, 0,
           "保教费金额“0.126”超过两位小数：收据上的金额只到分，请改正后再保存。");
        // 1234567 exceeds the upper limit of 999999.99 quoted in the message.
        no("an item too large for the receipt", "中班", with(2, "1234567"), "0", Refusal::Field::Price, 2,
           "住宿费金额“1234567”太大，收据上的数字格放不下（收费项目的金额须在 -99999.99 到 999999.99 "
           "之间），请改正后再保存。");
        no("a reduction that is no number", "中班", zeros, "1-", Refusal::Field::Discount, -1,
           "减免金额“1-”不是数字，请改正后再保存。");
        // Both price 3 and the reduction are invalid; the reduction must be reported, so it is
        // checked ahead of that price.
        no("the first box in the window's order", "中班", with(3, "x"), "y", Refusal::Field::Discount, -1,
           "减免金额“y”不是数字，请改正后再保存。");
    }
    void readAndCheck() {
        QFETCH(QString, name);
        QFETCH(QStringList, prices);
        QFETCH(QString, discount);
        QFETCH(QString, nameCaption);
        QFETCH(Refusal::Field, field);
        QFETCH(int, price);
        QFETCH(QString, message);
        TGrade typed = Grade(name, {}, discount);
        // at() takes the row's texts unchanged, without Grade's padding, so every row must supply
        // all kGradePriceCount prices.
        for (int n = 0; n < kGradePriceCount; ++n)
            typed.Price[n] = prices.at(n);
        // An arbitrary Id, to prove that ReadInputs carries it over; an edit needs it to find its
        // row.
        typed.Id = QStringLiteral("7");
        const TGrade grade = ReadInputs(typed);
        QCOMPARE(grade.Id, QStringLiteral("7"));
        const std::optional<Refusal> refusal = CheckInputs(grade, DefaultCaptions(nameCaption));
        if (message.isEmpty()) {
            // The conditional keeps an empty optional from being dereferenced while the failure
            // text is built.
            QVERIFY2(!refusal, qPrintable(refusal ? refusal->message : QString()));
            QFETCH(QString, storedName);
            QFETCH(QStringList, storedPrices);
            QFETCH(QString, storedDiscount);
            QCOMPARE(grade.Name, storedName);
            QCOMPARE(Prices(grade), storedPrices);
            QCOMPARE(grade.Discount, storedDiscount);
            return;
        }
        // QVERIFY leaves the function on failure, so the dereferences below need a refusal to be
        // present.
        QVERIFY(refusal);
        QCOMPARE(refusal->message, message);
        QCOMPARE(refusal->field, field);
        QCOMPARE(refusal->price, price);
    }

    // Add, edit, delete and delete all against the database, with the texts of the message line.
    void storesLoadsAndDeletes() {
        QList<TGrade> grades;
        QVERIFY(LoadGrades(grades));
        QCOMPARE(Names(grades), QStringList{"小一班"}); // the class a new database has
        QCOMPARE(Prices(grades[0]), QStringList({"1800", "450", "0", "300", "0", "100", "0", "50"}));
        QCOMPARE(grades[0].Discount, QStringLiteral("0"));
        const QString first = grades[0].Id;

        // Amounts go in as typed; the database keeps numbers, read back in their shortest form.
        const TGrade big = ReadInputs(Grade(QStringLiteral("大一班"), {" 12", "", "0.50", "1500.5"}, "100"));
        Outcome outcome = AddGrade(big, QStringLiteral("班级"));
        QVERIFY(outcome.succeeded);
        QCOMPARE(outcome.message, QStringLiteral("保存成功"));
        QVERIFY(LoadGrades(grades));
        QCOMPARE(Names(grades), QStringList({"小一班", "大一班"}));
        // " 12" comes back as "12" and "0.50" as "0.5", while the four prices not given were
        // padded with zeros.
        QCOMPARE(Prices(grades[1]), QStringList({"12", "0", "0.5", "1500.5", "0", "0", "0", "0"}));
        QCOMPARE(grades[1].Discount, QStringLiteral("100"));
        const QString second = grades[1].Id;

        // A name already there is refused on add only, compared exactly; quotes are plain text.
        outcome = AddGrade(Grade(QStringLiteral("大一班"), {}), QStringLiteral("班级"));
        QVERIFY(!outcome.succeeded && outcome.nameTaken);
        QCOMPARE(outcome.message, QStringLiteral("已存在班级: 大一班"));
        // The count of three and the unchanged name afterwards show that the embedded statement
        // was stored, not run.
        QVERIFY(AddGrade(Grade(QStringLiteral("大一班'); delete from tb_Grade; --"), {}), "班级").succeeded);
        QVERIFY(LoadGrades(grades));
        QCOMPARE(grades.size(), 3);
        QCOMPARE(grades[2].Name, QStringLiteral("大一班'); delete from tb_Grade; --"));

        // The first class takes the name the second already holds. The edit goes by Id, so it
        // succeeds and leaves two classes with one name.
        TGrade renamed = Grade(QStringLiteral("大一班"), {"2000"}, "50");
        renamed.Id = first;
        outcome = EditGrade(renamed);
        QVERIFY(outcome.succeeded);
        QCOMPARE(outcome.message, QStringLiteral("修改成功"));
        QVERIFY(LoadGrades(grades));
        QCOMPARE(Names(grades).mid(0, 2), QStringList({"大一班", "大一班"})); // in the order of the Id
        QCOMPARE(grades[0].Id, first);
        QCOMPARE(grades[0].Price[0], QStringLiteral("2000"));
        QCOMPARE(grades[0].Discount, QStringLiteral("50"));
        // No row has this Id, and an edit that changes nothing counts as failed.
        renamed.Id = QStringLiteral("999");
        QCOMPARE(EditGrade(renamed).message, QStringLiteral("修改失败"));

        // Both classes now share a name, so deletion has to go by Id; the count drops from three
        // to two.
        outcome = DeleteGrade(second);
        QVERIFY(outcome.succeeded);
        QCOMPARE(outcome.message, QStringLiteral("删除成功"));
        outcome = DeleteGrade(second); // the same row again: it is gone
        QVERIFY(!outcome.succeeded);
        QCOMPARE(outcome.message, QStringLiteral("删除失败"));
        QVERIFY(LoadGrades(grades));
        QCOMPARE(grades.size(), 2);

        outcome = DeleteAllGrades();
        QVERIFY(outcome.succeeded);
        QCOMPARE(outcome.message, QStringLiteral("全部删除成功"));
        // The table is already empty, so deleting all again removes nothing and reports failure.
        outcome = DeleteAllGrades();
        QVERIFY(!outcome.succeeded);
        QCOMPARE(outcome.message, QStringLiteral("全部删除失败"));
        QVERIFY(LoadGrades(grades));
        QVERIFY(grades.isEmpty());
        // The refusals and failures above travelled only in the Outcome; none of them raised a
        // prompt.
        QCOMPARE(m_prompt->Messages().size(), 0);
    }

    // A database error is reported once and counts as a failure.
    void databaseErrorsAreFailures() {
        ExecSQL(QStringLiteral("drop table tb_Grade")); // changes no row, so it answers false
        // The list starts with one entry so that the emptiness check proves a failed load clears
        // it.
        QList<TGrade> grades{TGrade{}};
        QVERIFY(!LoadGrades(grades));
        QVERIFY(grades.isEmpty());
        // Drops what the failed load reported, so the count below belongs to AddGrade alone.
        m_prompt->Clear();
        const Outcome outcome = AddGrade(Grade(QStringLiteral("中班"), {}), QStringLiteral("班级"));
        // A duplicate test that fails is not taken for a duplicate: nameTaken stays false and the
        // insert is still tried.
        QVERIFY(!outcome.succeeded && !outcome.nameTaken);
        QCOMPARE(outcome.message, QStringLiteral("保存失败"));
        QCOMPARE(m_prompt->Count(UiPrompt::Kind::Error), 2); // the duplicate test and the insert
    }

private:
    // Members are destroyed in reverse order, so the prompt goes before the database, as in
    // cleanup.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestGradeList)
#include "tst_gradelist.moc"
