#pragma once

#include "app/BaseFrm.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "修改文字": the text in use of one caption of the receipt editor, opened by a double-click on it. The text
// may run over several lines; it is stored as typed, line breaks included. After a save it emits textSaved(),
// upon which the main window puts the texts on itself, the receipt list and the editor again. Made once and
// shown without modality; Esc and "关闭" close it, Ctrl+S saves.
class TfrmEditTranslate : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmEditTranslate(QWidget* parent = nullptr);

    // Takes the caption to change: its column of tb_Translate and the text it shows. Unsaved changes to
    // another text are given up only when the clerk agrees; false when he keeps them.
    bool EditText(const QString& field, const QString& text);
    // The column being changed.
    QString Field() const;

    // "保存" / Ctrl+S.
    void btnSaveClick();
    void btnCloseClick();

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lblField = nullptr; // hidden: the column name
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    void textSaved(const QString& field);

protected:
    void showEvent(QShowEvent* event) override;
};
