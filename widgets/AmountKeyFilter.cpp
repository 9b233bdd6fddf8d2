#include "widgets/AmountKeyFilter.h"

#include "helpers/MyHelper.h"

#include <QLineEdit>

AmountKeyFilter::AmountKeyFilter(QObject* parent) : QValidator(parent) {}

QValidator::State AmountKeyFilter::validate(QString& input, int&) const {
    // A box never holds a state in between: an edit either keeps the text typeable or does not happen. A
    // text the program put in that is not typeable may still be edited until it is (the box refuses only an
    // edit that makes an acceptable text unacceptable).
    return IsAmountInput(input) ? Acceptable : Invalid;
}

void AmountKeyFilter::Install(QLineEdit* box) {
    if (box)
        box->setValidator(new AmountKeyFilter(box));
}
