#pragma once

#include "report/ReportTemplate.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace Report {
class DesignerDocument;
}

// The property panel of the designer: position and size in mm and every property of the selected items.
// It shows the anchor item (the first selected); a change applies to every selected item the property
// belongs to, as one undoable step (typing into one box merges into one step).
class DesignerProperties : public QWidget {
    Q_OBJECT

public:
    explicit DesignerProperties(Report::DesignerDocument* document, QWidget* parent = nullptr);

    // Shows the selection's values again (after a change, undo, or a new selection).
    void Refresh();
    // Puts the caret into the text box (double click on a text item).
    void FocusText();

    QLabel* lblName = nullptr;
    QGroupBox* grpGeometry = nullptr;
    QDoubleSpinBox* spnX = nullptr;
    QDoubleSpinBox* spnY = nullptr;
    QDoubleSpinBox* spnWidth = nullptr;
    QDoubleSpinBox* spnHeight = nullptr;
    QCheckBox* chkLocked = nullptr;
    QCheckBox* chkPrintable = nullptr;

    QGroupBox* grpText = nullptr;
    QPlainTextEdit* edtText = nullptr;
    QComboBox* cbbFontFamily = nullptr;
    QDoubleSpinBox* spnFontSize = nullptr;
    QCheckBox* chkBold = nullptr;
    QCheckBox* chkItalic = nullptr;
    QCheckBox* chkUnderline = nullptr;
    QToolButton* btnTextColor = nullptr;
    QComboBox* cbbHAlign = nullptr;
    QComboBox* cbbVAlign = nullptr;
    QCheckBox* chkWordWrap = nullptr;
    QCheckBox* chkShrink = nullptr;
    QCheckBox* chkHideIfEmpty = nullptr;
    QComboBox* cbbFormat = nullptr;
    QComboBox* cbbFormatPattern = nullptr;

    QGroupBox* grpFrame = nullptr;
    QCheckBox* chkFrameLeft = nullptr;
    QCheckBox* chkFrameTop = nullptr;
    QCheckBox* chkFrameRight = nullptr;
    QCheckBox* chkFrameBottom = nullptr;
    QDoubleSpinBox* spnFrameWidth = nullptr;
    QToolButton* btnFrameColor = nullptr;
    QToolButton* btnFill = nullptr;
    QCheckBox* chkNoFill = nullptr;

    QGroupBox* grpLine = nullptr;
    QDoubleSpinBox* spnLineWidth = nullptr;
    QComboBox* cbbLineStyle = nullptr;
    QToolButton* btnLineColor = nullptr;

    QGroupBox* grpImage = nullptr;
    QComboBox* cbbImageField = nullptr;
    QLabel* lblEmbedded = nullptr;
    QPushButton* btnEmbed = nullptr;
    QPushButton* btnClearPicture = nullptr;
    QCheckBox* chkKeepAspect = nullptr;

    QGroupBox* grpBarcode = nullptr;
    QComboBox* cbbSymbology = nullptr;
    QLineEdit* edtBarcodeData = nullptr;
    QCheckBox* chkBarcodeText = nullptr;

    QLabel* lblNothing = nullptr;

    // Embeds a picture file into the selected image items (the "嵌入图片…" button asks for the file).
    bool EmbedPicture(const QString& path);

private:
    using Applies = std::function<bool(const Report::ReportItem&)>;
    void Change(const QString& caption, int key, const Applies& applies,
                const std::function<void(Report::ReportItem&)>& change);
    void ChangeGeometry(int key, double value);
    void PickColor(QToolButton* button, const QString& caption, int key, bool alpha,
                   const std::function<QColor(const Report::ReportItem&)>& current,
                   const std::function<void(Report::ReportItem&, const QColor&)>& assign,
                   const Applies& applies);
    void Build();

    Report::DesignerDocument* m_document;
    bool m_refreshing = false;
};
