/*
 * Splits an SQL text at its semicolons and rewrites each statement for the server: quoted names
 * are folded and quoted again, parameters become $1, $2 and so on, and the other tokens are copied
 * as written. Translate runs the lexer over the UTF-8 bytes and feeds a Builder token by token;
 * Finish hands over a statement and clears the state for the next. On the way the Builder notes
 * the first three words, the table of an INSERT and the spelling of names.
 */
#include "db/ServerStatement.h"

#include "db/SqlLexer.h"

namespace {

using Kind = SqlToken::Kind;

// Doubles the quotes inside a name, so a"b becomes "a""b".
QByteArray Quoted(const QByteArray& name) {
    QByteArray quoted = name;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// Keeps just a view of the text, so the bytes must outlive it, and the tokens must come from those
// same bytes.
class Builder {
public:
    explicit Builder(QByteArrayView sql) : m_sql(sql) {}

    void Add(const SqlToken& token) {
        const QByteArrayView text = token.Text(m_sql);
        const bool significant = token.kind != Kind::Space && token.kind != Kind::Comment;
        if (significant) {
            if (!m_significant)
                m_first = token.begin;
            m_significant = true;
            m_last = token.end;
            ++m_words;
        }
        Append(token, text);
        // Set after Append, which must still see whether the token before was COLLATE. Blanks and
        // comments in between leave it as it is.
        if (significant)
            m_afterCollate = token.IsWord(m_sql, "COLLATE");
    }

private:
    void Append(const SqlToken& token, QByteArrayView text) {
        switch (token.kind) {
        case Kind::Word: {
            const QString word = QString::fromUtf8(text);
            if (m_words == 1)
                m_statement.firstWord = text.toByteArray().toUpper();
            else if (m_words == 2)
                m_statement.secondWord = text.toByteArray().toUpper();
            else if (m_words == 3)
                m_statement.thirdWord = text.toByteArray().toUpper();
            if (m_words == 3 && m_statement.firstWord == "INSERT" && m_statement.secondWord == "INTO")
                m_statement.insertTable = word;
            if (token.IsWord(m_sql, "RETURNING"))
                m_statement.returning = true;
            // Keywords are entered too, as they are not told apart from names here.
            m_statement.spellings.insert(QString::fromUtf8(SqlLexer::Folded(text)), word);
            m_statement.text += text;
            break;
        }
        case Kind::QuotedName: {
            const QByteArray name = SqlLexer::NameOf(m_sql, token);
            if (m_afterCollate) {
                // A collation's name ("C") is the server's own, in its own letter case.
                m_statement.text += Quoted(name);
                break;
            }
            if (m_words == 3 && m_statement.firstWord == "INSERT" && m_statement.secondWord == "INTO")
                m_statement.insertTable = QString::fromUtf8(name);
            m_statement.spellings.insert(QString::fromUtf8(SqlLexer::Folded(name)), QString::fromUtf8(name));
            m_statement.text += Quoted(SqlLexer::Folded(name));
            break;
        }
        case Kind::Parameter: {
            // "?" is a parameter of its own each time; a named one (or "?NNN") is the same parameter wherever
            // it stands.
            const QByteArray name = text.size() > 1 ? text.sliced(1).toByteArray() : QByteArray();
            // The number is the place in parameters plus one: "a = ? and b = :id or c = :id" gives
            // $1, $2 and $2, with an empty name and "id" in the list.
            qsizetype number = name.isEmpty() ? -1 : m_statement.parameters.indexOf(name);
            if (number < 0) {
                m_statement.parameters.append(name);
                number = m_statement.parameters.size() - 1;
            }
            m_statement.text += '$' + QByteArray::number(number + 1);
            break;
        }
        default:
            m_statement.text += text;
            break;
        }
    }

public:
    // The statement so far, if it holds anything but blanks and comments; starts the next one.
    bool Finish(ServerStatement* statement) {
        const bool any = m_significant;
        if (any) {
            // Runs from the first significant token to the last, so blanks and comments around the
            // statement are left out here, though text keeps them.
            m_statement.original = m_sql.sliced(m_first, m_last - m_first).toByteArray();
            *statement = std::move(m_statement);
        }
        m_statement = ServerStatement();
        m_significant = false;
        m_afterCollate = false;
        m_words = 0;
        return any;
    }

private:
    QByteArrayView m_sql;
    ServerStatement m_statement;
    bool m_significant = false;
    bool m_afterCollate = false; // the last significant token was COLLATE
    int m_words = 0;             // significant tokens so far
    qsizetype m_first = 0;
    qsizetype m_last = 0;
};

} // namespace

// Empty statements vanish: "a; ; b" gives two.
QList<ServerStatement> ServerStatements::Translate(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    QList<ServerStatement> statements;
    Builder builder(utf8);
    ServerStatement done;
    for (const SqlToken& token : SqlLexer::Tokens(utf8)) {
        if (token.kind == Kind::Semicolon) {
            if (builder.Finish(&done))
                statements.append(std::move(done));
            continue;
        }
        builder.Add(token);
    }
    // The last statement needs no semicolon after it.
    if (builder.Finish(&done))
        statements.append(std::move(done));
    return statements;
}
