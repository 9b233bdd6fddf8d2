#include "db/DatabaseCipher.h"

#include "db/DatabaseSession.h"
#include "db/FileSafety.h"
#include "db/SqlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

using Counts = QMap<QString, qint64>;

bool CountRows(SqlConnection& db, Counts* counts, QString* userVersion, SqlError* error) {
    ResultSet tables;
    if (!db.Query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY name"),
            {}, &tables, error))
        return false;
    for (tables.First(); !tables.Eof(); tables.Next()) {
        const QString name = tables.AsString(0);
        const QString n =
            db.QueryValue(QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(name), error);
        if (error->IsSet())
            return false;
        counts->insert(name, n.toLongLong());
    }
    *userVersion = db.QueryValue(QStringLiteral("PRAGMA user_version"), error);
    return !error->IsSet();
}

QString SystemError(const QString& what) {
    return what + QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("）");
}

} // namespace

bool DatabaseCipher::IsPlainSqliteFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString DatabaseCipher::Rekey(const SqlConnection::Options& source, bool encrypt,
                              const QByteArray& targetKey) {
    const QString failure = encrypt ? QStringLiteral("加密数据库失败：") : QStringLiteral("解密数据库失败：");
    DatabaseSession::CloseConnection();

    const QFileInfo info(source.path);
    const QString copyPath = info.absoluteFilePath() + QStringLiteral(".rekey");
    SqlConnection::Options target;
    target.path = copyPath;
    target.useKey = encrypt;
    target.key = encrypt ? targetKey : QByteArray();
    target.busyTimeoutMs = source.busyTimeoutMs;
    if (encrypt && targetKey.isEmpty())
        return failure + QStringLiteral("密钥为空");

    auto removeCopy = [&] {
        QFile::remove(copyPath);
        QFile::remove(copyPath + QStringLiteral("-journal"));
    };

    Counts before;
    QString versionBefore;
    {
        SqlConnection db;
        SqlError error;
        if (!db.Open(source, &error))
            return failure + error.message;
        if (!CountRows(db, &before, &versionBefore, &error))
            return failure + error.message;

        // A copy left by an interrupted earlier attempt is of no use.
        if (QFileInfo::exists(copyPath) && !QFileInfo(copyPath).isFile())
            return failure + QStringLiteral("无法创建临时文件：%1").arg(copyPath);
        removeCopy();
        // ATTACH opens with the flags of the main connection, which never create a file: give it an empty
        // one.
        QFile empty(copyPath);
        if (!empty.open(QIODevice::WriteOnly))
            return failure + QStringLiteral("无法创建临时文件：%1（%2）").arg(copyPath, empty.errorString());
        empty.close();

        qint64 changes = 0;
        const QString keyText = QString::fromUtf8(target.key);
        bool ok = db.Execute(QStringLiteral("ATTACH DATABASE ? AS rekeyed KEY ?"), {copyPath, keyText},
                             &changes, &error);
        if (ok && encrypt)
            ok = db.Execute(QStringLiteral("PRAGMA rekeyed.cipher_page_size = 4096"), {}, &changes, &error);
        // sqlcipher_export copies schema and rows but not the schema version.
        ok = ok && db.Execute(QStringLiteral("SELECT sqlcipher_export('rekeyed')"), {}, &changes, &error) &&
             db.Execute(QStringLiteral("PRAGMA rekeyed.user_version = %1").arg(versionBefore.toLongLong()),
                        {}, &changes, &error);
        SqlError detachError;
        db.Execute(QStringLiteral("DETACH DATABASE rekeyed"), {}, &changes, &detachError);
        db.Close();
        if (!ok) {
            removeCopy();
            return failure + error.message;
        }
    }

    {
        SqlConnection copy;
        SqlError error;
        Counts after;
        QString versionAfter;
        if (!copy.Open(target, &error) || !CountRows(copy, &after, &versionAfter, &error)) {
            copy.Close();
            removeCopy();
            return failure + QStringLiteral("新文件无法读取：") + error.message;
        }
        const QString check = copy.QueryValue(QStringLiteral("PRAGMA integrity_check"), &error);
        copy.Close();
        if (check != QStringLiteral("ok") || after != before || versionAfter != versionBefore) {
            removeCopy();
            return failure + QStringLiteral("新文件与原文件不符，原文件未改动") +
                   (check != QStringLiteral("ok") ? QStringLiteral("（") + check + QStringLiteral("）")
                                                  : QString());
        }
    }

    if (IsPlainSqliteFile(copyPath) == encrypt) {
        removeCopy();
        return failure + (encrypt ? QStringLiteral("新文件没有加密") : QStringLiteral("新文件仍是加密的"));
    }
    if (!FileSafety::SyncFile(copyPath)) {
        const QString reason = SystemError(QStringLiteral("无法写入新文件"));
        removeCopy();
        return failure + reason;
    }

    // Keep the original under a backup name, then put the copy in its place in one step.
    const QString backupPath = FileSafety::FreeBackupPath(info.absoluteFilePath());
    const QByteArray original = QFile::encodeName(info.absoluteFilePath());
    if (::link(original.constData(), QFile::encodeName(backupPath).constData()) != 0 &&
        !QFile::copy(info.absoluteFilePath(), backupPath)) {
        const QString reason = SystemError(QStringLiteral("无法保留原文件的备份"));
        removeCopy();
        return failure + reason;
    }
    if (::rename(QFile::encodeName(copyPath).constData(), original.constData()) != 0) {
        const QString reason = SystemError(QStringLiteral("无法替换原文件"));
        removeCopy();
        return failure + reason;
    }
    FileSafety::SyncFolder(info.absolutePath());
    return QString();
}
