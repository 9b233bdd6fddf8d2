/*
 * Looks up and rewrites login lines in libpq's password file. Lookup and rewrite both turn the
 * login into four wanted fields and compare them, unescaped, with the parsed lines; the file is
 * read afresh each time and no state is kept between calls. A rewrite builds the whole list of
 * lines in memory, flushes it to a temporary file and renames that over the old one.
 */
#include "db/PasswordFile.h"

#include "db/FileSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// The four fields that name a login, as libpq compares them.
QStringList FieldsOf(const ServerAddress& server) {
    // An empty database or user becomes "*", so the line written for it serves any database or
    // user. In a lookup, a wanted "*" is met only by a "*" in the line.
    return {server.host.isEmpty() ? QStringLiteral("localhost") : server.host, QString::number(server.port),
            server.database.isEmpty() ? QStringLiteral("*") : server.database,
            server.user.isEmpty() ? QStringLiteral("*") : server.user};
}

QString Escaped(QString field) {
    // Backslashes are doubled first: the other way round, the one put before a colon would be
    // doubled too.
    field.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    field.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return field;
}

// The fields of a line, unescaped: the first four and the password (the rest of the line); nothing for a
// comment or a line with fewer fields.
std::optional<QStringList> Parsed(const QString& line) {
    if (line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    QStringList fields{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash at the very end of the line has nothing to escape and is kept as it is.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            fields.last() += line[++i];
        } else if (c == QLatin1Char(':') && fields.size() < 5) {
            // Only the first four colons separate: "h:5432:d:u:a:b" gives the password "a:b".
            fields << QString();
        } else {
            fields.last() += c;
        }
    }
    if (fields.size() < 5)
        return std::nullopt;
    return fields;
}

bool Matches(const QStringList& fields, const QStringList& wanted) {
    for (int i = 0; i < 4; ++i) {
        if (fields[i] != QLatin1String("*") && fields[i] != wanted[i])
            return false;
    }
    return true;
}

QStringList Lines() {
    QFile file(PasswordFile::Path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

QString PasswordFile::Path() {
    const QString named = qEnvironmentVariable("PGPASSFILE");
    return named.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : named;
}

bool PasswordFile::HasEntry(const ServerAddress& server) {
    const QStringList wanted = FieldsOf(server);
    for (const QString& line : Lines()) {
        const std::optional<QStringList> fields = Parsed(line);
        if (fields && Matches(*fields, wanted))
            return true;
    }
    return false;
}

QString PasswordFile::Store(const ServerAddress& server, const QString& password) {
    const QString path = Path();
    // An entry is one line, so a line break would cut the password in two.
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r')))
        return QStringLiteral("密码中不能有换行");
    const QStringList wanted = FieldsOf(server);
    QStringList escaped;
    for (const QString& field : wanted + QStringList{password})
        escaped << Escaped(field);
    const QString entry = escaped.join(QLatin1Char(':'));

    // libpq takes the first line that matches: the new one goes where the first matching line was, and the
    // old line of exactly this login goes.
    QStringList lines = Lines();
    // The newline that ends the file leaves an empty last element; kept, it would put a blank line
    // before an appended entry.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QStringList> fields = Parsed(lines[i]);
        if (!fields || !Matches(*fields, wanted))
            continue;
        if (at < 0)
            at = i;
        // A matching line with wildcards stays and only marks the place: the new entry goes before
        // it, or libpq would stop at the wildcard line first.
        if (fields->mid(0, 4) == wanted) {
            lines.removeAt(i);
            // The following line has moved to index i and must be looked at too.
            --i;
        }
    }
    lines.insert(at < 0 ? lines.size() : at, entry);

    const QString failure = QStringLiteral("无法写入口令文件 %1：").arg(QDir::toNativeSeparators(path));
    // The temporary file is made in the target's own folder because rename replaces a file in one
    // step only within one file system.
    const QString folder = QFileInfo(path).absolutePath();
    // A temporary file is made readable and writable by its owner alone from the start.
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".pgpass.XXXXXX")));
    if (!temporary.open())
        return failure + temporary.errorString();
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (temporary.write(bytes) != bytes.size() || !temporary.flush() || ::fsync(temporary.handle()) != 0)
        return failure + FileSafety::SystemReason(errno);
    temporary.close();
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) !=
        0)
        return failure + FileSafety::SystemReason(errno);
    temporary.setAutoRemove(false);
    FileSafety::SyncFolder(folder);
    return QString();
}
