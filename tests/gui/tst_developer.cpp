/*
 * Tests the developer window TfrmDeveloper, which lists the tables of the database in a tree and a
 * grid and runs SQL typed into a box. The expected lists are read from sqlite_master by
 * SchemaTables, and the outcome of a run is looked for in four places: the message label, the
 * result grid, the recorded prompts and the database itself. The clock is fixed at kNow, so the
 * time in the label can be compared literally. The database, the prompt and the clock have to be
 * in place before the form is created, and cleanup drops the form before any of them.
 */
#include "app/DeveloperFrm.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// The single-digit second shows whether the time is padded: the label must say 14:30:05.
const QDateTime kNow(QDate(2024, 5, 6), QTime(14, 30, 5));
// The label of a finished run starts with this text. Counts follow after two blanks, as in "执行结束
// 14:30:05  返回 3 行"; after a failing statement nothing follows.
const QString kFinished = QStringLiteral("执行结束 14:30:05");

struct TableRow {
    QString name;
    QString sql;
};

// The tables as the database itself lists them, in its order.
QList<TableRow> SchemaTables() {
    // A failed query returns an empty list, which the size check in
    // showingListsEveryTableInTreeAndGrid catches before anything is compared with it.
    ResultSet query;
    QList<TableRow> tables;
    // The type filter leaves out indexes, views and triggers. There is no "order by", because the
    // order itself is compared with the form's.
    if (!GetQuery(query, "select name, sql from sqlite_master where type = 'table'"))
        return tables;
    for (query.First(); !query.Eof(); query.Next())
        tables.append({query.AsString("name"), query.AsString("sql")});
    return tables;
}

// Reads the top level alone, where the tables stand, and keeps the order of the tree.
QStringList TreeNames(const QTreeWidget* tree) {
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0);
    return names;
}

// A cell without an item gives "<no item>" rather than an empty text, so a cell that was never
// filled cannot pass for an empty one.
QString GridText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QStringLiteral("<no item>");
}

// The first row whose name column matches, or -1. Callers check the result before they use it as
// an index.
int GridRowOf(const QTableWidget* grid, const QString& name) {
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (GridText(grid, r, 0) == name)
            return r;
    }
    return -1;
}

QStringList ResultHeaders(const QTableView* view) {
    QStringList headers;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        headers << view->model()->headerData(c, Qt::Horizontal).toString();
    return headers;
}

// The role can be chosen because a cell may show one text and carry another in its tooltip, as the
// cell with a line break does.
QString ResultText(const QTableView* view, int row, int column, int role = Qt::DisplayRole) {
    return view->model()->data(view->model()->index(row, column), role).toString();
}

QString QueryValue(const QString& sql) {
    ResultSet query;
    return GetQuery(query, sql) && query.RecordCount() > 0 ? query.Text(0, 0) : QStringLiteral("<none>");
}

} // namespace

