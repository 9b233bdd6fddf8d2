// bench_grid: the receipt list's grid on a busy office's receipts.
//
//   bench_grid [--rows N] [--folder DIR]
//
// Builds a database of N receipts (default 100000), then times, on the list's 44 columns:
//   [2] fetching the list query alone, and binding it to the grid (fetch + showing), with their ratio,
//   [3] the search box: each keystroke of a name and of a receipt number, and deleting them again,
//   [4] sorting by an amount and by the pupil's name (pinyin), grouping by class,
//   [5] exporting every row to .xls and .xlsx.
// It prints figures and asserts nothing.

#include "bench/BenchSupport.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/GridHelper.h"
#include "helpers/UiPrompt.h"
#include "widgets/DataGridView.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

using namespace Bench;

namespace {

// Run has the receipt database made in a child process, opens it, then drives a single
// DataGridView through binding, searching, sorting, grouping and export. Those steps share the
// grid's state, so the search has to end empty, and the grouping and sort have to be undone,
// before the next step starts. Timed does the measuring, and FixedAnswers replies to the dialogs
// so that nothing waits for a user.
constexpr int kRounds = 3;

// The columns of the receipt list, as the history window shows them.
QList<GridColumn> ListColumns() {
    QList<GridColumn> columns;
    // Amounts pass 2 decimals; the other columns keep -1. fromUtf8 copies the strings, so a caller
    // may pass a pointer into a temporary.
    auto add = [&](const char* field, const char* caption, int width, int decimals = -1) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.decimals = decimals;
        columns.append(c);
    };
    add("Selected", "选择", 100);
    // last() is the column just added, so a flag has to be set before the next add.
    columns.last().checkBox = true;
    add("id", "序号", 120);
    columns.last().visible = false;
    add("Status", "单据状态", 100);
    add("ReceiptNo", "单据编号", 120);
    add("ReceiptDate", "制单日期", 180);
    for (const char* amount : {"Total", "Discount", "Actual", "Prepay", "Unpay"})
        add(amount, amount, 120, 2);
    add("Grade", "班级", 120);
    add("StudentName", "姓名", 120);
    add("Term", "学期", 120);
    const char* items[] = {"保教费", "伙食费", "住宿费",     "校车接送费",
                           "园服费", "资料费", "生活用品费", "保险费"};
    // The field number is one above the index: i = 0 pairs Item1 with 保教费, i = 7 pairs Item8 with
    // 保险费. The buffer behind qPrintable lives until the end of the statement, long enough for add.
    for (int i = 0; i < 8; ++i)
        add(qPrintable(QStringLiteral("Item%1").arg(i + 1)), items[i], 120, 2);
    add("ChargeBegin", "收费开始日期", 150);
    add("ChargeEnd", "收费结束日期", 150);
    for (const char* f : {"Paytype", "Accountant", "Payee", "Creator", "Sex", "InDate", "FatherPhone",
                          "MotherPhone", "Weixin", "QQ", "Address"})
        add(f, f, 120);
    add("PrintCount", "打印次数", 150);
    add("LastPrintMan", "最后打印人", 150);
    add("LastPrintTime", "最后打印时间", 180);
    add("StatusEditCount", "状态修改次数", 150);
    add("LastStatusEditor", "最后修改状态人", 150);
    add("LastStatusEditTime", "最后修改状态时间", 180);
    add("DataEditCount", "单据修改次数", 150);
    add("LastDataEditor", "最后修改单据人", 150);
    add("LastDataEditTime", "最后修改单据时间", 180);
    return columns;
}

// Answers the export's save dialog with a fixed path; opens nothing.
class FixedAnswers final : public UiPrompt {
public:
    QString path;
    void Message(Kind, const QString& caption, const QString& text) override {
        // Printed instead of shown, so a message raised during the export appears among the
        // figures and does not hold up the run.
        Print(QStringLiteral("    (message %1: %2)").arg(caption, text));
    }
    bool Ask(const QString&, const QString&) override { return false; }
    std::optional<QString> Input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return path; }
    bool OpenExternally(const QString&) override { return false; }
    bool StartProgram(const QString&, const QStringList&) override { return false; }
};

