#pragma once

#include "app/BaseFrm.h"

#include <QByteArray>

class QImage;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Pictures {
struct Picture;
}

// A picture column of tb_Translate set by a clerk: the picture stored, shown in the preview; "选择" (or a
// click on the preview) takes a JPEG or PNG file, "保存" stores the picture shown in every row, "删除"
// empties the column after a question. The logo window and the QR-code window are this window with another
// column and caption. Each time it is shown the preview is read again from the database.
class TfrmPicture : public TfrmBase {
    Q_OBJECT

public:
    // column: "Logo" or "QRCode"; caption: the window title; what: the picture's name in the messages
    // ("Logo", "二维码").
    TfrmPicture(const QString& column, const QString& caption, const QString& what,
                QWidget* parent = nullptr);

    QGroupBox* grpPreview = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* grpEdit = nullptr;
    QLineEdit* edtPic = nullptr;
    QPushButton* btnSelect = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnDelete = nullptr;

    QString Column() const { return m_column; }
    // The bytes "保存" stores: those of the picture in the preview (empty when it shows none).
    QByteArray PictureBytes() const { return m_bytes; }

    // Reads the stored picture into the preview.
    void FormShow();
    // "选择" and a click on the preview: the file dialog, then the file's picture into the preview.
    void btnSelectClick();
    // "保存" / Enter.
    void btnSaveClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A row of the group "编辑" below the file field, for the windows built on this one: a caption, a field
    // and its button. The row goes between the file field and the message line, in the Tab order after
    // "选择".
    void AddEditRow(const QString& caption, QWidget* field, QWidget* button);
    // A picture accepted into the preview (to be stored by "保存"), or the reason it was refused in the
    // message line with the preview left as it was. source is what the file field shows.
    void TakePicture(const Pictures::Picture& picture, const QString& source, const QString& done);
    void SetMessage(const QString& text);

private:
    void ShowImage(const QImage& image);

    QString m_column;
    QString m_what;
    QByteArray m_bytes;
    QGridLayout* m_editRows = nullptr;
    QWidget* m_lastInTabOrder = nullptr;
};
