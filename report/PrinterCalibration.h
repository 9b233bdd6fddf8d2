#pragma once

#include "report/ReportLayout.h"
#include "report/ReportPainter.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

// Printer calibration: a test page with crosshairs at known places, and the offset and scale per axis that
// make the printer put a mark at x mm where the template says x mm.
namespace Report {

// The crosshairs of the test page, on A4 portrait: left/right at x = 20 / 190 mm, top/bottom at
// y = 20 / 277 mm.
constexpr double kMarkLeftMm = 20;
constexpr double kMarkRightMm = 190;
constexpr double kMarkTopMm = 20;
constexpr double kMarkBottomMm = 277;
QList<QPointF> CalibrationMarksMm();

// The test page: four labelled crosshairs, a 100 mm scale bar and a short instruction, for the named
// printer.
DrawPage CalibrationPage(const QString& printerName);

// What the ruler shows on one axis for two marks of known nominal position.
struct AxisReading {
    double nominal1 = 0;
    double nominal2 = 0;
    double measured1 = 0;
    double measured2 = 0;
};

// The calibration to store after reading the test page. applied is the calibration that was in force
// when the page was printed (the stored one: every print goes through it).
//
// Per axis, the page was printed through the applied calibration (x ↦ s·x + o) and then the printer's
// own error (u ↦ a·u + b), so the ruler shows m = a·(s·n + o) + b = A·n + B with
//     A = (m2 − m1) / (n2 − n1),   B = m1 − A·n1.
// The new calibration must undo the printer's error (its inverse, not the error itself): a·(s'·x + o') + b
// = x for every x, so
//     s' = 1/a = s / A,            o' = −b/a = o − B·s / A        (a = A/s, b = B − A·o/s).
// With nothing applied yet (s = 1, o = 0) that is s' = 1/A, o' = −B/A: a printer that prints 1 mm too far
// right gets the offset −1 mm.
//
// Readings that cannot come from a working printer (marks in the wrong order, a scale off by more than
// 5 %, an offset beyond 30 mm) give nothing and a message in *error.
std::optional<Calibration> ComputeCalibration(const AxisReading& x, const AxisReading& y,
                                              const Calibration& applied, QString* error = nullptr);

// "X 偏移 -1.00 mm，Y 偏移 0.50 mm，X 比例 1.0000，Y 比例 0.9980" (or "未校准" for the identity).
QString DescribeCalibration(const Calibration& calibration);

// The name of the system's default printer (empty when none is installed); tests replace the source.
QString DefaultPrinterName();
void SetDefaultPrinterNameSource(std::function<QString()> source);

} // namespace Report
