// Faults while the program writes files: a disk that refuses a write, a run killed in the middle, and an
// output aimed at the program's own data folder. Whatever happens, the old file stays whole (or nothing
// appears under the target's name), the database stays sound, and the user is told.

#include "app/DesktopShortcut.h"
#include "db/DatabaseSession.h"
#include "db/SqlConnection.h"
#include "helpers/ADOHelper.h"
#include "helpers/GridHelper.h"
#include "helpers/IniHelper.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptPrinting.h"
#include "receipts/ReceiptStore.h"
#include "report/DefaultTemplates.h"
#include "report/ReportOutput.h"
#include "report/TemplateCatalogue.h"
#include "report/TemplateFile.h"
#include "spreadsheet/ResultSheet.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/FaultRun.h"
#include "support/PdfProbe.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "widgets/DataGridView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(RECEIPTDESK_PATH);
const QString kTemplate = QStringLiteral("01 标准收据 A4");
const QByteArray kOldContent = "the old file, whole\n";

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Receipts B-000001 … in one statement and one transaction; the first half dated 2024-03-01, the rest
// 2024-04-01.
bool AddReceipts(int count) {
    if (count <= 0)
        return true;
    return ExecSQL(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO tb_ReceiptMain (Status, ReceiptNO, ReceiptDate, StudentName, Grade, FatherPhone, "
            "Total, Actual, Item1, IsDeleted) SELECT '正常', printf('B-%06d', i), "
            "CASE WHEN i * 2 <= ? THEN '2024-03-01 09:00:00' ELSE '2024-04-01 09:00:00' END, "
            "'学生' || i, '小一班', '13800000001', 100 + i % 50, 100 + i % 50, 100 + i % 50, 0 FROM n"),
        {count, count});
}

QString ScalarText(const QString& sql) {
    ResultSet rows;
    return GetQuery(rows, sql) && rows.RecordCount() == 1 ? rows.Text(0, 0) : QString();
}

// A database with count receipts and the default templates, every message box recorded, and a folder for
// the outputs.
struct Fixture {
    explicit Fixture(int receipts = 5) {
        ready =
            db.IsValid() && AddReceipts(receipts) &&
            Report::InstallDefaultTemplates(db.DataPath(QStringLiteral("Data/Template"))).error.isEmpty() &&
            out.isValid();
        // The program runs of a test use the file; no connection of ours stays open beside them.
        DatabaseSession::CloseConnection();
    }
    QString Out(const QString& name) const { return out.filePath(name); }
    QStringList PdfArguments(const QString& target, int receipts) const {
        QStringList arguments{QStringLiteral("--print-pdf"), target};
        for (int i = 1; i <= receipts; ++i)
            arguments << QStringLiteral("--receipt")
                      << QStringLiteral("B-%1").arg(i, 6, 10, QLatin1Char('0'));
        return arguments +
               QStringList{QStringLiteral("--template"), kTemplate, QStringLiteral("--data"), db.Path()};
    }
    QStringList ExportArguments(const QString& target) const {
        return {QStringLiteral("--export-receipts"), target, QStringLiteral("--data"), db.Path()};
    }

    TestDatabase db;
    ScriptedPrompt prompt;
    QTemporaryDir out;
    bool ready = false;
};

// The database file is sound and holds count receipts.
bool DatabaseSound(int receipts) {
    return ScalarText(QStringLiteral("PRAGMA integrity_check")) == QLatin1String("ok") &&
           ScalarText(QStringLiteral("select count(*) from tb_ReceiptMain")).toInt() == receipts;
}

// Starts the program, kills it (SIGKILL) after delayMs, and waits for it to end. False when it had ended
// by itself before (with exit status 0).
bool RunAndKill(const QStringList& arguments, int delayMs) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(kProgram, arguments);
    process.waitForStarted();
    QTest::qSleep(delayMs);
    process.kill();
    process.waitForFinished(30000);
    return process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0;
}

// The size of the file the program writes with arguments (the target's folder is made first), or 0.
qint64 WholeSize(const QStringList& arguments) {
    const QString target = arguments.at(1);
    QDir().mkpath(QFileInfo(target).absolutePath());
    const ProgramRun run = RunProgram(kProgram, arguments);
    return run.finished && run.exitCode == 0 ? QFileInfo(target).size() : 0;
}

} // namespace

