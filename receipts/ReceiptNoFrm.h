#pragma once

#include "app/BaseFrm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The numbering settings (the row of tb_ReceiptNO): prefix, date pattern, start number, width and the
// daily restart, with a preview of the number they give now. Shown without modality, made once and kept.
//
// After a save the dialog emits saved(); whoever makes the dialog connects it so that the receipt editor
// shows the next number at once, as the main window does:
//     connect(form, &TfrmReceiptNo::saved, m_edit, &TfrmEdit::ShowNextReceiptNo);
class TfrmReceiptNo : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmReceiptNo(QWidget* parent = nullptr);

    QLabel* lblNote = nullptr;
    QLabel* lblCustomText = nullptr;
    QLineEdit* edtCustomText = nullptr;
    QLabel* lblFormatDate = nullptr;
    QComboBox* cbbFormatDate = nullptr;
    QLabel* lblCurrNum = nullptr;
    QLineEdit* edtCurrNum = nullptr;
    QLabel* lblNumLong = nullptr;
    QLineEdit* edtNumLong = nullptr;
    QCheckBox* chkOverAgain = nullptr;
    QLabel* lblPreviewCaption = nullptr;
    QLabel* lblPreview = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnSave = nullptr;

    // The six offered date patterns, the first one the default.
    static const QStringList& DatePatterns();

    // Fills the boxes from the stored settings.
    void LoadReceiptNo();
    // Shows the number the boxes give now in lblPreview.
    void RefreshPreview();
    // "保存" / Enter.
    void btnSaveClick();
    // Checks the width box after every change: save is possible only with a width of 2 to 12.
    void edtNumLongChange();

signals:
    // The settings were stored.
    void saved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Why the width box cannot be saved (named by its caption as shown); empty text when it can.
    QString WidthMessage() const;

    // What the last preview used, kept while a number box holds something that is not a whole number.
    int m_previewStart = 1;
    int m_previewWidth = 4;
};
