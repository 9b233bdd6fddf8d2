#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "db/SqlConnection.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

namespace {

void Print(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", qUtf8Printable(text));
}

// receiptdesk --init-data [FOLDER]: lays out FOLDER/Data with a new database; never touches an existing one.
int InitData(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--init-data"));
    if (at + 1 < args.size())
        AppEnvironment::SetProgramFolder(QFileInfo(args[at + 1]).absoluteFilePath());
    const DatabaseSetup::InitResult result = DatabaseSetup::InitDataFolder();
    Print(result.ok ? stdout : stderr, result.message);
    return result.ok ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--init-data") == 0)
            return InitData(argc, argv);
    }

    QApplication app(argc, argv);
    WidgetPrompt prompt;
    UiPrompt::Install(&prompt);

    // The program must run on SQLCipher; the plain SQLite library would read and write unencrypted files.
    if (SqlConnection::CipherVersion().isEmpty()) {
        ShowError(QStringLiteral("程序的数据库组件不完整（缺少 SQLCipher），无法启动。"));
        return 1;
    }

    DatabaseSession::LoadSettings();
    const SqlConnection::Options options = DatabaseSession::CurrentOptions();
    if (!QFileInfo::exists(options.path)) {
        ShowError(QStringLiteral("找不到数据库文件：%1\n\n请先运行安装命令创建数据库。").arg(options.path));
        return 1;
    }
    const QString upgradeError = DatabaseSetup::UpgradeDatabase(options);
    if (!upgradeError.isEmpty()) {
        ShowError(upgradeError);
        return 1;
    }
    if (!TestConnection()) {
        ShowError(QStringLiteral("连接数据库失败"));
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(kProductName);
    auto* label = new QLabel(QStringLiteral("数据库已连接：%1").arg(options.path), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 500);
    window.show();
    return app.exec();
}