// The clock covers both work and the event processing after it, so a repaint that work merely
// posts is charged to it. Objects local to work are destroyed inside the measured time too. A
// QApplication must exist by then.
double Timed(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents(); // until the grid has drawn the result
    return Seconds(timer);
}

int Run(int argc, char* argv[], const QString& folder, int rows) {
    // This comes before QApplication because the build runs in a forked child, and the process
    // should have no other threads when it forks. It also keeps the memory used for building out
    // of the peak printed under [2].
    if (!BuildReceiptDatabaseInChild(argc, argv, folder, rows))
        return 1;
    // Qt chooses its platform plugin while QApplication is constructed, so this call has to come
    // first.
    UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (!OpenProgramFolder(folder))
        return 1;
    FixedAnswers answers;
    UiPrompt::Install(&answers);

    const QList<GridColumn> columns = ListColumns();
    QStringList fields;
    for (const GridColumn& c : columns)
        fields << c.field;
    // The select list is joined from the column definitions, so a column added there is fetched as
    // well. A null IsDeleted becomes 0 and the receipt stays; a bare null <> 1 would be null and
    // drop it.
    const QString sql = QStringLiteral("select %1\nfrom   tb_ReceiptMain\nwhere  coalesce(IsDeleted,0) <> 1\n"
                                       "order by  id desc")
                            .arg(fields.join(QStringLiteral(", ")));

    DataGridView grid(QStringLiteral("tvList"));
    grid.SetColumns(columns);
    grid.SetKeyField(QStringLiteral("ReceiptNo"));
    grid.resize(1400, 800);
    grid.show();
    QApplication::processEvents();

    // [2] Fetch alone, then fetch and show.
    std::vector<double> fetch, bind;
    for (int round = 0; round < kRounds; ++round) {
        fetch.push_back(Timed([&] {
            ResultSet rs;
            GetQuery(rs, sql);
        }));
        bind.push_back(Timed([&] { BindcxGrid(&grid, sql); }));
    }
    const Summary f = Summarize(fetch), b = Summarize(bind);
    Print(QStringLiteral("[2] The list query: %1 rows x %2 columns")
              .arg(grid.RecordCount())
              .arg(columns.size()));
    Print(QStringLiteral("    fetch alone:        %1").arg(Describe(fetch)));
    Print(QStringLiteral("    bind to the grid:   %1").arg(Describe(bind)));
    // Best is divided by best and median by median: a fetch of 0.40 s and a bind of 0.56 s give
    // 1.40x.
    Print(QStringLiteral("    bind / fetch:       best %1x, median %2x (target <= 1.5x); peak RSS %3 MB")
              .arg(Num(b.best / f.best, 2), Num(b.median / f.median, 2), Num(PeakRssMb(), 1)));

    // [3] Typing into the search box, one key at a time, as a clerk does. The text the search looks through
    // is made while the program is idle after a bind; a keystroke before it is ready finishes it first.
    QLineEdit* box = grid.SearchBox();
    // Bound afresh so that the first key arrives right after a bind. The second bind below starts
    // the idle wait from the same point.
    BindcxGrid(&grid, sql);
    const double early = Timed([&] { grid.SetSearchText(QStringLiteral("1")); });
    grid.SetSearchText(QString());
    BindcxGrid(&grid, sql);
    QElapsedTimer idle;
    idle.start();
    while (!grid.Model()->IsSearchReady())
        QApplication::processEvents();
    const double ready = Seconds(idle);
    // Types text one character longer at a time, then removes it again. "1200.50" has 7
    // characters: 7 timed steps from "1" to the full text, then 7 from "1200.5" down to the empty
    // string. The printed list holds the typing steps only, while worst covers both directions.
    auto type = [&](const QString& text, const QString& label) {
        QStringList times;
        double worst = 0;
        for (int i = 1; i <= text.size(); ++i) {
            const double s = Timed([&] { grid.SetSearchText(text.left(i)); });
            worst = std::max(worst, s);
            times << QStringLiteral("%1 ms (%2 rows)")
                         .arg(Num(s * 1000, 1))
                         .arg(grid.Model()->ShownRecords().size());
        }
        // Going down to 0 leaves the search empty, so the next call picks its sample from
        // unfiltered rows.
        for (int i = int(text.size()) - 1; i >= 0; --i) {
            const double s = Timed([&] { grid.SetSearchText(text.left(i)); });
            worst = std::max(worst, s);
        }
        Print(QStringLiteral("    %1 \"%2\": %3").arg(label, text, times.join(QStringLiteral(", "))));
        Print(QStringLiteral("      worst keystroke, typing and deleting again: %1 ms (target <= 100 ms)")
                  .arg(Num(worst * 1000, 1)));
    };
    Print(QStringLiteral("[3] Search box, each keystroke until the grid shows the rows"));
    Print(QStringLiteral(
              "    search text ready %1 s after binding (built in idle time, the window stays responsive);"
              " a keystroke right after binding: %2 ms")
              .arg(Num(ready, 2), Num(early * 1000, 0)));
    // With 100000 rows this is index 50000. The index comes from the requested row count, so the
    // list has to show more than half of those rows.
    type(grid.Value(grid.Model()->ShownRecords()[rows / 2], QStringLiteral("StudentName")),
         QStringLiteral("name"));
    type(grid.Value(grid.Model()->ShownRecords()[rows / 3], QStringLiteral("ReceiptNo")),
         QStringLiteral("number"));
    type(QStringLiteral("1200.50"), QStringLiteral("amount"));
    box->clear();
    grid.SetSearchText(QString());

    // [4] Sorting and grouping.
    const int total = grid.ColumnOfField(QStringLiteral("Total"));
    const int name = grid.ColumnOfField(QStringLiteral("StudentName"));
    const int grade = grid.ColumnOfField(QStringLiteral("Grade"));
    Print(QStringLiteral("[4] Sorting and grouping all rows"));
    Print(QStringLiteral("    by amount, first time %1 ms, again descending %2 ms")
              .arg(Num(Timed([&] { grid.SortBy(total, Qt::AscendingOrder); }) * 1000, 0),
                   Num(Timed([&] { grid.SortBy(total, Qt::DescendingOrder); }) * 1000, 0)));
    Print(QStringLiteral("    by name (pinyin), first time %1 ms, again descending %2 ms")
              .arg(Num(Timed([&] { grid.SortBy(name, Qt::AscendingOrder); }) * 1000, 0),
                   Num(Timed([&] { grid.SortBy(name, Qt::DescendingOrder); }) * 1000, 0)));
    // Since C++17 the chained arg calls are evaluated left to right, so the grouping is done
    // before rowCount() is read. Without a parent index rowCount() counts top-level rows, which
    // are the groups at that point.
    Print(QStringLiteral(
              "    group by class %1 ms (%2 groups), expand all %3 ms, sum of 应收 in the footer %4 ms")
              .arg(Num(Timed([&] { grid.GroupBy(grade); }) * 1000, 0))
              .arg(grid.Model()->rowCount())
              .arg(Num(Timed([&] { grid.ExpandAll(); }) * 1000, 0),
                   Num(Timed([&] { grid.SetSummary(total, SummaryKind::Sum); }) * 1000, 0)));
    Print(QStringLiteral("      footer: %1").arg(grid.Model()->SummaryText(total)));
    grid.Ungroup();
    grid.ClearSort();

    // [5] Export.
    Print(QStringLiteral("[5] Export of %1 rows x %2 columns")
              .arg(grid.RecordCount())
              .arg(grid.VisibleColumnsInOrder().size()));
    for (const QString& suffix : {QStringLiteral("xls"), QStringLiteral("xlsx")}) {
        // SaveFileName returns this path, so it must be set before the export asks for it. The
        // size is read back from the same path; QFileInfo gives 0 for a missing file.
        answers.path = folder + QStringLiteral("/export.") + suffix;
        const double s = Timed([&] { ExportGridToXls(QStringLiteral("历史记录"), &grid, false); });
        Print(QStringLiteral("    .%1: %2 s, %3 MB (target <= 10 s)")
                  .arg(suffix, Num(s, 2), Num(Mb(QFileInfo(answers.path).size()), 1)));
    }
    // answers is a local of Run, so the pointer to it is withdrawn before it goes out of scope.
    UiPrompt::Install(nullptr);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    return Main(argc, argv, "bench_grid", QStringLiteral("Grid benchmark: %1 receipts"), Run);
}
