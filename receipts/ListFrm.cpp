/*
 * Builds the receipt history tab and carries out its commands. A change of filter ends in
 * BindReceiptMain, which turns the tool row into a query and fills the grid. Commands on a row
 * first call TakeSelection so that the shared CurrentReceipt() matches the grid, then capture the
 * row as a ReceiptVersion, which lets a change made on another workstation be noticed before
 * anything is overwritten. Printing from the tool row, the editor and batch mode meets in
 * PrintReceipts, and a completed print passes through AfterPrintReport, which counts it and
 * reloads the list.
 */
#include "receipts/ListFrm.h"

#include "app/CurrentUser.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/BaseHelper.h"
#include "helpers/GridHelper.h"
#include "helpers/ReceiptGrid.h"
#include "helpers/TranslateHelper.h"
#include "helpers/UiPrompt.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptPrinting.h"
#include "report/PreviewFrm.h"
#include "report/PrintProgress.h"
#include "widgets/DataGridView.h"
#include "widgets/NamedControl.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <typeinfo>

// The order matters: the Build functions create the widgets that the connections and the first
// load dereference, and tvList must exist before BuildRowMenu hands it to the menu actions.
TfrmList::TfrmList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildHelpLine());
    layout->addLayout(BuildToolRow());
    tvList = new DataGridView(QStringLiteral("tvList"), this); // the view names itself (and its layout file)
    tvList->SetColumns(ReceiptList::Columns());
    ReceiptGrid::SetUp(tvList);
    layout->addWidget(tvList, 1);
    // 1. The row menu; the grid brings its own header and footer menus.
    BuildRowMenu();

    // Connected only after BuildToolRow has filled cbbQuick. Adding the first item moves a combo
    // box from index -1 to 0, and with the signal already connected that would load the list while
    // tvList is still null.
    connect(cbbQuick, &QComboBox::currentIndexChanged, this, &TfrmList::QuickChoiceChange);
    connect(cbbStatus, &QComboBox::currentIndexChanged, this, &TfrmList::BindReceiptMain);
    connect(dtpBegin, &QDateTimeEdit::dateChanged, this, &TfrmList::BindReceiptMain);
    connect(dtpEnd, &QDateTimeEdit::dateChanged, this, &TfrmList::BindReceiptMain);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmList::BindReceiptMain);
    connect(btnPreview, &QPushButton::clicked, this, [this] { Print(false, true); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { Print(false, false); });
    connect(btnBatchPreview, &QPushButton::clicked, this, [this] { Print(true, true); });
    connect(btnBatchPrint, &QPushButton::clicked, this, [this] { Print(true, false); });
    // The hook is tested at the click, not here, because SetHooks can replace it at any time after
    // construction.
    connect(btnImport, &QPushButton::clicked, this, [this] {
        if (m_hooks.openImport)
            m_hooks.openImport();
    });
    connect(btnExport, &QPushButton::clicked, this,
            [this] { ExportGridToXls(QStringLiteral("历史记录"), tvList, true); });
    connect(tvList, &DataGridView::cellDoubleClicked, this, &TfrmList::OpenCurrentReceipt);
    // Starts with no hooks, so the import button is disabled until the owner supplies openImport.
    SetHooks({});

    // 2. Today, from its first to its last second.
    const QDate today = AppEnvironment::Now().date();
    {
        // Without the blockers each picker would fire dateChanged and load the list, before the
        // status filter is even filled. The load below is meant to be the first.
        const QSignalBlocker b1(dtpBegin), b2(dtpEnd);
        dtpBegin->setDateTime(QDateTime(today, QTime(0, 0, 0)));
        dtpEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    }
    // 3.–5.
    FillStatusFilter();
    BindReceiptMain();
    InitPopupStatus();
    RestoreGridLayouts({tvList});
    ApplyTranslate(this, {tvList});
}

QLabel* TfrmList::BuildHelpLine() {
    lblHelp = MakeNamed<QLabel>(
        "lblHelp",
        QStringLiteral("①选中其中一行可【预览】或【打印】   ②勾选【选择】列可【批量预览】或【批量打印】   "
                       "③右键菜单可全选、反选、取消"),
        this);
    QFont bold = lblHelp->font();
    bold.setBold(true);
    lblHelp->setFont(bold);
    QPalette red = lblHelp->palette();
    red.setColor(QPalette::WindowText, QColor(200, 0, 0));
    lblHelp->setPalette(red);
    return lblHelp;
}

