/*
 * Builds the crosshair test page and turns the ruler readings taken from it into an offset and a
 * scale per axis. CalibrationMarksMm supplies the positions that are both drawn and printed in the
 * labels, so drawing and labels cannot drift apart. ComputeCalibration solves X and Y
 * independently through SolveAxis, on top of the calibration already in force, and gives a result
 * only when both axes pass.
 */
#include "report/PrinterCalibration.h"

#include <QPrinterInfo>

#include <cmath>

namespace Report {

namespace {

constexpr double kArmMm = 8; // half the length of a crosshair's lines
constexpr double kMaxScaleError = 0.05;
constexpr double kMaxOffsetMm = 30;

std::function<QString()>& PrinterNameSource() {
    static std::function<QString()> source;
    return source;
}

// The rectangle's two corners carry the start and end points, so its width or height may be zero
// or negative.
DrawStep Line(const QPointF& from, const QPointF& to, double widthMm = 0.15) {
    DrawStep step;
    step.kind = DrawStep::Kind::Line;
    step.rectMm = QRectF(from, to);
    step.lineWidthMm = widthMm;
    step.lineColor = Qt::black;
    return step;
}

DrawStep Text(const QRectF& rectMm, const QString& text, double sizePt, HAlign align = HAlign::Left,
              bool bold = false) {
    DrawStep step;
    step.kind = DrawStep::Kind::Text;
    step.rectMm = rectMm;
    step.text = text;
    // A fresh template supplies the default family, so the page uses the same default as receipts.
    step.font.family = ReportTemplate().defaultFont.family;
    step.font.sizePt = sizePt;
    step.font.bold = bold;
    step.color = Qt::black;
    step.hAlign = align;
    step.wordWrap = true;
    return step;
}

QString Mm(double value) {
    return QString::number(value, 'f', 0);
}

// Checks one axis and computes its scale and offset; false with a message naming the axis.
bool SolveAxis(const AxisReading& r, double appliedScale, double appliedOffset, const QString& axis,
               double* scale, double* offset, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = axis + QStringLiteral("的读数不合理：") + why;
        return false;
    };
    // Equal nominal positions would divide by zero below, and NaN has to be stopped here because
    // it compares false in every later range check.
    if (r.nominal2 == r.nominal1 || !std::isfinite(r.measured1) || !std::isfinite(r.measured2))
        return fail(QStringLiteral("缺少读数。"));
    // Marks at 20 and 190 read as 20.5 and 192.2 give a = 171.7 / 170 = 1.01 and b = 20.5 - 20.2 =
    // 0.3. With nothing applied yet, the scale becomes 0.9901 and the offset -0.297 mm.
    const double a = (r.measured2 - r.measured1) / (r.nominal2 - r.nominal1);
    if (a <= 0)
        return fail(QStringLiteral("两个十字的读数顺序颠倒了。"));
    // The limit is on what the paper shows, applied scale included: 5 % of the 170 mm between the
    // X marks is 8.5 mm.
    if (std::abs(a - 1) > kMaxScaleError)
        return fail(QStringLiteral("两个十字的间距与应有的 %1 mm 相差超过 5%，请重新量一次。")
                        .arg(Mm(std::abs(r.nominal2 - r.nominal1))));
    const double b = r.measured1 - a * r.nominal1;
    *scale = appliedScale / a;
    *offset = appliedOffset - b * appliedScale / a;
    // Tests the resulting total offset, not just its change. The outputs are already written at
    // this point, so a caller must ignore them on false.
    if (std::abs(*offset) > kMaxOffsetMm)
        return fail(QStringLiteral("偏移超过 %1 mm，请检查是否量错了边。").arg(Mm(kMaxOffsetMm)));
    return true;
}

} // namespace

QList<QPointF> CalibrationMarksMm() {
    return {{kMarkLeftMm, kMarkTopMm},
            {kMarkRightMm, kMarkTopMm},
            {kMarkLeftMm, kMarkBottomMm},
            {kMarkRightMm, kMarkBottomMm}};
}

