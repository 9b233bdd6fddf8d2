/*
 * Drives a DataGridView through its methods and through simulated mouse and key events, and checks
 * what it shows, sorts, groups, sums, exports and saves. Every test starts from a fresh database,
 * prompt and grid holding the same five receipts, so none depends on what another left behind.
 * Cells are addressed by record, the row's place in the query result, which sorting and searching
 * do not change; the model's ShownRecords() gives the records in the order they are seen.
 * Selection runs through UpdateGridSelection, which writes its result to the shared
 * CurrentReceipt().
 */
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/DialogFolder.h"
#include "helpers/GridHelper.h"
#include "receipts/ReceiptMain.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "widgets/DataGridView.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

struct Receipt {
    // One number, O'5, holds a quote, so a list of quoted numbers is right only if it doubles it:
    // 'O''5'.
    const char* number;
    const char* status;
    // "Alice" and "alice" differ in case alone: a search must find both, while a sort must still
    // put them in a fixed order.
    const char* name;
    const char* grade;
    // The amounts tell number order from text order: as text, 10.1 and 100 would come before 9.
    double total;
};

// Delivery order (by Id) differs from every sort order used below.
const Receipt kReceipts[] = {
    {"R03", "正常", "张三", "小一班", 100},  {"R01", "作废", "李四", "大班", 9},
    {"O'5", "正常", "王五", "小一班", 10.1}, {"R02", "正常", "Alice", "大班", 0.1},
    {"R04", "正常", "alice", "中班", 0.2},
};

QList<GridColumn> ListColumns() {
    QList<GridColumn> columns;
    columns.append({"Selected", "选择", 100, true, {}, true});
    // The false hides the column, so Id is delivered with each row but not shown.
    columns.append({"Id", "序号", 120, false});
    columns.append({"Status", "单据状态", 100});
    columns.append({"ReceiptNO", "单据编号", 120});
    columns.append({"StudentName", "姓名", 120});
    columns.append({"Grade", "班级", 120});
    GridColumn total{"Total", "应收", 120};
    // Two decimals apply to the text shown, not to the value: 10.1 is displayed as "10.10", while
    // Value() and the exported sheet keep 10.1.
    total.decimals = 2;
    columns.append(total);
    return columns;
}

// Collects raw values, not display text, in the order on screen; rows hidden by a search are left
// out.
QStringList Shown(const DataGridView& grid, const QString& field) {
    QStringList values;
    for (int record : grid.Model()->ShownRecords())
        values << grid.Value(record, field);
    return values;
}