// Creates the filters and buttons and stores them in the members the constructor connects
// afterwards. Nothing here may trigger a load, since the grid does not exist yet.
QLayout* TfrmList::BuildToolRow() {
    dtpBegin = MakeNamed<QDateTimeEdit>("dtpBegin", this);
    dtpEnd = MakeNamed<QDateTimeEdit>("dtpEnd", this);
    // Only the day is displayed, although the values also carry a time. The pickers start disabled
    // because the quick choice starts at its first entry, which applies no dates;
    // QuickChoiceChange enables them.
    for (QDateTimeEdit* picker : {dtpBegin, dtpEnd}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
        picker->setEnabled(false);
        picker->setMinimumWidth(130);
    }
    cbbStatus = MakeNamed<QComboBox>("cbbStatus", this);
    cbbQuick = MakeNamed<QComboBox>("cbbQuick", this);
    // The order of these names is a contract: QuickChoiceChange casts the index straight to the
    // QuickChoice enum, and BindReceiptMain takes index 0 to mean no date filter.
    cbbQuick->addItems(ReceiptList::QuickChoiceNames());
    for (QComboBox* box : {cbbStatus, cbbQuick})
        box->setMinimumWidth(120);

    auto button = [this](const char* name, const char* caption) {
        auto* b = MakeNamed<QPushButton>(name, QString::fromUtf8(caption), this);
        b->setMinimumHeight(48);
        b->setMinimumWidth(80);
        b->setAutoDefault(false);
        return b;
    };
    btnRefresh = button("btnRefresh", "刷新");
    btnPreview = button("btnPreview", "预览");
    btnPrint = button("btnPrint", "打印");
    btnBatchPreview = button("btnBatchPreview", "批量预览");
    btnBatchPrint = button("btnBatchPrint", "批量打印");
    btnImport = button("btnImport", "导入");
    btnExport = button("btnExport", "导出");

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("制单日期"), this), 0, 0);
    filters->addWidget(dtpBegin, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("结束日期"), this), 1, 0);
    filters->addWidget(dtpEnd, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("单据状态"), this), 0, 2);
    filters->addWidget(cbbStatus, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("快速筛选"), this), 1, 2);
    filters->addWidget(cbbQuick, 1, 3);
    auto* tools = new QHBoxLayout;
    tools->addLayout(filters);
    for (QPushButton* b :
         {btnRefresh, btnPreview, btnPrint, btnBatchPreview, btnBatchPrint, btnImport, btnExport})
        tools->addWidget(b);
    tools->addStretch();
    return tools;
}

void TfrmList::BuildRowMenu() {
    pmList = MakeNamed<QMenu>("pmList", this);
    mniStatus = pmList->addMenu(QStringLiteral("修改单据状态为"));
    mniStatus->setObjectName(QStringLiteral("mniStatus"));
    pmList->addSeparator();
    ReceiptGrid::AddTickActions(pmList, tvList);
    pmList->addSeparator();
    AddLayoutActions(pmList, {tvList});
    pmList->addSeparator();
    pmList->addAction(QStringLiteral("删除所选收据"), this, &TfrmList::DeleteCurrentReceipt);
    pmList->addAction(QStringLiteral("删除全部收据"), this, &TfrmList::DeleteAllReceipts);
    tvList->SetRowMenu(pmList);
}

// Takes over the whole set of hooks, so a hook left empty in the new set is gone even if it was
// set before. The import button follows at once.
void TfrmList::SetHooks(Hooks hooks) {
    m_hooks = std::move(hooks);
    btnImport->setEnabled(bool(m_hooks.openImport));
}

// The blocker covers the refilling as well as the final selection; otherwise each index change
// would reload the list with a half-filled filter. Inserting at 0 shifts the stored statuses to
// index 1 and up, which is why BindReceiptMain treats index 0 as no status.
void TfrmList::FillStatusFilter() {
    const QSignalBlocker blocker(cbbStatus);
    BindComboBox(QStringLiteral("tb_Status"), cbbStatus);
    cbbStatus->insertItem(0, QStringLiteral("全部状态"));
    cbbStatus->setCurrentIndex(0);
}

