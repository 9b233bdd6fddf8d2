#include "receipts/ReceiptNumbering.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"

// A first, plain version: every candidate is looked up on its own.

QString FormatReceiptDate(const QString& pattern, const QDateTime& when) {
    QString out;
    const QString p = pattern;
    bool afterHour = false;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i].toLower();
        qsizetype run = 1;
        while (i + run < p.size() && p[i + run].toLower() == c)
            ++run;
        const QString piece = p.mid(i, run);
        bool hour = false;
        if (c == QLatin1Char('y'))
            out += run >= 4 ? when.toString(QStringLiteral("yyyy")) : when.toString(QStringLiteral("yy"));
        else if (c == QLatin1Char('m'))
            out += afterHour ? when.toString(QStringLiteral("mm")) : when.toString(QStringLiteral("MM"));
        else if (c == QLatin1Char('d'))
            out += when.toString(QStringLiteral("dd"));
        else if (c == QLatin1Char('h'))
            out += when.toString(QStringLiteral("HH")), hour = true;
        else if (c == QLatin1Char('s'))
            out += when.toString(QStringLiteral("ss"));
        else if (c == QLatin1Char('z'))
            out += when.toString(QStringLiteral("zzz"));
        else
            out += piece;
        afterHour = hour;
        i += run;
    }
    return out;
}

bool ReceiptNoExists(const QString& number) {
    return Exists(QStringLiteral("tb_ReceiptMain"), QStringLiteral("ReceiptNO"), number);
}

QString PreviewReceiptNo(const QString& prefix, const QString& pattern, int start, int width) {
    return prefix.trimmed() + FormatReceiptDate(pattern, AppEnvironment::Now()) +
           QString::number(start).rightJustified(width, QLatin1Char('0'));
}

QString NextReceiptNo() {
    ResultSet row;
    if (!GetQuery(row, QStringLiteral(" select *  \n from   tb_ReceiptNO \n")) || row.RecordCount() == 0)
        return QString();
    const QString prefix = row.AsString(QStringLiteral("CustomText"));
    const QString pattern = row.AsString(QStringLiteral("FormatDate"));
    qint64 width = row.AsInteger(QStringLiteral("NumLong"));
    const bool overAgain = row.AsBool(QStringLiteral("OverAgain"));
    const qint64 currDay = row.AsInteger(QStringLiteral("CurrDay"));
    qint64 number = row.AsInteger(QStringLiteral("CurrNum"));
    if (QString::number(number).size() > width)
        ++width;
    const qint64 today = AppEnvironment::Now().date().toString(QStringLiteral("yyyyMMdd")).toLongLong();
    if (overAgain && today > currDay)
        number = 1;
    auto candidate = [&] {
        return prefix + FormatReceiptDate(pattern, AppEnvironment::Now()) +
               QString::number(number).rightJustified(int(width), QLatin1Char('0'));
    };
    QString result = candidate();
    while (ReceiptNoExists(result)) {
        ++number;
        result = candidate();
    }
    ExecSQL(QStringLiteral(" update tb_ReceiptNo set \n NumLong = ?\n,CurrDay = ?\n,CurrNum = ?\n"),
            {width, today, number});
    return result;
}
