/*
 * Cuts SQL text into tokens in one pass from left to right. The tokens join without gaps and cover
 * every byte, so a caller can rebuild the text from them. They hold offsets only, so the same
 * bytes must be passed again to Text, IsWord, NameOf and StringOf. Nothing is reported as an
 * error: an unclosed piece runs to the end, and an unknown character becomes a Symbol.
 */
#include "db/SqlLexer.h"

#include <cctype>

namespace {

// Bytes from 0x80 up are the parts of multi-byte UTF-8 characters; counting them as letters keeps
// a Chinese name in one word. The parameter is unsigned because a signed char would make them
// negative.
bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool IsNamePart(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The end of a quoted piece that began at begin with quote, where a doubled closing character stands for
// itself (doubled = false for [ … ], which has no way to hold a ']').
qsizetype QuotedEnd(QByteArrayView sql, qsizetype begin, char close, bool doubled) {
    qsizetype i = begin + 1;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i] == close) {
            // In 'O''5' the quotes at offsets 2 and 3 are skipped as a pair, and the one at 5
            // closes the text, giving the end 6.
            if (doubled && i + 1 < n && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

// The length of a dollar quote's tag ("$$", "$body$") starting at begin, or 0 when none starts there.
qsizetype DollarTag(QByteArrayView sql, qsizetype begin) {
    qsizetype i = begin + 1;
    // A tag cannot begin with a digit, so "$1" gives 0 and is read as a parameter by Tokens.
    if (i < sql.size() && sql[i] != '$' && !IsNameStart(static_cast<unsigned char>(sql[i])))
        return 0;
    while (i < sql.size() && sql[i] != '$') {
        const auto c = static_cast<unsigned char>(sql[i]);
        if (!IsNameStart(c) && !(c >= '0' && c <= '9'))
            return 0;
        ++i;
    }
    // "$body$" gives 6 and "$$" gives 2. A "$name" with no second "$" reaches the end of the text
    // and gives 0.
    return i < sql.size() ? i + 1 - begin : 0;
}

} // namespace

// Only the token's letters are raised to upper case, so upperWord must already be in capitals. A
// quoted name never matches, even when it spells a key word.
bool SqlToken::IsWord(QByteArrayView sql, const char* upperWord) const {
    if (kind != Kind::Word)
        return false;
    const QByteArrayView text = Text(sql);
    qsizetype i = 0;
    for (; upperWord[i]; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != upperWord[i])
            return false;
    }
    // Both must end together: the word INSERT does not match "IN".
    return i == text.size();
}

QList<SqlToken> SqlLexer::Tokens(QByteArrayView sql) {
    QList<SqlToken> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Reading past the end gives 0, which belongs to no character class, so the branches below can
    // look one or two bytes ahead without checking the length.
    const auto at = [&](qsizetype k) -> unsigned char {
        return k < n ? static_cast<unsigned char>(sql[k]) : 0;
    };
    // Every branch moves i forward by at least one byte, which is what ends the loop. The order of
    // the branches matters: comments come before the symbols '-' and '/', and dollar quotes before
    // "$name".
    while (i < n) {
        const unsigned char c = at(i);
        SqlToken token;
        token.begin = i;
        if (IsSpace(c)) {
            token.kind = SqlToken::Kind::Space;
            while (i < n && IsSpace(at(i)))
                ++i;
        } else if (c == '-' && at(i + 1) == '-') {
            token.kind = SqlToken::Kind::Comment;
            // The line break is left out of the comment and starts a Space token.
            while (i < n && at(i) != '\n')
                ++i;
        } else if (c == '/' && at(i + 1) == '*') {
            token.kind = SqlToken::Kind::Comment;
            i += 2;
            while (i < n && !(at(i) == '*' && at(i + 1) == '/'))
                ++i;
            i = i < n ? i + 2 : n;
        } else if (c == '\'') {
            token.kind = SqlToken::Kind::String;
            i = QuotedEnd(sql, i, '\'', true);
        } else if (c == '"' || c == '`') {
            token.kind = SqlToken::Kind::QuotedName;
            i = QuotedEnd(sql, i, char(c), true);
        } else if (c == '[') {
            token.kind = SqlToken::Kind::QuotedName;
            i = QuotedEnd(sql, i, ']', false);
        } else if (c == '$' && DollarTag(sql, i) > 0) {
            // The server's dollar-quoted text ($$ … $$, $tag$ … $tag$), as in a function's body.
            token.kind = SqlToken::Kind::String;
            const qsizetype tag = DollarTag(sql, i);
            const QByteArrayView close = sql.sliced(i, tag);
            // Only the same tag closes the text, so a "$$" inside $body$ … $body$ is content. The
            // search starts behind the opening tag, which would otherwise find itself.
            const qsizetype end = QByteArrayView(sql).indexOf(close, i + tag);
            i = end < 0 ? n : end + tag;
        } else if (c == ';') {
            token.kind = SqlToken::Kind::Semicolon;
            ++i;
        } else if (c == '?') {
            token.kind = SqlToken::Kind::Parameter;
            ++i;
            while (i < n && IsDigit(at(i)))
                ++i;
        } else if ((c == ':' || c == '@' || c == '$') && IsNamePart(at(i + 1)) &&
                   !(c == ':' && at(i + 1) == ':')) {
            token.kind = SqlToken::Kind::Parameter;
            ++i;
            while (i < n && IsNamePart(at(i)))
                ++i;
        } else if (IsDigit(c) || (c == '.' && IsDigit(at(i + 1)))) {
            token.kind = SqlToken::Kind::Number;
            if (c == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
                i += 2;
                while (i < n && std::isxdigit(at(i)))
                    ++i;
            } else {
                // Finds the extent of a number without checking its form: "1.2.3" is one token. A
                // leading minus is a Symbol of its own.
                while (i < n && (IsDigit(at(i)) || at(i) == '.'))
                    ++i;
                // The exponent counts only when a digit follows, directly or after a sign; "1em"
                // gives the number 1 and the word em.
                if ((at(i) == 'e' || at(i) == 'E') &&
                    (IsDigit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && IsDigit(at(i + 2))))) {
                    // Skips the 'e' and the sign or first digit behind it; the loop takes the
                    // remaining digits.
                    i += 2;
                    while (i < n && IsDigit(at(i)))
                        ++i;
                }
            }
        } else if (IsNameStart(c)) {
            token.kind = SqlToken::Kind::Word;
            while (i < n && IsNamePart(at(i)))
                ++i;
        } else {
            token.kind = SqlToken::Kind::Symbol;
            // Taking "::" whole keeps a cast apart from a parameter: in "x::text" a lone ':' would
            // leave ":text" to be read as one.
            const bool pair = (c == ':' && at(i + 1) == ':') || (c == '|' && at(i + 1) == '|');
            i += pair ? 2 : 1;
        }
        token.end = i;
        tokens.append(token);
    }
    return tokens;
}