// The filter is refilled first because the load reads its current text. As FillStatusFilter is
// silent, the list is loaded once, with all statuses.
void TfrmList::RefreshStatusFilter() {
    FillStatusFilter();
    BindReceiptMain();
    InitPopupStatus();
}

// Reads the filters anew on each call, so any caller can use it as a plain reload. The query text
// and its parameters travel separately to the grid, and the status is passed on by its text, not
// by its index.
void TfrmList::BindReceiptMain() {
    try {
        tvList->SetKeyField(QStringLiteral("ReceiptNo"));
        const bool withDates = cbbQuick->currentIndex() > 0;
        // An empty status stands for no status filter. Index -1, an empty box, is treated like
        // index 0.
        const QString status = cbbStatus->currentIndex() > 0 ? cbbStatus->currentText() : QString();
        const ReceiptList::Query query =
            ReceiptList::ListQuery(withDates, dtpBegin->date(), dtpEnd->date(), status);
        TReceiptMain& receipt = CurrentReceipt();
        // The bounds are recorded only while a date filter applies; with index 0 the current
        // receipt keeps the dates it had.
        if (withDates) {
            receipt.BeginDate = query.beginBound;
            receipt.EndDate = query.endBound;
        }
        // The rows come back with their stored ticks, and the current receipt and the ticked receipts follow
        // what the grid then shows: no receipt that is no longer listed stays chosen.
        BindcxGrid(tvList, query.sql, query.params);
    } catch (const std::exception& e) {
        // Most callers are Qt slots, and Qt does not support exceptions that leave a slot, so they
        // end here as a message.
        ShowMessage(QStringLiteral("函数名：BindReceipt\n异常类名：%1\n异常信息：%2")
                        .arg(QString::fromLatin1(typeid(e).name()), QString::fromLocal8Bit(e.what())));
    }
}

// Translates the quick choice into picker values, then loads once. The pickers' present values go
// in along with the current time, and the result is written back to both.
void TfrmList::QuickChoiceChange() {
    const auto choice = static_cast<ReceiptList::QuickChoice>(cbbQuick->currentIndex());
    const bool dated = choice != ReceiptList::QuickChoice::All;
    dtpBegin->setEnabled(dated);
    dtpEnd->setEnabled(dated);
    const ReceiptList::DateRange range = ReceiptList::QuickChoiceRange(
        choice, AppEnvironment::Now(), {dtpBegin->dateTime(), dtpEnd->dateTime()});
    {
        // Set one at a time with signals on, the pickers would load the list in between with the
        // new begin and the old end.
        const QSignalBlocker b1(dtpBegin), b2(dtpEnd);
        dtpBegin->setDateTime(range.begin);
        dtpEnd->setDateTime(range.end);
    }
    BindReceiptMain();
}

void TfrmList::InitPopupStatus() {
    ResultSet rows;
    // A failed query leaves before the clear, so the sub-menu keeps the statuses it had.
    if (!GetQuery(rows, QStringLiteral("select *\nfrom tb_Status\n")))
        return;
    mniStatus->clear();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString name = rows.AsString(QStringLiteral("Name"));
        // The caption is exactly the status: no accelerator is made from an "&".
        QAction* item = mniStatus->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The lambda holds its own copy of the unescaped name. For a status "A&B" the caption is
        // "A&&B", while the value passed on, and later stored, stays "A&B".
        connect(item, &QAction::triggered, this, [this, name] { StatusMenuItemClick(name); });
    }
}

// The wanted status travels through the shared current receipt, where SetReceiptStatus picks it
// up; it takes no argument of its own.
void TfrmList::StatusMenuItemClick(const QString& status) {
    CurrentReceipt().Status = status;
    SetReceiptStatus();
}

