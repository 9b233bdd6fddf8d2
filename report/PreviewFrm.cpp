/*
 * Shows a laid-out print job in a scrolling window and sends the same job to the printer or a PDF
 * file. The canvas turns page sizes into pixel rectangles for the current zoom and draws page
 * images on demand. The vertical scroll position decides which page is current: the page box, the
 * page list and the buttons are set from it, and navigation works by moving the scroll bar.
 * Changing the zoom or the pages rebuilds the rectangles and then scrolls back to the page that
 * was current before.
 */
#include "report/PreviewFrm.h"

#include "helpers/ADOHelper.h"
#include "helpers/DialogFolder.h"
#include "helpers/UiPrompt.h"
#include "report/PrintProgress.h"
#include "report/ReportPainter.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kGap = 16; // pixels around and between pages
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 5.0;
constexpr double kZoomStep = 1.25;
// Counts pages, not bytes, so the memory the cache takes grows with the zoom.
constexpr int kCachedPages = 12; // drawn pages kept for scrolling back and forth

// Makes a title usable as a file name: "a/b" becomes "a_b", and a blank title gives the fallback
// name. Works on its own copy of the title.
QString FileNameFor(QString title) {
    static const QString unsafe = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : title) {
        if (unsafe.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    }
    return title.trimmed().isEmpty() ? QStringLiteral("收据") : title.trimmed();
}

} // namespace

// The pages one below the other. Each page is drawn into an image when it first comes into view; the
// last few images are kept.
class TfrmPreview::Canvas : public QWidget {
public:
    Canvas(const QList<Report::DrawPage>& pages, QWidget* parent) : QWidget(parent), m_pages(pages) {
        // Qt no longer clears the background, so paintEvent has to fill the whole exposed area
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        SetZoom(1.0);
    }

    double Zoom() const { return m_zoom; }
    double PixelsPerMm(double zoom) const { return zoom * logicalDpiX() / 25.4; }

    // Also the way to rebuild everything after the page list has changed: ReplacePages calls it
    // with the zoom unchanged.
    void SetZoom(double zoom) {
        m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
        // Images are keyed by page index alone, so those drawn for the old zoom or the old pages
        // must go.
        m_cache.clear();
        m_cacheOrder.clear();
        const double ppm = PixelsPerMm(m_zoom);
        int widest = 0;
        for (const Report::DrawPage& page : m_pages)
            widest = qMax(widest, qRound(page.sizeMm.width() * ppm));
        m_rects.clear();
        int y = kGap;
        for (const Report::DrawPage& page : m_pages) {
            // At 96 dpi and zoom 1.0 a 210 × 297 mm page becomes 794 × 1123 pixels. The first one
            // starts at y = 16, the next at 16 + 1123 + 16 = 1155. Narrower pages are centred on
            // the widest.
            const QSize size(qMax(1, qRound(page.sizeMm.width() * ppm)),
                             qMax(1, qRound(page.sizeMm.height() * ppm)));
            m_rects.append(QRect(QPoint(kGap + (widest - size.width()) / 2, y), size));
            y += size.height() + kGap;
        }
        resize(widest + 2 * kGap, y);
        update();
    }

    const QList<QRect>& PageRects() const { return m_rects; }
    QSizeF LargestPageMm() const {
        // Takes the greatest width and the greatest height separately, so the result may match no
        // single page: one 210 × 297 and one 297 × 210 give 297 × 297.
        QSizeF largest;
        for (const Report::DrawPage& page : m_pages)
            largest = largest.expandedTo(page.sizeMm);
        return largest;
    }
    // The first page whose lower edge lies below y.
    int PageAt(int y) const {
        // The gap below a page counts as part of that page. With a first page from y = 16 to 1138,
        // y = 1154 still gives page 0 and 1155 gives page 1. The binary search relies on the
        // rectangles being stacked downwards.
        const auto it = std::lower_bound(m_rects.cbegin(), m_rects.cend(), y,
                                         [](const QRect& r, int value) { return r.bottom() + kGap < value; });
        // Below the last page the last one is returned; with no pages the result is -1, so callers
        // check for an empty job first.
        return it == m_rects.cend() ? int(m_rects.size()) - 1 : int(it - m_rects.cbegin());
    }
    int RenderedCount() const { return m_rendered; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(128, 128, 128));
        if (m_rects.isEmpty())
            return;
        for (int i = PageAt(event->rect().top()); i < m_rects.size(); ++i) {
            const QRect& r = m_rects.at(i);
            if (r.top() > event->rect().bottom())
                break;
            // The shadow reaches 3 pixels into the gap. As PageAt gives the gap to the page above,
            // the shadow is restored even when just the gap is repainted.
            painter.fillRect(r.translated(3, 3), QColor(80, 80, 80));
            painter.drawImage(r.topLeft(), PageImage(i));
        }
    }

