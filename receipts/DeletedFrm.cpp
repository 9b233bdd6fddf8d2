/*
 * The recycle bin window lists the deleted receipts and either puts the ticked ones back or
 * deletes them for good. The constructor builds and wires the controls; each showing then lists
 * the bin through BindDeleted. RestoreTicked and RemoveTicked both begin with TickedReceipts,
 * which passes the grid's ticks through the shared CurrentReceipt(), and both reload the grid
 * after their work. Removal has to get past the password gate in between.
 */
#include "receipts/DeletedFrm.h"

#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "helpers/GridHelper.h"
#include "helpers/ReceiptGrid.h"
#include "helpers/TranslateHelper.h"
#include "receipts/ReceiptMain.h"
#include "receipts/RecycleBin.h"
#include "widgets/DataGridView.h"
#include "widgets/NamedControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <typeinfo>

TfrmDeleted::TfrmDeleted(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmDeleted"));
    setWindowTitle(QStringLiteral("单据回收站"));
    resize(1000, 600);

    auto button = [this](const char* name, const char* caption) {
        auto* b = MakeNamed<QPushButton>(name, QString::fromUtf8(caption), this);
        // Enter in the password box already starts RemoveTicked through returnPressed. In a
        // dialog, an auto-default button could be pressed by the same key.
        b->setAutoDefault(false);
        return b;
    };
    btnRefresh = button("btnRefresh", "刷新");
    btnSelectAll = button("btnSelectAll", "全选");
    btnInvert = button("btnInvert", "反选");
    btnSelectNone = button("btnSelectNone", "全不选");
    btnRestore = button("btnRestore", "恢复数据");
    btnRestore->setToolTip(QStringLiteral("把勾选的单据放回历史记录"));
    lblPassword = MakeNamed<QLabel>("lblPassword", QStringLiteral("删除密码"), this);
    edtPassword = MakeNamed<QLineEdit>("edtPassword", this);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaximumWidth(180);
    edtPassword->setToolTip(QStringLiteral("当天的维护密码，请向客服索取"));
    lblPassword->setBuddy(edtPassword);
    btnRemove = button("btnRemove", "彻底删除");
    btnRemove->setToolTip(QStringLiteral("把勾选的单据从数据库中永久删除，不能恢复"));

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {btnRefresh, btnSelectAll, btnInvert, btnSelectNone})
        tools->addWidget(b);
    tools->addSpacing(24);
    tools->addWidget(btnRestore);
    tools->addStretch();
    tools->addWidget(lblPassword);
    tools->addWidget(edtPassword);
    tools->addWidget(btnRemove);

    tvDeleted = new DataGridView(QStringLiteral("tvDeleted"), this);
    tvDeleted->SetColumns(RecycleBin::Columns());
    ReceiptGrid::SetUp(tvDeleted);
    pmDeleted = MakeNamed<QMenu>("pmDeleted", this);
    AddLayoutActions(pmDeleted, {tvDeleted});
    tvDeleted->SetRowMenu(pmDeleted);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(tvDeleted, 1);

    // The three tick buttons change the rows on screen alone; the refresh button reads the bin
    // again and so drops all ticks.
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmDeleted::BindDeleted);
    connect(btnSelectAll, &QPushButton::clicked, this,
            [this] { ReceiptGrid::SetTicks(tvDeleted, ReceiptGrid::Ticks::All); });
    connect(btnInvert, &QPushButton::clicked, this,
            [this] { ReceiptGrid::SetTicks(tvDeleted, ReceiptGrid::Ticks::Invert); });
    connect(btnSelectNone, &QPushButton::clicked, this,
            [this] { ReceiptGrid::SetTicks(tvDeleted, ReceiptGrid::Ticks::None); });
    connect(btnRestore, &QPushButton::clicked, this, &TfrmDeleted::RestoreTicked);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmDeleted::RemoveTicked);
    connect(edtPassword, &QLineEdit::returnPressed, this, &TfrmDeleted::RemoveTicked);
    RestoreGridLayouts({tvDeleted});
}

void TfrmDeleted::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // Listed at each showing, because receipts may have been deleted in the history list since
    // this window was last open.
    BindDeleted();
    ApplyTranslate(this, {tvDeleted});
}

void TfrmDeleted::BindDeleted() {
    // The exception is shown here and goes no further, as Qt does not support exceptions leaving a
    // slot or an event handler. The ticks are still cleared below after such a failure.
    try {
        tvDeleted->SetKeyField(QStringLiteral("ReceiptNo"));
        BindcxGrid(tvDeleted, RecycleBin::Query());
    } catch (const std::exception& e) {
        // typeid on the reference names the class that was really thrown, not std::exception.
        ShowMessage(QStringLiteral("函数名：BindDeleted\n异常类名：%1\n异常信息：%2")
                        .arg(QString::fromLatin1(typeid(e).name()), QString::fromLocal8Bit(e.what())));
    }
    // Whatever ticks the rows carry from before, the ticked list starts empty after a reload, and the grid
    // shows it so: nothing is restored or removed that was not ticked since.
    ReceiptGrid::SetTicks(tvDeleted, ReceiptGrid::Ticks::None);
}

// TakeSelection leaves the ticked numbers as a quoted list in CurrentReceipt(), a record the
// editor uses as well. They are therefore fetched and parsed in one go and handed on as a list of
// their own.
QStringList TfrmDeleted::TickedReceipts() {
    ReceiptGrid::TakeSelection(tvDeleted);
    const QStringList numbers = ParseQuotedList(CurrentReceipt().ReceiptNos);
    if (numbers.isEmpty())
        ShowTip(QStringLiteral("请先勾选单据"));
    return numbers;
}

void TfrmDeleted::RestoreTicked() {
    const QStringList numbers = TickedReceipts();
    if (numbers.isEmpty())
        return;
    // No result is looked at: the reload that follows shows what the bin holds now, whether or not
    // the receipts went back.
    RecycleBin::Restore(numbers);
    BindDeleted();
}

void TfrmDeleted::RemoveTicked() {
    const QStringList numbers = TickedReceipts();
    if (numbers.isEmpty())
        return;
    // The ticks are checked before this, so a click with nothing ticked uses up no try at the
    // gate. An answer of TooSoon leaves the typed password in its box for another go; a refused
    // one is emptied and the cursor put back.
    switch (m_gate.Try(edtPassword->text())) {
    case MaintenancePasswordGate::Answer::TooSoon:
        ShowTip(MaintenancePasswordGate::TooSoonMessage());
        return;
    case MaintenancePasswordGate::Answer::Refused:
        ShowError(QStringLiteral("密码不正确，请联系客服获取正确的密码"));
        edtPassword->clear();
        edtPassword->setFocus();
        return;
    case MaintenancePasswordGate::Answer::Accepted:
        break;
    }
    // A negative count means the removal failed, and then no success message follows. The password
    // is emptied in both cases, so the next removal has to be given it again.
    const int removed = RecycleBin::RemoveForGood(numbers);
    BindDeleted();
    edtPassword->clear();
    if (removed >= 0)
        ShowTip(QStringLiteral("已彻底删除 %1 张收据").arg(removed));
}
