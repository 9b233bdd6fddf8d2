#pragma once

#include <QList>
#include <QSize>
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

// The pictures a PDF file holds (pdfimages -list): "image" for a picture, "smask" for its transparency.
struct PdfImage {
    int page = 0;
    QString type;
    QSize pixels;
    QString encoding; // "jpeg", "image" (deflated pixels), ...
};
// Empty when there are none; error (if given) is set when pdfimages could not read the file.
QList<PdfImage> PdfImages(const QString& path, QString* error = nullptr);
