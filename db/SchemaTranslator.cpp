#include "db/SchemaTranslator.h"

#include "db/SqlLexer.h"

#include <QSet>

namespace SchemaTranslator {

namespace {

// The server's reserved key words, and those it reserves except as a function or type name: neither can
// name a table or a column unquoted.
const QSet<QByteArray>& ReservedWords() {
    // The entries are in lower case because TakeName looks a name up in the form SqlLexer::Folded
    // gives; a new word must be added the same way.
    static const QSet<QByteArray> words = {"all",
                                           "analyse",
                                           "analyze",
                                           "and",
                                           "any",
                                           "array",
                                           "as",
                                           "asc",
                                           "asymmetric",
                                           "both",
                                           "case",
                                           "cast",
                                           "check",
                                           "collate",
                                           "column",
                                           "constraint",
                                           "create",
                                           "current_catalog",
                                           "current_date",
                                           "current_role",
                                           "current_time",
                                           "current_timestamp",
                                           "current_user",
                                           "default",
                                           "deferrable",
                                           "desc",
                                           "distinct",
                                           "do",
                                           "else",
                                           "end",
                                           "except",
                                           "false",
                                           "fetch",
                                           "for",
                                           "foreign",
                                           "from",
                                           "grant",
                                           "group",
                                           "having",
                                           "in",
                                           "initially",
                                           "intersect",
                                           "into",
                                           "lateral",
                                           "leading",
                                           "limit",
                                           "localtime",
                                           "localtimestamp",
                                           "not",
                                           "null",
                                           "offset",
                                           "on",
                                           "only",
                                           "or",
                                           "order",
                                           "placing",
                                           "primary",
                                           "references",
                                           "returning",
                                           "select",
                                           "session_user",
                                           "some",
                                           "symmetric",
                                           "system_user",
                                           "table",
                                           "then",
                                           "to",
                                           "trailing",
                                           "true",
                                           "union",
                                           "unique",
                                           "user",
                                           "using",
                                           "variadic",
                                           "when",
                                           "where",
                                           "window",
                                           "with",
                                           "authorization",
                                           "binary",
                                           "collation",
                                           "concurrently",
                                           "cross",
                                           "current_schema",
                                           "freeze",
                                           "full",
                                           "ilike",
                                           "inner",
                                           "is",
                                           "isnull",
                                           "join",
                                           "left",
                                           "like",
                                           "natural",
                                           "notnull",
                                           "outer",
                                           "overlaps",
                                           "right",
                                           "similar",
                                           "tablesample",
                                           "verbose"};
    return words;
}

// The significant tokens of one statement (no blanks, no comments), read front to back.
class Reader {
public:
    // The reader holds only a view of the SQL, and the tokens find their text in it, so the buffer
    // must outlive the reader. ToServer keeps it in a local for the whole run.
    Reader(QByteArrayView sql, QList<SqlToken> tokens) : m_sql(sql), m_tokens(std::move(tokens)) {}

