/*
 * Takes the help button off the title bar and sends an unmodified Esc through close(), leaving
 * other keys to QDialog.
 */
#include "app/BaseFrm.h"

#include <QKeyEvent>

TfrmBase::TfrmBase(QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void TfrmBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
