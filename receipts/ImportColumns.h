#pragma once

#include <QList>
#include <QString>

// The columns of the two import workbooks, in the order of the sheet (the first is column A): the receipt
// import and the pupil import read them in this order, and the sample workbooks that come with the program
// carry these captions in their title row. A workbook's columns after the last are read but not stored.
struct ImportColumn {
    QString field;   // the column of tb_ReceiptMain or tb_Student
    QString caption; // the caption in the sample workbook's title row
};

namespace ImportColumns {

// 31 columns, A to AE: receipt number and date, the five amounts, the pupil, the eight fee items, the charge
// period, payment method, accountant, payee and the clerk who wrote the receipt.
inline QList<ImportColumn> ReceiptColumns() {
    return {
        {QStringLiteral("ReceiptNo"), QStringLiteral("单据编号")},
        {QStringLiteral("ReceiptDate"), QStringLiteral("制单日期")},
        {QStringLiteral("Total"), QStringLiteral("应收")},
        {QStringLiteral("Discount"), QStringLiteral("减免")},
        {QStringLiteral("Actual"), QStringLiteral("实收")},
        {QStringLiteral("Prepay"), QStringLiteral("预付")},
        {QStringLiteral("Unpay"), QStringLiteral("未收")},
        {QStringLiteral("Grade"), QStringLiteral("班级")},
        {QStringLiteral("StudentName"), QStringLiteral("姓名")},
        {QStringLiteral("Term"), QStringLiteral("学期")},
        {QStringLiteral("Sex"), QStringLiteral("性别")},
        {QStringLiteral("InDate"), QStringLiteral("入园日期")},
        {QStringLiteral("FatherPhone"), QStringLiteral("父亲电话")},
        {QStringLiteral("MotherPhone"), QStringLiteral("母亲电话")},
        {QStringLiteral("Weixin"), QStringLiteral("微信")},
        {QStringLiteral("QQ"), QStringLiteral("QQ")},
        {QStringLiteral("Address"), QStringLiteral("住址")},
        {QStringLiteral("Item1"), QStringLiteral("保教费")},
        {QStringLiteral("Item2"), QStringLiteral("伙食费")},
        {QStringLiteral("Item3"), QStringLiteral("住宿费")},
        {QStringLiteral("Item4"), QStringLiteral("校车接送费")},
        {QStringLiteral("Item5"), QStringLiteral("园服费")},
        {QStringLiteral("Item6"), QStringLiteral("资料费")},
        {QStringLiteral("Item7"), QStringLiteral("生活用品费")},
        {QStringLiteral("Item8"), QStringLiteral("保险费")},
        {QStringLiteral("ChargeBegin"), QStringLiteral("收费开始日期")},
        {QStringLiteral("ChargeEnd"), QStringLiteral("收费结束日期")},
        {QStringLiteral("Paytype"), QStringLiteral("收款方式")},
        {QStringLiteral("Accountant"), QStringLiteral("会计")},
        {QStringLiteral("Payee"), QStringLiteral("收款人")},
        {QStringLiteral("Creator"), QStringLiteral("制单人")},
    };
}

// 9 columns, A to I: class, name, sex, date of entry, the parents' phones, WeChat, QQ and address.
inline QList<ImportColumn> PupilColumns() {
    return {
        {QStringLiteral("Grade"), QStringLiteral("班级")},
        {QStringLiteral("StudentName"), QStringLiteral("姓名")},
        {QStringLiteral("Sex"), QStringLiteral("性别")},
        {QStringLiteral("InDate"), QStringLiteral("入园日期")},
        {QStringLiteral("FatherPhone"), QStringLiteral("父亲电话")},
        {QStringLiteral("MotherPhone"), QStringLiteral("母亲电话")},
        {QStringLiteral("Weixin"), QStringLiteral("微信")},
        {QStringLiteral("QQ"), QStringLiteral("QQ")},
        {QStringLiteral("Address"), QStringLiteral("住址")},
    };
}

} // namespace ImportColumns
