#pragma once

#include <QList>
#include <QString>

// The five short lists of names that feed the pickers of a receipt: accountants, payees, payment methods,
// terms and receipt statuses. Each is a table with an ID and a Name column; only these five tables are ever
// named in a statement (quoted), every name is a bound value. The answers carry the message line the list
// windows show ("提示: 增加成功" ...).
namespace NameLists {

enum class List { Accountant, Payee, Paytype, Term, Status };

struct Definition {
    List list;
    QString table;       // tb_Accountant ...
    QString caption;     // the window's caption and the header of the name column
    QString nameCaption; // the caption of the name field
};

// The five lists in menu order.
const QList<Definition>& All();
const Definition& Of(List list);

// The picker that offers a list on the receipt screens: "cbb" followed by the table's name without its
// first "tb_" (tb_Paytype gives cbbPaytype).
QString PickerName(const QString& table);

// One entry as stored.
struct Entry {
    QString id;
    QString name;
};

// Every entry in the order the database keeps them; false (entries empty) after a reported error.
bool Load(List list, QList<Entry>& entries);

struct Outcome {
    enum Kind {
        Changed,   // stored
        EmptyName, // nothing but blanks was typed
        Duplicate, // an entry of that name exists (adding only)
        Failed,    // no row changed, or the database reported an error
    };
    Kind kind = Failed;
    QString message; // the window's message line
    bool IsChanged() const { return kind == Changed; }
};

// Adds the typed name, without surrounding blanks, unless an entry has that name already.
Outcome Add(List list, const QString& typed);
// Renames the entry with this id to the typed name (without surrounding blanks); another entry may have that
// name already.
Outcome Edit(List list, const QString& id, const QString& typed);
Outcome Delete(List list, const QString& id);
// Deletes every entry; fails when the list was empty.
Outcome DeleteAll(List list);

} // namespace NameLists
