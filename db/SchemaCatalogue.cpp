/*
 * Keeps the declared spelling of tables and columns in a hash keyed by folded name, so that names
 * a server answers in lower case can be turned back. The process-wide catalogue is filled once
 * from the SQL resources, run through SchemaTranslator::ToServer; translations added later go into
 * the same hash. Look-ups fold the name asked for in the same way as the stored keys, so both
 * sides must keep using FoldedName.
 */
#include "db/SchemaCatalogue.h"

#include <QDir>
#include <QFile>

namespace {

// Changes A to Z only and leaves other letters alone; toLower would also fold letters outside
// ASCII.
QString FoldedName(QStringView name) {
    QString folded = name.toString();
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() - u'A' + u'a');
    }
    return folded;
}

QString ReadResource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

SchemaCatalogue& SchemaCatalogue::Program() {
    static SchemaCatalogue catalogue = [] {
        SchemaCatalogue made;
        SchemaTranslator::Table version;
        version.name = SchemaTranslator::VersionTable();
        version.columns.append(
            {QStringLiteral("Version"), QStringLiteral("INTEGER"), ResultSet::Type::Integer});
        made.Add(version);
        made.Add(SchemaTranslator::ToServer(ReadResource(QStringLiteral(":/sql/schema.sql"))));
        // Read in name order, because AddColumn ignores a column whose table is not known yet.
        const QDir migrations(QStringLiteral(":/sql/migrations"));
        for (const QString& name : migrations.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            made.Add(SchemaTranslator::ToServer(ReadResource(migrations.filePath(name))));
        for (const Entry& entry : std::as_const(made.m_tables))
            made.m_schemaTables.append(entry.table.name);
        // The hash gives its entries in no fixed order, so the list is sorted.
        made.m_schemaTables.sort(Qt::CaseInsensitive);
        return made;
    }();
    return catalogue;
}

void SchemaCatalogue::Add(const SchemaTranslator::Table& table) {
    const QString key = FoldedName(table.name);
    Entry entry;
    entry.table = table;
    for (int i = 0; i < table.columns.size(); ++i)
        entry.columns.insert(FoldedName(table.columns[i].name), i);
    m_tables.insert(key, entry);
}

void SchemaCatalogue::AddColumn(const QString& table, const SchemaTranslator::Column& column) {
    const auto it = m_tables.find(FoldedName(table));
    if (it == m_tables.end())
        return;
    const QString key = FoldedName(column.name);
    if (it->columns.contains(key))
        return;
    // The position is taken before the append: with three columns stored, the new one gets 3.
    it->columns.insert(key, int(it->table.columns.size()));
    it->table.columns.append(column);
}

void SchemaCatalogue::Add(const SchemaTranslator::Translation& translation) {
    if (!translation.ok)
        return;
    for (const SchemaTranslator::Table& table : translation.tables)
        Add(table);
    for (const auto& [table, column] : translation.added)
        AddColumn(table, column);
}

// The pointer leads into the hash, so do not keep it across a later Add, which may move or replace
// the entry.
const SchemaTranslator::Table* SchemaCatalogue::Find(QStringView table) const {
    const auto it = m_tables.constFind(FoldedName(table));
    return it == m_tables.constEnd() ? nullptr : &it->table;
}

QString SchemaCatalogue::ColumnSpelling(QStringView table, QStringView column) const {
    const auto it = m_tables.constFind(FoldedName(table));
    if (it == m_tables.constEnd())
        return QString();
    const auto at = it->columns.constFind(FoldedName(column));
    return at == it->columns.constEnd() ? QString() : it->table.columns.at(*at).name;
}
