#pragma once

#include "report/ReportTemplate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading and writing template files (".fr3", our own versioned XML, UTF-8) with Qt's XML stream classes.
namespace Report {

struct TemplateReadResult {
    bool ok = false;
    QString error;        // in Chinese, naming the file and, for malformed XML, the line
    QStringList warnings; // e.g. an unknown attribute value that fell back to its default
    ReportTemplate report;
};

// Parses the XML of a template. Unknown elements are kept (ReportTemplate::unknownElements); a newer major
// version, malformed XML or a root that is not a template gives ok = false.
TemplateReadResult ReadTemplate(const QByteArray& xml);
// Reads a file: a missing or unreadable file gives ok = false with a clear message.
TemplateReadResult LoadTemplate(const QString& path);

QByteArray WriteTemplate(const ReportTemplate& report);
// Writes atomically (QSaveFile): the old file stays as it was when writing fails.
bool SaveTemplate(const ReportTemplate& report, const QString& path, QString* error = nullptr);

} // namespace Report