class tst_FaultWrites : public QObject {
    Q_OBJECT

private slots:
    void refusedWriteKeepsTheOldFile_data();
    void refusedWriteKeepsTheOldFile();
    void outputIntoTheDataFolderIsRefused_data();
    void outputIntoTheDataFolderIsRefused();
    void windowOutputsIntoTheDataFolderAreRefused();
    void killedSaveLoopLosesNoReceipt();
    void killedPdfLeavesTheOldFile();
    void killedExportLeavesTheOldFile_data();
    void killedExportLeavesTheOldFile();
};

void tst_FaultWrites::refusedWriteKeepsTheOldFile_data() {
    QTest::addColumn<QString>("writer");
    // Bytes a file may grow to; 0: just short of the whole file, so that only the last part, which stays in
    // a buffer until the file is closed, is refused. Small files stay in the buffer whole.
    QTest::addColumn<qint64>("limit");
    QTest::newRow("settings") << "settings" << qint64(64);
    QTest::newRow("template") << "template" << qint64(64);
    QTest::newRow("pdf, the end refused") << "pdf" << qint64(0);
    QTest::newRow("pdf at 16 KB") << "pdf" << qint64(16384);
    QTest::newRow("xls, the end refused") << "xls" << qint64(0);
    QTest::newRow("xls at 16 KB") << "xls" << qint64(16384);
    QTest::newRow("xlsx, the end refused") << "xlsx" << qint64(0);
    QTest::newRow("xlsx at 8 KB") << "xlsx" << qint64(8192);
    QTest::newRow("database creation") << "database creation" << qint64(16384);
    QTest::newRow("grid layout") << "grid layout" << qint64(64);
    QTest::newRow("desktop launcher") << "desktop launcher" << qint64(64);
}

void tst_FaultWrites::refusedWriteKeepsTheOldFile() {
    QFETCH(QString, writer);
    QFETCH(qint64, limit);
    Fixture f(writer == QLatin1String("pdf") ? 5 : 800);
    QVERIFY(f.ready);

    QString target;           // the file the writer replaces
    bool oldFileThere = true; // false: the writer creates it; it must then not appear at all
    std::optional<bool> told; // the writer reported the failure (child-run writers)
    ProgramRun run;           // the program's answer (command-line writers)
    bool viaProgram = false;

    if (writer == QLatin1String("settings")) {
        target = f.db.DataPath(QStringLiteral("Data/Config.ini"));
    } else if (writer == QLatin1String("template")) {
        target = f.db.DataPath(QStringLiteral("Data/Template/") + kTemplate + QStringLiteral(".fr3"));
    } else if (writer == QLatin1String("pdf")) {
        target = f.Out(QStringLiteral("收据.pdf"));
    } else if (writer == QLatin1String("xls") || writer == QLatin1String("xlsx")) {
        target = f.Out(QStringLiteral("收据.") + writer);
    } else if (writer == QLatin1String("database creation")) {
        target = f.Out(QStringLiteral("new/Data/Data.dll"));
        oldFileThere = false;
    } else if (writer == QLatin1String("grid layout")) {
        target = f.db.DataPath(QStringLiteral("Data/Grid/tvFault.ini"));
    } else {
        target = f.Out(QStringLiteral("Desktop/收费宝.desktop"));
        QVERIFY(QDir().mkpath(f.Out(QStringLiteral("Desktop"))));
    }
    const QString folder = QFileInfo(target).absolutePath();
    if (oldFileThere)
        QVERIFY(WriteBytes(target, kOldContent));
    const QStringList before = FolderEntries(folder);

    if (writer == QLatin1String("settings")) {
        told = RunWithFileLimit(
            limit, [] { return !IniWriteString(kMainSection, QStringLiteral("Note"), QString(1000, u'x')); });
    } else if (writer == QLatin1String("template")) {
        const auto report = Report::DefaultTemplates().first().report;
        QVERIFY(Report::WriteTemplate(report).size() > limit);
        told = RunWithFileLimit(limit, [&] {
            QString error;
            return !Report::SaveTemplate(report, target, &error) &&
                   error.contains(QStringLiteral("无法保存"));
        });
    } else if (writer == QLatin1String("pdf")) {
        viaProgram = true;
        if (limit == 0)
            limit = WholeSize(f.PdfArguments(f.db.DataPath(QStringLiteral("whole/收据.pdf")), 5)) - 100;
        run = RunProgramWithFileLimit(kProgram, f.PdfArguments(target, 5), limit);
    } else if (writer == QLatin1String("xls") || writer == QLatin1String("xlsx")) {
        viaProgram = true;
        if (limit == 0)
            limit = WholeSize(f.ExportArguments(f.db.DataPath(QStringLiteral("whole/收据.") + writer))) - 100;
        run = RunProgramWithFileLimit(kProgram, f.ExportArguments(target), limit);
    } else if (writer == QLatin1String("database creation")) {
        viaProgram = true;
        run = RunProgramWithFileLimit(kProgram, {QStringLiteral("--init-data"), f.Out(QStringLiteral("new"))},
                                      limit);
    } else if (writer == QLatin1String("grid layout")) {
        told = RunWithFileLimit(limit, [&f] {
            DataGridView grid(QStringLiteral("tvFault"));
            grid.SetColumns(ReceiptList::Columns());
            SaveGridLayouts({&grid});
            return f.prompt.Messages().size() == 1 &&
                   f.prompt.Messages().first().text.contains(QStringLiteral("没有保存"));
        });
    } else {
        const QString home = f.out.path();
        told = RunWithFileLimit(limit, [home] {
            qputenv("HOME", home.toUtf8());
            qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
            return DesktopShortcut::Create(QStringLiteral("收费宝")).contains(QStringLiteral("无法创建"));
        });
    }

    if (viaProgram) {
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("无法")) || run.err.contains(QStringLiteral("失败")),
                 qPrintable(run.err));
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    } else {
        QVERIFY(told.has_value());
        QVERIFY(*told);
    }
    if (oldFileThere)
        QCOMPARE(ReadBytes(target), kOldContent);
    else
        QVERIFY(!QFileInfo::exists(target));
    // No temporary file left beside it (a database under construction included).
    const QStringList after = FolderEntries(folder);
    if (oldFileThere)
        QCOMPARE(after, before);
    else
        QVERIFY2(after.filter(QStringLiteral("Data.dll")).isEmpty(), qPrintable(after.join(u' ')));
}

