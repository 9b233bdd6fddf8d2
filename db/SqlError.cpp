/*
 * Gives database failures one set of codes and answers questions about them. FromServer turns an
 * SQLSTATE into a SQLite code and puts the server's words into the message. RefusesValues then
 * judges by the code alone, while IsDuplicateOf also searches the message, so the wording kept
 * there matters.
 */
#include "db/SqlError.h"

namespace {

// SQLite's result codes that a server's failures are given.
constexpr int kPermission = 3;
constexpr int kBusy = 5;
constexpr int kReadOnly = 8;
constexpr int kCorrupt = 11;
constexpr int kFull = 13;
// The extended codes hold their primary code in the low byte: 1299 = 5 * 256 + 19, so 1299 & 0xff
// gives kConstraint. The same holds for 787, 275 and 1811.
constexpr int kNotNull = 1299;
constexpr int kForeignKey = 787;
constexpr int kCheck = 275;
constexpr int kTooBig = 18;
constexpr int kMismatch = 20;
constexpr int kTrigger = 1811; // SQLITE_CONSTRAINT_TRIGGER: what SQLite's RAISE gives

} // namespace

bool SqlError::RefusesValues() const {
    // Tested before the mask, because -2 & 0xff is 254 and would match no case below.
    if (code == kNothingWritten)
        return true;
    // SQLite's primary result code in the low byte (the extended codes carry it there too).
    switch (code & 0xff) {
    case kConstraint:
    case kTooBig:
    case kMismatch:
        // A negative code is not SQLite's, yet its low byte can look like one: -237 & 0xff is 19.
        return code > 0;
    default:
        return false;
    }
}

bool SqlError::IsDuplicateOf(const QString& column) const {
    if ((code & 0xff) != kConstraint)
        return false;
    // SQLite says "UNIQUE constraint failed: tb_ReceiptMain.ReceiptNO"; the server names the key in its
    // detail: "Key (receiptno)=(…) already exists".
    const bool unique =
        code == kUniqueViolated || message.contains(QLatin1String("UNIQUE constraint failed"));
    // For the column ReceiptNO this looks for ".ReceiptNO" or "(ReceiptNO)=". Letter case is
    // ignored because the server reports the folded name. A server key over several columns, "(a,
    // b)=", does not match the second form.
    return unique && (message.contains(QLatin1Char('.') + column, Qt::CaseInsensitive) ||
                      message.contains(QLatin1Char('(') + column + QLatin1String(")="), Qt::CaseInsensitive));
}

SqlError SqlError::FromServer(const QString& sqlState, const QString& serverWords) {
    // A failure without an SQLSTATE matches none of the tests below and ends as kError.
    const QString words = sqlState.isEmpty() ? serverWords : sqlState + QLatin1Char(' ') + serverWords;
    const auto explained = [&](int code, const QString& text) {
        return SqlError{code, text + QStringLiteral("（") + words + QStringLiteral("）")};
    };
    const QStringView cls = QStringView(sqlState).left(2);
    if (sqlState == QLatin1String("23505"))
        return explained(kUniqueViolated, QStringLiteral("数据库拒绝了这一行：值与已有的行重复（UNIQUE）"));
    if (sqlState == QLatin1String("23502"))
        return explained(kNotNull, QStringLiteral("数据库拒绝了这一行：缺少必须填写的值（NOT NULL）"));
    if (sqlState == QLatin1String("23503"))
        return explained(kForeignKey, QStringLiteral("数据库拒绝了这一行：引用的行不存在（FOREIGN KEY）"));
    if (sqlState == QLatin1String("23514"))
        return explained(kCheck, QStringLiteral("数据库拒绝了这一行：不符合检查条件（CHECK）"));
    // Must stay below the exact 23xxx tests: if it caught 23505 first, the code would be plain 19
    // and IsDuplicateOf would no longer recognise the server's duplicate.
    if (cls == QLatin1String("23"))
        return explained(kConstraint, QStringLiteral("数据库拒绝了这一行"));
    // Outside class 23, but 1811 & 0xff is 19, so RefusesValues counts a trigger's exception as
    // refused values too.
    if (sqlState == QLatin1String("P0001"))
        return explained(kTrigger, QStringLiteral("数据库拒绝了这一行"));
    if (cls == QLatin1String("22"))
        return explained(kMismatch, QStringLiteral("数据库拒绝了这个值（类型、长度或范围不对）"));
    // Compared whole, not by class: 57014 means a cancelled statement, while 57P01 to 57P03 mean
    // that the server is going away or not ready and are handled next.
    if (sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01") ||
        sqlState == QLatin1String("55P03") || sqlState == QLatin1String("57014"))
        return explained(kBusy, QStringLiteral("数据库正被另一个工作站使用，请稍后再试"));
    if (cls == QLatin1String("08") || sqlState == QLatin1String("57P01") ||
        sqlState == QLatin1String("57P02") || sqlState == QLatin1String("57P03"))
        return explained(kConnectionLost,
                         QStringLiteral("与数据库服务器的连接已断开，请检查网络和服务器后再试"));
    // Only 42501 is taken from class 42, which also holds syntax errors; 42601, for example, falls
    // through to kError.
    if (sqlState == QLatin1String("42501") || cls == QLatin1String("28"))
        return explained(kPermission, QStringLiteral("数据库服务器不允许这个用户这样做"));
    if (sqlState == QLatin1String("25006"))
        return explained(kReadOnly, QStringLiteral("数据库不可写入"));
    if (cls == QLatin1String("53"))
        return explained(kFull, QStringLiteral("数据库服务器的磁盘或内存不足，无法写入"));
    if (sqlState == QLatin1String("XX001") || sqlState == QLatin1String("XX002"))
        return explained(kCorrupt, QStringLiteral("数据库服务器上的数据已损坏"));
    return {kError, serverWords};
}
