#include "helpers/ImportDates.h"

#include <QTest>

using namespace ImportDates;

class tst_ImportDates : public QObject {
    Q_OBJECT

private slots:
    void normalises_data();
    void normalises();
};

void tst_ImportDates::normalises_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dateTime"); // what NormaliseDateTime gives; empty: nothing
    QTest::addColumn<QString>("date");     // what NormaliseDate gives; empty: nothing

    // The forms a clerk's sheet brings, a date alone at midnight.
    QTest::newRow("dashes, one digit") << "2026-1-5"
                                       << "2026-01-05 00:00:00"
                                       << "2026-01-05";
    QTest::newRow("dashes, two digits") << "2026-01-05"
                                        << "2026-01-05 00:00:00"
                                        << "2026-01-05";
    QTest::newRow("slashes") << "2026/01/05"
                             << "2026-01-05 00:00:00"
                             << "2026-01-05";
    QTest::newRow("slashes, one digit") << "2026/1/5"
                                        << "2026-01-05 00:00:00"
                                        << "2026-01-05";
    QTest::newRow("dots") << "2026.1.5"
                          << "2026-01-05 00:00:00"
                          << "2026-01-05";
    QTest::newRow("Chinese") << "2026年1月5日"
                             << "2026-01-05 00:00:00"
                             << "2026-01-05";
    QTest::newRow("Chinese without 日") << "2026年12月31"
                                        << "2026-12-31 00:00:00"
                                        << "2026-12-31";
    QTest::newRow("Chinese with blanks") << "2026 年 1 月 5 日"
                                         << "2026-01-05 00:00:00"
                                         << "2026-01-05";
    // With a time: the date-time keeps it, the date leaves it out.
    QTest::newRow("reader's date-time") << "2026-01-05 08:30:00"
                                        << "2026-01-05 08:30:00"
                                        << "2026-01-05";
    QTest::newRow("H:mm") << "2026-1-5 8:30"
                          << "2026-01-05 08:30:00"
                          << "2026-01-05";
    QTest::newRow("slashes with time") << "2026/1/5 23:59:59"
                                       << "2026-01-05 23:59:59"
                                       << "2026-01-05";
    QTest::newRow("dots with time") << "2026.1.5 7:05"
                                    << "2026-01-05 07:05:00"
                                    << "2026-01-05";
    QTest::newRow("Chinese with time") << "2026年1月5日 8:30"
                                       << "2026-01-05 08:30:00"
                                       << "2026-01-05";
    QTest::newRow("Chinese, time without blank") << "2026年1月5日8:30"
                                                 << "2026-01-05 08:30:00"
                                                 << "2026-01-05";
    QTest::newRow("ISO T") << "2026-01-05T08:30:00"
                           << "2026-01-05 08:30:00"
                           << "2026-01-05";
    QTest::newRow("milliseconds") << "2026-01-05 08:30:00.250"
                                  << "2026-01-05 08:30:00"
                                  << "2026-01-05";
    QTest::newRow("blanks around") << "  2026-1-5 8:30 \t"
                                   << "2026-01-05 08:30:00"
                                   << "2026-01-05";
    QTest::newRow("several blanks before the time") << "2026-1-5   8:30"
                                                    << "2026-01-05 08:30:00"
                                                    << "2026-01-05";
    QTest::newRow("full-width digits and marks") << "２０２６／１／５　８：３０"
                                                 << "2026-01-05 08:30:00"
                                                 << "2026-01-05";
    QTest::newRow("leap day") << "2024-2-29"
                              << "2024-02-29 00:00:00"
                              << "2024-02-29";

    // Not a real date, or not a date at all: nothing.
    QTest::newRow("30 February") << "2026-02-30"
                                 << ""
                                 << "";
    QTest::newRow("29 February of a common year") << "2026-2-29"
                                                  << ""
                                                  << "";
    QTest::newRow("month 13") << "2026/13/1"
                              << ""
                              << "";
    QTest::newRow("day 0") << "2026.1.0"
                           << ""
                           << "";
    QTest::newRow("hour 24") << "2026-01-05 24:00"
                             << ""
                             << "";
    QTest::newRow("minute 60") << "2026-01-05 8:60"
                               << ""
                               << "";
    QTest::newRow("one-digit minutes") << "2026-01-05 8:5"
                                       << ""
                                       << "";
    QTest::newRow("mixed separators") << "2026-1/5"
                                      << ""
                                      << "";
    QTest::newRow("日 after dashes") << "2026-1-5日"
                                     << ""
                                     << "";
    QTest::newRow("年 without 月") << "2026年1-5"
                                   << ""
                                   << "";
    QTest::newRow("day glued to the time") << "2026-1-58:30"
                                           << ""
                                           << "";
    QTest::newRow("two-digit year") << "26-1-5"
                                    << ""
                                    << "";
    QTest::newRow("year before 1900") << "0026-01-05"
                                      << ""
                                      << "";
    QTest::newRow("day and month first") << "05/01/2026"
                                         << ""
                                         << "";
    QTest::newRow("time alone") << "08:30:00"
                                << ""
                                << "";
    QTest::newRow("serial day number") << "46027"
                                       << ""
                                       << "";
    QTest::newRow("word") << "明天"
                          << ""
                          << "";
    QTest::newRow("text after the date") << "2026-01-05 上午"
                                         << ""
                                         << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("blanks") << "   "
                            << ""
                            << "";
}

void tst_ImportDates::normalises() {
    QFETCH(QString, text);
    QFETCH(QString, dateTime);
    QFETCH(QString, date);
    QCOMPARE(NormaliseDateTime(text).value_or(QString()), dateTime);
    QCOMPARE(NormaliseDate(text).value_or(QString()), date);
    QCOMPARE(NormaliseDateTime(text).has_value(), !dateTime.isEmpty());
}

QTEST_GUILESS_MAIN(tst_ImportDates)
#include "tst_importdates.moc"
