#pragma once

#include "db/SqlBackend.h"

#include <QString>

#include <optional>

// A receipt as a window showed it: its row, and how many times its data and its status had been changed
// then. Several workstations work on one database: between showing a receipt and acting on it, another one
// may have changed it, moved it to the recycle bin or removed it for good (and its number may have gone to a
// new receipt since). A change made from the window goes through only while the stored receipt is still the
// one shown: the same row, not in the recycle bin, with the counts shown; otherwise nothing changes and the
// clerk is told what happened (Compare), so that nobody's change is overwritten or decided on unseen.
class ReceiptVersion {
public:
    ReceiptVersion() = default;
    // id 0 and a count left out are not compared.
    explicit ReceiptVersion(QString number, qint64 id = 0, std::optional<qint64> dataEditCount = std::nullopt,
                            std::optional<qint64> statusEditCount = std::nullopt);

    const QString& Number() const { return m_number; }
    qint64 Id() const { return m_id; }
    std::optional<qint64> DataEditCount() const { return m_dataEditCount; }

    // The receipt's number, row and counts as lines " and …", for the where clause of a statement over live
    // receipts of tb_ReceiptMain ("where coalesce(IsDeleted,0) <> 1" and these): a statement that changes
    // it with them changes nothing (AuditTrail::Outcome::Unchanged) once the stored receipt is no longer the
    // one shown. Their values are appended to params.
    QString Condition(SqlParams* params) const;

    // How the stored receipt differs from the one shown.
    struct Difference {
        enum class Kind {
            None,          // as shown (or it could not be read: the error has been shown)
            Gone,          // removed for good (its number may be another receipt's now)
            InRecycleBin,  // moved to the recycle bin
            DataChanged,   // its data were modified
            StatusChanged, // it was given another status
        };
        Kind kind = Kind::None;
        // What happened, to follow the receipt's number: "已被修改过（修改人：张三，修改时间：…）",
        // "已被移入回收站（…）", "的状态已被改为“作废”（…）", "已不在数据库中".
        QString text;
    };
    Difference Compare() const;

private:
    QString m_number;
    qint64 m_id = 0;
    std::optional<qint64> m_dataEditCount;
    std::optional<qint64> m_statusEditCount;
};
