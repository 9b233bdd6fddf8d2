#pragma once

#include "report/ReportTemplate.h"

#include <QSizeF>
#include <QString>

// Receipt templates for tests, built in code and saved with the engine's own writer.
namespace TestTemplates {

// One receipt per page: the title from "t" and, from "d", "No. " with the receipt number and the pupil.
Report::ReportTemplate Receipt(const QSizeF& paperMm = QSizeF(241, 93));
// Three receipts per A4 sheet, one below the other (99 mm apart), with the same texts.
Report::ReportTemplate ThreePerSheet();
// Saves the template as Data/Template/<name>.fr3 of the program folder; its path, or empty text.
QString Install(const Report::ReportTemplate& report, const QString& name);

} // namespace TestTemplates
