/*
 * Checks the printer calibration from the arithmetic up to the dialog. A simulated printer error
 * turns the marks of the test page into ruler readings, ComputeCalibration turns those into
 * offsets and scales, and printing through the result must put points back where they were meant
 * to be. The dialog tests replace the printer and the source of the default printer's name for the
 * whole program, so they put both back before they end.
 */
#include "report/CalibrationFrm.h"
#include "report/PrinterCalibration.h"
#include "report/ReportOutput.h"
#include "support/ScriptedPrompt.h"
#include "support/TestFolder.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Report;

namespace {

// A printer that puts a mark meant for u mm at a·u + b mm (per axis).
struct PrinterError {
    // Slope and shift for each axis; the defaults describe an exact printer.
    double ax = 1, bx = 0, ay = 1, by = 0;
    QPointF Print(const QPointF& u) const { return {ax * u.x() + bx, ay * u.y() + by}; }
};

// What the ruler shows for the test page printed through `applied` on that printer.
void Read(const PrinterError& printer, const Calibration& applied, AxisReading* x, AxisReading* y) {
    // The calibration acts first and the printer's error second, as on paper. With an applied
    // offset of -1 and a printer shift of 1.5, a mark meant for 20 mm is read at 20.5 mm.
    const QPointF topLeft = printer.Print(applied.Transform().map(QPointF(kMarkLeftMm, kMarkTopMm)));
    // Two opposite corners are enough: they give two points on each axis, and a scale and an
    // offset follow from two points.
    const QPointF bottomRight = printer.Print(applied.Transform().map(QPointF(kMarkRightMm, kMarkBottomMm)));
    *x = {kMarkLeftMm, kMarkRightMm, topLeft.x(), bottomRight.x()};
    *y = {kMarkTopMm, kMarkBottomMm, topLeft.y(), bottomRight.y()};
}

// Keeps the jobs it is given and answers with a preset outcome, so a test can look at the printed
// pages and play a failure by assigning another outcome.
class RecordingPrinter final : public ReportPrinter {
public:
    PrintOutcome Print(const PrintJob& job) override {
        jobs.append(job);
        return outcome;
    }
    QList<PrintJob> jobs;
    PrintOutcome outcome{true, false, QString(), QStringLiteral("办公室打印机")};
};

} // namespace

// addColumn and QFETCH carry these types in a QVariant, which needs them declared as metatypes.
// The macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(Report::Calibration)
Q_DECLARE_METATYPE(Report::AxisReading)

