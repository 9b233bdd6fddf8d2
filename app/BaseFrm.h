#pragma once

#include <QDialog>

// The base of the program's small windows: Esc closes them. Opened from the main window they are shown
// without modality and kept (closing only hides them).
class TfrmBase : public QDialog {
    Q_OBJECT

public:
    explicit TfrmBase(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
