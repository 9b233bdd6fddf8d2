/*
 * Builds two receipt layouts from the same three text items and can save a template where the
 * program looks for its data. The layouts differ in paper and page mode; building them touches no
 * file, so a test may alter one before passing it to Install.
 */
#include "support/TestTemplates.h"

#include "helpers/AppEnvironment.h"
#include "report/FieldReference.h"
#include "report/TemplateFile.h"

#include <QDir>

namespace {

Report::ReportItem Text(const QString& name, const QRectF& rectMm, const QString& text) {
    Report::ReportItem item;
    item.kind = Report::ItemKind::Text;
    item.name = name;
    item.rectMm = rectMm;
    item.text = text;
    item.font.family = QStringLiteral("WenQuanYi Micro Hei");
    item.font.sizePt = 12;
    return item;
}

// The items reach 205 mm across and 50 mm down, which fits both the default 241 x 93 page and the
// 210 x 99 grid cell. Larger rectangles must respect both.
void AddReceiptItems(Report::ReportTemplate& report) {
    report.items << Text(QStringLiteral("Title"), QRectF(10, 8, 120, 10), Report::Reference("t", "Title"))
                 << Text(QStringLiteral("Number"), QRectF(150, 8, 55, 10),
                         QStringLiteral("No. ") + Report::Reference("d", "ReceiptNo"))
                 << Text(QStringLiteral("Pupil"), QRectF(20, 40, 100, 10),
                         Report::Reference("d", "StudentName"));
}

} // namespace

Report::ReportTemplate TestTemplates::Receipt(const QSizeF& paperMm) {
    Report::ReportTemplate report;
    report.title = QStringLiteral("测试收据");
    report.page.paperMm = paperMm;
    report.page.mode = Report::LayoutMode::OnePerPage;
    AddReceiptItems(report);
    return report;
}

Report::ReportTemplate TestTemplates::ThreePerSheet() {
    Report::ReportTemplate report;
    report.title = QStringLiteral("一页三张");
    report.page.paperMm = QSizeF(210, 297);
    report.page.mode = Report::LayoutMode::Grid;
    report.page.gridOriginMm = QPointF(0, 0);
    // Rows start at 0, 99 and 198 mm and the third ends at 297, the full sheet height. The
    // horizontal pitch can be 0 because there is a single column.
    report.page.gridPitchMm = QSizeF(0, 99);
    report.page.gridColumns = 1;
    report.page.gridRows = 3;
    report.page.cellSizeMm = QSizeF(210, 99);
    AddReceiptItems(report);
    return report;
}

QString TestTemplates::Install(const Report::ReportTemplate& report, const QString& name) {
    const QString folder = AppEnvironment::DataPath(QStringLiteral("Data/Template"));
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".fr3");
    // The folder is created first, and saving is not tried if that fails; either failure gives an
    // empty path, so callers should check it.
    if (!QDir().mkpath(folder) || !Report::SaveTemplate(report, path))
        return QString();
    return path;
}
