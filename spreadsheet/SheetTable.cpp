/*
 * Shapes the failure messages, number texts and finished tables of the workbook readers, keeping
 * no state between calls. Damaged, Encrypted and TooManyCells give a bare reason that still needs
 * ReadFailure to add the path, whereas ReadHead returns its failures already wrapped.
 */
#include "spreadsheet/SheetTable.h"

#include "spreadsheet/SpreadsheetFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace SheetTable {

QString ReadFailure(const QString& path, const QString& reason) {
    return QStringLiteral("无法读取文件：%1（%2）").arg(QDir::toNativeSeparators(path), reason);
}

QString ReadHead(const QString& path, QByteArray& head) {
    const QFileInfo info(path);
    if (!info.exists())
        return ReadFailure(path, QStringLiteral("文件不存在"));
    if (!info.isFile())
        return ReadFailure(path, QStringLiteral("不是文件"));
    if (info.size() == 0)
        return ReadFailure(path, QStringLiteral("文件是空的"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadFailure(path, QStringLiteral("无法打开文件：%1").arg(file.errorString()));
    // A file of fewer than eight bytes also succeeds, so head can be shorter than 8.
    head = file.read(8);
    return {};
}

QByteArray XlsSignature() {
    return QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

QString Damaged() {
    return QStringLiteral("文件已损坏或不完整");
}

QString Encrypted() {
    return QStringLiteral("文件设有密码保护，请在 Excel 中取消密码后再读取");
}

QString TooManyCells() {
    return QStringLiteral(
               "表格太大：最多读取 %1 万个单元格（行数 × 列数），请删去多余的行和列，或把数据分成几个文件")
        .arg(SpreadsheetFiles::kMaxCells / 10000);
}

QString PlainNumber(double value) {
    if (!std::isfinite(value))
        return QString();
    // Below 1e15 a whole value fits qint64 exactly; this path also turns -0.0 into "0".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    const QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    // d.dddde±x: move the point x places.
    const int exponent = text.mid(e + 1).toInt();
    QString digits = text.left(e);
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    digits.remove(u'.');
    // The number of digits before the decimal point: 1.25e-07 has digits 125 and point -6, giving
    // "0.000000125"; 1.5e+20 has digits 15 and point 21, so 19 zeros follow.
    const int point = 1 + exponent;
    QString plain;
    if (point <= 0)
        plain = QStringLiteral("0.") + QString(-point, u'0') + digits;
    else if (point >= digits.size())
        plain = digits + QString(point - digits.size(), u'0');
    else
        plain = digits.left(point) + u'.' + digits.mid(point);
    return negative ? u'-' + plain : plain;
}

void Trim(QList<QStringList>& rows) {
    qsizetype usedRows = 0;
    qsizetype usedColumns = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        // Searching from the right finds the row's last text at once; empty cells and rows before
        // it are kept.
        for (qsizetype c = row.size() - 1; c >= 0; --c) {
            if (!row[c].isEmpty()) {
                usedRows = r + 1;
                usedColumns = std::max(usedColumns, c + 1);
                break;
            }
        }
    }
    // Rows are dropped first, so only kept ones are padded or cut; a table without text ends with
    // no rows.
    rows.resize(usedRows);
    for (QStringList& row : rows)
        row.resize(usedColumns);
}

} // namespace SheetTable
