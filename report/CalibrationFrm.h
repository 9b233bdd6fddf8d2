#pragma once

#include "report/ReportPainter.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

// Printer calibration: prints a test page with crosshairs at known places on the default printer, takes
// what the clerk's ruler shows for them, and stores the X/Y offset and scale that correct the printer
// (per printer, in the settings; every later print on that printer applies them). Shows the stored values
// and resets them.
class TfrmCalibration : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCalibration(QWidget* parent = nullptr);

    const QString& PrinterName() const { return m_printer; }

    // "打印校准页".
    bool btnPrintClick();
    // "计算并保存": false (and a message) for readings that cannot be right.
    bool btnSaveClick();
    // "恢复默认": the printer prints without correction again.
    void btnResetClick();

    QLabel* lblPrinter = nullptr;
    QLabel* lblNote = nullptr;
    QPushButton* btnPrint = nullptr;
    QDoubleSpinBox* spnLeft = nullptr;   // X of the left crosshairs (nominal 20 mm)
    QDoubleSpinBox* spnRight = nullptr;  // X of the right crosshairs (nominal 190 mm)
    QDoubleSpinBox* spnTop = nullptr;    // Y of the top crosshairs (nominal 20 mm)
    QDoubleSpinBox* spnBottom = nullptr; // Y of the bottom crosshairs (nominal 277 mm)
    QLabel* lblStored = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void ShowStored();

    QString m_printer;
    // The calibration in force when the test page was printed here (the stored one otherwise).
    bool m_printed = false;
    Report::Calibration m_appliedAtPrint;
};