int RecordOf(const DataGridView& grid, const QString& number) {
    for (int r = 0; r < grid.RecordCount(); ++r) {
        if (grid.Value(r, "ReceiptNO") == number)
            return r;
    }
    return -1;
}

} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test. The database has to exist before the inserts, and the columns have to
    // be set before the query is bound. The prompt is in place early so that messages raised while
    // binding are caught as well.
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        for (const Receipt& r : kReceipts)
            QVERIFY(
                ExecSQL("insert into tb_ReceiptMain (Selected, ReceiptNO, Status, StudentName, Grade, Total) "
                        "values (0, ?, ?, ?, ?, ?)",
                        {r.number, r.status, r.name, r.grade, r.total}));
        m_grid = std::make_unique<DataGridView>("tvList");
        m_grid->SetColumns(ListColumns());
        // The key lets a reload find the focused receipt again. It is written in another case than
        // the column's ReceiptNO, and the two still have to match.
        m_grid->SetKeyField("ReceiptNo");
        m_grid->resize(900, 400);
        m_grid->show();
        // The clicks and grabs below need a window that is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        BindcxGrid(m_grid.get(), "select * from tb_ReceiptMain order by Id");
        // The current receipt is shared by the whole program, so what the previous test selected
        // would otherwise carry over.
        CurrentReceipt() = TReceiptMain();
    }
    // The grid goes first, while the prompt and the database it was used with still exist.
    void cleanup() {
        m_grid.reset();
        m_prompt.reset();
        m_db.reset();
    }

    void bindingShowsRowsAndKeepsTheFocusedReceipt() {
        QCOMPARE(m_grid->RecordCount(), 5);
        QCOMPARE(Shown(*m_grid, "ReceiptNO"), QStringList({"R03", "R01", "O'5", "R02", "R04"}));
        QCOMPARE(m_grid->FocusedRecord(), 0);
        QCOMPARE(m_grid->Model()->DisplayText(2, m_grid->ColumnOfField("Total")), QStringLiteral("10.10"));
        QVERIFY(!m_grid->IsColumnVisible(m_grid->ColumnOfField("Id")));
        QCOMPARE(m_grid->TreeView()->header()->height(), 28);

        // R02 is record 3 here. After the reload in descending order record 3 is O'5 and R02 is
        // record 2, so keeping the bare row number would focus the wrong receipt.
        m_grid->SetFocusedRecord(RecordOf(*m_grid, "R02"));
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (Selected, ReceiptNO) values (0, 'R00')"));
        BindcxGrid(m_grid.get(), "select * from tb_ReceiptMain order by Id desc");
        QCOMPARE(m_grid->RecordCount(), 6);
        QCOMPARE(m_grid->Value(m_grid->FocusedRecord(), "ReceiptNO"), QStringLiteral("R02"));

        // A failing query is reported once and leaves the grid without rows.
        BindcxGrid(m_grid.get(), "select * from tb_Nothing");
        QCOMPARE(m_grid->RecordCount(), 0);
        QVERIFY(m_prompt->OnlyMessage().startsWith("【方法】GetQuery"));
    }

    void ticksFollowDeliveryOrderWhateverIsShown() {
        const TReceiptMain& receipt = CurrentReceipt();
        const int tick = m_grid->ColumnOfField("Selected");
        // Does what a click on a tick cell does: focus moves to the row first, then the selection
        // is updated with that cell, which flips the tick.
        auto clickTick = [&](const QString& number) {
            m_grid->SetFocusedRecord(RecordOf(*m_grid, number));
            UpdateGridSelection(m_grid.get(), GridCell{m_grid->FocusedRecord(), tick});
        };
        // Ticked in another order than delivered, with the grid sorted by name and one ticked row hidden.
        m_grid->SortBy(m_grid->ColumnOfField("StudentName"), Qt::DescendingOrder);
        clickTick("R02");
        clickTick("O'5");
        clickTick("R03");
        QCOMPARE(receipt.ReceiptNo, QStringLiteral("R03"));
        // Only O'5 stays visible. R03, focused until now, is hidden, and the focus passes to the
        // row that is left.
        m_grid->SetSearchText("王五");
        QCOMPARE(m_grid->Model()->ShownRecords().size(), std::size_t(1));
        // Called without a cell, it flips nothing and just recomputes. The list follows records 0,
        // 2 and 3, not the order of ticking, and includes the two hidden rows; the single number
        // is that of the focused row.
        UpdateGridSelection(m_grid.get());
        QCOMPARE(receipt.ReceiptNos, QStringLiteral("'R03','O''5','R02'"));
        QCOMPARE(receipt.ReceiptNo, QStringLiteral("O'5"));

        // The tick of the focused row flips back on a second click; the database never changes.
        UpdateGridSelection(m_grid.get(), GridCell{m_grid->FocusedRecord(), tick});
        QCOMPARE(receipt.ReceiptNos, QStringLiteral("'R03','R02'"));
        // The current receipt follows the focus, not the ticks, so it stays O'5 although that row
        // is no longer ticked.
        QCOMPARE(receipt.ReceiptNo, QStringLiteral("O'5"));
        QVERIFY(!Exists("select 1 from tb_ReceiptMain where Selected <> 0"));

        // A click elsewhere only recomputes.
        UpdateGridSelection(m_grid.get(), GridCell{m_grid->FocusedRecord(), m_grid->ColumnOfField("Status")});
        QCOMPARE(receipt.ReceiptNos, QStringLiteral("'R03','R02'"));

        // An empty grid leaves both empty.
        m_grid->ClearRows();
        UpdateGridSelection(m_grid.get());
        QVERIFY(receipt.ReceiptNo.isEmpty() && receipt.ReceiptNos.isEmpty());
    }

    // A double click on a tick cell is two clicks (the tick flips twice) and one double click.
    void doubleClickOnTheTickCell() {
        const int tick = m_grid->ColumnOfField("Selected");
        // The grid only reports the click; the tick flips because this connection passes the cell
        // on to UpdateGridSelection.
        connect(m_grid.get(), &DataGridView::cellClicked, this, [this](int record, int column) {
            UpdateGridSelection(m_grid.get(), GridCell{record, column});
        });
        QSignalSpy doubles(m_grid.get(), &DataGridView::cellDoubleClicked);
        QTreeView* tree = m_grid->TreeView();
        // visualRect() answers in viewport coordinates, which is why the mouse events go to the
        // viewport and not to the tree itself.
        const QPoint cell = tree->visualRect(m_grid->Model()->IndexOfRecord(1, tick)).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(m_grid->Value(1, "Selected"), QStringLiteral("1"));
        QCOMPARE(CurrentReceipt().ReceiptNos, QStringLiteral("'R01'"));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(doubles.size(), 1);
        // The signal's first argument is the record, here 1 for R01.
        QCOMPARE(doubles.first().at(0).toInt(), 1);
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("R01"));
    }

    void searchNarrowsAsYouType() {
        QLineEdit* box = m_grid->SearchBox();
        QCOMPARE(box->placeholderText(), QStringLiteral("从上面显示的数据中查找..."));
        box->setFocus();
        QTest::keyClicks(box, "ALI");
        // Polled, because the rows need not be filtered yet when the key events return;
        // SetSearchText below is checked at once.
        QTRY_COMPARE(Shown(*m_grid, "ReceiptNO"), QStringList({"R02", "R04"})); // case does not matter
        QTest::keyClicks(box, "ce ");
        // The box now reads "ALIce 中". Both Alices match the first word, but only R04 is in 中班, so
        // the words may be found in different columns.
        box->insert(QStringLiteral("中"));
        QTRY_COMPARE(Shown(*m_grid, "ReceiptNO"), QStringList({"R04"})); // every word must occur
        box->clear();
        QTRY_COMPARE(m_grid->Model()->ShownRecords().size(), std::size_t(5));
        m_grid->SetSearchText("10.10"); // amounts are found as shown
        QCOMPARE(Shown(*m_grid, "ReceiptNO"), QStringList({"O'5"}));
        m_grid->SetSearchText("小一班");
        QCOMPARE(Shown(*m_grid, "ReceiptNO"), QStringList({"R03", "O'5"}));
        // The search is applied again when a column is hidden: 小一班 stands only in Grade, so no row
        // is left.
        m_grid->SetColumnVisible(m_grid->ColumnOfField("Grade"), false); // hidden columns are not searched
        QCOMPARE(m_grid->Model()->ShownRecords().size(), std::size_t(0));
    }

    void sortingTakesNumbersAsNumbersAndNamesInPinyin() {
        const int total = m_grid->ColumnOfField("Total");
        m_grid->TreeView()->header()->setSortIndicatorShown(false);
        // The point lies 10 pixels inside the section, away from its edge, where a press would
        // resize the column instead of sorting.
        QTest::mouseClick(m_grid->TreeView()->header()->viewport(), Qt::LeftButton, {},
                          QPoint(m_grid->TreeView()->header()->sectionViewportPosition(total) + 10, 10));
        QCOMPARE(Shown(*m_grid, "Total"), QStringList({"0.1", "0.2", "9.0", "10.1", "100.0"}));
        // A second click on the same header turns the order round, which brings the 100 of R03 to
        // the top.
        QTest::mouseClick(m_grid->TreeView()->header()->viewport(), Qt::LeftButton, {},
                          QPoint(m_grid->TreeView()->header()->sectionViewportPosition(total) + 10, 10));
        QCOMPARE(Shown(*m_grid, "ReceiptNO").first(), QStringLiteral("R03"));

        m_grid->SortBy(m_grid->ColumnOfField("StudentName"), Qt::AscendingOrder);
        // Li, Wang, Zhang by pinyin, then the Latin names, lower case before upper case when the
        // letters are the same.
        QCOMPARE(Shown(*m_grid, "StudentName"), QStringList({"李四", "王五", "张三", "alice", "Alice"}));
        // A second key: grade, then total descending within it.
        m_grid->SortBy(m_grid->ColumnOfField("Grade"), Qt::AscendingOrder);
        // The last argument adds a key instead of replacing the first. 大班 gives R01 (9) and R02
        // (0.1), 小一班 gives R03 (100) and O'5 (10.1), and 中班 gives R04.
        m_grid->SortBy(total, Qt::DescendingOrder, true);
        QCOMPARE(Shown(*m_grid, "ReceiptNO"), QStringList({"R01", "R02", "R03", "O'5", "R04"}));
        m_grid->ClearSort();
        QCOMPARE(Shown(*m_grid, "ReceiptNO"), QStringList({"R03", "R01", "O'5", "R02", "R04"}));
    }

    void groupsShowCountsAndOpenOnRequest() {
        GridModel* model = m_grid->Model();
        m_grid->GroupBy(m_grid->ColumnOfField("Grade"));
        // At the top level the model counts groups, not receipts; the receipts are children of
        // their group row.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->GroupText(model->index(0, 0)), QStringLiteral("班级: 大班 (2)"));
        QCOMPARE(model->GroupText(model->index(1, 0)), QStringLiteral("班级: 小一班 (2)")); // pinyin order
        QCOMPARE(model->GroupText(model->index(2, 0)), QStringLiteral("班级: 中班 (1)"));
        // Groups start closed, so a group that is open later was opened by ExpandAll or kept open.
        QVERIFY(!m_grid->TreeView()->isExpanded(model->index(0, 0)));
        m_grid->ExpandAll();
        QVERIFY(m_grid->TreeView()->isExpanded(model->index(1, 0)));
        // Groups stay open through a search and a reload.
        m_grid->SetSearchText("R0");
        BindcxGrid(m_grid.get(), "select * from tb_ReceiptMain order by Id");
        QCOMPARE(model->rowCount(), 3); // "O'5" does not match, but 小一班 keeps R03
        QVERIFY(m_grid->TreeView()->isExpanded(model->index(1, 0)));
        // Counts only the rows that pass the search: R03 stays and O'5 drops out.
        QCOMPARE(model->rowCount(model->index(1, 0)), 1);
        m_grid->CollapseAll();
        QVERIFY(!m_grid->TreeView()->isExpanded(model->index(0, 0)));
        // Nested groups.
        m_grid->SetSearchText(QString());
        // A second GroupBy nests inside the first. 大班 then holds two status groups with one
        // receipt each, 正常 before 作废 by pinyin.
        m_grid->GroupBy(m_grid->ColumnOfField("Status"));
        const QModelIndex big = model->index(0, 0);
        QCOMPARE(model->rowCount(big), 2);
        QCOMPARE(model->GroupText(model->index(0, 0, big)), QStringLiteral("单据状态: 正常 (1)"));
        // One call takes away both levels, which leaves the five receipts at the top again.
        m_grid->Ungroup();
        QCOMPARE(model->rowCount(), 5);
    }

    // A group row shows, under each column with a summary, that summary over its own rows (to the cent,
    // search applied); the export of a grouped grid writes each group row with its sums before its rows.
    void groupRowsCarryTheirSummariesIntoTheExport() {
        GridModel* model = m_grid->Model();
        const int total = m_grid->ColumnOfField("Total");
        m_grid->SetSummary(total, SummaryKind::Sum);
        m_grid->GroupBy(m_grid->ColumnOfField("Grade"));
        // Reads the cell of a group row in the Total column; the sum is ordinary display text of
        // the model there.
        auto groupSum = [&](int row) { return model->index(row, total).data().toString(); };
        QCOMPARE(groupSum(0), QStringLiteral("合计：9.10")); // 大班: 9 + 0.1
        QCOMPARE(groupSum(1), QStringLiteral("合计：110.10"));
        QCOMPARE(groupSum(2), QStringLiteral("合计：0.20"));
        // A column without a summary stays empty in the group row.
        QVERIFY(model->index(0, m_grid->ColumnOfField("StudentName")).data().toString().isEmpty());
        m_grid->SetSummary(total, SummaryKind::Count);
        QCOMPARE(groupSum(1), QStringLiteral("计数：2"));
        m_grid->SetSummary(total, SummaryKind::Sum);
        m_grid->SetSearchText("R0");
        QCOMPARE(groupSum(1), QStringLiteral("合计：100.00")); // "O'5" is not shown
        m_grid->SetSearchText(QString());
        // Grabbing forces the grid to paint, so the drawing code runs here; the picture itself is
        // not checked.
        m_grid->grab(); // the group rows draw their sums

        m_grid->SetColumnVisible(m_grid->ColumnOfField("Selected"), false);
        m_grid->SetColumnVisible(m_grid->ColumnOfField("StudentName"), false);
        const QString path = m_db->DataPath("grouped.xls");
        // The answer has to be waiting before the export opens its file dialog; without one the
        // dialog counts as cancelled.
        m_prompt->AnswerNextFile(path);
        ExportGridToXls(QStringLiteral("单据统计"), m_grid.get(), false);
        const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadXls(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        // Hidden columns are left out, and rows are written although their groups were never
        // opened. A group row has its text in the first column and its sum under 应收, as the plain
        // number 9.1 and not as "合计：9.10".
        const QList<QStringList> expected = {
            {"单据状态", "单据编号", "班级", "应收"},
            {"班级: 大班 (2)", "", "", "9.1"},
            {"作废", "R01", "大班", "9"},
            {"正常", "R02", "大班", "0.1"},
            {"班级: 小一班 (2)", "", "", "110.1"},
            {"正常", "R03", "小一班", "100"},
            {"正常", "O'5", "小一班", "10.1"},
            {"班级: 中班 (1)", "", "", "0.2"},
            {"正常", "R04", "中班", "0.2"},
        };
        QCOMPARE(read.rows, expected);
    }

    void footerSumsTheRowsShownToTheCent() {
        const int total = m_grid->ColumnOfField("Total");
        const int name = m_grid->ColumnOfField("StudentName");
        m_grid->SetSummary(total, SummaryKind::Sum);
        // 100 + 9 + 10.1 + 0.1 + 0.2 = 119.40; the average checked below is that sum over five
        // rows, 23.88.
        QCOMPARE(m_grid->Model()->SummaryText(total), QStringLiteral("合计：119.40"));
        m_grid->SetSearchText("alice");
        QCOMPARE(m_grid->Model()->SummaryText(total), QStringLiteral("合计：0.30")); // 0.1 + 0.2
        m_grid->SetSearchText(QString());
        const QList<QPair<SummaryKind, QString>> cases = {{SummaryKind::Count, "计数：5"},
                                                          {SummaryKind::Min, "最小：0.10"},
                                                          {SummaryKind::Max, "最大：100.00"},
                                                          {SummaryKind::Average, "平均：23.88"}};
        for (const auto& [kind, text] : cases) {
            m_grid->FooterMenu(total); // the menu offers every kind
            m_grid->SetSummary(total, kind);
            QCOMPARE(m_grid->Model()->SummaryText(total), text);
        }
        // Text columns have a largest value too: the last one in sort order, so Alice comes out
        // ahead of alice.
        m_grid->SetSummary(name, SummaryKind::Max);
        QCOMPARE(m_grid->Model()->SummaryText(name),
                 QStringLiteral("最大：Alice")); // pinyin first, then Latin
    }

    void layoutsAreSavedRestoredAndDeleted() {
        const int status = m_grid->ColumnOfField("Status");
        const int total = m_grid->ColumnOfField("Total");
        // Moving changes only where the column is seen. Its index stays the same, so `total`
        // remains valid for the calls that follow.
        m_grid->MoveColumn(total, 1);
        m_grid->SetColumnWidth(status, 77);
        m_grid->SetColumnVisible(m_grid->ColumnOfField("Grade"), false);
        m_grid->SortBy(total, Qt::DescendingOrder);
        m_grid->GroupBy(status);
        m_grid->SetSummary(total, SummaryKind::Sum);
        m_grid->SetSearchText("R0");
        const GridLayout saved = m_grid->CaptureLayout();
        SaveGridLayouts({m_grid.get()});
        QVERIFY(QFile::exists(m_db->DataPath("Data/Grid/tvList.ini")));

        // The file is found by the grid's name, so this second grid has to be called tvList as
        // well.
        DataGridView fresh("tvList");
        fresh.SetColumns(ListColumns());
        RestoreGridLayouts({&fresh});
        // Comparing the whole layout text covers every setting the layout stores in one step.
        QCOMPARE(fresh.CaptureLayout().ToIni(), saved.ToIni());
        QCOMPARE(fresh.VisualPosition(total), 1);

        // Columns a layout does not mention stay as they are; a damaged file changes nothing.
        QFile file(m_db->DataPath("Data/Grid/tvList.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[View]\n\n[Column:Status]\nWidth=55\n");
        file.close();
        DataGridView partly("tvList");
        partly.SetColumns(ListColumns());
        // Set to a width of its own beforehand; if the restore touched columns the file does not
        // name, the 99 would be lost.
        partly.SetColumnWidth(total, 99);
        RestoreGridLayouts({&partly});
        QCOMPARE(partly.ColumnWidth(status), 55);
        QCOMPARE(partly.ColumnWidth(total), 99);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The length is given because the data starts with a zero byte, where a plain C string
        // would already end.
        file.write("\x00\xff garbage", 10);
        file.close();
        const QString before = partly.CaptureLayout().ToIni();
        RestoreGridLayouts({&partly});
        QCOMPARE(partly.CaptureLayout().ToIni(), before);

        // Deleting removes every grid's layout, says so once; the second time says nothing.
        QVERIFY(QFile(m_db->DataPath("Data/Grid/tvStudent.ini")).open(QIODevice::WriteOnly));
        DeleteAllcxGridStyle();
        QVERIFY(!QDir(m_db->DataPath("Data/Grid")).exists());
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().caption, QStringLiteral("完成"));
        QCOMPARE(m_prompt->Messages().first().text, QStringLiteral("删除成功"));
        DeleteAllcxGridStyle();
        QCOMPARE(m_prompt->Messages().size(), 1);

        // Without a Data folder the layouts are not kept, silently.
        QVERIFY(QDir(m_db->DataPath("Data")).removeRecursively());
        // Neither saving nor restoring may create the Data folder or show a message; the count
        // stays at the one from the deletion.
        SaveGridLayouts({m_grid.get()});
        RestoreGridLayouts({m_grid.get()});
        QVERIFY(!QDir(m_db->DataPath("Data")).exists());
        QCOMPARE(m_prompt->Messages().size(), 1);
    }

    void contextMenuCarriesTheLayoutCommands() {
        QMenu menu;
        AddLayoutActions(&menu, {m_grid.get()});
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << action->text();
        QCOMPARE(texts, QStringList({"保存显示格式", "恢复显示格式", "删除全部格式"}));
        // The first entry is the saving one, which the layout file on disk proves.
        menu.actions().first()->trigger();
        QVERIFY(QFile::exists(m_db->DataPath("Data/Grid/tvList.ini")));
    }

    void exportWritesWhatTheGridShows() {
        // A fixed date, because the file name proposed by the export contains the current day.
        AppEnvironment::SetClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30)); });
        const int total = m_grid->ColumnOfField("Total");
        m_grid->MoveColumn(total, 0);
        m_grid->SetColumnVisible(m_grid->ColumnOfField("Selected"), false);
        m_grid->SortBy(total, Qt::AscendingOrder);
        // Drops R01, the only receipt with status 作废, which leaves four rows to export.
        m_grid->SetSearchText("正常");
        const QString path = m_db->DataPath("export.xls");
        m_prompt->AnswerNextFile(path);
        ExportGridToXls(QStringLiteral("历史记录"), m_grid.get(), true);
        AppEnvironment::SetClock({});
        // Proposed in the folder the dialogs start in (the last one used, else the documents folder).
        QCOMPARE(
            m_prompt->LastFileDialog().path,
            QDir(DialogFolder::StartFolder()).filePath(QStringLiteral("历史记录（导出日期2026-12-14）.xls")));
        QVERIFY(!m_prompt->LastFileDialog().path.startsWith(m_db->Path()));
        QVERIFY(m_prompt->LastFileDialog().filter.startsWith(QStringLiteral("Excel 97-2003 (*.xls)")));
        QCOMPARE(m_prompt->Opened(), QStringList{path});
        QCOMPARE(m_prompt->Notes(), QStringList{QStringLiteral("已导出 4 行到：") + path});

        const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadXls(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        // The heading row plus the four rows shown, smallest amount first because the grid's sort
        // order is kept.
        QCOMPARE(read.rows.size(), 5);
        QCOMPARE(read.rows[0], QStringList({"应收", "单据状态", "单据编号", "姓名", "班级"}));
        QCOMPARE(read.rows[1], QStringList({"0.1", "正常", "R02", "Alice", "大班"}));
        QCOMPARE(read.rows[4], QStringList({"100", "正常", "R03", "张三", "小一班"}));

        // Cancelling the dialog writes nothing; an .xlsx name writes an .xlsx workbook.
        ExportGridToXls(QStringLiteral("历史记录"), m_grid.get(), true);
        // No answer was queued for this export, so its dialog was cancelled and the earlier file
        // is still the only one opened.
        QCOMPARE(m_prompt->Opened().size(), 1);
        const QString xlsx = m_db->DataPath("export.xlsx");
        m_prompt->AnswerNextFile(xlsx);
        ExportGridToXls(QStringLiteral("历史记录"), m_grid.get(), false);
        QFile written(xlsx);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // An .xlsx workbook is a ZIP archive, and those start with the letters PK.
        QCOMPARE(written.read(2), QByteArray("PK"));
        QVERIFY(m_prompt->Messages().isEmpty());
        // One note from the first export and one from the .xlsx; the cancelled export left none.
        QCOMPARE(m_prompt->Notes().size(), 2);

        // No program opens the file: the clerk is told so, and where it is.
        m_prompt->SetOpenSucceeds(false);
        m_prompt->AnswerNextFile(path);
        ExportGridToXls(QStringLiteral("历史记录"), m_grid.get(), true);
        // The export itself went well, so its note still comes; the failed opening is reported
        // apart, as a message.
        QCOMPARE(m_prompt->Notes().last(), QStringLiteral("已导出 4 行到：") + path);
        QVERIFY2(m_prompt->OnlyMessage().startsWith(QStringLiteral("无法打开文件“export.xls”")),
                 qPrintable(m_prompt->OnlyMessage()));
        QVERIFY(m_prompt->OnlyMessage().endsWith(path));
    }

    void windowsStyleRowsThroughTheHook() {
        QSet<int> styledVoid;
        // The styler gets the record, not the row on screen, so Value() can be asked directly. It
        // runs while cells are painted and may meet a record several times, which the set absorbs.
        m_grid->SetCellStyler([&](int record, int, QStyleOptionViewItem& option) {
            if (m_grid->Value(record, "Status") == QStringLiteral("作废")) {
                option.palette.setColor(QPalette::Text, Qt::red);
                styledVoid.insert(record);
            }
        });
        // Paints the grid at once, so the styler has run before the set is checked; record 1 is
        // R01, the voided one.
        m_grid->grab();
        QCOMPARE(styledVoid, QSet<int>{1});
    }

private:
    // Declared in the order they are built, so automatic destruction also takes the grid before
    // the prompt and the database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<DataGridView> m_grid;
};

// The test class is declared in a .cpp file, so its moc output has to be included right below;
// without it the program would not link.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