    bool AtEnd() const { return m_at >= m_tokens.size(); }
    const SqlToken* Peek() const { return AtEnd() ? nullptr : &m_tokens[m_at]; }
    // Gives an empty text at the end, so an error message can quote the next token without a
    // check.
    QByteArray PeekText() const { return AtEnd() ? QByteArray() : Peek()->Text(m_sql).toByteArray(); }
    bool PeekWord(const char* upper) const { return !AtEnd() && Peek()->IsWord(m_sql, upper); }
    bool PeekSymbol(char c) const {
        return !AtEnd() && Peek()->kind == SqlToken::Kind::Symbol &&
               Peek()->Text(m_sql) == QByteArrayView(&c, 1);
    }
    // Takes the word when it is next.
    bool Take(const char* upper) {
        // The position stays put when the word does not match, which lets callers try one
        // alternative after another.
        if (!PeekWord(upper))
            return false;
        ++m_at;
        return true;
    }
    bool TakeSymbol(char c) {
        if (!PeekSymbol(c))
            return false;
        ++m_at;
        return true;
    }
    // Steps over a token of whatever kind; at the end it answers nullptr and does not move, so
    // callers test the pointer before using it.
    const SqlToken* Next() { return AtEnd() ? nullptr : &m_tokens[m_at++]; }
    QByteArrayView Sql() const { return m_sql; }

private:
    QByteArrayView m_sql;
    QList<SqlToken> m_tokens;
    qsizetype m_at = 0;
};

// Thrown from any depth of the parsers and caught in ToServer alone, so the functions between need
// no error results. A parser called from elsewhere would need its own catch.
struct Refusal {
    QString reason;
};

// A table or column name: a plain word of ASCII letters, digits and '_' that the server does not reserve.
QString TakeName(Reader& reader, const char* what) {
    // A quoted name is not a plain word and is refused here, since the output writes names without
    // quotes.
    const SqlToken* token = reader.Next();
    if (!token || token->kind != SqlToken::Kind::Word)
        throw Refusal{QStringLiteral("此处应为%1").arg(QString::fromUtf8(what))};
    const QByteArray name = token->Text(reader.Sql()).toByteArray();
    // Looks at UTF-8 bytes, not characters: each byte of a non-ASCII letter lies outside these
    // ranges, so such a name is refused.
    for (const char c : name) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain)
            throw Refusal{QStringLiteral("%1“%2”含有字母、数字和下划线以外的字符")
                              .arg(QString::fromUtf8(what), QString::fromUtf8(name))};
    }
    if (ReservedWords().contains(SqlLexer::Folded(name)))
        throw Refusal{QStringLiteral("%1“%2”是数据库服务器的保留字")
                          .arg(QString::fromUtf8(what), QString::fromUtf8(name))};
    // The name keeps the letter case it was written in, and SchemaCatalogue later gives that
    // spelling to result columns.
    return QString::fromUtf8(name);
}

void Expect(Reader& reader, const char* upperWord) {
    if (!reader.Take(upperWord))
        throw Refusal{QStringLiteral("此处应为 %1").arg(QString::fromLatin1(upperWord))};
}

void ExpectSymbol(Reader& reader, char c) {
    if (!reader.TakeSymbol(c))
        throw Refusal{QStringLiteral("此处应为“%1”").arg(QLatin1Char(c))};
}

// A literal value: a number (with a sign), a text or NULL. Answers its text for the server; a number
// given to a text column becomes a text.
QByteArray TakeLiteral(Reader& reader, const QString& forType) {
    // The sign is a token of its own, so it is taken first and joined to the number again: DEFAULT
    // -1 gives -1 for an INTEGER column and '-1' for a TEXT column.
    QByteArray sign;
    if (reader.PeekSymbol('-') || reader.PeekSymbol('+'))
        sign = reader.Next()->Text(reader.Sql()).toByteArray();
    const SqlToken* token = reader.Next();
    if (!token)
        throw Refusal{QStringLiteral("缺少值")};
    const QByteArray text = token->Text(reader.Sql()).toByteArray();
    if (token->kind == SqlToken::Kind::Number) {
        if (forType == QLatin1String("TEXT"))
            return '\'' + sign + text + '\'';
        if (forType == QLatin1String("BLOB"))
            throw Refusal{QStringLiteral("BLOB 列的默认值只能是 NULL")};
        return sign + text;
    }
    // A text literal goes over with the quotes it was written in. A sign is accepted before a
    // number only, so -'a' and -NULL fall through to the refusal.
    if (sign.isEmpty() && token->kind == SqlToken::Kind::String && forType != QLatin1String("BLOB"))
        return text;
    if (sign.isEmpty() && token->IsWord(reader.Sql(), "NULL"))
        return "NULL";
    throw Refusal{QStringLiteral("值“%1”不是数字、文字或 NULL").arg(QString::fromUtf8(sign + text))};
}

