#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// The two kinds of database the program works on: its encrypted file (one workstation) and a PostgreSQL
// database that several workstations share.
enum class DatabaseKind { SQLite, PostgreSQL };

// "SQLite" or "PostgreSQL", as the setting DBKind writes them; KindFromText takes either in any letter case
// and answers nothing for another text.
QString KindText(DatabaseKind kind);
bool KindFromText(const QString& text, DatabaseKind* kind);

// The few pieces of SQL that differ between the file and the server, said once for every caller. The rest
// of the program's SQL is one text for both kinds: parameters are "?" (or ":name"), names are written
// unquoted or through QuoteIdentifier (the server's tables have their names folded to lower case, and its
// connection folds quoted names likewise), the null function is coalesce, and whole numbers are cast as
// bigint. What the server's connection does with that text is in db/ServerStatement.h.
class SqlDialect {
public:
    static const SqlDialect& For(DatabaseKind kind);

    DatabaseKind Kind() const { return m_kind; }
    bool IsServer() const { return m_kind == DatabaseKind::PostgreSQL; }

    // Begins a transaction that is going to write. The file takes its write lock at once (BEGIN IMMEDIATE),
    // so that two programs that both read first cannot deadlock on their writes; the server locks each row
    // as it is written (BEGIN).
    QString BeginWrite() const;
    // Appended to a select inside a writing transaction: the rows it reads stay locked until the transaction
    // ends, so that another workstation that reads them the same way waits for it (the server: FOR UPDATE).
    // On the file the writing transaction holds the whole database already, and nothing is appended.
    QString ForUpdate() const;
    // expression (a number) rounded to a whole number, halves away from zero, as SQLite's round() does; the
    // server's round() of a double precision would take halves to the even neighbour.
    QString RoundHalfAway(const QString& expression) const;
    // The developer console's list of tables: one row per table with the columns name and sql (the table's
    // definition).
    QString TableListSql() const;
    // The names of the program's tables and of any other table, in name order: one column.
    QString TableNamesSql() const;
    // The columns of table in their order: a query whose columns "name" and "type" (the declared type) say
    // them, with the parameters it binds.
    QString ColumnsSql(const QString& table, QList<QVariant>* params) const;
    // The schema version of the database (one row, one column) and the statement that records a new one.
    QString SchemaVersionSql() const;
    QString SetSchemaVersionSql(int version) const;

private:
    explicit SqlDialect(DatabaseKind kind) : m_kind(kind) {}
    DatabaseKind m_kind;
};