class TestCalibration : public QObject {
    Q_OBJECT

private slots:
    // The stored values undo the printer's error: printed through them, every point lands where the
    // template puts it. A second round starts from the calibration in force and refines it.
    void storedCalibrationUndoesThePrinterError_data() {
        QTest::addColumn<double>("ax");
        QTest::addColumn<double>("bx");
        QTest::addColumn<double>("ay");
        QTest::addColumn<double>("by");
        QTest::addColumn<Calibration>("applied");
        QTest::addColumn<Calibration>("expected");
        QTest::newRow("exact printer") << 1.0 << 0.0 << 1.0 << 0.0 << Calibration() << Calibration();
        QTest::newRow("1.5 mm right, 0.5 mm down")
            << 1.0 << 1.5 << 1.0 << 0.5 << Calibration() << Calibration{-1.5, -0.5, 1, 1};
        QTest::newRow("0.5 % too wide")
            << 1.005 << 0.0 << 1.0 << 0.0 << Calibration() << Calibration{0, 0, 1 / 1.005, 1};
        // The result has to solve a * (scale * u + offset) + b = u, which gives scale = 1 / a and
        // offset = -b / a. For X that is 1 / 0.99 and -2 / 0.99, for Y 1 / 1.01 and 1 / 1.01.
        QTest::newRow("shrunk and shifted") << 0.99 << 2.0 << 1.01 << -1.0 << Calibration()
                                            << Calibration{-2 / 0.99, 1 / 1.01, 1 / 0.99, 1 / 1.01};
        // The page printed with -1.0 still reads 0.5 mm too far right, and the old offset and the
        // new correction add up to -1.5.
        QTest::newRow("second round")
            << 1.0 << 1.5 << 1.0 << 0.0 << Calibration{-1.0, 0, 1, 1} << Calibration{-1.5, 0, 1, 1};
        // The expected values contain no trace of the applied 1.01: whatever calibration the page
        // was printed with, the result is the full inverse of the printer's error.
        QTest::newRow("second round with scale") << 0.98 << 1.0 << 1.0 << 0.0 << Calibration{-1.0, 0, 1.01, 1}
                                                 << Calibration{-1 / 0.98, 0, 1 / 0.98, 1};
    }
    void storedCalibrationUndoesThePrinterError() {
        QFETCH(double, ax);
        QFETCH(double, bx);
        QFETCH(double, ay);
        QFETCH(double, by);
        QFETCH(Calibration, applied);
        QFETCH(Calibration, expected);
        const PrinterError printer{ax, bx, ay, by};
        AxisReading x, y;
        Read(printer, applied, &x, &y);
        QString error;
        // Needs the same calibration the page was printed through; with another one the readings
        // would be corrected twice or too little.
        const std::optional<Calibration> result = ComputeCalibration(x, y, applied, &error);
        QVERIFY2(result, qPrintable(error));
        QVERIFY(qAbs(result->offsetXMm - expected.offsetXMm) < 1e-9);
        QVERIFY(qAbs(result->offsetYMm - expected.offsetYMm) < 1e-9);
        QVERIFY(qAbs(result->scaleX - expected.scaleX) < 1e-9);
        QVERIFY(qAbs(result->scaleY - expected.scaleY) < 1e-9);
        // The marks are the points the calibration was worked out from, so others are added: the
        // page corner, the middle of an A4 page, and a point beyond the A4 width, where an error
        // in the scale would show most.
        const QList<QPointF> points = CalibrationMarksMm() + QList<QPointF>{{0, 0}, {105, 148.5}, {241, 93}};
        for (const QPointF& nominal : points) {
            const QPointF onPaper = printer.Print(result->Transform().map(nominal));
            QVERIFY2(qAbs(onPaper.x() - nominal.x()) < 1e-9 && qAbs(onPaper.y() - nominal.y()) < 1e-9,
                     qPrintable(QStringLiteral("(%1, %2) lands at (%3, %4)")
                                    .arg(nominal.x())
                                    .arg(nominal.y())
                                    .arg(onPaper.x())
                                    .arg(onPaper.y())));
        }
    }