// Expects one of the four upper-case types TakeColumn lets through, so what reaches the last line
// is TEXT. bigint has the 64 bits of an SQLite integer, and COLLATE "C" compares text by bytes as
// SQLite does by default, where the server's own locale could sort differently.
QString ServerType(const QString& declared) {
    if (declared == QLatin1String("INTEGER"))
        return QStringLiteral("bigint");
    if (declared == QLatin1String("REAL"))
        return QStringLiteral("double precision");
    if (declared == QLatin1String("BLOB"))
        return QStringLiteral("bytea");
    return QStringLiteral("text COLLATE \"C\"");
}

// One column definition: its description and its text for the server.
QPair<Column, QString> TakeColumn(Reader& reader, bool mayBeKey) {
    // Reads the name, one type word, then constraints in whatever order they stand. For example,
    // Name TEXT NOT NULL DEFAULT 'x' becomes Name text COLLATE "C" NOT NULL DEFAULT 'x'.
    Column column;
    column.name = TakeName(reader, "列名");
    const SqlToken* type = reader.Next();
    const QByteArray typeText = type ? SqlLexer::Folded(type->Text(reader.Sql())).toUpper() : QByteArray();
    // The type must be one of these words exactly, so VARCHAR is refused although
    // KindOfDeclaredType could classify it.
    if (!type || type->kind != SqlToken::Kind::Word ||
        !QSet<QByteArray>{"INTEGER", "TEXT", "REAL", "BLOB"}.contains(typeText))
        throw Refusal{QStringLiteral("列 %1 的类型必须是 INTEGER、TEXT、REAL 或 BLOB").arg(column.name)};
    column.declaredType = QString::fromLatin1(typeText);
    column.kind = KindOfDeclaredType(column.declaredType);

    QStringList constraints;
    // Stops before a comma or closing bracket without taking it, because CreateTable needs them to
    // go on or finish. In ALTER TABLE the definition runs to the end of the tokens instead.
    while (!reader.AtEnd() && !reader.PeekSymbol(',') && !reader.PeekSymbol(')')) {
        if (reader.Take("PRIMARY")) {
            Expect(reader, "KEY");
            // In SQLite an INTEGER PRIMARY KEY is the row id and numbers itself, and only that
            // form has the identity column as its counterpart. AlterTable passes false, as SQLite
            // cannot add a key column to an existing table.
            if (!mayBeKey || column.declaredType != QLatin1String("INTEGER"))
                throw Refusal{QStringLiteral("只有 CREATE TABLE 中的 INTEGER 列可以是 PRIMARY KEY（列 %1）")
                                  .arg(column.name)};
            reader.Take("AUTOINCREMENT"); // the server's identity never gives a number twice either
            column.key = true;
        } else if (reader.Take("NOT")) {
            Expect(reader, "NULL");
            constraints << QStringLiteral("NOT NULL");
        } else if (reader.Take("DEFAULT")) {
            constraints << QStringLiteral("DEFAULT ") +
                               QString::fromUtf8(TakeLiteral(reader, column.declaredType));
        } else if (reader.Take("UNIQUE")) {
            constraints << QStringLiteral("UNIQUE");
        } else {
            // Whatever is not listed above, such as CHECK, COLLATE or REFERENCES, stops the
            // translation rather than being dropped, so that no rule of the schema is lost
            // unnoticed.
            throw Refusal{QStringLiteral("列 %1 的“%2”无法转换")
                              .arg(column.name, QString::fromUtf8(reader.PeekText()))};
        }
    }
    QString text = column.name + QLatin1Char(' ');
    // The key's text already holds its type and PRIMARY KEY, so ServerType is not asked. BY
    // DEFAULT lets an INSERT supply its own number, which GENERATED ALWAYS would refuse.
    text += column.key ? QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                       : ServerType(column.declaredType);
    if (!constraints.isEmpty())
        text += QLatin1Char(' ') + constraints.join(QLatin1Char(' '));
    return {column, text};
}

