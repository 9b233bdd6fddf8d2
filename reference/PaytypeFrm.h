#pragma once

#include "reference/BaseDataFrm.h"

// The payment methods (收款方式) the receipt editor offers for ticking.
class TfrmPaytype : public TfrmBaseData {
    Q_OBJECT

public:
    explicit TfrmPaytype(QWidget* parent = nullptr);
};
