#include "app/BackupCommands.h"
#include "app/CommandLineModes.h"
#include "app/LoginFrm.h"
#include "app/MainFrm.h"
#include "app/QtTranslations.h"
#include "app/StartUp.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/FileSafety.h"
#include "db/ServerCopy.h"
#include "db/SqlConnection.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/CommandLineOptions.h"
#include "helpers/IniHelper.h"
#include "receipts/AuditTrail.h"
#include "receipts/ImportSamples.h"
#include "receipts/ImportTable.h"
#include "receipts/NumberReport.h"
#include "receipts/ReceiptExport.h"
#include "receipts/ReceiptImport.h"
#include "receipts/ReceiptPdfExport.h"
#include "receipts/ReceiptStats.h"
#include "reference/StudentImport.h"
#include "report/DefaultTemplates.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QTimer>

#include <cstdio>

namespace {

using CommandLineModes::Outcome;

// "--option [FOLDER]": the program folder becomes FOLDER when one follows the option.
void UseFolderAfter(const QStringList& args, const QString& option) {
    const qsizetype at = args.indexOf(option);
    if (at >= 0 && at + 1 < args.size())
        AppEnvironment::SetProgramFolder(QFileInfo(args[at + 1]).absoluteFilePath());
}

// Adds the default templates missing from Data/Template and the sample import workbooks missing from the
// program folder; fails (with the reason) when one could not be written.
Outcome AddDefaultTemplates() {
    const Report::InstallResult templates =
        Report::InstallDefaultTemplates(AppEnvironment::DataPath(QStringLiteral("Data/Template")));
    Outcome outcome;
    if (!templates.written.isEmpty())
        outcome.out << QStringLiteral("已放入默认模板：%1").arg(templates.written.join(QStringLiteral("、")));
    const ImportSamples::InstallResult samples =
        ImportSamples::InstallSampleWorkbooks(AppEnvironment::ProgramFolder());
    if (!samples.written.isEmpty())
        outcome.out << QStringLiteral("已放入导入模板：%1").arg(samples.written.join(QStringLiteral("、")));
    for (const QString& error : {templates.error, samples.error}) {
        if (!error.isEmpty()) {
            outcome.exitCode = CommandLineModes::Failed;
            outcome.err << error;
        }
    }
    return outcome;
}

// receiptdesk OPTION FILE [--no-title] [--data FOLDER]: a spreadsheet import with the import window's logic;
// the result line and one line per row not stored on stdout. Exit 0 when the file was read, whatever rows
// were left out (duplicates, unreadable dates, rows whose values the database refused: each has its line), 1
// when the file or the database could not be read or the database failed while the rows went in (the import
// stopped there).
using ImportRun = std::function<ImportTable::Result(const QList<QStringList>& rows, bool firstRowIsTitle)>;
CommandLineModes::Mode ImportMode(const QString& option, const ImportRun& import) {
    return {option, ImportTable::CommandUsage(option), false, [option, import](const QStringList& args) {
                const ImportTable::ParsedCommand parsed = ImportTable::ParseCommand(args, option);
                if (!parsed.ok)
                    return Outcome::WrongArguments(parsed.error);
                if (auto failed = CommandLineModes::OpenDataFolder(parsed.command.dataFolder,
                                                                   QStringLiteral("无法导入")))
                    return *failed;
                SqlError error;
                if (!DatabaseSession::Connection(&error))
                    return Outcome::Failure(QStringLiteral("无法打开数据库：%1").arg(error.message));
                const ImportTable::Sheet sheet = ImportTable::ReadSheet(parsed.command.path);
                if (!sheet.ok)
                    return Outcome::Failure(sheet.error);
                const ImportTable::Result result = import(sheet.rows, parsed.command.firstRowIsTitle);
                Outcome outcome;
                outcome.out = ImportTable::ReportLines(result);
                if (!result.ok)
                    outcome.err << result.error;
                if (!result.ok)
                    outcome.exitCode = CommandLineModes::Failed;
                return outcome;
            }};
}

// "OPTION [--data FOLDER]": a mode whose only argument is the program folder. Empty text when the arguments
// are right, else why not.
QString ParseDataFolderOnly(const QStringList& args, const QString& option, QString* folder) {
    const CommandLineOptions::Parsed parsed = CommandLineOptions::Parse(
        args, {{option, QString(), false, /*flag=*/true},
               {QStringLiteral("--data"), QStringLiteral("程序文件夹（其中有 Data 文件夹）")}});
    if (!parsed.ok)
        return parsed.error;
    for (const CommandLineOptions::Value& v : parsed.values) {
        if (v.option == QLatin1String("--data"))
            *folder = v.value;
    }
    return QString();
}

// "OPTION [--data FOLDER]": a mode whose only argument is the program folder; work runs once the folder's
// settings are read.
CommandLineModes::Mode DataFolderMode(const QString& option, const QString& whatFails,
                                      const std::function<Outcome()>& work) {
    return {option, QStringLiteral("用法：receiptdesk %1 [--data 程序文件夹]").arg(option), false,
            [option, whatFails, work](const QStringList& args) {
                QString folder;
                if (const QString wrong = ParseDataFolderOnly(args, option, &folder); !wrong.isEmpty())
                    return Outcome::WrongArguments(wrong);
                if (auto failed = CommandLineModes::OpenDataFolder(folder, whatFails))
                    return *failed;
                return work();
            }};
}

// The command-line modes.
QList<CommandLineModes::Mode> Modes() {
    QList<CommandLineModes::Mode> modes;
    // receiptdesk --init-data [FOLDER]: lays out FOLDER/Data with a new database and the default templates;
    // never touches an existing database or template.
    modes.append({QStringLiteral("--init-data"), QStringLiteral("用法：receiptdesk --init-data [目录]"),
                  false, [](const QStringList& args) {
                      UseFolderAfter(args, QStringLiteral("--init-data"));
                      const DatabaseSetup::InitResult result = DatabaseSetup::InitDataFolder();
                      if (!result.ok)
                          return Outcome::Failure(result.message);
                      Outcome outcome = AddDefaultTemplates();
                      outcome.out.prepend(result.message);
                      return outcome;
                  }});
    // receiptdesk --init-server [--data FOLDER]: sets up the empty server database that the settings PgHost,
    // PgPort, PgDatabase and PgUser of FOLDER/Data/Config.ini name, whatever DBKind says; refuses when any of
    // the program's tables is there.
    modes.append(DataFolderMode(QStringLiteral("--init-server"), QStringLiteral("无法建立数据库"), [] {
        const DatabaseSetup::InitResult result = DatabaseSetup::InitServer(DatabaseSession::ServerOptions());
        return result.ok ? Outcome::Success(result.message) : Outcome::Failure(result.message);
    }));
    // receiptdesk --copy-to-server [--data FOLDER]: every table of the database file into the empty server
    // database that the settings name (whatever DBKind says), set up as --init-server does, in one
    // transaction, checked before it is committed; the file stays as it was.
    modes.append(DataFolderMode(QStringLiteral("--copy-to-server"), QStringLiteral("无法复制"), [] {
        const SqlConnection::Options file = DatabaseSession::FileOptions();
        const SqlConnection::Options server = DatabaseSession::ServerOptions();
        // A big file takes minutes: how far it has got is told as it goes.
        const ServerCopy::Result result = ServerCopy::CopyFileToServer(file, server, [](const QString& line) {
            std::printf("%s\n", qUtf8Printable(line));
            std::fflush(stdout);
        });
        if (!result.ok)
            return Outcome{CommandLineModes::Failed,
                           {},
                           {QStringLiteral("复制失败：%1").arg(result.error),
                            QStringLiteral("数据库服务器上的数据库没有任何改动，数据库文件保持原样。")}};
        Outcome outcome =
            Outcome::Success(QStringLiteral("已把数据库文件 %1 复制到数据库服务器 %2，核对无误：")
                                 .arg(file.path, server.server.Text()));
        outcome.out << result.lines;
        outcome.out << QStringLiteral(
            "数据库文件保持原样。要让各工作站使用数据库服务器，请在登录窗口的“连接设置”中"
            "选“网络版”。");
        return outcome;
    }));
    // receiptdesk --add-templates [FOLDER]: puts the default templates that are missing into
    // FOLDER/Data/Template and the sample import workbooks into FOLDER (an update of an installed program);
    // files that are there stay as they are.
    modes.append({QStringLiteral("--add-templates"),
                  QStringLiteral("用法：receiptdesk --add-templates [目录]"), false,
                  [](const QStringList& args) {
                      UseFolderAfter(args, QStringLiteral("--add-templates"));
                      return AddDefaultTemplates();
                  }});
    // receiptdesk --export-receipts FILE [--from DATE] [--to DATE] [--data FOLDER]: the receipt list written
    // to FILE. Nothing here talks through UiPrompt, and should anything below do so, the console fallback (no
    // prompt is installed on this path) prints to stderr as well.
    modes.append(
        {QStringLiteral("--export-receipts"), ReceiptExport::Usage(), false, [](const QStringList& args) {
             const ReceiptExport::ParsedArguments parsed = ReceiptExport::ParseArguments(args);
             if (!parsed.ok)
                 return Outcome::WrongArguments(parsed.error);
             const ReceiptExport::Request& request = parsed.request;
             if (auto failed =
                     CommandLineModes::OpenDataFolder(request.dataFolder, QStringLiteral("无法导出")))
                 return *failed;
             // Only a workbook's name, and never a file of the program's own data folder.
             if (const QString problem = FileSafety::OutputTargetProblem(
                     request.path, {QStringLiteral("xls"), QStringLiteral("xlsx")});
                 !problem.isEmpty())
                 return Outcome::WrongArguments(problem);
             const ReceiptExport::Result result = ReceiptExport::Run(request.path, request.from, request.to);
             return result.ok ? Outcome::Success(result.message) : Outcome::Failure(result.message);
         }});
    // receiptdesk --stats [--from DATE] [--to DATE] [--status S] … [--group-by COLUMN] [--data FOLDER]: the
    // receipt count and the sums of the amounts, exact to the cent, as a tab-separated table on stdout.
    modes.append({QStringLiteral("--stats"), ReceiptStats::Usage(), false, [](const QStringList& args) {
                      const ReceiptStats::ParsedArguments parsed = ReceiptStats::ParseArguments(args);
                      if (!parsed.ok)
                          return Outcome::WrongArguments(parsed.error);
                      const ReceiptStats::Request& request = parsed.request;
                      if (auto failed = CommandLineModes::OpenDataFolder(request.dataFolder,
                                                                         QStringLiteral("无法统计")))
                          return *failed;
                      const ReceiptStats::Result result =
                          ReceiptStats::Summarise(request.filter, request.groupBy);
                      if (!result.ok)
                          return Outcome::Failure(result.error);
                      Outcome outcome;
                      outcome.out = ReceiptStats::TableLines(result, request.groupBy);
                      return outcome;
                  }});
    // receiptdesk --number-report [--from DATE] [--to DATE] [--data FOLDER]: every receipt number of the
    // current numbering scheme in the range with its category (issued, void, in the bin, removed for good,
    // missing, of another scheme), then the counts, as tab-separated lines on stdout.
    modes.append(
        {QStringLiteral("--number-report"), NumberReport::Usage(), false, [](const QStringList& args) {
             const NumberReport::ParsedArguments parsed = NumberReport::ParseArguments(args);
             if (!parsed.ok)
                 return Outcome::WrongArguments(parsed.error);
             const NumberReport::Request& request = parsed.request;
             if (auto failed =
                     CommandLineModes::OpenDataFolder(request.dataFolder, QStringLiteral("无法核对号码")))
                 return *failed;
             const NumberReport::Report report = NumberReport::Build(request.from, request.to);
             if (!report.ok)
                 return Outcome::Failure(report.error);
             Outcome outcome;
             outcome.out = NumberReport::TableLines(report);
             return outcome;
         }});
    // receiptdesk --print-pdf FILE.pdf --receipt NO [--receipt NO ...] [--template NAME] [--data FOLDER]:
    // renders receipts with a template into a PDF file and counts no print.
    modes.append(
        {QStringLiteral("--print-pdf"), ReceiptPdfExport::Usage(), true, [](const QStringList& args) {
             const ReceiptPdfExport::ParsedArguments parsed = ReceiptPdfExport::ParseArguments(args);
             if (!parsed.ok)
                 return Outcome::WrongArguments(parsed.error);
             const ReceiptPdfExport::Request& request = parsed.request;
             if (auto failed =
                     CommandLineModes::OpenDataFolder(request.dataFolder, QStringLiteral("无法输出")))
                 return *failed;
             if (const QString problem =
                     FileSafety::OutputTargetProblem(request.path, {QStringLiteral("pdf")});
                 !problem.isEmpty())
                 return Outcome::WrongArguments(problem);
             const ReceiptPdfExport::Result result = ReceiptPdfExport::Run(request);
             return result.ok ? Outcome::Success(result.message) : Outcome::Failure(result.message);
         }});
    modes.append(
        ImportMode(QStringLiteral("--import-receipts"), [](const QList<QStringList>& rows, bool title) {
            return ReceiptImport::Import(rows, title);
        }));
    modes.append(
        ImportMode(QStringLiteral("--import-pupils"), [](const QList<QStringList>& rows, bool title) {
            return StudentImport::Import(rows, title);
        }));
    // --backup, --restore, --check.
    modes.append(BackupCommands::Modes());
    return modes;
}

int RunMode(const CommandLineModes::Mode& mode, int argc, char* argv[]) {
    // Nobody logs in to a mode: what it changes is written to the audit trail under the mode's own name.
    AuditTrail::SetActor(AuditTrail::kCommandLineActor);
    if (!mode.needsGui) {
        QCoreApplication app(argc, argv);
        return CommandLineModes::Run(mode, app.arguments().mid(1));
    }
    // Fonts and PDF output need the GUI library, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The output is for scripts: lines of our own, not the library's notes about its surroundings (such as
    // a missing XDG_RUNTIME_DIR under cron). Critical messages still get through.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    });
    QGuiApplication app(argc, argv);
    return CommandLineModes::Run(mode, app.arguments().mid(1));
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QList<CommandLineModes::Mode> modes = Modes();
    if (const CommandLineModes::Mode* mode = CommandLineModes::Find(modes, arguments))
        return RunMode(*mode, argc, argv);
    const QString unknown = CommandLineModes::UnknownOption(arguments);
    if (!unknown.isEmpty())
        return CommandLineModes::RefuseUnknownOption(modes, unknown);

    QApplication app(argc, argv);
    QApplication::setApplicationName(kProductName);
    // Dates and times are always written "yyyy-MM-dd" and "HH:mm:ss" (helpers/DateFormats.h); the locale
    // gives Chinese names of months and days where a widget shows them.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/receiptdesk.png")));
    // Qt's own texts (file dialogs, context menus of the edit boxes) in Chinese too.
    if (!QtTranslations::Install())
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(QStringLiteral("找不到 Qt 的中文翻译（%1/qtbase_zh_CN.qm），对话框中 Qt "
                                                   "自带的文字将显示为英文。")
                                        .arg(QtTranslations::Folder())));
    WidgetPrompt prompt;
    UiPrompt::Install(&prompt);

