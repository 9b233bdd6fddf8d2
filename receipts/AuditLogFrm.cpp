#include "receipts/AuditLogFrm.h"

#include "app/CurrentUser.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/GridHelper.h"
#include "receipts/AuditTrail.h"
#include "widgets/DataGridView.h"
#include "widgets/DateRangeBox.h"
#include "widgets/NamedControl.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kAllActions = QStringLiteral("全部操作");

} // namespace

TfrmAuditLog::TfrmAuditLog(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmAuditLog"));
    setWindowTitle(QStringLiteral("操作日志"));
    resize(1150, 620);

    pnlRange = MakeNamed<DateRangeBox>("pnlRange", this);
    pnlRange->dtpBegin->setToolTip(QStringLiteral("从这一天起记下的操作"));
    pnlRange->dtpEnd->setToolTip(QStringLiteral("到这一天为止记下的操作"));
    lblAction = MakeNamed<QLabel>("lblAction", QStringLiteral("操作"), this);
    cbbAction = MakeNamed<QComboBox>("cbbAction", this);
    cbbAction->addItem(kAllActions);
    cbbAction->addItems(AuditTrail::Actions());
    cbbAction->setMinimumWidth(130);
    cbbAction->setToolTip(QStringLiteral("只列出这一种操作"));
    lblAction->setBuddy(cbbAction);
    const auto button = [this](const char* name, const char* caption, const char* tip) {
        auto* b = MakeNamed<QPushButton>(name, QString::fromUtf8(caption), this);
        b->setMinimumWidth(80);
        b->setToolTip(QString::fromUtf8(tip));
        return b;
    };
    btnRefresh = button("btnRefresh", "查询", "按日期和操作重新列出操作日志");
    btnRefresh->setDefault(true);
    btnExport = button("btnExport", "导出", "把下面表格中的操作日志导出为 Excel 文件");
    btnExport->setAutoDefault(false);
    lblHint = MakeNamed<QLabel>(
        "lblHint",
        QStringLiteral("操作日志记下对收据和相关设置的每一次修改，只能查看，不能修改或删除。双击一行查看全部内容。"),
        this);

    auto* tools = new QHBoxLayout;
    tools->addWidget(pnlRange);
    tools->addSpacing(16);
    tools->addWidget(lblAction);
    tools->addWidget(cbbAction);
    tools->addSpacing(16);
    tools->addWidget(btnRefresh);
    tools->addWidget(btnExport);
    tools->addStretch();

    tvAuditLog = new DataGridView(QStringLiteral("tvAuditLog"), this);
    tvAuditLog->SetColumns(AuditTrail::Columns());
    pmAuditLog = MakeNamed<QMenu>("pmAuditLog", this);
    AddLayoutActions(pmAuditLog, {tvAuditLog});
    tvAuditLog->SetRowMenu(pmAuditLog);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(lblHint);
    layout->addWidget(tvAuditLog, 1);

    setTabOrder(pnlRange->dtpEnd, cbbAction);
    setTabOrder(cbbAction, btnRefresh);
    setTabOrder(btnRefresh, btnExport);
    connect(pnlRange, &DateRangeBox::rangeChanged, this, &TfrmAuditLog::BindAuditLog);
    connect(cbbAction, &QComboBox::currentIndexChanged, this, &TfrmAuditLog::BindAuditLog);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmAuditLog::BindAuditLog);
    connect(btnExport, &QPushButton::clicked, this, &TfrmAuditLog::ExportAuditLog);
    connect(tvAuditLog, &DataGridView::cellDoubleClicked, this, [this](int record, int) { ShowLine(record); });
    RestoreGridLayouts({tvAuditLog});
}

void TfrmAuditLog::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    if (!IsNotOrdinaryUser()) {
        // The menu item is hidden from ordinary users; should the window be reached anyway, it shows nothing.
        tvAuditLog->ClearRows();
        ShowTip(QStringLiteral("只有管理员才能查看操作日志"));
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (!m_datesSet) {
        const QDate today = AppEnvironment::Now().date();
        pnlRange->SetRange(today, today);
        m_datesSet = true;
    }
    BindAuditLog();
}

void TfrmAuditLog::BindAuditLog() {
    if (!IsNotOrdinaryUser())
        return;
    const QString action = cbbAction->currentIndex() > 0 ? cbbAction->currentText() : QString();
    tvAuditLog->SetResult(AuditTrail::ShownLines(pnlRange->From(), pnlRange->To(), action));
}

void TfrmAuditLog::ExportAuditLog() {
    ExportGridToXls(windowTitle(), tvAuditLog, true);
}

void TfrmAuditLog::ShowLine(int record) {
    if (record < 0)
        return;
    const auto value = [this, record](const char* field) {
        return tvAuditLog->Value(record, QString::fromLatin1(field));
    };
    ShowMessage(AuditTrail::LineText(value("LogTime"), value("UserName"), value("Action"), value("AllReceiptNos"),
                                     value("AllDetails")));
}
