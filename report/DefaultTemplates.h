#pragma once

#include "report/ReportTemplate.h"

#include <QList>
#include <QString>

// The templates that come with the program: what a new user sees first in "切换当前模板".
namespace Report {

struct NamedTemplate {
    QString name; // the file name without ".fr3", as the catalogue shows it
    ReportTemplate report;
};

QList<NamedTemplate> DefaultTemplates();

struct InstallResult {
    QStringList written; // names of the files written
    QString error;       // empty when every missing template could be written
};
// Writes each default template into folder (Data/Template) where no file of that name exists yet: a
// template the user has changed is never replaced.
InstallResult InstallDefaultTemplates(const QString& folder);

} // namespace Report
