#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// What a PDF file holds, read back with poppler's pdfinfo and pdftotext (test packages).
struct PdfProbe {
    bool ok = false;
    QString error;
    int pages = 0;
    QList<QSizeF> pageSizesMm; // as the page is shown, its /Rotate applied
    QStringList pageTexts;     // the text of each page, words separated by blanks
};
PdfProbe ProbePdf(const QString& path);

// The words of a page with their left edge in millimetres (pdftotext -bbox).
struct PdfWord {
    QString text;
    double xMm = 0;
    double yMm = 0;
};
QList<PdfWord> PdfWords(const QString& path, int page);
