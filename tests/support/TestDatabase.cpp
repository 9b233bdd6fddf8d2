/*
 * Sets up the shared database session on a new database in a temporary program folder, and reads
 * stored texts and files back for checks. The TestFolder base is constructed first, so the setup
 * already works inside that folder.
 */
#include "support/TestDatabase.h"

#include "db/DatabaseSession.h"
#include "db/DatabaseSetup.h"
#include "helpers/ADOHelper.h"

#include <QCryptographicHash>
#include <QFile>

TestDatabase::TestDatabase() {
    DatabaseSession::CloseConnection();
    DatabaseSession::SetCipherKeyFlag(false);
    DatabaseSession::SetKey(QStringLiteral("Zq4rT8mW2nLx6"));
    const DatabaseSetup::InitResult result = DatabaseSetup::InitDataFolder();
    if (!result.ok)
        m_error = result.message;
}

TestDatabase::~TestDatabase() {
    // Runs before the base class removes the folder, so the connection is closed by then.
    DatabaseSession::CloseConnection();
}

QString TestDatabase::DatabasePath() const {
    return DataPath(QStringLiteral("Data/Data.dll"));
}

QString StoredInterfaceText(const QString& column, int id) {
    ResultSet rs;
    // column is put into the statement's text because a placeholder can stand only for a value; id
    // is bound.
    if (!GetQuery(rs, QStringLiteral("select %1 from tb_Translate where id = ?").arg(column), {id}) ||
        rs.RecordCount() == 0)
        return QStringLiteral("(failed)");
    return rs.Text(0, 0);
}

QByteArray FileDigest(const QString& path) {
    QFile file(path);
    // An empty file still has a 32-byte digest, so an empty result means unreadable.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