private:
    // The reference points into the cache and holds only until the next call, which may insert or
    // remove entries.
    const QImage& PageImage(int index) {
        auto it = m_cache.find(index);
        if (it == m_cache.end()) {
            const double ratio = devicePixelRatioF();
            // The resolution is in dots per inch of physical pixels: 96 dpi at zoom 1.0 on a
            // screen with ratio 2 gives 192. Setting the ratio on the image then makes it paint at
            // its logical size.
            QImage image = Report::RenderPage(m_pages.at(index), PixelsPerMm(m_zoom) * 25.4 * ratio);
            image.setDevicePixelRatio(ratio);
            ++m_rendered;
            // The page drawn longest ago goes first; showing a cached page again does not move it
            // back in the queue.
            if (m_cacheOrder.size() >= kCachedPages)
                m_cache.remove(m_cacheOrder.takeFirst());
            m_cacheOrder.append(index);
            it = m_cache.insert(index, image);
        }
        return *it;
    }

    // Refers to the dialog's own m_job.pages, so the list can change under the canvas; SetZoom
    // must run before the rectangles are used again.
    const QList<Report::DrawPage>& m_pages;
    double m_zoom = 1.0;
    QList<QRect> m_rects;
    QHash<int, QImage> m_cache;
    QList<int> m_cacheOrder;
    // Counts drawings, so a page drawn again after leaving the cache or after a zoom counts again.
    int m_rendered = 0;
};

TfrmPreview::TfrmPreview(Report::PrintJob job, QWidget* parent) : QDialog(parent), m_job(std::move(job)) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_job.progress = nullptr;

    tbTools = new QToolBar(this);
    tbTools->setObjectName(QStringLiteral("tbTools"));
    tbTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [this](const char* name, const char* caption, auto slot,
                               const QKeySequence& key = {}) {
        QAction* a = tbTools->addAction(QString::fromUtf8(caption), this, slot);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    btnPrint = action("btnPrint", "打印", &TfrmPreview::PrintClick, QKeySequence::Print);
    btnExportPdf = action("btnExportPdf", "导出PDF", &TfrmPreview::ExportPdfClick);
    tbTools->addSeparator();
    btnFirst = action("btnFirst", "首页", [this] { GoToPage(0); });
    btnPrior = action("btnPrior", "上一页", [this] { GoToPage(CurrentPage() - 1); });
    edtPage = new QSpinBox(this);
    edtPage->setObjectName(QStringLiteral("edtPage"));
    // Without this, typing 12 would jump to page 1 before the second digit is entered.
    edtPage->setKeyboardTracking(false);
    tbTools->addWidget(edtPage);
    lblPageCount = new QLabel(this);
    tbTools->addWidget(lblPageCount);
    btnNext = action("btnNext", "下一页", [this] { GoToPage(CurrentPage() + 1); });
    btnLast = action("btnLast", "末页", [this] { GoToPage(PageCount() - 1); });
    tbTools->addSeparator();
    btnZoomOut = action("btnZoomOut", "缩小", &TfrmPreview::ZoomOut, QKeySequence::ZoomOut);
    lblZoom = new QLabel(this);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setMinimumWidth(48);
    lblZoom->setAlignment(Qt::AlignCenter);
    tbTools->addWidget(lblZoom);
    btnZoomIn = action("btnZoomIn", "放大", &TfrmPreview::ZoomIn, QKeySequence::ZoomIn);
    btnZoom100 = action("btnZoom100", "实际大小", [this] { SetZoom(1.0); });
    btnFitWidth = action("btnFitWidth", "适合宽度", &TfrmPreview::FitWidth);
    btnFitPage = action("btnFitPage", "整页", &TfrmPreview::FitPage);

    lstOutline = new QListWidget(this);
    lstOutline->setObjectName(QStringLiteral("lstOutline"));
    lstOutline->setUniformItemSizes(true);
    // Runs before the canvas exists, so ShowPageList must not touch m_canvas.
    ShowPageList();

    m_canvas = new Canvas(m_job.pages, this);
    scrPages = new QScrollArea(this);
    scrPages->setObjectName(QStringLiteral("scrPages"));
    scrPages->setAlignment(Qt::AlignHCenter);
    scrPages->setBackgroundRole(QPalette::Dark);
    scrPages->setWidget(m_canvas);
    scrPages->verticalScrollBar()->setSingleStep(40);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(lstOutline);
    splitter->addWidget(scrPages);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 850});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbTools);
    layout->addWidget(splitter, 1);

    // Row -1 means no selection. Choosing the page already current leaves the scroll position
    // alone.
    connect(lstOutline, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != CurrentPage())
            GoToPage(row);
    });
    connect(edtPage, &QSpinBox::valueChanged, this, [this](int value) { GoToPage(value - 1); });
    connect(scrPages->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfrmPreview::ShowCurrentPage);

    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    resize(screen.width() * 4 / 5, screen.height() * 4 / 5);
    // The canvas already has this zoom; the call fills the zoom label and, through GoToPage, sets
    // the page box, list and buttons.
    SetZoom(1.0);
    scrPages->setFocus();
}

// Members are destroyed before child widgets, so m_job is gone by the time the canvas is deleted;
// the canvas must not read its pages while being destroyed.
TfrmPreview::~TfrmPreview() = default;

