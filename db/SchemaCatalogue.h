#pragma once

#include "db/SchemaTranslator.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The tables and columns of the program's schema with their names as declared (db/schema.sql and the
// migrations), and the tables and columns the connections of this process created since. A server folds
// every name written unquoted to lower case; its connection gives the names of result columns their
// declared spelling from here, so that a result reads the same from either kind of database, and finds the
// row-id column that an insert on the server answers with.
class SchemaCatalogue {
public:
    // The program's catalogue, read from the schema and migrations built into the program at first use.
    static SchemaCatalogue& Program();

    void Add(const SchemaTranslator::Table& table);
    void AddColumn(const QString& table, const SchemaTranslator::Column& column);
    // Whatever a translation created or added.
    void Add(const SchemaTranslator::Translation& translation);

    // The table of that name in any letter case; nullptr for one not known.
    const SchemaTranslator::Table* Find(QStringView table) const;
    // A column's name as declared, empty when the table or the column is not known.
    QString ColumnSpelling(QStringView table, QStringView column) const;
    // The tables of the program's schema as declared (the version table of a server database included),
    // not those made since.
    QStringList SchemaTableNames() const { return m_schemaTables; }

private:
    struct Entry {
        SchemaTranslator::Table table;
        QHash<QString, int> columns; // folded name → position
    };
    QHash<QString, Entry> m_tables; // folded name → entry
    QStringList m_schemaTables;
};
