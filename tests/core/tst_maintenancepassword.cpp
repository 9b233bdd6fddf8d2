#include "helpers/AppEnvironment.h"
#include "helpers/MaintenancePassword.h"
#include "helpers/SettingKeys.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QTest>

namespace {

// 2026-12-14 → yyMMdd "261214", reversed "412162", digit sum 16, 16 mod 3 = 1: the second pair.
const QDate kDay(2026, 12, 14);
const QString kPassword = QStringLiteral("KZ412162JYQ412162");

} // namespace

class TestMaintenancePassword : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AppEnvironment::SetClock({}); }

    void derivesThePasswordOfTheDay_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("password");
        QTest::newRow("sum 16, second pair") << kDay << kPassword;
        // 2024-03-05 → "240305" → "503042", sum 14, 14 mod 3 = 2
        QTest::newRow("sum 14, third pair") << QDate(2024, 3, 5) << "XZ503042HDM503042";
        // 2030-01-02 → "300102" → "201003", sum 6, 6 mod 3 = 0
        QTest::newRow("sum 6, first pair") << QDate(2030, 1, 2) << "WH201003SFB201003";
        // 2000-10-10 → "001010" → "010100", sum 2
        QTest::newRow("leading zeros kept") << QDate(2000, 10, 10) << "XZ010100HDM010100";
    }
    void derivesThePasswordOfTheDay() {
        QFETCH(QDate, date);
        QFETCH(QString, password);
        TestFolder folder;
        QCOMPARE(MaintenancePassword(date), password);
        QCOMPARE(MaintenancePassword(date).size(), 17);
    }

    // The script for whoever services an installation tells the same password as the program, the settings
    // file's own marker pairs included.
    void scriptTellsTheSamePassword() {
        TestFolder folder;
        QVERIFY(WriteSetting(Setting::ServiceMarks0, QStringLiteral("Pq9Rs")));
        for (const QDate& date : {kDay, QDate(2024, 3, 5), QDate(2030, 1, 2), QDate(2000, 10, 10)}) {
            QProcess script;
            script.start(QStringLiteral(MAINTENANCE_PASSWORD_SCRIPT),
                         {date.toString(Qt::ISODate), IniResolvePath(kConfigFile)});
            QVERIFY(script.waitForFinished(10000));
            QCOMPARE(script.exitCode(), 0);
            QCOMPARE(QString::fromUtf8(script.readAllStandardOutput()).trimmed(), MaintenancePassword(date));
        }
    }

    // Only the whole password of the day passes, blanks around it removed.
    void acceptsOnlyTheWholePasswordOfTheDay_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the password") << kPassword << kDay << true;
        QTest::newRow("blanks around") << "  " + kPassword + "\t" << kDay << true;
        QTest::newRow("empty") << "" << kDay << false;
        QTest::newRow("only blanks") << "   " << kDay << false;
        QTest::newRow("one character of it") << "4" << kDay << false;
        QTest::newRow("the date part") << "412162" << kDay << false;
        QTest::newRow("all but the last character") << kPassword.chopped(1) << kDay << false;
        QTest::newRow("lower case") << kPassword.toLower() << kDay << false;
        QTest::newRow("a blank inside") << "KZ412162 JYQ412162" << kDay << false;
        QTest::newRow("yesterday's") << MaintenancePassword(kDay.addDays(-1)) << kDay << false;
        QTest::newRow("tomorrow's") << MaintenancePassword(kDay.addDays(1)) << kDay << false;
        QTest::newRow("twice") << kPassword + kPassword << kDay << false;
    }
    void acceptsOnlyTheWholePasswordOfTheDay() {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(bool, accepted);
        TestFolder folder;
        QCOMPARE(CheckMaintenancePassword(typed, date), accepted);
    }

    // The marker pairs come from the settings file; a pair that is not five characters stands for its
    // default.
    void markerPairsAreSettings() {
        TestFolder folder;
        QVERIFY(WriteSetting(Setting::ServiceMarks1, QStringLiteral("ABcde")));
        QCOMPARE(MaintenancePassword(kDay), QStringLiteral("AB412162cde412162"));
        QVERIFY(!CheckMaintenancePassword(kPassword, kDay));
        QVERIFY(WriteSetting(Setting::ServiceMarks1, QStringLiteral("AB")));
        QCOMPARE(MaintenancePassword(kDay), kPassword);
    }

    // After a wrong try the next one within a second is not compared at all; the right password passes a
    // second later, and a right try leaves no wait behind it.
    void wrongTriesAreAtMostOneASecond() {
        TestFolder folder;
        QDateTime now(kDay, QTime(9, 0));
        AppEnvironment::SetClock([&now] { return now; });
        MaintenancePasswordGate gate;
        using Answer = MaintenancePasswordGate::Answer;
        QCOMPARE(gate.Try(kPassword), Answer::Accepted);
        QCOMPARE(gate.Try(kPassword), Answer::Accepted);
        QCOMPARE(gate.Try(QStringLiteral("guess")), Answer::Refused);
        now = now.addMSecs(999);
        QCOMPARE(gate.Try(kPassword), Answer::TooSoon);
        now = now.addMSecs(1);
        QCOMPARE(gate.Try(QStringLiteral("guess")), Answer::Refused);
        now = now.addMSecs(1000);
        QCOMPARE(gate.Try(" " + kPassword), Answer::Accepted);
        // At midnight yesterday's password stops working.
        now = QDateTime(kDay.addDays(1), QTime(0, 0));
        QCOMPARE(gate.Try(kPassword), Answer::Refused);
    }
};

QTEST_MAIN(TestMaintenancePassword)
#include "tst_maintenancepassword.moc"
