#pragma once

#include "support/TestFolder.h"

#include <QByteArray>
#include <QString>

// A TestFolder with a fresh database in Data/Data.dll, made the way the setup makes it, and the shared
// connection pointed at it.
class TestDatabase : public TestFolder {
public:
    TestDatabase();
    ~TestDatabase();

    bool IsValid() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    QString DatabasePath() const;

private:
    QString m_error;
};

// The stored interface text of column in row id of tb_Translate (1 the default text, 2 the text in use);
// "(failed)" when it cannot be read.
QString StoredInterfaceText(const QString& column, int id);

// SHA-256 of a file's bytes (empty when it cannot be read): "the file is exactly as it was".
QByteArray FileDigest(const QString& path);
// A file's bytes (empty when it cannot be read), and a file written with bytes (false when it could not be).
QByteArray ReadFileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