void tst_FaultWrites::outputIntoTheDataFolderIsRefused_data() {
    QTest::addColumn<QString>("mode");   // "pdf" or "export"
    QTest::addColumn<QString>("target"); // DATA stands for the data folder, OUT for a folder outside it
    QTest::addColumn<QString>("link");   // made as a symbolic link to linkTo before the run
    QTest::addColumn<QString>("linkTo");
    QTest::addColumn<QString>("fragment");
    const QString inData = QStringLiteral("数据文件夹");
    QTest::newRow("pdf over the database") << "pdf"
                                           << "DATA/Data.dll"
                                           << ""
                                           << ""
                                           << ".pdf";
    QTest::newRow("pdf named .pdf in the data folder") << "pdf"
                                                       << "DATA/收据.pdf"
                                                       << ""
                                                       << "" << inData;
    QTest::newRow("pdf over a template, spelt upper case") << "pdf"
                                                           << "DATA/Template/x.PDF"
                                                           << ""
                                                           << "" << inData;
    QTest::newRow("pdf through ..") << "pdf"
                                    << "DATA/Template/../收据.pdf"
                                    << ""
                                    << "" << inData;
    QTest::newRow("pdf through a link to the database") << "pdf"
                                                        << "OUT/收据.pdf"
                                                        << "OUT/收据.pdf"
                                                        << "DATA/Data.dll" << inData;
    QTest::newRow("pdf through a link to the folder") << "pdf"
                                                      << "OUT/d/收据.pdf"
                                                      << "OUT/d"
                                                      << "DATA" << inData;
    QTest::newRow("pdf with another extension") << "pdf"
                                                << "OUT/收据.txt"
                                                << ""
                                                << ""
                                                << ".pdf";
    QTest::newRow("export over the database") << "export"
                                              << "DATA/Data.dll"
                                              << ""
                                              << ""
                                              << ".xls 或 .xlsx";
    QTest::newRow("export over the journal") << "export"
                                             << "DATA/Data.dll-journal.xls"
                                             << ""
                                             << "" << inData;
    QTest::newRow("xls in the data folder") << "export"
                                            << "DATA/收据.xls"
                                            << ""
                                            << "" << inData;
    QTest::newRow("xlsx into the template folder") << "export"
                                                   << "DATA/Template/收据.xlsx"
                                                   << ""
                                                   << "" << inData;
    QTest::newRow("xlsx through a link to the settings") << "export"
                                                         << "OUT/收据.xlsx"
                                                         << "OUT/收据.xlsx"
                                                         << "DATA/Config.ini" << inData;
    QTest::newRow("xls through a link to the folder") << "export"
                                                      << "OUT/d/收据.xls"
                                                      << "OUT/d"
                                                      << "DATA" << inData;
}