void CreateTable(Reader& reader, Translation& out) {
    if (reader.Take("IF")) {
        Expect(reader, "NOT");
        Expect(reader, "EXISTS");
    }
    Table table;
    table.name = TakeName(reader, "表名");
    ExpectSymbol(reader, '(');
    QStringList definitions;
    QSet<QString> seen;
    do {
        // These words are reserved, so TakeName would refuse them too, but as bad column names;
        // checking first gives the real reason. The check is repeated before each definition
        // because table constraints usually follow the columns.
        for (const char* word : {"PRIMARY", "UNIQUE", "CHECK", "FOREIGN", "CONSTRAINT"}) {
            if (reader.PeekWord(word))
                throw Refusal{QStringLiteral("表约束（%1）无法转换").arg(QString::fromLatin1(word))};
        }
        const QPair<Column, QString> column = TakeColumn(reader, true);
        // The server folds unquoted names, so Name and NAME would be the same column there.
        if (seen.contains(column.first.name.toLower()))
            throw Refusal{QStringLiteral("列名 %1 重复（不计大小写）").arg(column.first.name)};
        seen.insert(column.first.name.toLower());
        table.columns.append(column.first);
        definitions.append(column.second);
    } while (reader.TakeSymbol(','));
    ExpectSymbol(reader, ')');
    // Table options after the bracket, such as WITHOUT ROWID, are refused here.
    if (!reader.AtEnd())
        throw Refusal{QStringLiteral("表定义后的“%1”无法转换").arg(QString::fromUtf8(reader.PeekText()))};
    // Both values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a default text containing %1 or %2 could be taken for a marker.
    out.statements << QStringLiteral("CREATE TABLE %1 (\n    %2\n)")
                          .arg(table.name, definitions.join(QStringLiteral(",\n    ")));
    // The description goes out beside the statement, so that SchemaCatalogue can learn the table
    // without reading the SQL again.
    out.tables << table;
}

// Takes plain columns with an optional direction. For an expression such as lower(Name), lower is
// read as the column and the bracket after it is refused; a WHERE for a partial index is refused
// as trailing text.
void CreateIndex(Reader& reader, bool unique, Translation& out) {
    QString text = unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ");
    if (reader.Take("IF")) {
        Expect(reader, "NOT");
        Expect(reader, "EXISTS");
        text += QStringLiteral("IF NOT EXISTS ");
    }
    text += TakeName(reader, "索引名");
    Expect(reader, "ON");
    text += QStringLiteral(" ON ") + TakeName(reader, "表名") + QStringLiteral(" (");
    ExpectSymbol(reader, '(');
    QStringList columns;
    do {
        QString column = TakeName(reader, "列名");
        if (reader.Take("ASC"))
            column += QStringLiteral(" ASC");
        else if (reader.Take("DESC"))
            column += QStringLiteral(" DESC");
        columns << column;
    } while (reader.TakeSymbol(','));
    ExpectSymbol(reader, ')');
    if (!reader.AtEnd())
        throw Refusal{QStringLiteral("索引定义后的“%1”无法转换").arg(QString::fromUtf8(reader.PeekText()))};
    out.statements << text + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void AlterTable(Reader& reader, Translation& out) {
    const QString table = TakeName(reader, "表名");
    if (!reader.Take("ADD"))
        throw Refusal{QStringLiteral("ALTER TABLE 只能 ADD COLUMN")};
    // The word COLUMN may be left out, as in SQLite. It is reserved, so it cannot be mistaken for
    // the name of the new column.
    reader.Take("COLUMN");
    const QPair<Column, QString> column = TakeColumn(reader, false);
    if (!reader.AtEnd())
        throw Refusal{QStringLiteral("列定义后的“%1”无法转换").arg(QString::fromUtf8(reader.PeekText()))};
    out.statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, column.second);
    // Only the name of the table is known here, not its other columns, so the new column is handed
    // on as a pair for SchemaCatalogue::AddColumn to attach.
    out.added << QPair<QString, Column>{table, column.first};
}

