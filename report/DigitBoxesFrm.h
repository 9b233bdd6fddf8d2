#pragma once

#include "report/TemplateEditing.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

// The digit-box helper: lays out a row of one-character text boxes for the digit columns of an amount
// (e.g. Total8 … Total1), the highest place on the left, one box every pitch mm, to fill the boxes of a
// pre-printed form.
class TfrmDigitBoxes : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDigitBoxes(QWidget* parent = nullptr);

    // Starts from the row given (e.g. the last one used, placed near the selection).
    void SetRow(const Report::DigitBoxRow& boxes);
    Report::DigitBoxRow Row() const;

    QComboBox* cbbColumns = nullptr;
    QSpinBox* spnCount = nullptr;
    QDoubleSpinBox* spnX = nullptr;
    QDoubleSpinBox* spnY = nullptr;
    QDoubleSpinBox* spnWidth = nullptr;
    QDoubleSpinBox* spnHeight = nullptr;
    QDoubleSpinBox* spnPitch = nullptr;
    QDoubleSpinBox* spnFontSize = nullptr;
    QCheckBox* chkFrame = nullptr;
    QLabel* lblSummary = nullptr;
    QDialogButtonBox* buttons = nullptr;

private:
    void UpdateSummary();
};
