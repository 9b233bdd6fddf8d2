#pragma once

#include "report/ReportOutput.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// A printer for tests, installed as Report::Printer() while it lives: it asks the job's progress function
// before each page as a real printer does, writes every job that is not cancelled as a PDF file into a
// folder and records it. It can also behave as a machine without any printer.
class PdfPrinter final : public Report::ReportPrinter {
public:
    struct Job {
        QString title;
        QString path;             // the PDF written for it
        QList<QSizeF> pageSizes;  // millimetres
        QList<QStringList> texts; // the text steps of each page
    };

    explicit PdfPrinter(const QString& folder);
    ~PdfPrinter() override;

    Report::PrintOutcome Print(const Report::PrintJob& job) override;

    // Jobs printed (cancelled and failed ones are not).
    const QList<Job>& Jobs() const { return m_jobs; }
    // Every call of Print, printed or not.
    int Attempts() const { return m_attempts; }
    // While set, every job fails as on a machine without a printer.
    void SetNoPrinter(bool none) { m_noPrinter = none; }

    static inline const QString kName = QStringLiteral("测试打印机");

private:
    QString m_folder;
    QList<Job> m_jobs;
    int m_attempts = 0;
    bool m_noPrinter = false;
};
