/*
 * Keeps five small name tables through one set of routines. The caller passes a List value, Of()
 * turns it into a table name, and the statements are built from that name with ids and names bound
 * as values. Both arrive as text, so Key() and trimming check them before a change is attempted.
 * Each change reports through Answer(), which gives refusal, failure and success alike a kind and
 * a finished message line.
 */
#include "reference/NameLists.h"

#include "db/SqlText.h"
#include "helpers/ADOHelper.h"

#include <optional>

namespace NameLists {

namespace {

const QString kPrefix = QStringLiteral("提示: ");

Outcome Answer(Outcome::Kind kind, const QString& text) {
    return Outcome{kind, kPrefix + text};
}

// The quoted form is for the statements built here; Add() hands Exists() the bare table name
// instead.
QString Table(List list) {
    return QuoteIdentifier(Of(list).table);
}

// The key of a chosen entry; nothing for a text that is no key (no entry chosen).
std::optional<qint64> Key(const QString& id) {
    // An empty text, letters or a number too large for 64 bits leave ok false: " 12 " gives 12,
    // "12a" gives nothing.
    bool ok = false;
    const qint64 key = id.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(key) : std::nullopt;
}

} // namespace

const QList<Definition>& All() {
    // Built once, on first use, so the references given out by All() and Of() stay valid
    // afterwards.
    static const QList<Definition> lists{
        {List::Accountant, QStringLiteral("tb_Accountant"), QStringLiteral("会计"), QStringLiteral("名称")},
        {List::Payee, QStringLiteral("tb_Payee"), QStringLiteral("收款人"), QStringLiteral("名称")},
        {List::Paytype, QStringLiteral("tb_Paytype"), QStringLiteral("收款方式"), QStringLiteral("名称")},
        {List::Term, QStringLiteral("tb_Term"), QStringLiteral("学期"), QStringLiteral("名称")},
        {List::Status, QStringLiteral("tb_Status"), QStringLiteral("单据状态"), QStringLiteral("单据状态")},
    };
    return lists;
}

const Definition& Of(List list) {
    for (const Definition& definition : All()) {
        if (definition.list == list)
            return definition;
    }
    // Reached only by a List value without a row in All(); it would then work on the accountants'
    // table.
    return All().first();
}

QString PickerName(const QString& table) {
    QString name = table;
    const qsizetype prefix = name.indexOf(QStringLiteral("tb_"));
    if (prefix >= 0)
        name.remove(prefix, 3);
    return QStringLiteral("cbb") + name;
}

bool Load(List list, QList<Entry>& entries) {
    // Cleared before the query, so a failed read cannot leave the previous list's entries behind.
    entries.clear();
    ResultSet rows;
    if (!GetQuery(rows, QStringLiteral(" select ID, Name \n from   %1 \n").arg(Table(list))))
        return false;
    entries.reserve(rows.RecordCount());
    for (int row = 0; row < rows.RecordCount(); ++row)
        entries.append({rows.Text(row, 0), rows.Text(row, 1)});
    return true;
}

Outcome Add(List list, const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return Answer(Outcome::EmptyName, QStringLiteral("请填写名称"));
    // The trimmed name is compared, so " A " is refused when "A" is stored.
    if (Exists(Of(list).table, QStringLiteral("Name"), name))
        return Answer(Outcome::Duplicate, QStringLiteral("名称已存在 ") + name);
    if (!ExecSQL(QStringLiteral(" insert into %1 ( Name ) \n values ( ? ) \n").arg(Table(list)), {name}))
        return Answer(Outcome::Failed, QStringLiteral("增加失败"));
    return Answer(Outcome::Changed, QStringLiteral("增加成功"));
}

Outcome Edit(List list, const QString& id, const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return Answer(Outcome::EmptyName, QStringLiteral("请填写名称"));
    const std::optional<qint64> key = Key(id);
    // The key is tested first: a bad id fails without a statement, and *key is read only when it
    // holds a value.
    if (!key || !ExecSQL(QStringLiteral(" update %1 \n set    Name = ? \n where  ID = ? \n").arg(Table(list)),
                         {name, *key}))
        return Answer(Outcome::Failed, QStringLiteral("修改失败"));
    return Answer(Outcome::Changed, QStringLiteral("修改成功"));
}

Outcome Delete(List list, const QString& id) {
    const std::optional<qint64> key = Key(id);
    if (!key || !ExecSQL(QStringLiteral(" delete from %1 \n where  ID = ? \n").arg(Table(list)), {*key}))
        return Answer(Outcome::Failed, QStringLiteral("删除失败"));
    return Answer(Outcome::Changed, QStringLiteral("删除成功"));
}

Outcome DeleteAll(List list) {
    if (!ExecSQL(QStringLiteral(" delete from %1 \n").arg(Table(list))))
        return Answer(Outcome::Failed, QStringLiteral("全部删除失败"));
    return Answer(Outcome::Changed, QStringLiteral("全部删除成功"));
}

} // namespace NameLists
