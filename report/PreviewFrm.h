#pragma once

#include "report/ReportOutput.h"

#include <QDialog>

class QAction;
class QLabel;
class QListWidget;
class QScrollArea;
class QSpinBox;
class QToolBar;

// The print preview: the laid-out pages one below the other, a list of the pages beside them, zoom and page
// navigation, and the two ways out: "打印" (the default printer, no dialog) and "导出PDF". Nothing can be
// changed here. It is shown modally and closed through its frame or with Esc. Pages are drawn only when
// they come into view, so a batch of hundreds of receipts opens at once.
class TfrmPreview : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPreview(Report::PrintJob job, QWidget* parent = nullptr);
    ~TfrmPreview() override;

    // 1.0 shows the paper at its real size.
    double Zoom() const;
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    void FitWidth();
    void FitPage();

    int PageCount() const;
    // The page at the top of the view, from 0.
    int CurrentPage() const;
    void GoToPage(int page);

    void PrintClick();
    void ExportPdfClick();
    // Shows other pages in place of the present ones (the same receipts laid out again after a print, with
    // the copy mark of the next print), at the same zoom and page.
    void ReplacePages(Report::PrintJob job);

    // How many pages have been drawn so far.
    int RenderedPageCount() const;

    QToolBar* tbTools = nullptr;
    QAction* btnPrint = nullptr;
    QAction* btnExportPdf = nullptr;
    QAction* btnFirst = nullptr;
    QAction* btnPrior = nullptr;
    QAction* btnNext = nullptr;
    QAction* btnLast = nullptr;
    QAction* btnZoomIn = nullptr;
    QAction* btnZoomOut = nullptr;
    QAction* btnZoom100 = nullptr;
    QAction* btnFitWidth = nullptr;
    QAction* btnFitPage = nullptr;
    QSpinBox* edtPage = nullptr;
    QLabel* lblPageCount = nullptr;
    QLabel* lblZoom = nullptr;
    QListWidget* lstOutline = nullptr;
    QScrollArea* scrPages = nullptr;

signals:
    // After each completed print from this window.
    void printed();

private:
    class Canvas;
    void ShowCurrentPage();
    // The caption, the page count and the page list of the pages shown.
    void ShowPageList();

    Report::PrintJob m_job;
    Canvas* m_canvas = nullptr;
};