// Runs in stages: selection, version as listed, reason if voiding, then the change itself. Every
// early return comes before the call that stores anything.
void TfrmList::SetReceiptStatus() {
    ReceiptGrid::TakeSelection(tvList);
    TReceiptMain& receipt = CurrentReceipt();
    if (receipt.ReceiptNo.isEmpty()) {
        ShowTip(QStringLiteral("请先选择单据"));
        return;
    }
    // Captured before the input box opens, so the version still describes the row the user was
    // looking at when the change is made.
    const ReceiptVersion shown = ShownReceipt();
    QString reason;
    if (receipt.Status == ReceiptList::VoidStatus()) {
        // No reason is asked for a receipt that is no longer the one listed.
        if (ReportIfNotAsShown(shown))
            return;
        // Two different answers end without a change: no value means the box was cancelled and
        // passes silently, while an empty text means it was confirmed without a reason and gets a
        // tip.
        const std::optional<QString> answer = AskVoidReason();
        if (!answer)
            return; // cancelled: the receipt stays as it is
        reason = *answer;
        if (reason.isEmpty()) {
            ShowTip(QStringLiteral("未填写作废原因，单据状态未修改"));
            return;
        }
    }
    const AuditTrail::Outcome change = ReceiptList::SetReceiptStatus(
        shown, receipt.Status, reason, CurrentUser().Realname, AppEnvironment::Now());
    // For a status other than void the reason is empty, so this also clears an earlier reason from
    // the current receipt. It is done before FollowChange, whose reload may make another receipt
    // current.
    if (change == AuditTrail::Outcome::Done)
        receipt.VoidReason = reason;
    FollowChange(change, shown);
}

// Shared end of status changes and deletions. Unchanged alone does not say why nothing happened,
// so the stored receipt is compared again to find and report the reason.
void TfrmList::FollowChange(AuditTrail::Outcome change, const ReceiptVersion& shown) {
    switch (change) {
    case AuditTrail::Outcome::Done:
        BindReceiptMain();
        break;
    case AuditTrail::Outcome::Unchanged:
        ReportIfNotAsShown(shown);
        break;
    case AuditTrail::Outcome::Failed:
        break;
    }
}

// Combines the number from the current receipt with the id and edit counters from the focused row,
// so both must refer to the same receipt: call TakeSelection first. Without a focused row (a
// negative record) only the number is known.
ReceiptVersion TfrmList::ShownReceipt() const {
    const int record = tvList->FocusedRecord();
    if (record < 0)
        return ReceiptVersion(CurrentReceipt().ReceiptNo);
    return ReceiptVersion(CurrentReceipt().ReceiptNo,
                          tvList->Value(record, QStringLiteral("id")).toLongLong(),
                          tvList->Value(record, QStringLiteral("DataEditCount")).toLongLong(),
                          tvList->Value(record, QStringLiteral("StatusEditCount")).toLongLong());
}

std::optional<QString> TfrmList::AskVoidReason() const {
    const int record = tvList->FocusedRecord();
    // The record is checked before the cell is read, and the old reason is offered only if the row
    // is already void.
    const bool isVoid =
        record >= 0 && tvList->Value(record, QStringLiteral("Status")) == ReceiptList::VoidStatus();
    return ReceiptList::AskVoidReason(FocusedReceiptText(), isVoid,
                                      isVoid ? tvList->Value(record, QStringLiteral("VoidReason"))
                                             : QString());
}

// Compares first and reloads last, after the tip is closed. A result of true means the caller must
// stop, because the list and the current receipt may have changed; with no difference nothing is
// touched.
bool TfrmList::ReportIfNotAsShown(const ReceiptVersion& shown) {
    // A failed statement has been reported already; a receipt that another workstation changed, moved to the
    // recycle bin or removed since the list was loaded is said here, and the list shows what is stored now.
    using Kind = ReceiptVersion::Difference::Kind;
    const ReceiptVersion::Difference difference = shown.Compare();
    switch (difference.kind) {
    case Kind::None:
        return false;
    case Kind::Gone:
    case Kind::InRecycleBin:
        ShowTip(QStringLiteral("单据 %1 已不在历史记录中（可能已被删除），未作修改。").arg(shown.Number()));
        break;
    case Kind::DataChanged:
    case Kind::StatusChanged:
        ShowTip(QStringLiteral("单据 %1 %2，与列表中显示的不同，未作修改。\n\n列表已刷新，请核对后再试。")
                    .arg(shown.Number(), difference.text));
        break;
    }
    BindReceiptMain();
    return true;
}

