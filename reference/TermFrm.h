#pragma once

#include "reference/BaseDataFrm.h"

// The terms (学期) the receipt editor offers.
class TfrmTerm : public TfrmBaseData {
    Q_OBJECT

public:
    explicit TfrmTerm(QWidget* parent = nullptr);
};
