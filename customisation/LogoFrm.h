#pragma once

#include "customisation/PictureFrm.h"

// "设置 Logo": the kindergarten's logo on the receipts (column Logo of tb_Translate).
class TfrmLogo : public TfrmPicture {
    Q_OBJECT

public:
    explicit TfrmLogo(QWidget* parent = nullptr);
};