QString TfrmList::FocusedReceiptText() const {
    const int record = tvList->FocusedRecord();
    const QString number = CurrentReceipt().ReceiptNo;
    const QString pupil = record >= 0 ? tvList->Value(record, QStringLiteral("StudentName")) : QString();
    return ReceiptList::ReceiptText(number, pupil);
}

// The right is checked before anything else, so an ordinary user never gets as far as the
// question.
void TfrmList::DeleteCurrentReceipt() {
    if (!IsNotOrdinaryUser()) {
        ShowTip(QStringLiteral("只有管理员权限才能删除单据"));
        return;
    }
    ReceiptGrid::TakeSelection(tvList);
    const QString number = CurrentReceipt().ReceiptNo;
    if (number.isEmpty()) {
        ShowTip(QStringLiteral("请先选择单据"));
        return;
    }
    if (!AskConfirm(QStringLiteral("确定要删除吗？\n\n") + FocusedReceiptText() +
                    QStringLiteral("\n\n选【是】继续删除，选【否】取消操作")))
        return;
    // Built from the listed row, not from a fresh read, so a change made elsewhere while the
    // question was open still differs from it.
    const ReceiptVersion shown = ShownReceipt();
    FollowChange(ReceiptList::DeleteReceipt(shown, CurrentUser().Realname, AppEnvironment::Now()), shown);
}

void TfrmList::DeleteAllReceipts() {
    if (!IsNotOrdinaryUser()) {
        ShowTip(QStringLiteral("只有管理员权限才能删除单据"));
        return;
    }
    // No value means the count failed, which differs from a count of 0. The count ignores the
    // filters, so the question can name more receipts than the list shows.
    const std::optional<ReceiptList::LiveReceipts> live = ReceiptList::CountLiveReceipts();
    if (!live)
        return;
    if (live->count == 0) {
        ShowTip(QStringLiteral("没有可删除的收据"));
        return;
    }
    if (!AskConfirm(
            QStringLiteral("将删除全部收据，删除后不能恢复\n\n共 %1 张收据（包括当前筛选条件未显示的收据）"
                           "\n\n选【是】继续删除，选【否】取消操作")
                .arg(live->count)))
        return;
    tvList->ClearRows();
    // The receipts counted in the question: one that another workstation stores while the clerk reads it
    // is not among them.
    if (!ReceiptList::DeleteAllReceipts(CurrentUser().Realname, AppEnvironment::Now(), live->lastId))
        return;
    // Counts again to find receipts stored after the question. If the first count ended at id 120
    // and 121 was stored meanwhile, 121 lies beyond the limit, stays, and is reported as 1 receipt
    // left; the reload then shows it.
    const std::optional<ReceiptList::LiveReceipts> left = ReceiptList::CountLiveReceipts();
    if (left && left->count > 0) {
        ShowTip(QStringLiteral("有 %1 张收据是在您确认删除之后才保存的，没有删除，仍在历史记录中。")
                    .arg(left->count));
        BindReceiptMain();
    }
}

// Also the target of a double click in the grid, so the right is checked here and not at the
// caller.
void TfrmList::OpenCurrentReceipt() {
    if (!IsNotOrdinaryUser()) {
        ShowTip(QStringLiteral("只有管理员权限才能修改单据"));
        return;
    }
    ReceiptGrid::TakeSelection(tvList);
    if (CurrentReceipt().ReceiptNo.isEmpty())
        return;
    // A receipt modified elsewhere meanwhile opens as it is stored now; one that is no longer in the list is
    // not opened.
    const ReceiptVersion shown = ShownReceipt();
    // Compared directly because ReportIfNotAsShown would also turn away a receipt that was merely
    // edited. It is called only for the two kinds that cannot be opened, where it supplies the tip
    // and the reload.
    const ReceiptVersion::Difference difference = shown.Compare();
    if (difference.kind == ReceiptVersion::Difference::Kind::Gone ||
        difference.kind == ReceiptVersion::Difference::Kind::InRecycleBin) {
        ReportIfNotAsShown(shown);
        return;
    }
    if (m_hooks.openReceipt)
        m_hooks.openReceipt();
}

