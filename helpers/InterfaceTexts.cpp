#include "helpers/InterfaceTexts.h"

#include "db/DatabaseSession.h"
#include "db/ResultSet.h"
#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "receipts/AuditTrail.h"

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

// Runs the update of one text column, with its line "修改界面文字" in the audit trail (the texts before and
// after) in one transaction; wanted is the number of rows it must change (row 2, or rows 1 and 2). Texts
// saved as they were write no line.
QString UpdateColumn(const QString& column, const QString& assignment, const SqlParams& params,
                     const QString& rows, int wanted) {
    SqlError error;
    const AuditTrail::Outcome outcome = AuditTrail::Run(
        [&](SqlConnection& connection, AuditTrail::Entry* entry, SqlError* failure) {
            QString spelling;
            QString reason;
            if (!FindTextColumn(connection, column.trimmed(), &spelling, &reason)) {
                *failure = SqlError::Other(reason);
                return AuditTrail::Outcome::Failed;
            }
            const QString read =
                QStringLiteral("select id, %1 from tb_Translate where id in (1, 2) order by id")
                    .arg(QuoteIdentifier(spelling));
            ResultSet before;
            if (!connection.Query(read, {}, &before, failure))
                return AuditTrail::Outcome::Failed;
            // Every row wanted changes, or none does.
            qint64 changes = 0;
            if (!connection.Execute(QStringLiteral("update tb_Translate set %1 = %2 where id in (%3)")
                                        .arg(QuoteIdentifier(spelling), assignment, rows),
                                    params, &changes, failure))
                return AuditTrail::Outcome::Failed;
            if (changes < wanted) {
                *failure = SqlError::Other(
                    wanted == 1 ? QStringLiteral("界面文字表中没有第 2 行（使用中的文字）")
                                : QStringLiteral("界面文字表中缺少第 1 行（原文字）或第 2 行（新文字）"));
                return AuditTrail::Outcome::Failed;
            }
            ResultSet after;
            if (!connection.Query(read, {}, &after, failure))
                return AuditTrail::Outcome::Failed;
            QStringList changed;
            for (int row = 0; row < after.RecordCount(); ++row) {
                const QString old = row < before.RecordCount() ? before.Text(row, 1) : QString();
                if (old != after.Text(row, 1))
                    changed << AuditTrail::Changed(after.Integer(row, 0) == 1 ? QStringLiteral("原文字")
                                                                              : QStringLiteral("新文字"),
                                                   old, after.Text(row, 1));
            }
            if (changed.isEmpty())
                return AuditTrail::Outcome::Unchanged;
            changed.prepend(QStringLiteral("文字列 %1").arg(spelling));
            *entry = {AuditTrail::kInterfaceTexts, {}, AuditTrail::Joined(changed), {}};
            return AuditTrail::Outcome::Done;
        },
        &error);
    return outcome == AuditTrail::Outcome::Failed ? error.message : QString();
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
