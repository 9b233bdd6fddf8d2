/*
 * Drives one shown StringGrid with mouse and key events and checks what it displays and how often
 * it emits rowChosen. The steps build on each other: the arrow key step needs the records in their
 * first order, and the header clicks leave a descending sort in force when the second set of
 * records is loaded.
 */
#include "support/ClerkActions.h"
#include "widgets/StringGrid.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

using namespace ClerkActions;

class TestStringGrid : public QObject {
    Q_OBJECT

private slots:
    // Rows are numbered, the key column is hidden, a click chooses a row, a header click sorts numbers by
    // their value (a second click turns the order round), and new records come in the order given.
    void numbersHidesSortsAndChooses() {
        StringGrid grid;
        grid.resize(500, 300);
        grid.SetColumns(
            {{"序号", 50, Qt::AlignHCenter}, {"ID", -1}, {"班级", 150, Qt::AlignRight}, {"保教费", 100}});
        // Three values for four columns: the number column is not part of a record, so "7" goes to
        // column 1 and "1200" to column 3.
        grid.SetRecords({{"7", "小一班", "1200"}, {"3", "大班", "950.5"}, {"9", "中班", "12000"}});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QVERIFY(grid.isColumnHidden(1));
        QCOMPARE(grid.Text(2, 0), QStringLiteral("3"));
        QCOMPARE(grid.item(0, 2)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

        QSignalSpy chosen(&grid, &StringGrid::rowChosen);
        QVERIFY(ClickGridRow(&grid, 2, "大班"));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(grid.Text(chosen.last().at(0).toInt(), 1), QStringLiteral("3"));
        QVERIFY(ClickGridRow(&grid, 2, "大班")); // again: the fields are filled again
        QCOMPARE(chosen.count(), 2);
        QTest::keyClick(grid.viewport(), Qt::Key_Down);
        QCOMPARE(chosen.count(), 3);
        QCOMPARE(grid.Text(chosen.last().at(0).toInt(), 2), QStringLiteral("中班"));

        auto clickHeader = [&](int column) {
            QHeaderView* header = grid.horizontalHeader();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        auto prices = [&] {
            QStringList texts;
            for (int r = 0; r < grid.rowCount(); ++r)
                texts << grid.Text(r, 3);
            return texts;
        };
        // Compared as text the order would be 1200, 12000, 950.5; by value 950.5 is the smallest.
        clickHeader(3);
        QCOMPARE(prices(), QStringList({"950.5", "1200", "12000"}));
        clickHeader(3);
        QCOMPARE(prices(), QStringList({"12000", "1200", "950.5"}));

        // Loaded while the descending sort is on: had it been applied to the new records, "40"
        // would stand before "5".
        grid.SetRecords({{"1", "托班", "5"}, {"2", "大班", "40"}});
        QCOMPARE(prices(), QStringList({"5", "40"}));
        QCOMPARE(grid.RowOf(2, "大班"), 1);
        QCOMPARE(grid.RowOf(2, "小一班"), -1);
    }
};

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
