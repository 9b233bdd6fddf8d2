/*
 * Guards a change to a receipt by the values a window remembered, and finds out afterwards why
 * such a change met no row. Condition turns the remembered number, row id and counts into SQL
 * lines with bound values; Compare reads the stored row by its number and tests the same values
 * one after another. Both skip what was not remembered, so a version holding just a number is tied
 * to no particular row or count.
 */
#include "receipts/ReceiptVersion.h"

#include "helpers/ADOHelper.h"

#include <QStringList>

namespace {

// "（修改人：张三，修改时间：2027-01-15 10:00:00）" of what the row says; empty when it says nothing.
QString Stamp(const QString& who, const QString& when, const QString& whoCaption,
              const QString& whenCaption) {
    // Each part is left out when empty, so a row with an editor but no time gives "（修改人：张三）"
    // without a stray comma, and one with neither gives no brackets.
    QStringList parts;
    if (!who.isEmpty())
        parts << whoCaption + QStringLiteral("：") + who;
    if (!when.isEmpty())
        parts << whenCaption + QStringLiteral("：") + when;
    return parts.isEmpty() ? QString()
                           : QStringLiteral("（") + parts.join(QStringLiteral("，")) + QStringLiteral("）");
}

} // namespace

ReceiptVersion::ReceiptVersion(QString number, qint64 id, std::optional<qint64> dataEditCount,
                               std::optional<qint64> statusEditCount)
    : m_number(std::move(number)), m_id(id), m_dataEditCount(dataEditCount),
      m_statusEditCount(statusEditCount) {}

QString ReceiptVersion::Condition(SqlParams* params) const {
    // Every "?" is added together with its value, because the values are matched by position. A
    // statement with placeholders of its own ahead of these lines must have appended their values
    // to params first.
    QString condition = QStringLiteral("  and  ReceiptNO = ?\n");
    *params << m_number;
    if (m_id > 0) {
        condition += QStringLiteral("  and  Id = ?\n");
        *params << m_id;
    }
    // It is the presence of the count that is tested, not its value: a remembered count of 0, a
    // receipt never modified, is still compared.
    if (m_dataEditCount) {
        condition += QStringLiteral("  and  DataEditCount = ?\n");
        *params << *m_dataEditCount;
    }
    if (m_statusEditCount) {
        condition += QStringLiteral("  and  StatusEditCount = ?\n");
        *params << *m_statusEditCount;
    }
    return condition;
}

ReceiptVersion::Difference ReceiptVersion::Compare() const {
    using Kind = Difference::Kind;
    ResultSet row;
    if (!GetQuery(
            row,
            QStringLiteral(" select Id, IsDeleted, Deleter, DeleteTime, DataEditCount, LastDataEditor,\n"
                           "        LastDataEditTime, StatusEditCount, Status, LastStatusEditor,\n"
                           "        LastStatusEditTime\n"
                           " from   tb_ReceiptMain\n"
                           " where  ReceiptNO = ?\n"),
            {m_number}))
        return {};
    // The first difference found is the one reported, from removal down to a status change, so a
    // receipt with both its data and its status changed is reported as DataChanged. The id matters
    // when a number has been reused: shown as row 12 and now stored as row 40, the receipt shown
    // is Gone. The record count is tested first, so that no field is read from an empty result.
    if (row.RecordCount() == 0 || (m_id > 0 && row.AsInteger(QStringLiteral("Id")) != m_id))
        return {Kind::Gone, QStringLiteral("已不在数据库中（已被彻底删除）")};
    if (row.AsInteger(QStringLiteral("IsDeleted")) == 1)
        return {Kind::InRecycleBin,
                QStringLiteral("已被移入回收站") +
                    Stamp(row.AsString(QStringLiteral("Deleter")), row.AsString(QStringLiteral("DeleteTime")),
                          QStringLiteral("删除人"), QStringLiteral("删除时间"))};
    if (m_dataEditCount && row.AsInteger(QStringLiteral("DataEditCount")) != *m_dataEditCount)
        return {Kind::DataChanged,
                QStringLiteral("已被修改过") + Stamp(row.AsString(QStringLiteral("LastDataEditor")),
                                                     row.AsString(QStringLiteral("LastDataEditTime")),
                                                     QStringLiteral("修改人"), QStringLiteral("修改时间"))};
    if (m_statusEditCount && row.AsInteger(QStringLiteral("StatusEditCount")) != *m_statusEditCount)
        return {Kind::StatusChanged,
                QStringLiteral("的状态已被改为“%1”").arg(row.AsString(QStringLiteral("Status"))) +
                    Stamp(row.AsString(QStringLiteral("LastStatusEditor")),
                          row.AsString(QStringLiteral("LastStatusEditTime")), QStringLiteral("修改人"),
                          QStringLiteral("修改时间"))};
    return {};
}
