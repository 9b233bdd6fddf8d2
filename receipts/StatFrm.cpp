/*
 * Collects filter values from a row of controls and lists the matching receipts in a grid.
 * Pressing the statistics button first copies the values into the shared current receipt and pupil
 * (ReadStatFilters), then builds the query from those records and the tick boxes (BindStat), so
 * the two must run in that order. The list m_filters ties each tick box to its value control and
 * its setting, and drives the layout, the click handling and the restoring of ticks. Showing the
 * window prepares the filters but runs no query.
 */
#include "receipts/StatFrm.h"

#include "helpers/AppEnvironment.h"
#include "helpers/BaseHelper.h"
#include "helpers/DateFormats.h"
#include "helpers/GridHelper.h"
#include "helpers/ReceiptGrid.h"
#include "helpers/TranslateHelper.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptStats.h"
#include "widgets/CheckComboBox.h"
#include "widgets/DataGridView.h"
#include "widgets/NamedControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The entry-date picker's value until the user picks another; kept while the program runs.
const QDate kFirstInDate(2018, 8, 30);

QDateEdit* MakeDatePicker(const char* name, QWidget* parent) {
    auto* picker = MakeNamed<QDateEdit>(name, parent);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    picker->setMinimumWidth(150);
    return picker;
}

// Text that is not in the list can be typed and used as a filter value; NoInsert keeps Enter from
// adding it to the drop-down.
QComboBox* MakeFreeTextBox(const char* name, QWidget* parent) {
    auto* box = MakeNamed<QComboBox>(name, parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(150);
    return box;
}

// The day a working-record text such as "2026-12-15 00:00:00" begins with.
QDate DayOf(const QString& text) {
    // Only the first ten characters count, so "2026-12-15 00:00:00" and "2026-12-15 23:59:59" give
    // the same day.
    return ReadStrictDate(text.left(10));
}

} // namespace

