/*
 * Builds the text of a desktop entry and writes it to the user's desktop as an executable
 * launcher. Create gathers the paths, LauncherText formats them, and the two escaping helpers keep
 * special characters in names and paths from breaking the line-based format.
 */
#include "app/DesktopShortcut.h"

#include "db/AtomicFile.h"
#include "helpers/AppEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// A value of a desktop entry: backslashes, line breaks and tabs escaped.
QString EntryValue(QString value) {
    // Backslashes go first; otherwise the ones added for line breaks and tabs would be doubled
    // too.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return value;
}

// The Exec key quotes the program and escapes what the quotes do not protect.
QString ExecValue(QString program) {
    // The backslash leads the list for the same reason: later rounds add backslashes that must
    // stay single at this level.
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('$')})
        program.replace(c, QStringLiteral("\\") + c);
    program.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Two levels of escaping apply, because a reader undoes the entry's escapes before the
    // quoting: a$b becomes a\$b above and "a\\$b" in the file.
    return EntryValue(QLatin1Char('"') + program + QLatin1Char('"'));
}

} // namespace

QString DesktopShortcut::LauncherText(const QString& name, const QString& executable, const QString& folder,
                                      const QString& icon) {
    QStringList lines;
    lines << QStringLiteral("[Desktop Entry]") << QStringLiteral("Type=Application")
          << QStringLiteral("Version=1.0") << QStringLiteral("Name=") + EntryValue(name)
          << QStringLiteral("Comment=") + EntryValue(name) << QStringLiteral("Exec=") + ExecValue(executable)
          << QStringLiteral("Path=") + EntryValue(folder) << QStringLiteral("Icon=") + EntryValue(icon)
          << QStringLiteral("Terminal=false") << QStringLiteral("Categories=Office;Finance;");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString DesktopShortcut::Create(const QString& name) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QDir().mkpath(desktop))
        return QStringLiteral("找不到桌面文件夹：%1").arg(desktop);
    const QString folder = AppEnvironment::ProgramFolder();
    const QString executable = QCoreApplication::applicationFilePath();
    // The icon's name is appended without a separator, so this relies on ProgramFolder() ending in
    // one.
    const QString text = LauncherText(name, executable, folder, folder + QStringLiteral("receiptdesk.png"));
    const QString path = QDir(desktop).filePath(name + QStringLiteral(".desktop"));
    const QByteArray bytes = text.toUtf8();
    AtomicFile file(path);
    // A short write counts as a failure, and Commit runs only after all bytes were accepted.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.Commit())
        return QStringLiteral("无法创建桌面快捷方式：%1（%2）").arg(path, file.Error());
    // Desktops start only launchers that are marked executable.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                    QFileDevice::ExeOther);
    return QString();
}
