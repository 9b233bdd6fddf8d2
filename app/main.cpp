#include "app/LoginFrm.h"
#include "app/MainFrm.h"
#include "app/QtTranslations.h"
#include "app/StartUp.h"
#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/SqlConnection.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "receipts/ReceiptExport.h"
#include "receipts/ReceiptPdfExport.h"
#include "report/DefaultTemplates.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>

#include <cstdio>
#include <cstring>

namespace {

void Print(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", qUtf8Printable(text));
}

// "--option [FOLDER]": the program folder becomes FOLDER when one follows the option.
void UseFolderAfter(const QStringList& args, const QString& option) {
    const qsizetype at = args.indexOf(option);
    if (at >= 0 && at + 1 < args.size())
        AppEnvironment::SetProgramFolder(QFileInfo(args[at + 1]).absoluteFilePath());
}

// Adds the default templates missing from Data/Template; false (with the reason on stderr) when one could not
// be written.
bool AddDefaultTemplates() {
    const Report::InstallResult templates =
        Report::InstallDefaultTemplates(AppEnvironment::DataPath(QStringLiteral("Data/Template")));
    if (!templates.written.isEmpty())
        Print(stdout, QStringLiteral("已放入默认模板：%1").arg(templates.written.join(QStringLiteral("、"))));
    if (!templates.error.isEmpty())
        Print(stderr, templates.error);
    return templates.error.isEmpty();
}

// receiptdesk --add-templates [FOLDER]: puts the default templates that are missing into FOLDER/Data/Template
// (an update of an installed program); templates that are there stay as they are.
int AddTemplates(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    UseFolderAfter(app.arguments(), QStringLiteral("--add-templates"));
    return AddDefaultTemplates() ? 0 : 1;
}

// receiptdesk --init-data [FOLDER]: lays out FOLDER/Data with a new database and the default templates;
// never touches an existing database or template.
int InitData(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    UseFolderAfter(app.arguments(), QStringLiteral("--init-data"));
    const DatabaseSetup::InitResult result = DatabaseSetup::InitDataFolder();
    Print(result.ok ? stdout : stderr, result.message);
    if (!result.ok)
        return 1;
    return AddDefaultTemplates() ? 0 : 1;
}

// receiptdesk --export-receipts FILE [--from DATE] [--to DATE] [--data FOLDER]: writes the receipt list to
// FILE without any window. Exit code 0 when written, 2 when the command line is wrong, 1 when the export
// failed; the reason goes to stderr. Nothing here talks through UiPrompt, and should anything below do so,
// the console fallback (no prompt is installed on this path) prints to stderr as well.
int ExportReceipts(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const ReceiptExport::ParsedArguments parsed = ReceiptExport::ParseArguments(app.arguments().mid(1));
    if (!parsed.ok) {
        Print(stderr, parsed.error);
        Print(stderr, ReceiptExport::Usage());
        return 2;
    }
    const ReceiptExport::Request& request = parsed.request;
    if (!request.dataFolder.isEmpty())
        AppEnvironment::SetProgramFolder(QFileInfo(request.dataFolder).absoluteFilePath());
    if (SqlConnection::CipherVersion().isEmpty()) {
        Print(stderr, QStringLiteral("程序的数据库组件不完整（缺少 SQLCipher），无法导出。"));
        return 1;
    }
    DatabaseSession::LoadSettings();
    const ReceiptExport::Result result = ReceiptExport::Run(request.path, request.from, request.to);
    Print(result.ok ? stdout : stderr, result.message);
    return result.ok ? 0 : 1;
}

// receiptdesk --print-pdf FILE.pdf --receipt NO [--receipt NO ...] [--template NAME] [--data FOLDER]:
// renders receipts with a template into a PDF file without any window and counts no print. Exit code 0 when
// written, 2 when the command line is wrong, 1 when nothing could be written; the reason goes to stderr.
int PrintPdf(int argc, char* argv[]) {
    // Fonts and PDF output need the GUI library, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The output is for scripts: one line of our own, not the library's notes about its surroundings (such
    // as a missing XDG_RUNTIME_DIR under cron). Critical messages still get through.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            Print(stderr, message);
    });
    QGuiApplication app(argc, argv);
    const ReceiptPdfExport::ParsedArguments parsed = ReceiptPdfExport::ParseArguments(app.arguments().mid(1));
    if (!parsed.ok) {
        Print(stderr, parsed.error);
        Print(stderr, ReceiptPdfExport::Usage());
        return 2;
    }
    const ReceiptPdfExport::Request& request = parsed.request;
    if (!request.dataFolder.isEmpty())
        AppEnvironment::SetProgramFolder(QFileInfo(request.dataFolder).absoluteFilePath());
    if (SqlConnection::CipherVersion().isEmpty()) {
        Print(stderr, QStringLiteral("程序的数据库组件不完整（缺少 SQLCipher），无法输出。"));
        return 1;
    }
    DatabaseSession::LoadSettings();
    const ReceiptPdfExport::Result result = ReceiptPdfExport::Run(request);
    Print(result.ok ? stdout : stderr, result.message);
    return result.ok ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--init-data") == 0)
            return InitData(argc, argv);
        if (std::strcmp(argv[i], "--add-templates") == 0)
            return AddTemplates(argc, argv);
        if (std::strcmp(argv[i], "--export-receipts") == 0 ||
            std::strncmp(argv[i], "--export-receipts=", 18) == 0)
            return ExportReceipts(argc, argv);
        if (std::strcmp(argv[i], "--print-pdf") == 0 || std::strncmp(argv[i], "--print-pdf=", 12) == 0)
            return PrintPdf(argc, argv);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(kProductName);
    // Dates and times are always written "yyyy-MM-dd" and "HH:mm:ss" (helpers/DateFormats.h); the locale
    // gives Chinese names of months and days where a widget shows them.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/receiptdesk.png")));
    // Qt's own texts (file dialogs, context menus of the edit boxes) in Chinese too.
    if (!QtTranslations::Install())
        Print(stderr, QStringLiteral(
                          "找不到 Qt 的中文翻译（%1/qtbase_zh_CN.qm），对话框中 Qt 自带的文字将显示为英文。")
                          .arg(QtTranslations::Folder()));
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
    DatabaseSession::LoadSettings();
    const StartUp::DatabaseState before = StartUp::PrepareDatabase(StartUp::Moment::BeforeLogin);
    if (before == StartUp::DatabaseState::Stop)
        return 1;

    int result = 0;
    {
        TfrmLogin login;
        if (login.exec() != QDialog::Accepted)
            return 0;
    }
    // The file could not be read before the login but can now (it was put back or set right meanwhile): it
    // is brought up to date before any window works on it.
    if (before != StartUp::DatabaseState::Ready &&
        StartUp::PrepareDatabase(StartUp::Moment::AfterLogin) != StartUp::DatabaseState::Ready)
        return 1;
    TfrmMain main;
    main.showMaximized();
    result = app.exec();
    return result;
}
