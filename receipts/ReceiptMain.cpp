/*
 * Holds the shared receipt and pupil as function-local statics, built empty on first use and
 * handed out by reference, so a change by one caller is seen by all.
 */
#include "receipts/ReceiptMain.h"

TReceiptMain& CurrentReceipt() {
    static TReceiptMain receipt;
    return receipt;
}

TStudent& CurrentStudent() {
    static TStudent student;
    return student;
}
