#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// One statement of the program's SQL as a PostgreSQL server takes it. The program writes one text for both
// kinds of database; what differs only in how the text is written is mended here, once:
//   - parameters "?", "?NNN", ":name", "@name" and "$name" become $1, $2, … (one number per distinct
//     parameter, as SQLite counts them), never inside a text, a quoted name or a comment;
//   - names in double quotes, square brackets or back quotes become double-quoted names folded to lower
//     case, which is what the server keeps for the program's tables (created with unquoted names), so that
//     QuoteIdentifier("ReceiptDate") and [RealName] find their columns (a collation's name after COLLATE
//     stays as written);
//   - a text holding several statements is cut at every ";" outside texts, names and comments.
// Everything else reaches the server as written.
struct ServerStatement {
    QByteArray original; // the statement as written
    QByteArray text;     // as the server gets it
    // One entry per $n: the parameter's name without its ':', '@' or '$' ("Logo"), empty for "?".
    QList<QByteArray> parameters;
    QByteArray firstWord;   // in upper case: SELECT, INSERT, CREATE, …
    QByteArray secondWord;  // in upper case
    QByteArray thirdWord;   // in upper case
    QString insertTable;    // the table of INSERT INTO t, as written
    bool returning = false; // the statement has a RETURNING clause of its own
    // PgBackend added "RETURNING <row-id column>" so that the insert answers the id of its row.
    bool answersKey = false;
    // Every name the statement spells (words and quoted names), by its folded form: the spelling to give a
    // result column the server names in lower case.
    QHash<QString, QString> spellings;
};

namespace ServerStatements {

// The statements of sql in order; blank and comment-only pieces are left out.
QList<ServerStatement> Translate(const QString& sql);

} // namespace ServerStatements
