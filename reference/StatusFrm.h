#pragma once

#include "reference/BaseDataFrm.h"

// The list of receipt statuses. The receipt list's menu "修改单据状态为" offers these statuses: after each of
// the four buttons, whatever came of it, the window emits buttonDone() so that the menu is built again.
class TfrmStatus : public TfrmBaseData {
    Q_OBJECT

public:
    explicit TfrmStatus(QWidget* parent = nullptr);

signals:
    void buttonDone();

protected:
    void ButtonDone() override { emit buttonDone(); }
};
