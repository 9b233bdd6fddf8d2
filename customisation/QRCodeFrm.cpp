/*
 * Adds a second source to the picture window: the text in edtText becomes PNG bytes and passes
 * through TakePicture like a chosen file, so saving, deleting and refusals need no code here.
 */
#include "customisation/QRCodeFrm.h"

#include "customisation/Pictures.h"
#include "widgets/NamedControl.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

TfrmQRCode::TfrmQRCode(QWidget* parent)
    : TfrmPicture(QStringLiteral("QRCode"), QStringLiteral("设置二维码"), QStringLiteral("二维码"), parent) {
    setObjectName(QStringLiteral("frmQRCode"));
    edtText = MakeNamed<QLineEdit>("edtText", grpEdit);
    edtText->setPlaceholderText(QStringLiteral("付款链接或电话号码"));
    edtText->setToolTip(QStringLiteral("由这段文字生成二维码，按回车或“生成”后显示在预览中"));
    edtText->installEventFilter(this);
    btnMake = MakeNamed<QPushButton>("btnMake", QStringLiteral("生成"), grpEdit);
    btnMake->setAutoDefault(false);
    AddEditRow(QStringLiteral("文字"), edtText, btnMake);
    connect(btnMake, &QPushButton::clicked, this, &TfrmQRCode::btnMakeClick);
}

void TfrmQRCode::btnMakeClick() {
    TakePicture(Pictures::MakeQrCode(edtText->text()), QStringLiteral("（由文字生成）"),
                QStringLiteral("二维码已生成，按“保存”存入"));
}

// Enter must be consumed here: passed on, it would reach the default button "保存" and store the old
// preview instead of making the code. Other events go to the base filter, which needs them for
// clicks on Image1.
bool TfrmQRCode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnMakeClick();
            return true;
        }
    }
    return TfrmPicture::eventFilter(watched, event);
}