    void readingsThatCannotBeRightAreRefused_data() {
        QTest::addColumn<AxisReading>("x");
        QTest::addColumn<AxisReading>("y");
        QTest::addColumn<QString>("message");
        // The first two numbers are where the marks are meant to be, the last two where they were
        // measured.
        const AxisReading goodX{20, 190, 20, 190}, goodY{20, 277, 20, 277};
        // The measured span runs from 190 back to 20, which would mean a scale of -1.
        QTest::newRow("left and right swapped") << AxisReading{20, 190, 190, 20} << goodY << "横向（X）";
        // 280 mm measured where 257 mm were meant, a scale of about 1.09.
        QTest::newRow("scale 10 % off") << goodX << AxisReading{20, 277, 20, 300} << "纵向（Y）";
        // The span of 170 mm is right, so the scale is 1 and only the shift of 40 mm gives the
        // mistake away.
        QTest::newRow("offset from the wrong edge") << AxisReading{20, 190, 60, 230} << goodY << "偏移超过";
    }
    void readingsThatCannotBeRightAreRefused() {
        QFETCH(AxisReading, x);
        QFETCH(AxisReading, y);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!ComputeCalibration(x, y, Calibration(), &error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // The test page: a crosshair through each mark (a horizontal and a vertical line crossing there), each
    // labelled with its position, on an A4 page.
    void testPageHasCrosshairsAtTheMarks() {
        const DrawPage page = CalibrationPage(QStringLiteral("办公室打印机"));
        QCOMPARE(page.sizeMm, QSizeF(210, 297));
        for (const QPointF& mark : CalibrationMarksMm()) {
            bool horizontal = false, vertical = false, label = false;
            for (const DrawStep& step : page.steps) {
                // A line drawn leftwards or upwards has a negative width or height; normalized,
                // left is below right and top below bottom, as the comparisons need.
                const QRectF r = step.rectMm.normalized();
                // Strictly less and greater: the mark must lie inside the line, so a line that
                // merely starts at the mark does not count as half a crosshair.
                if (step.kind == DrawStep::Kind::Line && r.height() == 0 && r.top() == mark.y() &&
                    r.left() < mark.x() && r.right() > mark.x())
                    horizontal = true;
                if (step.kind == DrawStep::Kind::Line && r.width() == 0 && r.left() == mark.x() &&
                    r.top() < mark.y() && r.bottom() > mark.y())
                    vertical = true;
                if (step.kind == DrawStep::Kind::Text &&
                    step.text.contains(QStringLiteral("X = %1 mm，Y = %2 mm").arg(mark.x()).arg(mark.y())))
                    label = true;
            }
            QVERIFY(horizontal && vertical && label);
        }
        QVERIFY(std::any_of(page.steps.cbegin(), page.steps.cend(), [](const DrawStep& s) {
            return s.text.contains(QStringLiteral("办公室打印机"));
        }));
    }

    // The dialog prints the page on the default printer, stores what the readings give for that printer,
    // shows it, and resets it.
    void dialogStoresPerPrinter() {
        TestFolder folder;
        ScriptedPrompt prompt;
        RecordingPrinter printer;
        // The printer is a local object, so this pointer must not stay set once the test returns;
        // the end of the test clears it.
        SetPrinter(&printer);
        SetDefaultPrinterNameSource([] { return QStringLiteral("办公室打印机"); });
        SetCalibrationFor(QStringLiteral("办公室打印机"), Calibration());
        // A second printer with values of its own, to show that saving for the first leaves it
        // alone.
        SetCalibrationFor(QStringLiteral("另一台"), Calibration{2, 2, 1, 1});

        TfrmCalibration form;
        QVERIFY(form.lblPrinter->text().contains(QStringLiteral("办公室打印机")));
        QVERIFY(form.btnSave->isDefault());
        QVERIFY(form.btnPrintClick());
        QCOMPARE(printer.jobs.size(), 1);
        QCOMPARE(printer.jobs[0].pages.size(), 1);
        QCOMPARE(printer.jobs[0].pages[0].sizeMm, QSizeF(210, 297));

        // The printer puts everything 1.5 mm right and 1 mm up.
        form.spnLeft->setValue(21.5);
        form.spnRight->setValue(191.5);
        form.spnTop->setValue(19);
        form.spnBottom->setValue(276);
        QVERIFY(form.btnSaveClick());
        // Both marks of an axis moved by the same amount, so the scales stay 1: (191.5 - 21.5) /
        // 170 for X. The offsets are the opposite of the shift, -1.5 for X and 20 - 19 = 1 for Y.
        QCOMPARE(CalibrationFor(QStringLiteral("办公室打印机")), (Calibration{-1.5, 1, 1, 1}));
        QCOMPARE(CalibrationFor(QStringLiteral("另一台")), (Calibration{2, 2, 1, 1}));
        QVERIFY(form.lblStored->text().contains(QStringLiteral("X 偏移 -1.50 mm，Y 偏移 1.00 mm")));
        QCOMPARE(prompt.Messages().size(), 0);

        // Nonsense is refused and nothing is stored.
        form.spnRight->setValue(21);
        // Right at 21 mm and left still at 21.5 mm make a span of -0.5 mm.
        QVERIFY(!form.btnSaveClick());
        QCOMPARE(prompt.Count(UiPrompt::Kind::Error), 1);
        QCOMPARE(CalibrationFor(QStringLiteral("办公室打印机")), (Calibration{-1.5, 1, 1, 1}));

        form.btnResetClick();
        QVERIFY(CalibrationFor(QStringLiteral("办公室打印机")).IsIdentity());
        QVERIFY(form.lblStored->text().contains(QStringLiteral("未校准")));

        // A failed print says why.
        printer.outcome = PrintOutcome{false, false, QStringLiteral("没有安装打印机"), QString()};
        QVERIFY(!form.btnPrintClick());
        QCOMPARE(prompt.Messages().last().text, QStringLiteral("没有安装打印机"));

        SetPrinter(nullptr);
        SetDefaultPrinterNameSource({});
    }

    void noPrinterNoCalibration() {
        ScriptedPrompt prompt;
        SetDefaultPrinterNameSource([] { return QString(); });
        TfrmCalibration form;
        QVERIFY(form.lblPrinter->text().contains(QStringLiteral("未找到打印机")));
        // Without a printer name there is nothing to print on and no name to store a calibration
        // under.
        QVERIFY(!form.btnPrint->isEnabled());
        QVERIFY(!form.btnSave->isEnabled());
        SetDefaultPrinterNameSource({});
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included here
// for its slots to be found.
QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