void tst_FaultWrites::outputIntoTheDataFolderIsRefused() {
    QFETCH(QString, mode);
    QFETCH(QString, target);
    QFETCH(QString, link);
    QFETCH(QString, linkTo);
    QFETCH(QString, fragment);
    Fixture f;
    QVERIFY(f.ready);
    const auto resolve = [&f](QString path) {
        return path.replace(QStringLiteral("DATA"), f.db.DataPath(QStringLiteral("Data")))
            .replace(QStringLiteral("OUT"), f.out.path());
    };
    target = resolve(target);
    if (!link.isEmpty())
        QVERIFY(QFile::link(resolve(linkTo), resolve(link)));
    const QString database = f.db.DatabasePath();
    const QByteArray digest = FileDigest(database);
    const QString data = f.db.DataPath(QStringLiteral("Data"));
    const QStringList dataBefore = FolderEntries(data);
    const QStringList templatesBefore = FolderEntries(data + QStringLiteral("/Template"));
    const bool targetThere = QFileInfo(target).exists();

    const ProgramRun run = RunProgram(kProgram, mode == QLatin1String("pdf") ? f.PdfArguments(target, 1)
                                                                             : f.ExportArguments(target));
    QVERIFY2(run.finished, qPrintable(run.err));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(fragment), qPrintable(run.err));
    QCOMPARE(FileDigest(database), digest);
    QCOMPARE(FolderEntries(data), dataBefore);
    QCOMPARE(FolderEntries(data + QStringLiteral("/Template")), templatesBefore);
    QCOMPARE(QFileInfo(target).exists(), targetThere);
    QVERIFY(DatabaseSound(5));
}

void tst_FaultWrites::windowOutputsIntoTheDataFolderAreRefused() {
    Fixture f;
    QVERIFY(f.ready);
    const QString database = f.db.DatabasePath();
    const QByteArray digest = FileDigest(database);
    const QString data = f.db.DataPath(QStringLiteral("Data"));
    const QStringList dataBefore = FolderEntries(data);

    // The list's export: the clerk picks the database in the file dialog.
    DataGridView grid(QStringLiteral("tvList"));
    grid.SetColumns(ReceiptList::Columns());
    f.prompt.AnswerNextFile(database);
    ExportGridToXls(QStringLiteral("收据"), &grid, false);
    QCOMPARE(f.prompt.Messages().size(), 1);
    QVERIFY2(f.prompt.Messages().first().text.contains(QStringLiteral("数据文件夹")),
             qPrintable(f.prompt.Messages().first().text));

    // The preview's PDF and both workbook writers, as any future output would call them.
    const TemplateCatalogue::Choice choice = TemplateCatalogue::Named(kTemplate);
    QVERIFY2(!choice.path.isEmpty(), qPrintable(choice.error));
    const ReceiptPrinting::Prepared prepared =
        ReceiptPrinting::Prepare(choice.path, {QStringLiteral("B-000001")});
    QVERIFY2(prepared.ok(), qPrintable(prepared.error));
    QString error;
    QVERIFY(!Report::WritePdf(prepared.job, data + QStringLiteral("/收据.pdf"), &error));
    QVERIFY2(error.contains(QStringLiteral("数据文件夹")), qPrintable(error));
    QVERIFY(!Report::WritePdf(prepared.job, database, &error));
    const ResultSet none;
    for (const QString& name : {QStringLiteral("Template/a.xls"), QStringLiteral("a.xlsx")}) {
        const QString path = data + u'/' + name;
        const SpreadsheetFiles::WriteResult written =
            name.endsWith(QLatin1String(".xls"))
                ? SpreadsheetFiles::WriteXls(path, ResultSheet(none, {}), QStringLiteral("x"))
                : SpreadsheetFiles::WriteXlsx(path, ResultSheet(none, {}), QStringLiteral("x"));
        QVERIFY(!written.ok);
        QVERIFY2(written.error.contains(QStringLiteral("数据文件夹")), qPrintable(written.error));
    }
    QCOMPARE(FileDigest(database), digest);
    QCOMPARE(FolderEntries(data), dataBefore);
}

