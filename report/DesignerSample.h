#pragma once

#include "db/ResultSet.h"
#include "report/ReportData.h"
#include "report/ReportLayout.h"
#include "report/ReportTemplate.h"

#include <QStringList>

// The data the designer shows its fields with: the newest stored receipt that is not in the recycle bin as
// "d" and the interface texts in use (row id 2 of tb_Translate) as "t". Without any such receipt, "d" holds a
// made-up example receipt with every column filled as a save would fill it, so that the preview still shows
// something. "d" has the copy mark (CopyMark) as printing computes it, always as on a reprint.
namespace Report {

struct DesignerSample {
    ResultSet d;
    ResultSet t;
    bool stored = false; // d holds a stored receipt (false: the made-up example, or nothing)
    ReportData Data() const { return {&d, &t}; }
};

void LoadDesignerSample(DesignerSample& sample);
// The sample receipt laid out in the design area (one receipt at 0,0): what the designer shows with sample
// data. References to columns the datasets do not have are listed in *unknown.
QList<DrawStep> SampleSteps(const ReportTemplate& report, const ReportData& data,
                            QStringList* unknown = nullptr);
// A whole page of the sample receipt: once, or in every cell of a grid page.
DrawPage SamplePage(const ReportTemplate& report, const ReportData& data, QStringList* unknown = nullptr);

// A one-row result with the given columns holding the made-up receipt (columns it does not know: null).
void MakeExampleReceipt(ResultSet& d, const QStringList& columns);

} // namespace Report