TfrmStat::TfrmStat(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmStat"));
    setWindowTitle(QStringLiteral("单据统计"));
    resize(1100, 650);

    auto tick = [this](const char* name, const char* caption) {
        return MakeNamed<QCheckBox>(name, QString::fromUtf8(caption), this);
    };
    chkBeginDate = tick("chkBeginDate", "制单日期");
    dtpBeginDate = MakeDatePicker("dtpBeginDate", this);
    chkEndDate = tick("chkEndDate", "结束日期");
    dtpEndDate = MakeDatePicker("dtpEndDate", this);
    chkInDate = tick("chkInDate", "入园日期");
    dtpInDate = MakeDatePicker("dtpInDate", this);
    // Set here and not in PrepareFilters, which runs at every show and would undo the user's
    // choice.
    dtpInDate->setDate(kFirstInDate);
    chkPaytype = tick("chkPaytype", "收款方式");
    cbbPaytype = MakeNamed<CheckComboBox>("cbbPaytype", this);
    cbbPaytype->setMinimumWidth(150);
    cbbPaytype->setToolTip(QStringLiteral("找出收款方式正好是勾选的这几种的单据"));
    chkAccountant = tick("chkAccountant", "会计");
    cbbAccountant = MakeFreeTextBox("cbbAccountant", this);
    chkTerm = tick("chkTerm", "学期");
    cbbTerm = MakeFreeTextBox("cbbTerm", this);
    chkPayee = tick("chkPayee", "收款人");
    cbbPayee = MakeFreeTextBox("cbbPayee", this);
    chkCreater = tick("chkCreater", "制单人");
    cbbCreater = MakeFreeTextBox("cbbCreater", this);
    chkStatus = tick("chkStatus", "单据状态");
    cbbStatus = MakeFreeTextBox("cbbStatus", this);

    // The order is also the order on screen: the layout below fills its columns from top to
    // bottom, three filters to each. Adding or moving an entry shifts the ones after it.
    m_filters = {
        {chkBeginDate, dtpBeginDate, Setting::StatBeginDate},
        {chkEndDate, dtpEndDate, Setting::StatEndDate},
        {chkInDate, dtpInDate, Setting::StatInDate},
        {chkPaytype, cbbPaytype, Setting::StatPaytype},
        {chkAccountant, cbbAccountant, Setting::StatAccountant},
        {chkTerm, cbbTerm, Setting::StatTerm},
        {chkPayee, cbbPayee, Setting::StatPayee},
        {chkCreater, cbbCreater, Setting::StatCreater},
        {chkStatus, cbbStatus, Setting::StatStatus},
    };

    auto button = [this](const char* name, const char* caption) {
        auto* b = MakeNamed<QPushButton>(name, QString::fromUtf8(caption), this);
        b->setMinimumSize(80, 48);
        // In a Qt dialog an auto-default button takes over Enter while it has the focus; switched
        // off, Enter stays with the button made default below.
        b->setAutoDefault(false);
        return b;
    };
    btnStat = button("btnStat", "统计");
    btnStat->setToolTip(QStringLiteral("按勾选的条件列出单据（回收站里的单据不计）"));
    btnStat->setDefault(true);
    btnExport = button("btnExport", "导出");
    btnExport->setToolTip(
        QStringLiteral("把下面表格中的单据导出为 Excel 文件；分组时连同各组的合计一起导出"));

    // Three columns of filters: the dates; payment, accountant, term; payee, creator, status.
    auto* filters = new QGridLayout;
    // Each filter takes two neighbouring cells of the grid. The accountant filter, index 4, has
    // column 1 and row 1, so its tick box goes to grid column 2 and its value control to column 3.
    for (int i = 0; i < m_filters.size(); ++i) {
        const int column = i / 3;
        const int row = i % 3;
        filters->addWidget(m_filters[i].tick, row, column * 2);
        filters->addWidget(m_filters[i].value, row, column * 2 + 1);
    }
    auto* tools = new QHBoxLayout;
    tools->addLayout(filters);
    tools->addSpacing(16);
    tools->addWidget(btnStat);
    tools->addWidget(btnExport);
    tools->addStretch();

    tvStat = new DataGridView(QStringLiteral("tvStat"), this);
    tvStat->SetColumns(ReceiptStats::Columns());
    ReceiptGrid::SetUp(tvStat);
    pmStat = MakeNamed<QMenu>("pmStat", this);
    AddLayoutActions(pmStat, {tvStat});
    tvStat->SetRowMenu(pmStat);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(tvStat, 1);

    for (const FilterControl& filter : std::as_const(m_filters)) {
        // The signal is clicked, not toggled, so that setChecked in PrepareFilters does not write
        // the settings back while reading them; for the same reason PrepareFilters has to enable
        // the value controls itself. The handler holds its own copy of the entry, since the loop's
        // reference does not outlive the loop.
        connect(filter.tick, &QCheckBox::clicked, this, [filter](bool ticked) {
            filter.value->setEnabled(ticked);
            WriteSetting(filter.setting, ticked);
        });
        setTabOrder(filter.tick, filter.value);
    }
    connect(btnStat, &QPushButton::clicked, this, [this] {
        ReadStatFilters();
        BindStat();
    });
    connect(btnExport, &QPushButton::clicked, this, &TfrmStat::ExportStat);
}

// Runs at each show, as the window is made once and kept: ticks are read again from the settings
// and the drop-downs refilled, so entries added to the reference lists meanwhile can be picked.
void TfrmStat::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    PrepareFilters();
    RestoreGridLayouts({tvStat});
    ApplyTranslate(this, {tvStat});
}