    // The program must run on SQLCipher; the plain SQLite library would read and write unencrypted files.
    if (SqlConnection::CipherVersion().isEmpty()) {
        ShowError(QStringLiteral("程序的数据库组件不完整（缺少 SQLCipher），无法启动。"));
        return 1;
    }

    // A database made by an earlier version of the program is brought up to date (a copy is kept first). A
    // file that cannot be read yet (wrong key, damaged, missing) does not stop the program: the login dialog
    // says so at each try, and developer mode is reached there.
    const QString settingsProblem = IniFileProblem();
    if (!settingsProblem.isEmpty()) {
        ShowError(settingsProblem);
        return 1;
    }
    DatabaseSession::LoadSettings();
    const StartUp::DatabaseState before = StartUp::PrepareDatabase(StartUp::Moment::BeforeLogin);
    if (before == StartUp::DatabaseState::Stop)
        return 1;

    const SqlConnection::Options prepared = DatabaseSession::CurrentOptions();
    int result = 0;
    {
        TfrmLogin login;
        if (login.exec() != QDialog::Accepted)
            return 0;
    }
    // The database could not be read before the login but can now (it was put back or set right meanwhile),
    // or the clerk chose another one in "连接设置": it is brought up to date before any window works on it.
    const bool otherDatabase = !prepared.SameTarget(DatabaseSession::CurrentOptions());
    if ((before != StartUp::DatabaseState::Ready || otherDatabase) &&
        StartUp::PrepareDatabase(StartUp::Moment::AfterLogin) != StartUp::DatabaseState::Ready)
        return 1;
    TfrmMain main;
    main.showMaximized();
    // Once the window is on the screen, so that the backup's progress has a place.
    QTimer::singleShot(0, &main, &TfrmMain::RunStartBackup);
    result = app.exec();
    return result;
}
