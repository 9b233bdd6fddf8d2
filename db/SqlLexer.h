#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The pieces of an SQL text as SQLite reads it, over its UTF-8 bytes: what is a word, a string literal, a
// quoted name, a parameter, a comment. Used wherever the program must look into its own SQL (the server's
// rewriting of statements, the schema translator) without mistaking a "?" inside a text or a comment for a
// parameter, or a ";" inside a text for the end of a statement.
struct SqlToken {
    enum class Kind {
        Space,   // blanks and line breaks
        Comment, // "-- …" to the end of the line, "/* … */"
        Word,    // a name or a key word: a letter, '_' or any non-ASCII character, then also digits and '$'
        Number,  // 12, 1.5, .5, 1e-3, 0x1F
        String,  // '…' with '' inside; also the server's $$…$$ and $tag$…$tag$
        QuotedName, // "…" with "" inside, […], `…`
        Parameter,  // ?, ?NNN, :name, @name, $name
        Semicolon,  // the end of a statement
        Symbol,     // anything else, one character; "::" and "||" as one
    };
    Kind kind = Kind::Symbol;
    qsizetype begin = 0; // byte offsets in the text
    qsizetype end = 0;

    QByteArrayView Text(QByteArrayView sql) const { return sql.sliced(begin, end - begin); }
    bool IsWord(QByteArrayView sql, const char* upperWord) const;
};

namespace SqlLexer {

// Every token of sql in order; a string, name or comment left open runs to the end of the text.
QList<SqlToken> Tokens(QByteArrayView sql);
// The name a QuotedName token stands for (quotes taken off, doubled quotes made single), or a Word's text.
QByteArray NameOf(QByteArrayView sql, const SqlToken& token);
// The text a String token stands for.
QByteArray StringOf(QByteArrayView sql, const SqlToken& token);
// ASCII letters in lower case, everything else as it is: how the server folds a name written unquoted.
QByteArray Folded(QByteArrayView name);

} // namespace SqlLexer
