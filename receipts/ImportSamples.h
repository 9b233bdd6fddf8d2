#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The sample workbooks that come with the program, one for the receipt import and one for the pupil import:
// the import's columns in order with their captions in a title row, and two example rows. The import windows
// call them templates ("模板") and open the program folder, where they lie.
namespace ImportSamples {

inline const QString kReceiptFileName = QStringLiteral("收据导入模板.xls");
inline const QString kPupilFileName = QStringLiteral("学生导入模板.xls");

struct Sample {
    QString fileName;
    QString sheetName;
    QStringList fields;       // the import's columns (ImportColumns), in order
    QStringList captions;     // the title row
    QList<QStringList> rows;  // the example rows, as texts
    QStringList numberFields; // fields written as numbers (the amounts); all others as texts
};
// The receipt sample and the pupil sample.
QList<Sample> Samples();

struct InstallResult {
    QStringList written; // file names written
    QString error;       // empty when every missing workbook could be written
};
// Writes each sample workbook into folder (the program folder) where no file of that name exists yet: a
// workbook the office has filled in, or replaced by its own, is never touched.
InstallResult InstallSampleWorkbooks(const QString& folder);

} // namespace ImportSamples