class TestDeveloper : public QObject {
    Q_OBJECT

private slots:
    // The form is created but not shown. Tests that click or press keys show it themselves; the
    // others call its methods and buttons directly, which works on a hidden window.
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        AppEnvironment::SetClock([] { return kNow; });
        m_form = std::make_unique<TfrmDeveloper>();
    }

    void cleanup() {
        m_form.reset();
        // The clock is set for the whole program, so the fixed time is taken away again after the
        // test.
        AppEnvironment::SetClock({});
        m_prompt.reset();
        m_db.reset();
    }

    void showingListsEveryTableInTreeAndGrid() {
        // Read before the form is shown, so the expectation does not depend on anything the form
        // does.
        const QList<TableRow> tables = SchemaTables();
        QVERIFY(tables.size() > 2);
        QCOMPARE(tables.first().name, QStringLiteral("tb_User"));

        QCOMPARE(m_form->windowTitle(), QStringLiteral("开发者维护"));
        QVERIFY(m_form->MessageLabel()->text().isEmpty());
        // Creating the form loads nothing; the list is read when the window is shown.
        QCOMPARE(m_form->TableTree()->topLevelItemCount(), 0);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->size(), QSize(1003, 674));
        QCOMPARE(m_form->SqlBox()->height(), 150);
        QCOMPARE(m_form->TableTree()->width(), 150);

        QStringList names;
        for (const TableRow& t : tables)
            names << t.name;
        QVERIFY(names.contains("tb_ReceiptMain"));
        QCOMPARE(TreeNames(m_form->TableTree()), names);

        const QTableWidget* grid = m_form->TableGrid();
        QCOMPARE(grid->columnCount(), 2);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("name"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("sql"));
        QCOMPARE(grid->columnWidth(0), 200);
        QCOMPARE(grid->columnWidth(1), 150);
        QCOMPARE(grid->rowCount(), tables.size());
        // The expected background is taken from the form's own palette rather than written as a
        // colour, so the check holds under any desktop theme.
        const QColor highlighted = m_form->palette().color(QPalette::ToolTipBase);
        for (int r = 0; r < tables.size(); ++r) {
            QCOMPARE(GridText(grid, r, 0), tables[r].name);
            QCOMPARE(GridText(grid, r, 1), tables[r].sql);
            QCOMPARE(grid->rowHeight(r), 30);
            QCOMPARE(grid->item(r, 0)->background().color(), highlighted);
            QCOMPARE(grid->item(r, 1)->background().color(), highlighted);
        }
        QCOMPARE(m_prompt->Messages().size(), 0);
    }

    void refreshAndEveryShowReadTheListAnew() {
        m_form->show();
        // The table is made behind the form's back. The list on screen has to stay as it was until
        // something reads it again.
        ExecSQL("create table tb_Later (Id integer)");
        QVERIFY(!TreeNames(m_form->TableTree()).contains("tb_Later"));
        m_form->RefreshButton()->click();
        // sqlite_master lists the table made last at the end, hence last() here and the last row
        // of the grid below.
        QCOMPARE(TreeNames(m_form->TableTree()).last(), QStringLiteral("tb_Later"));
        QCOMPARE(GridText(m_form->TableGrid(), m_form->TableGrid()->rowCount() - 1, 0),
                 QStringLiteral("tb_Later"));

        m_form->close();
        ExecSQL("create table tb_Latest (Id integer)");
        m_form->show();
        QCOMPARE(TreeNames(m_form->TableTree()).last(), QStringLiteral("tb_Latest"));
        // Exactly one entry shows that the tree is emptied before it is filled again; appending
        // would list tb_Later twice.
        QCOMPARE(TreeNames(m_form->TableTree()).count("tb_Later"), 1);
    }

    void failedListIsReportedAndLeavesBothEmpty() {
        m_form->show();
        QVERIFY(m_form->TableTree()->topLevelItemCount() > 0);

        // The connection is closed before the file is moved: an open one could go on reading the
        // moved file, or keep it from being moved. The refresh must then open the path anew and
        // finds nothing there.
        DatabaseSession::CloseConnection();
        const QString path = m_db->DatabasePath();
        QVERIFY(QFile::rename(path, path + ".away"));
        m_form->RefreshButton()->click();
        // The file goes back before the results are checked, so a failing check cannot leave the
        // database away from its place. QFile::rename does not overwrite, so this also shows that
        // the failed opening left no new file at the path.
        QVERIFY(QFile::rename(path + ".away", path));

        QVERIFY2(m_prompt->OnlyMessage().startsWith(QStringLiteral("【方法】GetQuery")),
                 qPrintable(m_prompt->OnlyMessage()));
        // A failed reading empties both lists instead of leaving the old names on screen.
        QCOMPARE(m_form->TableTree()->topLevelItemCount(), 0);
        QCOMPARE(m_form->TableGrid()->rowCount(), 0);
    }

    void treeClickSelectsTheTablesRowButLeavesTheSqlBox() {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // A marker text: if the click on the tree touched the box, it would be gone at the end.
        m_form->SqlBox()->setPlainText("select 1");

        QTreeWidget* tree = m_form->TableTree();
        const QList<QTreeWidgetItem*> found = tree->findItems("tb_ReceiptMain", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // The item must lie inside the viewport, or the click at its rectangle would miss it.
        tree->scrollToItem(found.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());

        const QTableWidget* grid = m_form->TableGrid();
        const int row = GridRowOf(grid, "tb_ReceiptMain");
        // Row 0 belongs to tb_User. A row further down rules out that the grid merely stands on
        // its first row.
        QVERIFY(row > 0);
        QCOMPARE(grid->currentRow(), row);
        // selectedRows lists a row only if its whole width is selected, so this checks more than
        // the current cell.
        const QModelIndexList selected = grid->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), row);
        QCOMPARE(m_form->SqlBox()->toPlainText(), QStringLiteral("select 1"));
    }

    void gridClickPutsTheCreateStatementIntoTheSqlBox() {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->SqlBox()->setPlainText("select 1");

        QTableWidget* grid = m_form->TableGrid();
        const int row = GridRowOf(grid, "tb_Status");
        QVERIFY(row >= 0);
        const QModelIndex cell = grid->model()->index(row, 0);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());

        QCOMPARE(grid->currentRow(), row);
        const QString create = m_form->SqlBox()->toPlainText();
        QVERIFY(create.startsWith("CREATE TABLE tb_Status"));
        // The statement must arrive exactly as SQLite keeps it, with its own line breaks and
        // spelling.
        QCOMPARE(create, QueryValue("select sql from sqlite_master where name = 'tb_Status'"));

        // What was typed is one undo away.
        m_form->SqlBox()->undo();
        // QPlainTextEdit::setPlainText clears the undo history, so this passes only if the form
        // puts the statement in as an edit that can be undone.
        QCOMPARE(m_form->SqlBox()->toPlainText(), QStringLiteral("select 1"));
    }

    void runShowsRowsAndCounts_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("firstColumn");

        QTest::newRow("select") << "SELECT ID, Name FROM tb_Status ORDER BY ID"
                                << "  返回 3 行" << QStringList{"ID", "Name"} << QStringList{"1", "2", "3"};
        // A query without rows still has its columns, so the header stays although the grid is
        // empty.
        QTest::newRow("select nothing") << "SELECT Name FROM tb_Status WHERE 0"
                                        << "  返回 0 行" << QStringList{"Name"} << QStringList{};
        QTest::newRow("count") << "SELECT count(*) AS n FROM tb_Status"
                               << "  返回 1 行" << QStringList{"n"} << QStringList{"3"};
        // The condition meets the rows with ID 1 and 2, so two are counted. A statement that
        // yields no rows leaves the grid without headers.
        QTest::newRow("update") << "UPDATE tb_Paytype SET Name = Name || '*' WHERE ID <= 2"
                                << "  影响 2 行" << QStringList{} << QStringList{};
        QTest::newRow("create") << "CREATE TABLE tb_Scratch (Id INTEGER)"
                                << "  影响 0 行" << QStringList{} << QStringList{};
        // Both counts appear when a run reads and changes. One of the three states is deleted
        // first, so the query after it returns two rows, and the rows shown are those of the
        // query.
        QTest::newRow("change, then read")
            << "DELETE FROM tb_Status WHERE ID = 3;\n"
               "SELECT Name FROM tb_Status ORDER BY ID;"
            << "  返回 2 行  影响 1 行" << QStringList{"Name"} << QStringList{"正常", "作废"};
    }

    void runShowsRowsAndCounts() {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, firstColumn);

        // Rows of an earlier run, which a statement without rows replaces.
        m_form->SqlBox()->setPlainText("SELECT 7 AS Earlier");
        m_form->ExecuteButton()->click();
        // Makes sure that there is an old row to get rid of; without it, the empty results
        // expected below would prove little.
        QCOMPARE(m_form->ResultGrid()->model()->rowCount(), 1);

        m_form->SqlBox()->setPlainText(sql);
        m_form->ExecuteButton()->click();

        QCOMPARE(m_prompt->Messages().size(), 0);
        QCOMPARE(m_form->MessageLabel()->text(), kFinished + message);
        const QTableView* view = m_form->ResultGrid();
        QCOMPARE(ResultHeaders(view), headers);
        QStringList shown;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            shown << ResultText(view, r, 0);
        QCOMPARE(shown, firstColumn);
        // Running leaves the typed statement in the box, so it can be corrected and run again.
        QCOMPARE(m_form->SqlBox()->toPlainText(), sql);
    }

    void updateChangesTheDatabase() {
        m_form->SqlBox()->setPlainText("UPDATE tb_Paytype SET Name = Name || '*' WHERE ID <= 2");
        m_form->Execute();
        QCOMPARE(m_form->MessageLabel()->text(), kFinished + "  影响 2 行");

        ResultSet query;
        QVERIFY(GetQuery(query, "select Name from tb_Paytype order by ID"));
        QStringList names;
        for (query.First(); !query.Eof(); query.Next())
            names << query.AsString("Name");
        // The first two of five names get the star and the other three stay, so the condition of
        // the statement was respected.
        QCOMPARE(names, (QStringList{"现金*", "微信*", "支付宝", "银行卡", "转账"}));
    }

    // A transaction begun in the console and not ended would hold every later change of the program.
    void anUnfinishedTransactionIsUndone() {
        m_form->SqlBox()->setPlainText("BEGIN; UPDATE tb_Paytype SET Name = 'x' WHERE ID = 1");
        m_form->Execute();
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().text,
                 QStringLiteral("语句开始的事务没有提交（COMMIT），已经撤销。"));
        // The first name is back to its old value, so the update inside the open transaction was
        // undone along with it.
        QCOMPARE(QueryValue("select Name from tb_Paytype where ID = 1"), QStringLiteral("现金"));
        // An ordinary change after the undone run. With the transaction still open it would belong
        // to it and be lost when the connection closes.
        QVERIFY(ExecSQL("update tb_Paytype set Name = '现金券' where ID = 1"));
        DatabaseSession::CloseConnection(); // what is committed survives the connection
        QCOMPARE(QueryValue("select Name from tb_Paytype where ID = 1"), QStringLiteral("现金券"));

        // Messages pile up in the prompt, so the earlier one is removed before the absence of new
        // ones is checked.
        m_prompt->Clear();
        m_form->SqlBox()->setPlainText("BEGIN; UPDATE tb_Paytype SET Name = 'y' WHERE ID = 2; COMMIT");
        m_form->Execute();
        QVERIFY(m_prompt->Messages().isEmpty());
        // A transaction that the statements end themselves is kept and causes no message.
        QCOMPARE(QueryValue("select Name from tb_Paytype where ID = 2"), QStringLiteral("y"));
    }

    void resultCellsShowEveryKindOfValue() {
        // One column for each case: two columns of the same name, NULL, bytes, a text with a line
        // break, a fraction and an empty text. Both columns called Id must keep their own value,
        // which reading them by name could not do.
        m_form->SqlBox()->setPlainText("SELECT 1 AS Id, 2 AS Id, NULL AS Empty, x'0102ff' AS Bytes, "
                                       "'a' || char(10) || 'b' AS Memo, 1.5 AS Amount, '' AS Blank");
        m_form->Execute();

        const QTableView* view = m_form->ResultGrid();
        QCOMPARE(ResultHeaders(view), (QStringList{"Id", "Id", "Empty", "Bytes", "Memo", "Amount", "Blank"}));
        QStringList shown;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            shown << ResultText(view, 0, c);
        // NULL is written out, so it differs from the empty text in the last column. The bytes 01,
        // 02 and ff show as their number, 3, and the line break as a blank.
        QCOMPARE(shown, (QStringList{"1", "2", "NULL", "BLOB（3 字节）", "a b", "1.5", ""}));
        // The tooltip keeps the line break that the cell replaces.
        QCOMPARE(ResultText(view, 0, 4, Qt::ToolTipRole), QStringLiteral("a\nb"));
        // The alignment flags also hold a vertical part, which is masked out before the
        // comparison.
        const auto alignment = [view](int column) {
            return view->model()->data(view->model()->index(0, column), Qt::TextAlignmentRole).toInt() &
                   Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(alignment(0), int(Qt::AlignRight));
        QCOMPARE(alignment(5), int(Qt::AlignRight));
        QCOMPARE(alignment(4), int(Qt::AlignLeft));
    }

    void failingStatementIsReportedAndStillFinishes() {
        // Leaves a row and a column in the grid, which the failing statement after it must remove.
        m_form->SqlBox()->setPlainText("SELECT 1 AS Earlier");
        m_form->Execute();
        m_form->SqlBox()->setPlainText("SELECT * FROM tb_NoSuchTable");
        m_form->Execute();

        const QString error = m_prompt->OnlyMessage();
        QVERIFY2(error.startsWith(QStringLiteral("【方法】ExecSQL")), qPrintable(error));
        QVERIFY2(error.contains("no such table"), qPrintable(error));
        // The label holds the bare end text: the run did finish, but there is nothing to count.
        QCOMPARE(m_form->MessageLabel()->text(), kFinished);
        QCOMPARE(m_form->ResultGrid()->model()->rowCount(), 0);
        QCOMPARE(m_form->ResultGrid()->model()->columnCount(), 0);
    }

    // A refused statement (the whole table of them: tests/faults/tst_faultdatabase.cpp) is told, the run
    // still finishes, and the console goes on working.
    void aRefusedStatementIsToldAndTheConsoleGoesOn() {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTest::mouseClick(m_form->SqlBox()->viewport(), Qt::LeftButton);
        // Typed key by key and run with the mouse, so the statement takes the same way as one a
        // user enters.
        QTest::keyClicks(m_form->SqlBox(), "PRAGMA journal_mode = OFF");
        QTest::mouseClick(m_form->ExecuteButton(), Qt::LeftButton);

        const QString error = m_prompt->OnlyMessage();
        QVERIFY2(error.startsWith(QStringLiteral("【方法】ExecSQL")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("开发者控制台不执行这条语句")), qPrintable(error));
        QCOMPARE(m_form->MessageLabel()->text(), kFinished);
        // The journal mode is read afterwards, because a message alone would not show that the
        // statement had no effect.
        QCOMPARE(QueryValue("PRAGMA journal_mode"), QStringLiteral("delete"));

        m_prompt->Clear();
        m_form->CleanButton()->click();
        QTest::keyClicks(m_form->SqlBox(), "PRAGMA user_version");
        QTest::keyClick(m_form->SqlBox(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(m_prompt->Messages().size(), 0);
        QCOMPARE(m_form->MessageLabel()->text(), kFinished + "  返回 1 行");
    }

    void cleanEmptiesTheSqlBox() {
        m_form->SqlBox()->setPlainText("SELECT 1;\nSELECT 2;");
        m_form->CleanButton()->click();
        QVERIFY(m_form->SqlBox()->toPlainText().isEmpty());
        // The label stays empty, so cleaning the box runs nothing.
        QVERIFY(m_form->MessageLabel()->text().isEmpty());
    }

    void ctrlEnterRunsTheSqlBox_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("runs");
        QTest::newRow("ctrl+return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        // Enter on the keypad is a key of its own and brings its own modifier, so a test for
        // exactly Ctrl and Return would miss it.
        QTest::newRow("ctrl+keypad enter")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << true;
        QTest::newRow("return alone") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
        QTest::newRow("shift+return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
    }

    void ctrlEnterRunsTheSqlBox() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, runs);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QPlainTextEdit* box = m_form->SqlBox();
        box->setPlainText("SELECT 1");
        // With the cursor at the end a plain Return makes "SELECT 1" and a new line, which the
        // comparison of the text below then notices.
        box->moveCursor(QTextCursor::End);
        box->setFocus();

        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(m_form->MessageLabel()->text(), runs ? kFinished + "  返回 1 行" : QString());
        // The text is unchanged exactly when the key ran it: Ctrl+Enter must not also add a line,
        // and Return alone must still do so.
        QCOMPARE(box->toPlainText() == QStringLiteral("SELECT 1"), runs);
        QVERIFY(m_form->isVisible());
    }

    void escapeCloses() {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // The focus is in the SQL box, so Escape has to get from there to the window.
        m_form->SqlBox()->setFocus();
        QTest::keyClick(m_form->SqlBox(), Qt::Key_Escape);
        QVERIFY(!m_form->isVisible());
    }

private:
    // Declared in the order in which init creates them, so destruction without cleanup still takes
    // the form first.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<TfrmDeveloper> m_form;
};

QTEST_MAIN(TestDeveloper)
#include "tst_developer.moc"