void TfrmStat::PrepareFilters() {
    for (const FilterControl& filter : std::as_const(m_filters)) {
        const bool ticked = ReadSetting(filter.setting);
        filter.tick->setChecked(ticked);
        filter.value->setEnabled(ticked);
    }
    // The receipt dates start at the application's current day each time. The entry date is left
    // as it stands.
    const QDate today = AppEnvironment::Now().date();
    dtpBeginDate->setDate(today);
    dtpEndDate->setDate(today);
    FillPickLists();
}

void TfrmStat::FillPickLists() {
    // BindComboBox has two forms with different argument orders: the payment box comes before its
    // table, the plain boxes after theirs. Users are listed by RealName, the other plain boxes by
    // the function's default column.
    BindComboBox(cbbPaytype, QStringLiteral("tb_Paytype"), QStringLiteral("Name"));
    BindComboBox(QStringLiteral("tb_Accountant"), cbbAccountant);
    BindComboBox(QStringLiteral("tb_Term"), cbbTerm);
    BindComboBox(QStringLiteral("tb_Payee"), cbbPayee);
    BindComboBox(QStringLiteral("tb_User"), cbbCreater, QStringLiteral("RealName"));
    BindComboBox(QStringLiteral("tb_Status"), cbbStatus);
    // Selects the first entry, or none when the table is empty. The payment box is left out
    // because its value is the set of ticked entries, not a current row.
    for (QComboBox* box : {cbbAccountant, cbbTerm, cbbPayee, cbbCreater, cbbStatus})
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

void TfrmStat::ReadStatFilters() {
    // This is a reference to the shared record, not a copy: whatever it held in these fields is
    // replaced, also by the values of filters that are not ticked.
    TReceiptMain& receipt = CurrentReceipt();
    // The texts span whole days: 2026-12-15 in both pickers gives "2026-12-15 00:00:00" to
    // "2026-12-15 23:59:59". BindStat takes just the day from them again, so a change of this
    // format must keep the date in the first ten characters.
    receipt.BeginDate = DateText(dtpBeginDate->date()) + QStringLiteral(" 00:00:00");
    receipt.EndDate = DateText(dtpEndDate->date()) + QStringLiteral(" 23:59:59");
    // The ticked payment methods in list order joined by "、", as the editor stores them; nothing ticked is
    // the empty text (the box's "请选择" is a hint, not a value).
    receipt.Paytype = cbbPaytype->CheckedText();
    receipt.Accountant = cbbAccountant->currentText();
    receipt.Payee = cbbPayee->currentText();
    receipt.Creator = cbbCreater->currentText();
    receipt.Term = cbbTerm->currentText().trimmed();
    receipt.Status = cbbStatus->currentText().trimmed();
    CurrentStudent().InDate = DateText(dtpInDate->date());
}

void TfrmStat::BindStat() {
    const TReceiptMain& receipt = CurrentReceipt();
    ReceiptStats::Filter filter;
    // Each filter is a pair: whether it is switched on, and its value. The switch is read from the
    // tick box now, while the value comes from the shared records, so a changed value has no
    // effect until ReadStatFilters has run again.
    filter.beginDate = {chkBeginDate->isChecked(), DayOf(receipt.BeginDate)};
    filter.endDate = {chkEndDate->isChecked(), DayOf(receipt.EndDate)};
    filter.inDate = {chkInDate->isChecked(), DayOf(CurrentStudent().InDate)};
    filter.paytype = {chkPaytype->isChecked(), receipt.Paytype};
    filter.accountant = {chkAccountant->isChecked(), receipt.Accountant};
    filter.term = {chkTerm->isChecked(), receipt.Term};
    filter.payee = {chkPayee->isChecked(), receipt.Payee};
    filter.creator = {chkCreater->isChecked(), receipt.Creator};
    filter.status = {chkStatus->isChecked(), receipt.Status};
    const ReceiptStats::Query query = ReceiptStats::RowsQuery(filter);
    BindcxGrid(tvStat, query.sql, query.params);
}

void TfrmStat::ExportStat() {
    ExportGridToXls(windowTitle(), tvStat, true);
}
