/*
 * Runs poppler's command-line tools and parses their printed output into page sizes, page texts,
 * word positions and picture lists. Each reader goes through Run, which gives either the complete
 * standard output or an error text. ProbePdf needs two runs and sets ok only after both, so a
 * probe that failed in the second one still holds page sizes. PdfWords drops the error text, so a
 * failed run looks like a page without words.
 */
#include "support/PdfProbe.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// A point is 1/72 inch: 595 pt come out as 209.9 mm.
constexpr double kMmPerPt = 25.4 / 72.0;

bool Run(const QString& program, const QStringList& arguments, QByteArray* out, QString* error) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not start, so a missing tool, a run
    // over 60 seconds, a crash and a non-zero exit code all end in the same error text.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error =
            QStringLiteral("%1 failed (is poppler-utils installed? scripts/install-deps.sh --tests): %2")
                .arg(program, QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString());
        return false;
    }
    *out = process.readAllStandardOutput();
    return true;
}

} // namespace

PdfProbe ProbePdf(const QString& path) {
    PdfProbe probe;
    QByteArray info;
    // Given a page range, pdfinfo prints numbered size and rotation lines for each page, which the
    // patterns below rely on.
    if (!Run(
            QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("100000"), path},
            &info, &probe.error))
        return probe;
    static const QRegularExpression size(
        QStringLiteral("^Page\\s+\\d+\\s+size:\\s+([\\d.]+) x ([\\d.]+) pts"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression rotation(QStringLiteral("^Page\\s+\\d+\\s+rot:\\s+(\\d+)"),
                                             QRegularExpression::MultilineOption);
    const QString infoText = QString::fromUtf8(info);
    QList<int> rotations;
    for (auto it = rotation.globalMatch(infoText); it.hasNext();)
        rotations.append(it.next().captured(1).toInt());
    for (auto it = size.globalMatch(infoText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QSizeF page(m.captured(1).toDouble() * kMmPerPt, m.captured(2).toDouble() * kMmPerPt);
        // The page is not appended yet, so the list's size is its index; a missing rotation counts
        // as 0. With 270, 270 % 180 is 90 and 210 x 297 becomes 297 x 210; with 180 the size
        // stays.
        if (rotations.value(probe.pageSizesMm.size()) % 180 == 90)
            page.transpose();
        probe.pageSizesMm.append(page);
    }
    probe.pages = int(probe.pageSizesMm.size());
    QByteArray text;
    if (!Run(QStringLiteral("pdftotext"),
             {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}, &text,
             &probe.error))
        return probe;
    QStringList pages = QString::fromUtf8(text).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so "a\fb\f" splits into three pieces. Only one
    // piece is dropped, which keeps a blank last page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (const QString& page : pages)
        probe.pageTexts.append(page.simplified());
    probe.ok = true;
    return probe;
}

QList<PdfWord> PdfWords(const QString& path, int page) {
    QList<PdfWord> words;
    QByteArray html;
    QString error;
    // page counts from 0, the tool from 1.
    const QString number = QString::number(page + 1);
    if (!Run(QStringLiteral("pdftotext"),
             {QStringLiteral("-bbox"), QStringLiteral("-f"), number, QStringLiteral("-l"), number, path,
              QStringLiteral("-")},
             &html, &error))
        return words;
    // Read line by line rather than as XML: a stray control character in one word would stop an XML reader.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>(.*)</word>"));
    for (auto it = word.globalMatch(QString::fromUtf8(html)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(3);
        // The ampersand is decoded last: done first, "&amp;lt;" would end as "<" instead of
        // "&lt;".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append(PdfWord{text, m.captured(1).toDouble() * kMmPerPt, m.captured(2).toDouble() * kMmPerPt});
    }
    return words;
}

QList<PdfImage> PdfImages(const QString& path, QString* error) {
    QList<PdfImage> images;
    QByteArray list;
    QString failure;
    if (!Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}, &list, &failure)) {
        if (error)
            *error = failure;
        return images;
    }
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio, under two
    // lines of heading.
    const QStringList lines = QString::fromUtf8(list).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(2)) {
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        // Cells 0 to 8 are read below, so a shorter line is skipped.
        if (cells.size() < 9)
            continue;
        // The page number stays as the tool prints it, counted from 1, unlike the argument of
        // PdfWords.
        images.append(
            PdfImage{cells[0].toInt(), cells[2], QSize(cells[3].toInt(), cells[4].toInt()), cells[8]});
    }
    return images;
}