void tst_FaultWrites::killedSaveLoopLosesNoReceipt() {
    Fixture f(0);
    QVERIFY(f.ready);
    int stored = 0;
    // Killed at several points of a long run of saves, each its own transaction.
    for (const int delayMs : {5, 40, 150, 400}) {
        int pipeFds[2];
        QVERIFY(pipe(pipeFds) == 0);
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            close(pipeFds[0]);
            for (int i = stored + 1;; ++i) {
                CurrentReceipt() = TReceiptMain();
                CurrentStudent() = TStudent();
                TReceiptMain& receipt = CurrentReceipt();
                receipt.ReceiptNo = QStringLiteral("S-%1").arg(i, 6, 10, QLatin1Char('0'));
                receipt.ReceiptDate = QStringLiteral("2024-03-01 09:00:00");
                receipt.Status = QStringLiteral("正常");
                receipt.Item1 = receipt.Total = receipt.Actual = QString::number(i);
                CurrentStudent().StudentName = QStringLiteral("学生") + receipt.ReceiptNo;
                if (AddReceiptMain() <= 0)
                    _exit(1);
                const int saved = i;
                if (write(pipeFds[1], &saved, sizeof saved) != sizeof saved)
                    _exit(1);
            }
        }
        close(pipeFds[1]);
        // The delay counts from the child's first save, however slow the machine (or a sanitizer build).
        int reported = stored;
        pollfd first{pipeFds[0], POLLIN, 0};
        if (poll(&first, 1, 60000) == 1) {
            int saved = 0;
            if (read(pipeFds[0], &saved, sizeof saved) == sizeof saved)
                reported = saved;
        }
        QTest::qSleep(delayMs);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        QVERIFY(WIFSIGNALED(status));
        for (int saved = 0; read(pipeFds[0], &saved, sizeof saved) == sizeof saved;)
            reported = saved;
        close(pipeFds[0]);

        // Every save the child finished is there, at most one more that it had no time to report, and
        // every stored receipt is whole.
        QCOMPARE(ScalarText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        const int count = ScalarText(QStringLiteral("select count(*) from tb_ReceiptMain")).toInt();
        QVERIFY2(count == reported || count == reported + 1,
                 qPrintable(QStringLiteral("%1 stored, %2 reported").arg(count).arg(reported)));
        QCOMPARE(
            ScalarText(QStringLiteral("select count(*) from tb_ReceiptMain where StudentName = '学生' || "
                                      "ReceiptNO and Item1 = Total and Actual = Total and Total > 0"))
                .toInt(),
            count);
        if (count > 0)
            QCOMPARE(ScalarText(QStringLiteral("select max(ReceiptNO) from tb_ReceiptMain")),
                     QStringLiteral("S-%1").arg(count, 6, 10, QLatin1Char('0')));
        DatabaseSession::CloseConnection();
        stored = count;
    }
    QVERIFY2(stored > 0, "the child stored no receipt at all");
}

