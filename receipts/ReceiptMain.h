#pragma once

#include <QString>

// The current receipt: one working copy of a receipt row shared by the editor, the history list, printing,
// statistics and import, plus the list's date-filter bounds (BeginDate, EndDate) and its selection
// (ReceiptNo: the receipt in focus or just saved; ReceiptNos: the ticked receipts as quoted SQL texts joined
// by ","). Every field is text, amounts included.

// The 212 fields in declaration order: X(name) for each.
// clang-format off
#define RECEIPT_MAIN_FIELDS(X) \
    X(Id) \
    X(Selected) \
    X(BeginDate) \
    X(EndDate) \
    X(ReceiptNos) \
    X(ReceiptNo) \
    X(ReceiptDate) \
    X(ChargeBegin) \
    X(ChargeEnd) \
    X(Term) \
    X(Paytype) \
    X(Accountant) \
    X(Payee) \
    X(Creator) \
    X(Item1) \
    X(Item1_8) \
    X(Item1_7) \
    X(Item1_6) \
    X(Item1_5) \
    X(Item1_4) \
    X(Item1_3) \
    X(Item1_2) \
    X(Item1_1) \
    X(Item2) \
    X(Item2_8) \
    X(Item2_7) \
    X(Item2_6) \
    X(Item2_5) \
    X(Item2_4) \
    X(Item2_3) \
    X(Item2_2) \
    X(Item2_1) \
    X(Item3) \
    X(Item3_8) \
    X(Item3_7) \
    X(Item3_6) \
    X(Item3_5) \
    X(Item3_4) \
    X(Item3_3) \
    X(Item3_2) \
    X(Item3_1) \
    X(Item4) \
    X(Item4_8) \
    X(Item4_7) \
    X(Item4_6) \
    X(Item4_5) \
    X(Item4_4) \
    X(Item4_3) \
    X(Item4_2) \
    X(Item4_1) \
    X(Item5) \
    X(Item5_8) \
    X(Item5_7) \
    X(Item5_6) \
    X(Item5_5) \
    X(Item5_4) \
    X(Item5_3) \
    X(Item5_2) \
    X(Item5_1) \
    X(Item6) \
    X(Item6_8) \
    X(Item6_7) \
    X(Item6_6) \
    X(Item6_5) \
    X(Item6_4) \
    X(Item6_3) \
    X(Item6_2) \
    X(Item6_1) \
    X(Item7) \
    X(Item7_8) \
    X(Item7_7) \
    X(Item7_6) \
    X(Item7_5) \
    X(Item7_4) \
    X(Item7_3) \
    X(Item7_2) \
    X(Item7_1) \
    X(Item8) \
    X(Item8_8) \
    X(Item8_7) \
    X(Item8_6) \
    X(Item8_5) \
    X(Item8_4) \
    X(Item8_3) \
    X(Item8_2) \
    X(Item8_1) \
    X(Total) \
    X(Total12) \
    X(Total11) \
    X(Total10) \
    X(Total9) \
    X(Total8) \
    X(Total7) \
    X(Total6) \
    X(Total5) \
    X(Total4) \
    X(Total3) \
    X(Total2) \
    X(Total1) \
    X(TotalBigTmp) \
    X(TotalBig) \
    X(TotalBig8) \
    X(TotalBig7) \
    X(TotalBig6) \
    X(TotalBig5) \
    X(TotalBig4) \
    X(TotalBig3) \
    X(TotalBig2) \
    X(TotalBig1) \
    X(Discount) \
    X(Discount12) \
    X(Discount11) \
    X(Discount10) \
    X(Discount9) \
    X(Discount8) \
    X(Discount7) \
    X(Discount6) \
    X(Discount5) \
    X(Discount4) \
    X(Discount3) \
    X(Discount2) \
    X(Discount1) \
    X(DiscountBigTmp) \
    X(DiscountBig) \
    X(DiscountBig8) \
    X(DiscountBig7) \
    X(DiscountBig6) \
    X(DiscountBig5) \
    X(DiscountBig4) \
    X(DiscountBig3) \
    X(DiscountBig2) \
    X(DiscountBig1) \
    X(Actual) \
    X(Actual12) \
    X(Actual11) \
    X(Actual10) \
    X(Actual9) \
    X(Actual8) \
    X(Actual7) \
    X(Actual6) \
    X(Actual5) \
    X(Actual4) \
    X(Actual3) \
    X(Actual2) \
    X(Actual1) \
    X(ActualBigTmp) \
    X(ActualBig) \
    X(ActualBig8) \
    X(ActualBig7) \
    X(ActualBig6) \
    X(ActualBig5) \
    X(ActualBig4) \
    X(ActualBig3) \
    X(ActualBig2) \
    X(ActualBig1) \
    X(Prepay) \
    X(Prepay12) \
    X(Prepay11) \
    X(Prepay10) \
    X(Prepay9) \
    X(Prepay8) \
    X(Prepay7) \
    X(Prepay6) \
    X(Prepay5) \
    X(Prepay4) \
    X(Prepay3) \
    X(Prepay2) \
    X(Prepay1) \
    X(PrepayBigTmp) \
    X(PrepayBig) \
    X(PrepayBig8) \
    X(PrepayBig7) \
    X(PrepayBig6) \
    X(PrepayBig5) \
    X(PrepayBig4) \
    X(PrepayBig3) \
    X(PrepayBig2) \
    X(PrepayBig1) \
    X(Unpay) \
    X(Unpay12) \
    X(Unpay11) \
    X(Unpay10) \
    X(Unpay9) \
    X(Unpay8) \
    X(Unpay7) \
    X(Unpay6) \
    X(Unpay5) \
    X(Unpay4) \
    X(Unpay3) \
    X(Unpay2) \
    X(Unpay1) \
    X(UnpayBigTmp) \
    X(UnpayBig) \
    X(UnpayBig8) \
    X(UnpayBig7) \
    X(UnpayBig6) \
    X(UnpayBig5) \
    X(UnpayBig4) \
    X(UnpayBig3) \
    X(UnpayBig2) \
    X(UnpayBig1) \
    X(PrintCount) \
    X(LastPrintMan) \
    X(LastPrintTime) \
    X(Status) \
    X(StatusEditCount) \
    X(LastStatusEditor) \
    X(LastStatusEditTime) \
    X(DataEditCount) \
    X(LastDataEditor) \
    X(LastDataEditTime) \
    X(VoidReason)
// clang-format on

struct TReceiptMain {
#define RECEIPT_MAIN_DECLARE(name) QString name;
    RECEIPT_MAIN_FIELDS(RECEIPT_MAIN_DECLARE)
#undef RECEIPT_MAIN_DECLARE
};

// The current pupil; the pupil columns of a receipt come from here.
struct TStudent {
    QString Id, Grade, StudentName, Sex, InDate, FatherPhone, MotherPhone, Weixin, QQ, Address;
};

// The one current receipt and the one current pupil of the program.
TReceiptMain& CurrentReceipt();
TStudent& CurrentStudent();
