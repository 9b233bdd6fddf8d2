/*
 * Shows the number report for a range of receipt dates in a grid and exports that grid. The
 * constructor builds the controls and connects the buttons; the first show sets both dates to
 * today and runs the report, and later runs start from the statistics button. The window keeps no
 * report of its own, so an export takes the grid as last filled, even if the dates in the boxes
 * have changed since.
 */
#include "receipts/NumberReportFrm.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/GridHelper.h"
#include "receipts/NumberReport.h"
#include "widgets/DataGridView.h"
#include "widgets/DateRangeBox.h"
#include "widgets/NamedControl.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNumberReport::TfrmNumberReport(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmNumberReport"));
    setWindowTitle(QStringLiteral("号码核对"));
    resize(1150, 640);

    pnlRange = MakeNamed<DateRangeBox>("pnlRange", this);
    pnlRange->dtpBegin->setToolTip(QStringLiteral("制单日期从这一天起的单据"));
    pnlRange->dtpEnd->setToolTip(QStringLiteral("制单日期到这一天为止的单据"));
    btnStat = MakeNamed<QPushButton>("btnStat", QStringLiteral("统计"), this);
    btnStat->setMinimumWidth(80);
    btnStat->setDefault(true);
    btnStat->setToolTip(QStringLiteral("列出这些日期内当前编号规则的每一个号码：已开出、作废、在回收站、"
                                       "已彻底删除和缺少的号码"));
    btnExport = MakeNamed<QPushButton>("btnExport", QStringLiteral("导出"), this);
    btnExport->setMinimumWidth(80);
    // In a dialog, an auto-default button takes over Enter while it has the focus; without that,
    // Enter stays with btnStat.
    btnExport->setAutoDefault(false);
    btnExport->setToolTip(QStringLiteral("把下面表格中的号码导出为 Excel 文件"));
    lblScheme = MakeNamed<QLabel>("lblScheme", this);
    lblCounts = MakeNamed<QLabel>("lblCounts", this);
    lblCounts->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblCounts->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* tools = new QHBoxLayout;
    tools->addWidget(pnlRange);
    tools->addSpacing(16);
    tools->addWidget(btnStat);
    tools->addWidget(btnExport);
    tools->addSpacing(16);
    tools->addWidget(lblScheme, 1);

    tvNumbers = new DataGridView(QStringLiteral("tvNumbers"), this);
    tvNumbers->SetColumns(NumberReport::Columns());
    // Void receipts are red as in every receipt grid; a missing number, what the auditor looks for, stands
    // out in bold on orange.
    tvNumbers->SetCellStyler([this](int record, int, QStyleOptionViewItem& option) {
        HighlightVoidReceipt(tvNumbers, record, option);
        // Rows are matched by the category's displayed text, so the text in the Category column
        // must equal CategoryName exactly or the highlight silently stops.
        if (tvNumbers->Value(record, QStringLiteral("Category")) ==
            NumberReport::CategoryName(NumberReport::Category::Missing)) {
            option.backgroundBrush = QColor(255, 214, 153);
            option.font.setBold(true);
        }
    });
    pmNumbers = MakeNamed<QMenu>("pmNumbers", this);
    AddLayoutActions(pmNumbers, {tvNumbers});
    tvNumbers->SetRowMenu(pmNumbers);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(lblCounts);
    layout->addWidget(tvNumbers, 1);

    setTabOrder(pnlRange->dtpEnd, btnStat);
    setTabOrder(btnStat, btnExport);
    connect(btnStat, &QPushButton::clicked, this, &TfrmNumberReport::BindNumbers);
    connect(btnExport, &QPushButton::clicked, this, &TfrmNumberReport::ExportNumbers);
    // Needs the columns set above, since the layout is restored onto them.
    RestoreGridLayouts({tvNumbers});
}

void TfrmNumberReport::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // Show events also come when a hidden window is shown again; the flag then keeps the clerk's
    // dates and rows. A failed first run is not retried on the next show either.
    if (m_datesSet)
        return;
    const QDate today = AppEnvironment::Now().date();
    pnlRange->SetRange(today, today);
    m_datesSet = true;
    BindNumbers();
}

void TfrmNumberReport::BindNumbers() {
    const NumberReport::Report report = NumberReport::Build(pnlRange->From(), pnlRange->To());
    // Leaving before any control is touched keeps the scheme, counts and rows on screen from one
    // and the same earlier report.
    if (!report.ok) {
        ShowError(report.error);
        return;
    }
    lblScheme->setText(report.scheme);
    lblCounts->setText(NumberReport::CountsLine(report.counts));
    tvNumbers->SetResult(NumberReport::Rows(report));
}

void TfrmNumberReport::ExportNumbers() {
    ExportGridToXls(windowTitle(), tvNumbers, true);
}