DrawPage CalibrationPage(const QString& printerName) {
    DrawPage page;
    page.sizeMm = QSizeF(210, 297);
    for (const QPointF& mark : CalibrationMarksMm()) {
        page.steps.append(Line(mark - QPointF(kArmMm, 0), mark + QPointF(kArmMm, 0)));
        page.steps.append(Line(mark - QPointF(0, kArmMm), mark + QPointF(0, kArmMm)));
        // Labels sit on the inner side of their crosshair: at x = 20 the box runs from 22 to 82,
        // at x = 190 from 128 to 188 with the text right-aligned.
        const bool left = mark.x() < 105;
        const bool top = mark.y() < 148;
        const QRectF label(left ? mark.x() + 2 : mark.x() - 62, top ? mark.y() + 2 : mark.y() - 7, 60, 5);
        page.steps.append(Text(label, QStringLiteral("X = %1 mm，Y = %2 mm").arg(Mm(mark.x()), Mm(mark.y())),
                               9, left ? HAlign::Left : HAlign::Right));
    }
    page.steps.append(
        Text(QRectF(30, 45, 150, 10), QStringLiteral("打印机校准页"), 18, HAlign::Center, true));
    QString note = QStringLiteral(
        "请用直尺量出每个十字的中心到纸张边缘的距离：左右两个十字量到纸的左边缘（X），上下两个十字量到纸的上"
        "边缘（Y），"
        "把读数（毫米，可读到 0.5 mm）填入校准窗口并保存。上下或左右两个十字的读数不一样时，填两者的平均值。"
        "保存后，此打印机打印的每一张收据都会按读数自动修正位置。");
    if (!printerName.isEmpty())
        note += QStringLiteral("\n\n打印机：") + printerName;
    page.steps.append(Text(QRectF(30, 65, 150, 50), note, 11));
    // A scale bar of 100 mm with a tick every 10 mm, to check the scale by eye.
    const double barLeft = 55, barY = 150;
    page.steps.append(Line(QPointF(barLeft, barY), QPointF(barLeft + 100, barY), 0.2));
    for (int i = 0; i <= 10; ++i) {
        // Ticks 0, 5 and 10 are 4 mm high, the others 2 mm.
        const double x = barLeft + i * 10;
        page.steps.append(Line(QPointF(x, barY - (i % 5 == 0 ? 4 : 2)), QPointF(x, barY), 0.2));
    }
    page.steps.append(Text(QRectF(barLeft, barY + 2, 100, 6), QStringLiteral("100 mm"), 9, HAlign::Center));
    return page;
}

std::optional<Calibration> ComputeCalibration(const AxisReading& x, const AxisReading& y,
                                              const Calibration& applied, QString* error) {
    // X is solved first and a failure there skips Y, so the message names one axis only. The
    // half-filled result is dropped.
    Calibration result;
    if (!SolveAxis(x, applied.scaleX, applied.offsetXMm, QStringLiteral("横向（X）"), &result.scaleX,
                   &result.offsetXMm, error) ||
        !SolveAxis(y, applied.scaleY, applied.offsetYMm, QStringLiteral("纵向（Y）"), &result.scaleY,
                   &result.offsetYMm, error))
        return std::nullopt;
    return result;
}

QString DescribeCalibration(const Calibration& c) {
    if (c.IsIdentity())
        return QStringLiteral("未校准（按原样打印）");
    return QStringLiteral("X 偏移 %1 mm，Y 偏移 %2 mm，X 比例 %3，Y 比例 %4")
        .arg(QString::number(c.offsetXMm, 'f', 2), QString::number(c.offsetYMm, 'f', 2),
             QString::number(c.scaleX, 'f', 4), QString::number(c.scaleY, 'f', 4));
}

QString DefaultPrinterName() {
    // An empty source function means the system is asked, so setting an empty one restores the
    // normal behaviour.
    if (PrinterNameSource())
        return PrinterNameSource()();
    return QPrinterInfo::defaultPrinterName();
}

void SetDefaultPrinterNameSource(std::function<QString()> source) {
    PrinterNameSource() = std::move(source);
}

} // namespace Report
