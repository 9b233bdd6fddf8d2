/*
 * Binds the shared picture window to the column Logo of tb_Translate.
 */
#include "customisation/LogoFrm.h"

TfrmLogo::TfrmLogo(QWidget* parent)
    : TfrmPicture(QStringLiteral("Logo"), QStringLiteral("设置 Logo"), QStringLiteral("Logo"), parent) {
    setObjectName(QStringLiteral("frmLogo"));
}
