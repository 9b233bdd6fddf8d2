/*
 * Builds the Chinese captions of template fields from lookup tables and answers queries against
 * them. FieldCaption picks the receipt or the text table by dataset name, and each table is filled
 * once, on the first lookup that needs it, with lower-case keys. The text table takes part of its
 * captions from the receipt table, so filling it fills that one first. An unknown name gives an
 * empty string, not an error.
 */
#include "report/FieldCaptions.h"

#include "receipts/ReceiptList.h"

#include <QHash>

namespace Report {

namespace {

// Entry k - 1 is the place of digit column k, counted from the lowest, so the order here is the
// column numbering. PlaceCaption decodes the strings as UTF-8.
const char* const kPlaces[] = {"分", "角",   "元",   "十",   "百", "千",
                               "万", "十万", "百万", "千万", "亿", "十亿"};
const char* const kAmounts[] = {"Total", "Discount", "Actual", "Prepay", "Unpay"};

// Every column of tb_ReceiptMain by its name in lower case.
QHash<QString, QString> BuildReceiptCaptions() {
    QHash<QString, QString> captions;
    // These must go in first: the item and amount captions below are put together from what is
    // already in the table.
    for (const GridColumn& column : ReceiptList::Columns())
        captions.insert(column.field.toLower(), column.caption);
    // The recycle bin's columns, which the receipt list does not show.
    captions.insert(QStringLiteral("isdeleted"), QStringLiteral("在回收站"));
    captions.insert(QStringLiteral("deletetime"), QStringLiteral("删除时间"));
    captions.insert(QStringLiteral("deleter"), QStringLiteral("删除人"));
    // Computed for printing: empty on a receipt's first print, "副本（第N次打印）" on a reprint.
    captions.insert(QStringLiteral("copymark"), QStringLiteral("副本标记"));
    const QString dot = QStringLiteral("·");
    for (int n = 1; n <= 8; ++n) {
        const QString item = captions.value(QStringLiteral("item%1").arg(n));
        for (int k = 1; k <= 8; ++k)
            captions.insert(QStringLiteral("item%1_%2").arg(n).arg(k), item + dot + PlaceCaption(k));
    }
    // For Total with the caption 应收 this adds total3 as 应收·元, totalbig as 应收大写 and totalbig3 as
    // 应收大写·元. Plain digits run to 12 places, capital ones to 8.
    for (const char* amount : kAmounts) {
        const QString name = QString::fromLatin1(amount).toLower();
        const QString caption = captions.value(name);
        for (int k = 1; k <= 12; ++k)
            captions.insert(name + QString::number(k), caption + dot + PlaceCaption(k));
        const QString big = caption + QStringLiteral("大写");
        captions.insert(name + QStringLiteral("big"), big);
        for (int k = 1; k <= 8; ++k)
            captions.insert(name + QStringLiteral("big") + QString::number(k), big + dot + PlaceCaption(k));
    }
    return captions;
}

} // namespace

QString PlaceCaption(int k) {
    if (k < 1 || k > int(std::size(kPlaces)))
        return {};
    return QString::fromUtf8(kPlaces[k - 1]);
}

QString ReceiptColumnCaption(const QString& column) {
    // Built once per process, so a later change in the receipt list's captions would not show
    // here.
    static const QHash<QString, QString> captions = BuildReceiptCaptions();
    return captions.value(column.toLower());
}

QString TextColumnCaption(const QString& column) {
    static const QHash<QString, QString> captions = [] {
        QHash<QString, QString> texts = {
            {QStringLiteral("id"), QStringLiteral("序号")},
            {QStringLiteral("title"), QStringLiteral("收据标题")},
            {QStringLiteral("label"), QStringLiteral("联次说明")},
            {QStringLiteral("remark"), QStringLiteral("备注文字")},
            {QStringLiteral("signet"), QStringLiteral("盖章栏文字")},
            {QStringLiteral("logo"), QStringLiteral("标志图片")},
            {QStringLiteral("qrcode"), QStringLiteral("二维码图片")},
        };
        // The texts that label a receipt column: "收款人（文字）" beside [d."Payee"], "应收（文字）" beside
        // [d."Total"].
        QStringList labelled = {
            QStringLiteral("payee"),   QStringLiteral("paytype"),     QStringLiteral("accountant"),
            QStringLiteral("creator"), QStringLiteral("grade"),       QStringLiteral("studentname"),
            QStringLiteral("term"),    QStringLiteral("receiptdate"), QStringLiteral("indate"),
            QStringLiteral("total"),   QStringLiteral("discount"),    QStringLiteral("actual"),
            QStringLiteral("prepay"),  QStringLiteral("unpay")};
        for (int n = 1; n <= 8; ++n)
            labelled << QStringLiteral("item%1").arg(n);
        // The names must be lower case, as they become keys unchanged, and should be known to the
        // receipt table: an unknown one would get the bare suffix as its caption.
        for (const QString& name : labelled)
            texts.insert(name, ReceiptColumnCaption(name) + QStringLiteral("（文字）"));
        return texts;
    }();
    return captions.value(column.toLower());
}

QString FieldCaption(const QString& dataset, const QString& column) {
    if (dataset.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0)
        return ReceiptColumnCaption(column);
    if (dataset.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
        return TextColumnCaption(column);
    return {};
}

} // namespace Report
