#include "app/CurrentUser.h"
#include "app/MainFrm.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/GridHelper.h"
#include "helpers/SearchFileHelper.h"
#include "helpers/SettingKeys.h"
#include "receipts/EditFrm.h"
#include "receipts/ListFrm.h"
#include "receipts/ReceiptMain.h"
#include "report/DefaultTemplates.h"
#include "report/PreviewFrm.h"
#include "report/PrintProgress.h"
#include "support/ClerkActions.h"
#include "support/PdfPrinter.h"
#include "support/PdfProbe.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "support/TestTemplates.h"
#include "widgets/DataGridView.h"
#include "widgets/LookupComboBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <sys/stat.h>

namespace {

// The time the program is made to see. It comes back as the print time in kCounted.
const QDateTime kNow(QDate(2027, 1, 15), QTime(10, 0, 0));
// Letters, a quote and a comma: the number must survive the quoted selection list and the statements.
const QString kOdd = QStringLiteral("O'5,x");

// Names no print columns, so a new receipt starts with the table's defaults, which Counter() reads
// as kUncounted. The date is the same for each receipt, so it cannot decide their order in the
// list.
void AddReceipt(const QString& number, const QString& pupil) {
    QVERIFY(
        ExecSQL("insert into tb_ReceiptMain (Selected, ReceiptNO, ReceiptDate, Status, StudentName, Total) "
                "values (0, ?, '2027-01-10 09:00:00', '正常', ?, 100)",
                {number, pupil}));
}

// PrintCount|LastPrintMan|LastPrintTime of a receipt.
QString Counter(const QString& number) {
    ResultSet rs;
    if (!GetQuery(rs,
                  "select PrintCount, LastPrintMan, LastPrintTime from tb_ReceiptMain where ReceiptNo = ?",
                  {number}) ||
        rs.RecordCount() != 1)
        return QStringLiteral("<none>");
    return QStringList{rs.Text(0, 0), rs.Text(0, 1), rs.Text(0, 2)}.join(u'|');
}

// One print by the user and at the time set in init(); the parts stand in the order in which
// Counter() joins them.
const QString kCounted = QStringLiteral("1|王会计|2027-01-15 10:00:00");
const QString kUncounted = QStringLiteral("0||");

// The default content is no template. It serves where only the names of the files matter.
void WriteFile(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The list as a clerk sees it: on screen, large enough for its rows.
void ShowList(TfrmList& list) {
    // A window already on screen keeps its size, so the helpers can call this before each action.
    if (list.isVisible())
        return;
    QWidget* window = list.window(); // the list alone, or the main window around it
    window->resize(1200, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// Ticks exactly the receipts named, by "取消" from the row menu and clicks in the tick column.
void Tick(TfrmList& list, const QStringList& numbers) {
    // The clicks need rows that are laid out on the screen.
    ShowList(list);
    // The row menu needs some row to be opened on, and the first one shown will do. The list must
    // therefore show at least one receipt here.
    const QString first = list.tvList->Value(list.tvList->Model()->ShownRecords().front(), "ReceiptNo");
    QVERIFY(ClerkActions::ChooseFromRowMenu(list.tvList, first, {"取消"}));
    for (const QString& number : numbers)
        QVERIFY(ClerkActions::ClickRow(list.tvList, number, Qt::LeftButton, "Selected"));
}

// Highlights a receipt with a click on its row.
void Focus(TfrmList& list, const QString& number) {
    // Clicks in the Status column, because a click in the tick column would change the selection
    // as well.
    ShowList(list);
    QVERIFY(ClerkActions::ClickRow(list.tvList, number, Qt::LeftButton, "Status"));
}

// Once the modal preview is up, runs act on it and closes it with Esc. Answers whether it came up.
std::shared_ptr<bool> WhenPreviewShows(std::function<void(TfrmPreview&)> act) {
    // Shared, because the timer's function runs after this one has returned, and the caller reads
    // the answer later still.
    auto shown = std::make_shared<bool>(false);
    // To be called before the click that opens the preview. That click does not return while the
    // preview is open, and the timer fires inside the preview's own event loop. For the same
    // reason act may refer to locals of the caller.
    QTimer::singleShot(0, [shown, act] {
        auto* preview = qobject_cast<TfrmPreview*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        *shown = true;
        act(*preview);
        // Ends the modal loop, so that the click that opened the preview returns and the test goes
        // on.
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    return shown;
}

// Gives the raw text of the items, in which "&&" stands for one visible "&".
QStringList Captions(const QMenu* menu) {
    QStringList captions;
    for (const QAction* item : menu->actions())
        captions << item->text();
    return captions;
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        // The printer works in a folder below that of the test database, so each test starts with
        // a printer that has no jobs.
        m_printer = std::make_unique<PdfPrinter>(m_db->Path() + QStringLiteral("printed"));
        // Clock, user and current receipt are shared by the whole process and are set anew for
        // each test; the first two end up in the print stamp.
        AppEnvironment::SetClock([] { return kNow; });
        CurrentUser() = TUser{"1", "王会计", QString(), kRoleAdmin, kStatusValid};
        CurrentReceipt() = TReceiptMain();
        AddReceipt("A1", "张一");
        AddReceipt("A2", "李二");
        AddReceipt("A3", "王三");
        AddReceipt(kOdd, "赵四");
        QVERIFY(!TestTemplates::Install(TestTemplates::Receipt(), QStringLiteral("收据")).isEmpty());
    }
    void cleanup() {
        // The overrides outlive the objects of a test, so they are taken back here, also after a
        // test that failed halfway.
        Report::SetPrintProgressOverride({});
        AppEnvironment::SetClock({});
        m_printer.reset();
        m_prompt.reset();
        m_db.reset();
    }

    // Files only, the extension compared exactly, sorted by name whatever order the folder gives.
    void listsFilesByExtension_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("without");
        QTest::addColumn<QStringList>("names");
        // Letter case counts only between names that differ in nothing else; "&" sorts before ".".
        QTest::newRow("templates") << ".fr3" << true << QStringList{"A&B", "a", "b"};
        QTest::newRow("with extension") << ".fr3" << false << QStringList{"A&B.fr3", "a.fr3", "b.fr3"};
        QTest::newRow("every file") << "" << false << QStringList{"A&B.fr3", "a.fr3",     "b.fr3",
                                                                  "C.FR3",   "notes.txt", "x.fr3.bak"};
    }
    void listsFilesByExtension() {
        QFETCH(QString, extension);
        QFETCH(bool, without);
        QFETCH(QStringList, names);
        const QString folder = m_db->Path() + QStringLiteral("list");
        // Carries the wanted extension, so only the check for the kind of entry can keep it out.
        QVERIFY(QDir().mkpath(folder + "/d.fr3")); // a folder is never listed
        for (const char* name : {"b.fr3", "notes.txt", "C.FR3", "x.fr3.bak", "A&B.fr3"})
            WriteFile(folder + "/" + name);
        // Nor a device, a named pipe or a dangling link; a link to a file is listed as the file.
        QVERIFY(QFile::link("/dev/zero", folder + "/z.fr3"));
        // Opening a pipe for reading waits until somebody writes to it, so an entry like this in
        // the list could hold up whoever opens it.
        QCOMPARE(mkfifo(QFile::encodeName(folder + "/y.fr3").constData(), 0600), 0);
        QVERIFY(QFile::link(folder + "/gone", folder + "/w.fr3"));
        QVERIFY(QFile::link(folder + "/b.fr3", folder + "/a.fr3"));
        QCOMPARE(ListFilesByExtension(folder, extension, without), names);
        // A folder that does not exist gives an empty list and not an error.
        QCOMPARE(ListFilesByExtension(folder + "/missing", extension, without), QStringList());
    }

    // The catalogue: radio items named after the files, the remembered position, refresh, the designer hook.
    void catalogueInTheMainWindow() {
        const QString folder = m_db->DataPath("Data/Template/");
        // Removes the template installed by init(), so the folder holds just the five files
        // written next, three of which end in ".fr3" exactly.
        QVERIFY(QFile::remove(folder + "收据.fr3"));
        for (const char* name : {"b.fr3", "notes.txt", "C.FR3", "a.fr3", "x&y.fr3"})
            WriteFile(folder + QString::fromUtf8(name));
        // Three templates take the positions 0 to 2, so 5 points past the end.
        QVERIFY(WriteSetting(Setting::TemplateIndex, 5));
        TfrmMain main;
        // No accelerator is made from "&": the caption shows exactly the file name.
        QCOMPARE(Captions(main.mniTemplate), QStringList({"a", "b", "x&&y"}));
        QCOMPARE(main.TemplateNames(), QStringList({"a", "b", "x&y"}));
        const QList<QAction*> items = main.mniTemplate->actions();
        // Each item carries its position as data, and this position is what gets remembered.
        QCOMPARE(items[2]->data().toInt(), 2);
        QVERIFY(items[0]->isChecked() && !items[1]->isChecked() &&
                main.mniTemplate->menuAction()->isChecked());
        QCOMPARE(ReadSetting(Setting::TemplateIndex), 0); // past the end: reset and written

        items[1]->trigger();
        QCOMPARE(ReadSetting(Setting::TemplateIndex), 1); // written at once
        QVERIFY(items[1]->isChecked() && !items[0]->isChecked());
        QCOMPARE(main.CurrentTemplate().path, folder + "b.fr3");

        // Remembered by position: a template listed before the current one shifts the choice.
        WriteFile(folder + "0.fr3");
        // Position 1 was "b" while the list read a, b, x&y. With "0" in front the same position
        // now means "a".
        main.N23->trigger();
        QCOMPARE(Captions(main.mniTemplate), QStringList({"0", "a", "b", "x&&y"}));
        QVERIFY(main.mniTemplate->actions()[1]->isChecked());
        QCOMPARE(main.CurrentTemplate().path, folder + "a.fr3");

        // "修改当前模板" hands the designer the current file.
        QVERIFY(main.N21->isEnabled());
        QStringList edited;
        // Puts a recorder in place of the designer, so the path handed over can be compared.
        main.SetTemplateCommands([&](const QString& path) { edited << path; });
        QVERIFY(main.N21->isEnabled());
        main.N21->trigger();
        QCOMPARE(edited, QStringList{folder + "a.fr3"});

        // An empty folder: no items, no current template, a note instead of the designer or a print.
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QVERIFY(QFile::remove(folder + name));
        main.N23->trigger();
        QVERIFY(main.mniTemplate->actions().isEmpty() && !main.mniTemplate->menuAction()->isChecked());
        main.N21->trigger();
        // Still the one call from before: with no current template the designer is not called at
        // all.
        QCOMPARE(edited.size(), 1);
        Focus(*main.List(), "A1");
        main.List()->btnPrint->click();
        // One note from the designer item and one from the print button.
        QCOMPARE(m_prompt->Messages().size(), 2);
        for (const ScriptedPrompt::Shown& shown : m_prompt->Messages())
            QVERIFY2(shown.text.contains(QStringLiteral("请先在模板目录中放入模板")), qPrintable(shown.text));
        // Counts tries, not finished jobs, so it also proves that the printer was never
        // approached.
        QCOMPARE(m_printer->Attempts(), 0);
    }

    void nothingChosenNothingPrinted_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("预览") << "btnPreview"
                              << "请先选择要打印的单据";
        QTest::newRow("打印") << "btnPrint"
                              << "请先选择要打印的单据";
        QTest::newRow("批量预览") << "btnBatchPreview"
                                  << "请先在【选择】列中勾选单据";
        QTest::newRow("批量打印") << "btnBatchPrint"
                                  << "请先在【选择】列中勾选单据";
    }
    void nothingChosenNothingPrinted() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        TfrmList list;
        ShowList(list);
        // Nothing ticked, and a search that shows no row leaves none highlighted.
        ClerkActions::TypeSearch(list.tvList, QStringLiteral("没有这个学生"));
        // The button is looked up by its object name, which lets the four rows share one test.
        list.findChild<QPushButton*>(button)->click();
        QCOMPARE(m_prompt->OnlyMessage(), message);
        QCOMPARE(m_printer->Attempts(), 0);
    }

    // One job with a page per ticked receipt, in the list's order; each counter raised with the same stamp.
    void batchPrintIsOneJobCountingEachReceipt() {
        TfrmList list;
        // Ticked in the order A1, A3, O'5,x, whereas the pages come as O'5,x, A3, A1: the list's
        // order decides, not that of the clicks.
        Tick(list, {"A1", "A3", kOdd});
        list.btnBatchPrint->click();
        QCOMPARE(m_prompt->Messages().size(), 0);
        QCOMPARE(m_printer->Jobs().size(), 1);
        const PdfPrinter::Job& job = m_printer->Jobs().first();
        QCOMPARE(job.pageSizes, QList<QSizeF>(3, QSizeF(241, 93)));
        QVERIFY(job.texts[0].contains("No. " + kOdd) && job.texts[0].contains(QStringLiteral("赵四")));
        QVERIFY(job.texts[1].contains("No. A3"));
        QVERIFY(job.texts[2].contains("No. A1"));
        QVERIFY(job.texts[2].contains(QStringLiteral("晓舟幼儿园专用收据"))); // "t": the texts in use
        for (const QString& number : {QStringLiteral("A1"), QStringLiteral("A3"), kOdd})
            QCOMPARE(Counter(number), kCounted);
        // Not ticked, so the batch must leave its counter alone.
        QCOMPARE(Counter("A2"), kUncounted);
        // The list shows the new counts.
        QCOMPARE(list.tvList->Value(list.tvList->RecordCount() - 1, "PrintCount"), QStringLiteral("1"));
        // The batch flag is down again after the job, so that it cannot carry over to the next
        // print.
        QVERIFY(!list.BatchPrint());
        // The clerk sees what went to which printer.
        QCOMPARE(
            m_prompt->Notes(),
            QStringList{QStringLiteral("已发送到打印机“测试打印机”：收据 3 张（%1 等），共 3 页").arg(kOdd)});
    }

    void singlePrintOfAnOddNumber() {
        TfrmList list;
        Focus(list, kOdd);
        // Highlighting a row makes it the current receipt, which is what the single print goes by.
        QCOMPARE(CurrentReceipt().ReceiptNo, kOdd);
        list.btnPrint->click();
        QCOMPARE(m_printer->Jobs().size(), 1);
        // Compares everything printed: one page with exactly these three texts, the number with
        // its quote and comma intact.
        QCOMPARE(m_printer->Jobs().first().texts,
                 QList<QStringList>(
                     {{QStringLiteral("晓舟幼儿园专用收据"), "No. " + kOdd, QStringLiteral("赵四")}}));
        QCOMPARE(Counter(kOdd), kCounted);
        QCOMPARE(Counter("A1"), kUncounted);
    }

    // Each print from the preview counts, a batch preview the whole batch; closing it counts nothing.
    void previewCountsEachPrint_data() {
        // Where prints is 0 the preview exports a PDF instead, the case that must not count.
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("prints");
        QTest::newRow("single, closed after an export") << false << 0;
        QTest::newRow("single, printed twice") << false << 2;
        QTest::newRow("batch, printed twice") << true << 2;
    }
    void previewCountsEachPrint() {
        QFETCH(bool, batch);
        QFETCH(int, prints);
        TfrmList list;
        list.show();
        Focus(list, "A2");
        if (batch)
            Tick(list, {"A1", "A2"});
        const QString pdf = m_db->Path() + QStringLiteral("导出.pdf");
        int pages = 0;
        double zoom = 0;
        QStringList tools;
        // Collects its findings in locals and leaves the checks until the preview is closed, where
        // a failing QVERIFY returns from the test itself and not just from this function.
        const auto shown = WhenPreviewShows([&](TfrmPreview& preview) {
            pages = preview.lstOutline->count();
            zoom = preview.Zoom();
            for (QAction* a : preview.tbTools->actions())
                tools << a->text();
            if (prints == 0) {
                // The answer has to be ready before the export is triggered, because the export
                // asks for the file name at once.
                m_prompt->AnswerNextFile(pdf);
                preview.btnExportPdf->trigger();
            }
            for (int i = 0; i < prints; ++i)
                preview.btnPrint->trigger();
        });
        (batch ? list.btnBatchPreview : list.btnPreview)->click();
        QVERIFY(*shown);
        QCOMPARE(pages, batch ? 2 : 1);
        QCOMPARE(zoom, 1.0);
        QVERIFY(tools.contains(QStringLiteral("打印")) && tools.contains(QStringLiteral("导出PDF")));
        QVERIFY(!tools.contains(QStringLiteral("关闭")));
        QCOMPARE(m_printer->Jobs().size(), prints);
        // For prints = 2 this becomes "2|王会计|2027-01-15 10:00:00". In the batch row A1 must show
        // the same, otherwise it stays uncounted.
        const QString counted =
            prints ? QStringLiteral("%1|王会计|2027-01-15 10:00:00").arg(prints) : kUncounted;
        QCOMPARE(Counter("A2"), counted);
        QCOMPARE(Counter("A1"), batch ? counted : kUncounted);
        QCOMPARE(Counter("A3"), kUncounted);
        if (prints == 0) {
            QCOMPARE(m_prompt->Count(UiPrompt::Kind::Done), 1);
            // Reads the exported file back, so a message of success alone does not satisfy the
            // test.
            const PdfProbe probe = ProbePdf(pdf);
            QVERIFY2(probe.ok, qPrintable(probe.error));
            QCOMPARE(probe.pages, 1);
            QVERIFY2(probe.pageTexts[0].contains(QStringLiteral("A2")), qPrintable(probe.pageTexts[0]));
        }
    }

    // The default template marks a reprint: nothing on a receipt's first print, "副本（第N次打印）" on print
    // N, from the list, from the preview (each print from it the next copy) and in a batch, where each
    // receipt has its own count.
    void reprintsCarryTheirCopyMark() {
        QVERIFY(!TestTemplates::Install(Report::DefaultTemplates().first().report, QStringLiteral("收据"))
                     .isEmpty());
        QVERIFY(ExecSQL("update tb_ReceiptMain set PrintCount = 4 where ReceiptNo = 'A3'"));
        TfrmList list;
        Focus(list, "A1");
        list.btnPrint->click();
        list.btnPrint->click();
        const auto shown = WhenPreviewShows([](TfrmPreview& preview) {
            preview.btnPrint->trigger();
            preview.btnPrint->trigger();
        });
        list.btnPreview->click();
        QVERIFY(*shown);
        Tick(list, {"A2", "A3"});
        list.btnBatchPrint->click();

        // The mark of every page printed, after the receipt number it belongs to.
        QStringList marks;
        for (const PdfPrinter::Job& job : m_printer->Jobs()) {
            for (const QStringList& page : job.texts) {
                QString number, mark = QStringLiteral("-");
                for (const QString& text : page) {
                    if (text.startsWith(QStringLiteral("收据编号：")))
                        number = text.mid(5);
                    else if (text.startsWith(QStringLiteral("副本")))
                        mark = text;
                }
                marks << number + QLatin1Char(' ') + mark;
            }
        }
        QCOMPARE(marks, QStringList({"A1 -", "A1 副本（第2次打印）", "A1 副本（第3次打印）",
                                     "A1 副本（第4次打印）", "A3 副本（第5次打印）", "A2 -"}));
        QCOMPARE(Counter("A1"), QStringLiteral("4|王会计|2027-01-15 10:00:00"));
        QCOMPARE(Counter("A2"), kCounted);
        QCOMPARE(m_prompt->Messages().size(), 0);
    }

    void nothingPrintedWithoutUsableTemplate_data() {
        QTest::addColumn<QByteArray>("content"); // of the template file; empty: no file at all
        QTest::addColumn<QString>("fragment");
        QTest::newRow("no template") << QByteArray() << "请先在模板目录中放入模板";
        // The text breaks off inside a tag and is not valid XML. The message has to name the file,
        // so the clerk knows which one to replace.
        QTest::newRow("malformed template")
            << QByteArray("<receipt-template version=\"1\"><page") << "收据.fr3";
    }
    void nothingPrintedWithoutUsableTemplate() {
        QFETCH(QByteArray, content);
        QFETCH(QString, fragment);
        const QString path = m_db->DataPath("Data/Template/收据.fr3");
        QVERIFY(QFile::remove(path));
        if (!content.isEmpty())
            WriteFile(path, content);
        TfrmList list; // without a main window: asks the folder and the settings directly
        Focus(list, "A1");
        list.btnPrint->click();
        list.btnPreview->click();
        // Printing and previewing each report the problem once.
        QCOMPARE(m_prompt->Messages().size(), 2);
        QVERIFY2(m_prompt->Messages().first().text.contains(fragment),
                 qPrintable(m_prompt->Messages().first().text));
        QCOMPARE(m_printer->Attempts(), 0);
        QCOMPARE(Counter("A1"), kUncounted);
    }

    void failedOrCancelledPrintCountsNothing_data() {
        QTest::addColumn<bool>("noPrinter");
        QTest::addColumn<int>("messages");
        QTest::newRow("no printer") << true << 1;
        QTest::newRow("cancelled at the second page") << false << 0;
    }
    void failedOrCancelledPrintCountsNothing() {
        QFETCH(bool, noPrinter);
        QFETCH(int, messages);
        m_printer->SetNoPrinter(noPrinter);
        // Pages count from 0 here: page 0 gets true and goes on, page 1 gets false, which cancels
        // the job at its second page.
        Report::SetPrintProgressOverride([](int page, int) { return page < 1; });
        TfrmList list;
        Tick(list, {"A1", "A2"});
        list.btnBatchPrint->click();
        // The job was begun but never finished, and a counter may rise only for a finished one.
        QCOMPARE(m_printer->Attempts(), 1);
        QCOMPARE(m_printer->Jobs().size(), 0);
        // Cancelling was the clerk's own choice and needs no message; a printer that is not there
        // does.
        QCOMPARE(m_prompt->Messages().size(), messages);
        QVERIFY(m_prompt->Notes().isEmpty()); // nothing was sent
        if (messages)
            QCOMPARE(m_prompt->Messages().first().text,
                     QStringLiteral("没有找到默认打印机，请先在系统中安装打印机并设为默认打印机。"));
        QCOMPARE(Counter("A1"), kUncounted);
        QCOMPARE(Counter("A2"), kUncounted);
    }

    // "保存并打印" / "保存并预览" print the receipt just saved, whatever is ticked in the list.
    void editorPrintsTheReceiptJustSaved_data() {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("保存并打印") << false << false;
        QTest::newRow("保存并预览, printed once") << true << false;
        QTest::newRow("保存并打印, the list's filter hides it") << false << true;
    }
    void editorPrintsTheReceiptJustSaved() {
        QFETCH(bool, preview);
        QFETCH(bool, hidden);
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // A decoy: A1 is ticked and the batch flag set, so an editor that printed the list's
        // selection would print A1 instead of the receipt just saved.
        Tick(*main.List(), {"A1"});
        main.List()->SetBatchPrint(true);
        if (hidden)
            main.List()->cbbStatus->setCurrentIndex(2); // only void receipts: the new one is not listed
        main.PageControl1->setCurrentIndex(1);
        TfrmEdit* editor = main.Editor();
        editor->cbbStudentName->SetText(QStringLiteral("李新"));
        std::shared_ptr<bool> shown;
        if (preview)
            shown = WhenPreviewShows([](TfrmPreview& p) { p.btnPrint->trigger(); });
        (preview ? editor->btnSave_Preview : editor->btnSave_Print)->click();
        if (preview)
            QVERIFY(*shown);
        const QString saved = editor->SavedReceiptNo();
        QVERIFY(!saved.isEmpty() && saved != QLatin1String("A1"));
        // One job with one page, in spite of the tick and the batch flag.
        QCOMPARE(m_printer->Jobs().size(), 1);
        QCOMPARE(m_printer->Jobs().first().texts.size(), 1);
        QVERIFY(m_printer->Jobs().first().texts[0].contains("No. " + saved));
        QVERIFY(m_printer->Jobs().first().texts[0].contains(QStringLiteral("李新")));
        QCOMPARE(Counter(saved), kCounted);
        QCOMPARE(Counter("A1"), kUncounted);
    }

    // Receipts saved one after another: the list highlights the one saved last, and 打印 prints it.
    void theListHighlightsTheReceiptJustSaved() {
        TfrmMain main;
        main.resize(1200, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Starts with another row highlighted, so that the highlight has to move with the saving.
        Focus(*main.List(), "A1");
        main.PageControl1->setCurrentIndex(1);
        TfrmEdit* editor = main.Editor();
        QStringList saved;
        for (const QString& pupil :
             {QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")}) {
            editor->cbbStudentName->SetText(pupil);
            QTest::mouseClick(editor->btnSave, Qt::LeftButton);
            saved << editor->SavedReceiptNo();
        }
        // One message of success for each of the three receipts, which shows that no save failed
        // unnoticed.
        QCOMPARE(m_prompt->Count(UiPrompt::Kind::Done), 3);
        main.PageControl1->setCurrentIndex(0);
        TfrmList* list = main.List();
        QCOMPARE(ClerkActions::Highlighted(list->tvList, "ReceiptNo"), saved.last());
        QCOMPARE(ClerkActions::Highlighted(list->tvList, "StudentName"), QStringLiteral("Carol"));
        QTest::mouseClick(list->btnPrint, Qt::LeftButton);
        QCOMPARE(m_printer->Jobs().size(), 1);
        QVERIFY(m_printer->Jobs().first().texts[0].contains("No. " + saved.last()));
        QCOMPARE(Counter(saved.last()), kCounted);
        // Only the receipt saved last was printed; the first of the three stays untouched.
        QCOMPARE(Counter(saved.first()), kUncounted);
    }

    // Hundreds of pages open at once: only pages that come into view are drawn.
    void previewDrawsOnlyWhatIsSeen() {
        Report::PrintJob job;
        job.title = QStringLiteral("收据 500 张");
        // Builds the job by hand, without template or database: 500 pages of 210 by 297 mm, each
        // with its own number as its only text.
        for (int i = 0; i < 500; ++i) {
            Report::DrawStep step;
            step.rectMm = QRectF(10, 10, 80, 10);
            step.text = QString::number(i + 1);
            step.font = Report::FontSpec{QStringLiteral("WenQuanYi Micro Hei"), 12};
            job.pages.append(Report::DrawPage{QSizeF(210, 297), {step}});
        }
        TfrmPreview preview(job);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCoreApplication::processEvents();
        QCOMPARE(preview.lstOutline->count(), 500);
        QVERIFY2(preview.RenderedPageCount() <= 3, qPrintable(QString::number(preview.RenderedPageCount())));

        preview.btnLast->trigger();
        // CurrentPage() and the outline's rows count from 0, the page box from 1, so the last page
        // is 499, 500 and 499.
        QCOMPARE(preview.CurrentPage(), 499);
        QCOMPARE(preview.edtPage->value(), 500);
        QCOMPARE(preview.lstOutline->currentRow(), 499);
        preview.edtPage->setValue(250);
        QCOMPARE(preview.CurrentPage(), 249);
        preview.lstOutline->setCurrentRow(10);
        QCOMPARE(preview.CurrentPage(), 10);
        // Draws at once, so the pages now in view are included in the count. A few jumps across
        // the document still draw no more than ten of the 500 pages.
        preview.repaint();
        QVERIFY2(preview.RenderedPageCount() <= 10, qPrintable(QString::number(preview.RenderedPageCount())));

        preview.btnZoomIn->trigger();
        QCOMPARE(preview.Zoom(), 1.25);
        QCOMPARE(preview.CurrentPage(), 10); // zooming keeps the page in view
        preview.btnFitPage->trigger();
        // The whole page fits in the window only when it is drawn smaller than its real size.
        QVERIFY(preview.Zoom() < 1.0);
        preview.btnZoom100->trigger();
        QCOMPARE(preview.Zoom(), 1.0);
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<PdfPrinter> m_printer;
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
