#pragma once

#include "customisation/PictureFrm.h"

// "设置二维码": the QR code on the receipts (column QRCode of tb_Translate), chosen as a picture file or
// made from a text (a payment link, a phone number): "生成" shows the code in the preview, "保存" stores it
// as PNG. Enter in the text box makes the code; elsewhere it saves.
class TfrmQRCode : public TfrmPicture {
    Q_OBJECT

public:
    explicit TfrmQRCode(QWidget* parent = nullptr);

    QLineEdit* edtText = nullptr;
    QPushButton* btnMake = nullptr;

    // "生成".
    void btnMakeClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