QByteArray SqlLexer::NameOf(QByteArrayView sql, const SqlToken& token) {
    const QByteArrayView text = token.Text(sql);
    // Other kinds come back as written, and letter case is kept; callers that compare names as the
    // server does need Folded as well.
    if (token.kind != SqlToken::Kind::QuotedName || text.isEmpty())
        return text.toByteArray();
    const char open = text.front();
    const char close = open == '[' ? ']' : open;
    QByteArrayView inner = text.sliced(1);
    // A name left open at the end of the text has no closing character to take off.
    if (!inner.isEmpty() && inner.back() == close)
        inner.chop(1);
    if (open == '[')
        return inner.toByteArray();
    QByteArray name;
    name.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        name.append(inner[i]);
        // Skips the second of a doubled pair, so "a""b" gives a"b.
        if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close)
            ++i;
    }
    return name;
}

QByteArray SqlLexer::StringOf(QByteArrayView sql, const SqlToken& token) {
    // Needs a token of at least one byte, as sliced(1) may not reach past the end; a String from
    // Tokens has its opening quote.
    QByteArrayView inner = token.Text(sql).sliced(1);
    if (!inner.isEmpty() && inner.back() == '\'')
        inner.chop(1);
    QByteArray text;
    text.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        text.append(inner[i]);
        if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'')
            ++i;
    }
    return text;
}

QByteArray SqlLexer::Folded(QByteArrayView name) {
    QByteArray folded = name.toByteArray();
    // Touches A to Z only, so the bytes of multi-byte characters stay intact.
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return folded;
}
