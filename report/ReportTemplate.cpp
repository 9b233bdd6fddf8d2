/*
 * Derives page and cell geometry from the stored page setup, finds free item and group names and
 * supplies the table of barcode symbologies. The geometry methods share one split: outside grid
 * mode the design area is the oriented page, which counts as a single cell with offset zero.
 * Nothing is cached, so a change to the fields shows in the next call.
 */
#include "report/ReportTemplate.h"

#include <QSet>

namespace Report {

QSizeF PageSetup::PageSizeMm() const {
    return orientation == PageOrientation::Landscape ? paperMm.transposed() : paperMm;
}

QSizeF PageSetup::DesignSizeMm() const {
    return mode == LayoutMode::Grid ? cellSizeMm : PageSizeMm();
}

int PageSetup::CellsPerPage() const {
    if (mode != LayoutMode::Grid)
        return 1;
    // Column and row counts below 1 count as 1, so the product is never 0.
    return qMax(1, gridColumns) * qMax(1, gridRows);
}

QPointF PageSetup::CellOriginMm(int index) const {
    if (mode != LayoutMode::Grid)
        return {0, 0};
    // The same clamp as in CellsPerPage(); without it zero columns would divide by zero below.
    const int columns = qMax(1, gridColumns);
    // With 2 columns, index 3 gives row 1 and column 1: the origin plus one pitch each way.
    const int row = index / columns;
    const int column = index % columns;
    return {gridOriginMm.x() + column * gridPitchMm.width(), gridOriginMm.y() + row * gridPitchMm.height()};
}

QString ReportTemplate::NewItemName(const QString& prefix) const {
    QSet<QString> used;
    for (const ReportItem& item : items)
        used.insert(item.name);
    // Gaps are filled first: with Text1 and Text3 in use the result is Text2.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name))
            return name;
    }
}

QString ReportTemplate::NewGroupName() const {
    QSet<QString> used;
    for (const ReportItem& item : items)
        used.insert(item.group);
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Group") + QString::number(n);
        if (!used.contains(name))
            return name;
    }
}

QList<Symbology> BarcodeSymbologies() {
    return {
        {QStringLiteral("code128"), QStringLiteral("Code 128"), false},
        {QStringLiteral("code39"), QStringLiteral("Code 39"), false},
        {QStringLiteral("ean13"), QStringLiteral("EAN-13"), false},
        {QStringLiteral("ean8"), QStringLiteral("EAN-8"), false},
        {QStringLiteral("upca"), QStringLiteral("UPC-A"), false},
        {QStringLiteral("itf14"), QStringLiteral("ITF-14"), false},
        {QStringLiteral("codabar"), QStringLiteral("Codabar"), false},
        {QStringLiteral("qr"), QStringLiteral("二维码 (QR)"), true},
        {QStringLiteral("datamatrix"), QStringLiteral("Data Matrix"), true},
        {QStringLiteral("pdf417"), QStringLiteral("PDF417"), true},
    };
}

} // namespace Report
