#pragma once

#include "reference/BaseDataFrm.h"

// The payees (收款人) the receipt editor offers for the signature line.
class TfrmPayee : public TfrmBaseData {
    Q_OBJECT

public:
    explicit TfrmPayee(QWidget* parent = nullptr);
};