// INSERT INTO t (columns) VALUES (literals), …: the same text on the server.
void Insert(Reader& reader, const QString& original, Translation& out) {
    // Parses only to check the form, since the names and values taken are thrown away. INSERT OR
    // REPLACE fails at this word and INSERT … SELECT fails at VALUES. Whether the number of values
    // matches the columns is left to the server.
    Expect(reader, "INTO");
    TakeName(reader, "表名");
    ExpectSymbol(reader, '(');
    do
        TakeName(reader, "列名");
    while (reader.TakeSymbol(','));
    ExpectSymbol(reader, ')');
    Expect(reader, "VALUES");
    do {
        ExpectSymbol(reader, '(');
        // No column type is given, so numbers and texts are both accepted as written, without the
        // TEXT and BLOB rules of a default.
        do
            TakeLiteral(reader, QString());
        while (reader.TakeSymbol(','));
        ExpectSymbol(reader, ')');
    } while (reader.TakeSymbol(','));
    if (!reader.AtEnd())
        throw Refusal{QStringLiteral("INSERT 只能用 VALUES 给出数值")};
    out.statements << original;
}

void Pragma(Reader& reader, Translation& out) {
    if (!reader.Take("USER_VERSION") || !reader.TakeSymbol('='))
        throw Refusal{QStringLiteral("PRAGMA 只能是 user_version = N")};
    const SqlToken* number = reader.Next();
    // A minus sign would arrive as a symbol token, so a negative version is refused.
    if (!number || number->kind != SqlToken::Kind::Number || !reader.AtEnd())
        throw Refusal{QStringLiteral("PRAGMA user_version 的值必须是一个整数")};
    out.statements << QStringLiteral("UPDATE %1 SET Version = %2")
                          .arg(VersionTable(), QString::fromUtf8(number->Text(reader.Sql()).toByteArray()));
}

void TranslateStatement(QByteArrayView sql, const QList<SqlToken>& tokens, Translation& out) {
    // Cuts the source from the first token to the last, so the semicolon and outer comments are
    // left out while comments inside stay. The token list must not be empty, which finish in
    // ToServer sees to.
    const QString original =
        QString::fromUtf8(sql.sliced(tokens.first().begin, tokens.last().end - tokens.first().begin))
            .trimmed();
    Reader reader(sql, tokens);
    if (reader.Take("CREATE")) {
        if (reader.Take("TABLE"))
            return CreateTable(reader, out);
        // Tried only after TABLE did not match. CREATE UNIQUE TABLE therefore takes UNIQUE, finds
        // no INDEX and is refused.
        const bool unique = reader.Take("UNIQUE");
        if (reader.Take("INDEX"))
            return CreateIndex(reader, unique, out);
        throw Refusal{QStringLiteral("只能 CREATE TABLE 或 CREATE [UNIQUE] INDEX")};
    }
    if (reader.Take("ALTER")) {
        Expect(reader, "TABLE");
        return AlterTable(reader, out);
    }
    if (reader.Take("INSERT"))
        return Insert(reader, original, out);
    // Only the head is checked and the rest goes to the server as written, so expressions must be
    // valid there too. UPDATE OR IGNORE is refused because OR is a reserved word and cannot be the
    // table name.
    if (reader.Take("UPDATE")) {
        TakeName(reader, "表名");
        Expect(reader, "SET");
        out.statements << original;
        return;
    }
    if (reader.Take("DELETE")) {
        Expect(reader, "FROM");
        TakeName(reader, "表名");
        // A DELETE without a condition is accepted; what follows WHERE is not examined.
        if (!reader.AtEnd() && !reader.PeekWord("WHERE"))
            throw Refusal{QStringLiteral("DELETE 之后只能是 WHERE")};
        out.statements << original;
        return;
    }
    if (reader.Take("PRAGMA"))
        return Pragma(reader, out);
    throw Refusal{QStringLiteral("不认识的语句")};
}

} // namespace

