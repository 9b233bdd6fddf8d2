/*
 * Supplies the SQL texts that differ between the SQLite file and the PostgreSQL server.
 * SqlDialect::For hands out the shared object of a kind, and its methods branch on IsServer() to
 * return the text for that kind. They only build text: running it, and binding what ColumnsSql
 * puts in params, is left to the caller.
 */
#include "db/SqlDialect.h"

#include "db/SchemaTranslator.h"
#include "db/SqlText.h"

QString KindText(DatabaseKind kind) {
    return kind == DatabaseKind::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

bool KindFromText(const QString& text, DatabaseKind* kind) {
    for (const DatabaseKind candidate : {DatabaseKind::SQLite, DatabaseKind::PostgreSQL}) {
        // Blanks around the text are ignored, so " postgresql " gives PostgreSQL. When neither
        // name fits, *kind keeps the value the caller gave it.
        if (text.trimmed().compare(KindText(candidate), Qt::CaseInsensitive) == 0) {
            *kind = candidate;
            return true;
        }
    }
    return false;
}

// Both objects are built on the first call and live until the program ends, so the reference may
// be kept.
const SqlDialect& SqlDialect::For(DatabaseKind kind) {
    static const SqlDialect file(DatabaseKind::SQLite);
    static const SqlDialect server(DatabaseKind::PostgreSQL);
    return kind == DatabaseKind::PostgreSQL ? server : file;
}

QString SqlDialect::BeginWrite() const {
    return IsServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

QString SqlDialect::ForUpdate() const {
    // The leading blank lets the text be appended straight to a finished select.
    return IsServer() ? QStringLiteral(" for update") : QString();
}

// On the server -2.5 becomes sign -1 times trunc(2.5 + 0.5) = 3, so -3. The expression stands
// twice in that text, so a "?" inside it would have to be bound twice there but once on the file.
QString SqlDialect::RoundHalfAway(const QString& expression) const {
    if (!IsServer())
        return QStringLiteral("round(%1)").arg(expression);
    // What SQLite's round() computes, step by step in double precision: the magnitude plus one half, cut
    // to a whole number, with the sign put back.
    return QStringLiteral("(sign(%1) * trunc(abs(%1) + 0.5))").arg(expression);
}

QString SqlDialect::TableListSql() const {
    if (!IsServer()) {
        // The word table stands in double quotes, which SQLite reads as a text here.
        return QStringLiteral(" SELECT name , \n"
                              "        sql    \n"
                              " FROM   sqlite_master  \n"
                              " WHERE  type = \"table\"; ");
    }
    // The server keeps no CREATE text: one is written from the catalogue, column by column.
    return QStringLiteral(
        " select c.relname as name,\n"
        "        'CREATE TABLE ' || c.relname || ' (' ||\n"
        "        string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod), ', ' order by "
        "a.attnum)\n"
        "        || ')' as sql\n"
        " from   pg_class c\n"
        " join   pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped\n"
        " where  c.relkind = 'r' and c.relnamespace = current_schema()::regnamespace\n"
        " group  by c.relname\n"
        " order  by c.relname\n");
}

// An underscore in LIKE matches any character; the escape makes it a plain one, so only names
// beginning with "sqlite_" are left out. On the server, 'BASE TABLE' leaves out views.
QString SqlDialect::TableNamesSql() const {
    if (!IsServer())
        return QStringLiteral("select name from sqlite_master where type = 'table' and name not like "
                              "'sqlite\\_%' escape '\\' order by name");
    return QStringLiteral("select table_name as name from information_schema.tables where table_schema = "
                          "current_schema() and table_type = 'BASE TABLE' order by table_name");
}

QString SqlDialect::ColumnsSql(const QString& table, QList<QVariant>* params) const {
    // Emptied for both kinds, so that the list holds exactly what the returned text binds: nothing
    // for the file, one name for the server.
    params->clear();
    if (!IsServer())
        return QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table));
    params->append(table);
    return QStringLiteral("select column_name as name, data_type as type from information_schema.columns "
                          "where table_schema = current_schema() and table_name = lower(?) order by "
                          "ordinal_position");
}

QString SqlDialect::SchemaVersionSql() const {
    if (!IsServer())
        return QStringLiteral("PRAGMA user_version");
    return QStringLiteral("select Version from %1").arg(SchemaTranslator::VersionTable());
}

QString SqlDialect::SetSchemaVersionSql(int version) const {
    if (!IsServer())
        return QStringLiteral("PRAGMA user_version = %1").arg(version);
    // There is no where clause because the table is meant to hold one row; an update of an empty
    // table would record nothing.
    return QStringLiteral("update %1 set Version = %2").arg(SchemaTranslator::VersionTable()).arg(version);
}
