#include "helpers/InterfaceTexts.h"

#include "db/DatabaseSession.h"
#include "db/ResultSet.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"

namespace InterfaceTexts {

namespace {

const QString kLoadSql = QStringLiteral("select * from tb_Translate order by id");

// The table's spelling of column when it is one of its text columns, else why it is not.
bool FindTextColumn(SqlConnection& connection, const QString& column, QString* spelling, QString* reason) {
    ResultSet rows;
    SqlError error;
    if (!connection.Query(QStringLiteral("select * from tb_Translate limit 0"), {}, &rows, &error)) {
        *reason = error.message;
        return false;
    }
    for (const QString& name : TextColumns(rows)) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            *spelling = name;
            return true;
        }
    }
    *reason = QStringLiteral("界面文字表中没有文字列“%1”").arg(column);
    return false;
}

// Runs the update of one text column; wanted is the number of rows it must change (row 2, or rows 1 and 2).
QString UpdateColumn(const QString& column, const QString& assignment, const SqlParams& params,
                     const QString& rows, int wanted) {
    SqlError error;
    SqlConnection* connection = DatabaseSession::Connection(&error);
    if (!connection)
        return error.message;
    QString spelling;
    QString reason;
    if (!FindTextColumn(*connection, column.trimmed(), &spelling, &reason))
        return reason;
    const QString sql = QStringLiteral("update tb_Translate set %1 = %2 where id in (%3)")
                            .arg(QuoteIdentifier(spelling), assignment, rows);
    // Every row wanted changes, or none does.
    qint64 none = 0;
    if (!connection->Execute(QStringLiteral("SAVEPOINT interface_text"), {}, &none, &error))
        return error.message;
    qint64 changes = 0;
    const bool done = connection->Execute(sql, params, &changes, &error);
    if (done && changes >= wanted) {
        if (connection->Execute(QStringLiteral("RELEASE interface_text"), {}, &none, &error))
            return QString();
    } else if (done) {
        error.message = wanted == 1 ? QStringLiteral("界面文字表中没有第 2 行（使用中的文字）")
                                    : QStringLiteral("界面文字表中缺少第 1 行（原文字）或第 2 行（新文字）");
    }
    SqlError ignored;
    connection->Execute(QStringLiteral("ROLLBACK TO interface_text; RELEASE interface_text"), {}, &none,
                        &ignored);
    return error.message;
}

} // namespace

bool IsPictureColumn(const QString& column) {
    return column.compare(QLatin1String("Logo"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("QRCode"), Qt::CaseInsensitive) == 0;
}

QStringList TextColumns(const ResultSet& rows) {
    QStringList columns;
    for (int field = 1; field < rows.FieldCount(); ++field) {
        if (!IsPictureColumn(rows.FieldName(field)))
            columns << rows.FieldName(field);
    }
    return columns;
}

TextPairs PairsOf(const ResultSet& rows) {
    TextPairs pairs;
    if (rows.RecordCount() == 0)
        return pairs;
    const int inUseRow = rows.RecordCount() > 1 ? 1 : 0;
    for (int field = 1; field < rows.FieldCount(); ++field) {
        const QString column = rows.FieldName(field);
        if (!IsPictureColumn(column))
            pairs.append({column, rows.Text(0, field), rows.Text(inUseRow, field)});
    }
    return pairs;
}

TextPairs LoadPairs() {
    ResultSet rows;
    if (!GetQuery(rows, kLoadSql))
        return {};
    return PairsOf(rows);
}

QString Translate(const QString& text, const TextPairs& pairs) {
    QString result = text;
    for (const TextPair& pair : pairs) {
        if (result == pair.defaultText)
            result = pair.textInUse;
    }
    return result;
}

QString TemplatePair(const QString& column) {
    return QStringLiteral("[t.\"%1\"]\uFF1A[d.\"%1\"]").arg(column);
}

QString SaveTextInUse(const QString& column, const QString& textInUse) {
    return UpdateColumn(column, QStringLiteral("?"), {textInUse}, QStringLiteral("2"), 1);
}

QString SaveTexts(const QString& column, const QString& defaultText, const QString& textInUse) {
    return UpdateColumn(column, QStringLiteral("case id when 1 then ? else ? end"), {defaultText, textInUse},
                        QStringLiteral("1, 2"), 2);
}

} // namespace InterfaceTexts