void TfrmPreview::ShowPageList() {
    setWindowTitle(QStringLiteral("预览 - ") + m_job.title);
    // Changing the range or clearing the list can emit signals that lead to GoToPage, which in
    // ReplacePages would still meet the old rectangles.
    const QSignalBlocker b1(edtPage), b2(lstOutline);
    edtPage->setRange(1, qMax(1, PageCount()));
    lblPageCount->setText(QStringLiteral(" / %1 页 ").arg(PageCount()));
    lstOutline->clear();
    for (int i = 0; i < PageCount(); ++i)
        lstOutline->addItem(QStringLiteral("第 %1 页").arg(i + 1));
}

void TfrmPreview::ReplacePages(Report::PrintJob job) {
    // Read while the rectangles still match the old pages. GoToPage limits it if the new job is
    // shorter.
    const int page = CurrentPage();
    m_job = std::move(job);
    m_job.progress = nullptr;
    ShowPageList();
    // The canvas draws the new pages afresh at the same zoom; the view stays on the same page.
    m_canvas->SetZoom(m_canvas->Zoom());
    GoToPage(page);
}

double TfrmPreview::Zoom() const {
    return m_canvas->Zoom();
}

void TfrmPreview::SetZoom(double zoom) {
    // Must be read before the canvas is resized, since the same scroll position then falls on
    // another page. The view returns to the top of that page, not to the exact spot.
    const int page = CurrentPage();
    m_canvas->SetZoom(zoom);
    lblZoom->setText(QStringLiteral("%1%").arg(qRound(m_canvas->Zoom() * 100)));
    GoToPage(page);
}

void TfrmPreview::ZoomIn() {
    SetZoom(Zoom() * kZoomStep);
}

void TfrmPreview::ZoomOut() {
    SetZoom(Zoom() / kZoomStep);
}

void TfrmPreview::FitWidth() {
    const QSizeF page = m_canvas->LargestPageMm();
    if (page.isEmpty())
        return;
    const int room = scrPages->viewport()->width() - 2 * kGap;
    // The zoom is absolute, so the page is measured at zoom 1.0: 794 pixels of page in a viewport
    // 1000 wide give 968 / 794, about 1.22. The canvas limits the result to its zoom range.
    SetZoom(room / (page.width() * m_canvas->PixelsPerMm(1.0)));
}

void TfrmPreview::FitPage() {
    const QSizeF page = m_canvas->LargestPageMm();
    if (page.isEmpty())
        return;
    const double ppm = m_canvas->PixelsPerMm(1.0);
    const double byWidth = (scrPages->viewport()->width() - 2 * kGap) / (page.width() * ppm);
    const double byHeight = (scrPages->viewport()->height() - 2 * kGap) / (page.height() * ppm);
    SetZoom(qMin(byWidth, byHeight));
}

int TfrmPreview::PageCount() const {
    return int(m_job.pages.size());
}

int TfrmPreview::CurrentPage() const {
    if (PageCount() == 0)
        return 0;
    // The page that fills the upper part of the view.
    const int y = scrPages->verticalScrollBar()->value() + scrPages->viewport()->height() / 4;
    return m_canvas->PageAt(y);
}

void TfrmPreview::GoToPage(int page) {
    if (PageCount() == 0)
        return;
    page = std::clamp(page, 0, PageCount() - 1);
    // Leaves half a gap visible above the page. The scroll bar stops at its end, so a last page
    // shorter than the view may not reach the top.
    scrPages->verticalScrollBar()->setValue(m_canvas->PageRects().at(page).top() - kGap / 2);
    // Needed although scrolling calls it too: the scroll bar emits nothing when its value stays
    // the same, and the page box could keep a number that was not reached.
    ShowCurrentPage();
}

void TfrmPreview::ShowCurrentPage() {
    const int page = CurrentPage();
    // Unblocked, setting the page box would call GoToPage and snap the view to a page top while
    // the user is scrolling.
    const QSignalBlocker b1(edtPage), b2(lstOutline);
    edtPage->setValue(page + 1);
    lstOutline->setCurrentRow(page);
    btnFirst->setEnabled(page > 0);
    btnPrior->setEnabled(page > 0);
    btnNext->setEnabled(page + 1 < PageCount());
    btnLast->setEnabled(page + 1 < PageCount());
}

void TfrmPreview::PrintClick() {
    const Report::PrintOutcome outcome = Report::PrintWithProgress(m_job, this);
    if (outcome.ok)
        emit printed();
}

void TfrmPreview::ExportPdfClick() {
    QString path = UiPrompt::Current().SaveFileName(
        QStringLiteral("导出PDF"), DialogFolder::StartPath(FileNameFor(m_job.title) + QStringLiteral(".pdf")),
        QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // Added after the file dialog has returned, so the name written can differ from the one chosen
    // there.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    if (Report::WritePdfWithProgress(m_job, path, this, &error))
        ShowDone(QStringLiteral("已导出PDF文件：%1").arg(QDir::toNativeSeparators(path)));
    else
        ShowError(error);
}

int TfrmPreview::RenderedPageCount() const {
    return m_canvas->RenderedCount();
}