// Answers the column TakeColumn marked as PRIMARY KEY, in its declared spelling, or a null string
// for a table without one, which callers must allow for.
QString Table::KeyColumn() const {
    for (const Column& column : columns) {
        if (column.key)
            return column.name;
    }
    return QString();
}

// Works on the UTF-8 bytes because the token positions count bytes, not QChars. The result is all
// or nothing: either every statement is translated, or ok is false and only the error is set.
Translation ToServer(const QString& sqliteSql) {
    Translation out;
    const QByteArray sql = sqliteSql.toUtf8();
    QList<SqlToken> statement;
    const auto finish = [&] {
        // An empty statement, as between two semicolons, adds nothing. Once a statement has been
        // refused, later ones are skipped, so the first error is the one reported.
        if (statement.isEmpty() || !out.ok)
            return;
        try {
            TranslateStatement(sql, statement, out);
        } catch (const Refusal& refusal) {
            const QString text =
                QString::fromUtf8(QByteArrayView(sql).sliced(statement.first().begin,
                                                             statement.last().end - statement.first().begin))
                    .simplified();
            // Starting afresh drops what earlier statements had added. If the third of five is
            // refused, the caller gets no statements, tables or columns, and cannot run the first
            // two by mistake.
            out = Translation();
            out.ok = false;
            out.error = QStringLiteral("数据库结构的这条语句无法用于数据库服务器（%1）：%2")
                            .arg(refusal.reason, text.left(120));
        }
        statement.clear();
    };
    for (const SqlToken& token : SqlLexer::Tokens(sql)) {
        // Dropping blanks and comments here lets the parsers compare neighbouring tokens directly.
        if (token.kind == SqlToken::Kind::Space || token.kind == SqlToken::Kind::Comment)
            continue;
        if (token.kind == SqlToken::Kind::Semicolon)
            finish();
        else
            statement.append(token);
    }
    // The last statement may end without a semicolon, so it is still waiting here.
    finish();
    return out;
}

ResultSet::Type KindOfDeclaredType(const QString& declaredType) {
    // SQLite's affinity rules, in their order.
    const QString type = declaredType.toUpper();
    // The order decides when several rules match: CHARINT holds both CHAR and INT and counts as an
    // integer because INT is tested first.
    if (type.contains(QLatin1String("INT")))
        return ResultSet::Type::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return ResultSet::Type::Text;
    if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
        return ResultSet::Type::Blob;
    // SQLite's numeric affinity has no kind of its own here, so DECIMAL(10,2) and DATE end up as
    // Real along with DOUBLE.
    return ResultSet::Type::Real;
}

// Expects the server's full type names without a length, so int8 would count as text. A boolean is
// an integer, as SQLite has no such type, and types not named here, such as character varying or
// date, are text.
ResultSet::Type KindOfServerType(const QString& dataType) {
    const QString type = dataType.toLower();
    if (type == QLatin1String("bigint") || type == QLatin1String("integer") ||
        type == QLatin1String("smallint") || type == QLatin1String("boolean"))
        return ResultSet::Type::Integer;
    if (type == QLatin1String("double precision") || type == QLatin1String("real") ||
        type == QLatin1String("numeric"))
        return ResultSet::Type::Real;
    if (type == QLatin1String("bytea"))
        return ResultSet::Type::Blob;
    return ResultSet::Type::Text;
}

QString VersionTable() {
    return QStringLiteral("tb_SchemaVersion");
}

QStringList VersionTableStatements() {
    return {QStringLiteral("CREATE TABLE %1 (Version bigint NOT NULL)").arg(VersionTable()),
            QStringLiteral("INSERT INTO %1 (Version) VALUES (0)").arg(VersionTable())};
}

} // namespace SchemaTranslator
