/*
 * Leads the clerk through one calibration round: a page is printed, its readings are typed in, and
 * saving turns them into a new stored calibration. The printer name is shared by all steps and
 * follows the printer that really took the job. Printing also remembers which calibration was in
 * force, because the readings show the error left on top of that one. Saving and resetting both
 * end the round, so old readings are not combined with a newer calibration. The calculation and
 * the storage are done by the functions called here.
 */
#include "report/CalibrationFrm.h"

#include "helpers/ADOHelper.h"
#include "report/PrinterCalibration.h"
#include "report/ReportOutput.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Report;

namespace {

// The box starts at the nominal place, so a reading left untouched means no deviation at that
// mark. It has no parent until its form layout is added to the window's layout.
QDoubleSpinBox* ReadingBox(double nominal) {
    auto* box = new QDoubleSpinBox;
    // The range must come before the value: a QDoubleSpinBox ends at 99.99 by default and would
    // cut a nominal 190 or 277 down to that.
    box->setRange(0, 400);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(nominal);
    return box;
}

} // namespace

TfrmCalibration::TfrmCalibration(QWidget* parent) : QDialog(parent), m_printer(DefaultPrinterName()) {
    setWindowTitle(QStringLiteral("打印机校准"));
    auto* layout = new QVBoxLayout(this);
    lblPrinter =
        new QLabel(m_printer.isEmpty() ? QStringLiteral("打印机：未找到打印机，请先安装打印机并设为默认")
                                       : QStringLiteral("打印机：") + m_printer);
    layout->addWidget(lblPrinter);
    lblNote = new QLabel(
        QStringLiteral("1. 在默认打印机上打印校准页（A4）。\n"
                       "2. 用直尺量出各十字中心到纸张边缘的距离：左右十字量到左边缘，上下十字量到上边缘；"
                       "上下或左右两个十字读数不同时填平均值。\n"
                       "3. 填入读数后点“计算并保存”。以后在此打印机上打印的收据都会自动修正位置。"));
    lblNote->setWordWrap(true);
    layout->addWidget(lblNote);
    btnPrint = new QPushButton(QStringLiteral("打印校准页"));
    layout->addWidget(btnPrint, 0, Qt::AlignLeft);

    auto* form = new QFormLayout;
    spnLeft = ReadingBox(kMarkLeftMm);
    spnRight = ReadingBox(kMarkRightMm);
    spnTop = ReadingBox(kMarkTopMm);
    spnBottom = ReadingBox(kMarkBottomMm);
    form->addRow(QStringLiteral("左侧十字 X（应为 %1 mm）").arg(kMarkLeftMm), spnLeft);
    form->addRow(QStringLiteral("右侧十字 X（应为 %1 mm）").arg(kMarkRightMm), spnRight);
    form->addRow(QStringLiteral("上方十字 Y（应为 %1 mm）").arg(kMarkTopMm), spnTop);
    form->addRow(QStringLiteral("下方十字 Y（应为 %1 mm）").arg(kMarkBottomMm), spnBottom);
    layout->addLayout(form);

    lblStored = new QLabel;
    lblStored->setWordWrap(true);
    layout->addWidget(lblStored);
    lblMsg = new QLabel;
    lblMsg->setWordWrap(true);
    layout->addWidget(lblMsg);

    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("计算并保存"));
    btnReset = new QPushButton(QStringLiteral("恢复默认"));
    btnClose = new QPushButton(QStringLiteral("关闭"));
    btnSave->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnReset);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(btnPrint, &QPushButton::clicked, this, &TfrmCalibration::btnPrintClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmCalibration::btnSaveClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmCalibration::btnResetClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Without a printer there is no name to keep a calibration under, so the actions that need one
    // stay disabled.
    for (QPushButton* button : {btnPrint, btnSave, btnReset})
        button->setEnabled(!m_printer.isEmpty());
    ShowStored();
}

void TfrmCalibration::ShowStored() {
    lblStored->setText(m_printer.isEmpty()
                           ? QString()
                           : QStringLiteral("当前校准：") + DescribeCalibration(CalibrationFor(m_printer)));
}

bool TfrmCalibration::btnPrintClick() {
    PrintJob job;
    job.title = QStringLiteral("打印机校准页");
    job.pages = {CalibrationPage(m_printer)};
    const PrintOutcome outcome = Printer().Print(job);
    if (!outcome.ok) {
        // Cancelling is the user's own choice and ends without a message.
        if (!outcome.cancelled)
            ShowError(outcome.error.isEmpty() ? QStringLiteral("校准页没有打印出来。") : outcome.error);
        return false;
    }
    if (!outcome.printerName.isEmpty() && outcome.printerName != m_printer) {
        // The job went to another printer than the one named: its readings belong to that one.
        m_printer = outcome.printerName;
        lblPrinter->setText(QStringLiteral("打印机：") + m_printer);
        ShowStored();
    }
    // Every print goes through the printer's stored calibration, the test page too: the readings show the
    // printer's error on top of it.
    m_printed = true;
    // Read only now that m_printer is settled, so it belongs to the printer that holds the page.
    m_appliedAtPrint = CalibrationFor(m_printer);
    lblMsg->setText(QStringLiteral("提示: 校准页已送往打印机，请量好后填入读数"));
    return true;
}

bool TfrmCalibration::btnSaveClick() {
    // Two marks on an axis tell a shift from a stretch: 21 and 191 for nominal 20 and 190 keep the
    // distance of 170 mm, while 20 and 191 make it 171 mm.
    const AxisReading x{kMarkLeftMm, kMarkRightMm, spnLeft->value(), spnRight->value()};
    const AxisReading y{kMarkTopMm, kMarkBottomMm, spnTop->value(), spnBottom->value()};
    // With no page printed in this round, the readings are taken to come from a page printed with
    // what is stored now.
    const Calibration applied = m_printed ? m_appliedAtPrint : CalibrationFor(m_printer);
    QString error;
    const std::optional<Calibration> calibration = ComputeCalibration(x, y, applied, &error);
    // Nothing is stored and the readings stay in their boxes, so that one wrong number can be
    // corrected and saved again.
    if (!calibration) {
        ShowError(error);
        return false;
    }
    SetCalibrationFor(m_printer, *calibration);
    // The readings now describe an older state: a new round starts from the new values.
    m_printed = false;
    // Back at the nominal values, a second click on save finds no deviation instead of correcting
    // the same error twice.
    for (auto [box, nominal] : {std::pair{spnLeft, kMarkLeftMm}, std::pair{spnRight, kMarkRightMm},
                                std::pair{spnTop, kMarkTopMm}, std::pair{spnBottom, kMarkBottomMm}})
        box->setValue(nominal);
    ShowStored();
    lblMsg->setText(QStringLiteral("提示: 校准已保存。可再打印一张校准页核对"));
    return true;
}

void TfrmCalibration::btnResetClick() {
    // A default Calibration stands for no correction; a later save without a new page starts from
    // it.
    SetCalibrationFor(m_printer, Calibration());
    m_printed = false;
    ShowStored();
    lblMsg->setText(QStringLiteral("提示: 已恢复默认（不校准）"));
}
