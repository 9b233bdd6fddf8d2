#pragma once

#include "reference/BaseDataFrm.h"

// The accountants (会计) the receipt editor offers for the signature line.
class TfrmAccountant : public TfrmBaseData {
    Q_OBJECT

public:
    explicit TfrmAccountant(QWidget* parent = nullptr);
};