void tst_FaultWrites::killedPdfLeavesTheOldFile() {
    Fixture f(500);
    QVERIFY(f.ready);
    const QString target = f.Out(QStringLiteral("收据.pdf"));
    const QStringList arguments = f.PdfArguments(target, 500);
    QElapsedTimer timer;
    timer.start();
    const ProgramRun whole = RunProgram(kProgram, arguments);
    const qint64 took = timer.elapsed();
    QVERIFY2(whole.finished && whole.exitCode == 0, qPrintable(whole.err));
    QByteArray complete = ReadBytes(target);
    QVERIFY(complete.startsWith("%PDF") && complete.trimmed().endsWith("%%EOF"));
    const int pages = ProbePdf(target).pages;
    QVERIFY(pages > 0);
    const QStringList entries = FolderEntries(f.out.path());

    // Killed, the old file stays; a run that had put its file in place before its kill (it may still be
    // ending, the more so in a sanitizer build) leaves a whole new one. Never a part of one. The early
    // points make sure of some kills when the measured run was slowed by a busy machine.
    int killed = 0;
    for (const double at : {0.05, 0.2, 0.5, 0.8, 0.95}) {
        if (RunAndKill(arguments, int(took * at)))
            ++killed;
        const QByteArray now = ReadBytes(target);
        if (now != complete) {
            QVERIFY(now.startsWith("%PDF") && now.trimmed().endsWith("%%EOF"));
            const PdfProbe probe = ProbePdf(target);
            QVERIFY2(probe.ok, qPrintable(probe.error));
            QCOMPARE(probe.pages, pages);
            complete = now;
        }
        QCOMPARE(FolderEntries(f.out.path()), entries);
    }
    QVERIFY(killed >= 2);
    QVERIFY(DatabaseSound(500));
}

void tst_FaultWrites::killedExportLeavesTheOldFile_data() {
    QTest::addColumn<QString>("extension");
    QTest::newRow("xls") << "xls";
    QTest::newRow("xlsx") << "xlsx";
}

void tst_FaultWrites::killedExportLeavesTheOldFile() {
    QFETCH(QString, extension);
    constexpr int kRows = 100000;
    Fixture f(kRows);
    QVERIFY(f.ready);
    const QString target = f.Out(QStringLiteral("收据.") + extension);
    QElapsedTimer timer;
    timer.start();
    const ProgramRun whole = RunProgram(kProgram, f.ExportArguments(target));
    const qint64 took = timer.elapsed();
    QVERIFY2(whole.finished && whole.exitCode == 0, qPrintable(whole.err));
    QVERIFY2(whole.out.contains(QString::number(kRows)), qPrintable(whole.out));
    QByteArray complete = ReadBytes(target);

    // Killed, the old file stays; a run that had put its file in place before its kill leaves a whole new
    // one (an .xls reads back; an .xlsx, a zip file, ends in its directory's end record). The early point
    // makes sure of some kills when the measured run was slowed by a busy machine.
    int killed = 0;
    for (const double at : {0.05, 0.3, 0.6, 0.9}) {
        if (RunAndKill(f.ExportArguments(target), int(took * at)))
            ++killed;
        const QByteArray now = ReadBytes(target);
        if (now != complete) {
            if (extension == QLatin1String("xls"))
                QVERIFY(SpreadsheetFiles::ReadXls(target).ok);
            else
                QVERIFY(now.size() > 22 && now.mid(now.size() - 22, 4) == QByteArray("PK\x05\x06"));
            complete = now;
        }
    }
    QVERIFY(killed >= 2);

    // The next export into the folder removes what killed runs left: our own scratch files, and the
    // .xlsx scratch file of earlier versions; a file of the user's with a like name stays.
    QVERIFY(WriteBytes(f.Out(QStringLiteral(".receiptdesk-Ab12Cd.part")), "left over"));
    QVERIFY(WriteBytes(f.Out(QStringLiteral(".xlsx-Zz9yY8")), "left over"));
    QVERIFY(WriteBytes(f.Out(QStringLiteral(".receiptdesk-notes.txt")), "the user's"));
    const QString other = f.Out(QStringLiteral("四月.") + extension);
    const ProgramRun next =
        RunProgram(kProgram, f.ExportArguments(other) +
                                 QStringList{QStringLiteral("--from"), QStringLiteral("2030-01-01")});
    QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.err));
    QCOMPARE(FolderEntries(f.out.path()),
             (QStringList{QStringLiteral(".receiptdesk-notes.txt"), QFileInfo(other).fileName(),
                          QFileInfo(target).fileName()}));
    QVERIFY(DatabaseSound(kRows));
}

QTEST_MAIN(tst_FaultWrites)
#include "tst_faultwrites.moc"