bool TfrmList::FocusReceipt(const QString& receiptNo) {
    return ReceiptGrid::FocusReceipt(tvList, receiptNo);
}

// Each button sets the mode afresh, so a batch print that was cancelled earlier does not affect a
// later single one.
void TfrmList::Print(bool batch, bool preview) {
    FBatchPrint = batch;
    PrintReport(preview);
}

// Depends on the mode set beforehand, by Print or SetBatchPrint. A non-empty message means there
// is nothing to print and ends the call.
void TfrmList::PrintReport(bool isPreview) {
    ReceiptGrid::TakeSelection(tvList);
    const ReceiptPrinting::Selection selection =
        ReceiptPrinting::SelectedReceipts(FBatchPrint, CurrentReceipt());
    if (!selection.message.isEmpty()) {
        ShowTip(selection.message);
        return;
    }
    PrintReceipts(selection.numbers, isPreview);
}

void TfrmList::PrintReceipt(const QString& receiptNo, bool isPreview) {
    PrintReceipts({receiptNo}, isPreview);
}

// Common path of all prints. The template is chosen at each call, from the hook if there is one,
// and an empty path means no template could be found, with the reason in choice.error.
void TfrmList::PrintReceipts(const QStringList& numbers, bool isPreview) {
    const TemplateCatalogue::Choice choice =
        m_hooks.currentTemplate ? m_hooks.currentTemplate() : TemplateCatalogue::CurrentTemplate();
    if (choice.path.isEmpty()) {
        ShowTip(choice.error);
        return;
    }
    const ReceiptPrinting::Prepared prepared = ReceiptPrinting::Prepare(choice.path, numbers);
    // Each problem has its own kind of message, and all of them return, so the code below can rely
    // on a finished job.
    switch (prepared.problem) {
    case ReceiptPrinting::Prepared::Problem::None:
        break;
    case ReceiptPrinting::Prepared::Problem::Database:
        ShowMethodError(QStringLiteral("GetQuery"), prepared.error);
        return;
    case ReceiptPrinting::Prepared::Problem::NoReceipts:
        ShowTip(prepared.error);
        return;
    case ReceiptPrinting::Prepared::Problem::Template:
        ShowError(prepared.error);
        return;
    }

    // The pages keep the receipts they were made for: a later click or tick in the list does not change
    // what a print from an open preview counts.
    const QStringList printed = prepared.numbers;
    if (isPreview) {
        TfrmPreview preview(prepared.job, window());
        const QString templatePath = choice.path;
        // Capturing the local preview by reference is sound because exec() below blocks until the
        // dialog closes, and the connection ends with the dialog. The count is raised before the
        // pages are prepared again, so they are laid out from the new count.
        connect(&preview, &TfrmPreview::printed, this, [this, printed, templatePath, &preview] {
            AfterPrintReport(printed);
            // The pages just printed carry that print's copy mark; a further print from this preview is the
            // next copy, so the pages are laid out again with its mark. Pages that cannot be made again are
            // not printed a second time with a wrong mark.
            const ReceiptPrinting::Prepared again = ReceiptPrinting::Prepare(templatePath, printed);
            // Comparing the numbers catches a receipt that vanished since the first print: for
            // printed {A, B} and a new result {A}, the preview is closed instead of printing a
            // shorter batch. The error text may then be empty, hence the substitute below.
            if (again.ok() && again.numbers == printed) {
                preview.ReplacePages(again.job);
                return;
            }
            ShowError(QStringLiteral("收据已打印，但无法为下一次打印重新排版（%1），预览已关闭。")
                          .arg(again.error.isEmpty() ? QStringLiteral("单据已不存在") : again.error));
            preview.reject();
        });
        preview.exec();
        return;
    }
    // A print that did not succeed is not counted, and the list is left as it is.
    if (Report::PrintWithProgress(prepared.job, window()).ok)
        AfterPrintReport(printed);
}

// Counts before reloading, so the list shows the new counters. The mode falls back to single, so a
// later PrintReport without a mode of its own prints the current receipt.
void TfrmList::AfterPrintReport(const QStringList& numbers) {
    ReceiptPrinting::CountPrint(numbers, CurrentUser().Realname, AppEnvironment::Now());
    FBatchPrint = false;
    BindReceiptMain();
}
