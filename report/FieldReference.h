#pragma once

#include <QList>
#include <QString>

// References to dataset columns inside a template text: [d."Column"] (the receipt row) and [t."Column"]
// (the row of interface texts). Anything else, brackets included, is literal text.
namespace Report {

struct TextPart {
    QString literal;  // set when dataset is empty
    QString dataset;  // "d" or "t"
    QString column;   // as written in the reference
};

QList<TextPart> ParseText(const QString& text);
// "[d."Column"]"
QString Reference(const QString& dataset, const QString& column);

} // namespace Report
