/*
 * The receipt editor, drawn like the paper form, on which a receipt is written, added up, checked
 * and stored. m_modifying tells its two modes apart: a new receipt under the next number, or a
 * stored one being changed, which runs from BeginEdit through ShowReceipt to btnEditClick or
 * btnCancelClick and back by EndEdit. Changes in the amount boxes flow through ItemChange and
 * ComputeTotalMoney into the computed boxes. To store, the texts are checked through AmountSheet,
 * copied into the shared CurrentReceipt() and CurrentStudent() by ReadReceiptMain, and written
 * from there. m_loading marks the times when code fills the boxes, so that nothing is remembered
 * as the clerk's choice. The rest of the program is reached through hooks, each tested before it
 * is called.
 */
#include "receipts/EditFrm.h"

#include "app/CurrentUser.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/BaseHelper.h"
#include "helpers/DateFormats.h"
#include "helpers/SettingKeys.h"
#include "helpers/TranslateHelper.h"
#include "receipts/ReceiptAmounts.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptMain.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptRecord.h"
#include "receipts/ReceiptStore.h"
#include "reference/StudentRecords.h"
#include "widgets/AmountKeyFilter.h"
#include "widgets/CheckComboBox.h"
#include "widgets/LookupComboBox.h"
#include "widgets/NamedControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The captions the labels start with. Messages take the text from the label (ItemCaption), so they
// follow a renamed item. The count of eight also stands in the loops, in the fields Price1 to
// Price8 and in Item1 to Item8 of the record.
const char* const kItemNames[8] = {"保教费", "伙食费", "住宿费",     "校车接送费",
                                   "园服费", "资料费", "生活用品费", "保险费"};
// The place heads of the digit boxes.
const char* const kPlaces[8] = {"十万", "万", "千", "百", "十", "元", "角", "分"};
const QString kEditHint = QStringLiteral("双击修改");
const QString kComputedHint = QStringLiteral("自动计算，不能修改");

// Sets a box's text only when it differs, so that setting a box to what it holds raises no change.
void SetTextIfChanged(QLineEdit* box, const QString& text) {
    // QLineEdit::setText also moves the cursor to the end and drops the undo history, which would
    // disturb a box the clerk is typing in.
    if (box->text() != text)
        box->setText(text);
}

QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Makes the label and its hint only. The double click works once ConnectSheet has installed the
// event filter, so a new caption has to join the list there too.
QLabel* EditableText(const char* objectName, const QString& text, QWidget* parent) {
    auto* label = MakeNamed<QLabel>(objectName, text, parent);
    label->setToolTip(kEditHint);
    return label;
}

// A box of the fee item grid: framed and centred.
QLabel* GridCell(QLabel* label) {
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(30);
    return label;
}

// An editable drop-down of names, wide enough to show `sample` whole (unless it is empty). Enter and leaving
// the box keep the text as typed: it is not added to the list, and not swapped for an entry that differs
// only in letter case ("wang" stays "wang" beside an entry "WANG").
void PrepareNameBox(QComboBox* box, const QString& sample) {
    // Must come first: Qt gives a combo box its completer when it becomes editable, and before
    // that the completer() below would be null.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    if (box->completer())
        box->completer()->setCaseSensitivity(Qt::CaseSensitive);
    if (sample.isEmpty())
        return;
    // The style adds the frame and the arrow button to the size of the text, so the width comes
    // out right under different styles and fonts.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    const QFontMetrics metrics = box->fontMetrics();
    // Room for the text and the line edit's own margins on either side.
    const QSize contents(metrics.horizontalAdvance(sample) + metrics.averageCharWidth() * 2,
                         metrics.height());
    box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, box).width());
}

// Sets the colour on the box's own palette, so each box is marked apart from the others; a valid
// text puts the white back.
void MarkBox(QLineEdit* box, bool valid) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, valid ? QColor(Qt::white) : QColor(255, 150, 150));
    box->setPalette(palette);
}

} // namespace

TfrmEdit::TfrmEdit(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmEdit"));
    BuildScreen();
    tmrClock = new QTimer(this);
    // The timer is only set up here. FormShow or DateBoxClick starts it, once the sheet has dates
    // to keep up to date.
    tmrClock->setInterval(1000);
    connect(tmrClock, &QTimer::timeout, this, &TfrmEdit::ClockTick);
}

TfrmEdit::~TfrmEdit() = default;

void TfrmEdit::SetHooks(Hooks hooks) {
    m_hooks = std::move(hooks);
}

// The controls come first and the wiring last: ConnectSheet and SetUpKeyboard use the member
// pointers, which are set while the sheet is being built.
void TfrmEdit::BuildScreen() {
    QLayout* bar = BuildButtonBar();
    QFrame* sheet = BuildSheet();
    // The sheet centred in the tab, scrolling when the tab is smaller.
    auto* scroll = MakeNamed<QScrollArea>("pnlScroll", this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The sheet was made without a parent. The layout gives it to holder, and setWidget gives
    // holder to the scroll area, so each is deleted with the editor.
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->addStretch();
    centre->addWidget(sheet, 0, Qt::AlignTop);
    centre->addStretch();
    scroll->setWidget(holder);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(scroll, 1);

    BuildCleanMenu();
    ConnectSheet();
    SetUpKeyboard();
}

QLayout* TfrmEdit::BuildButtonBar() {
    auto button = [this](const char* name, const QString& caption) {
        auto* b = MakeNamed<QPushButton>(name, caption, this);
        b->setMinimumWidth(96);
        b->setAutoDefault(false);
        return b;
    };
    btnCancel = button("btnCancel", QStringLiteral("取消"));
    btnEdit = button("btnEdit", QStringLiteral("修改"));
    btnSave = button("btnSave", QStringLiteral("仅保存"));
    btnSave_Preview = button("btnSave_Preview", QStringLiteral("保存并预览"));
    btnSave_Print = button("btnSave_Print", QStringLiteral("保存并打印"));
    // The editor starts in the mode for new receipts: cancel and modify off, the three save
    // buttons on. BeginEdit and EndEdit turn all five over together.
    btnCancel->setEnabled(false);
    btnEdit->setEnabled(false);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    for (QPushButton* b : {btnCancel, btnEdit, btnSave, btnSave_Preview, btnSave_Print})
        bar->addWidget(b);
    bar->addStretch();
    return bar;
}

QFrame* TfrmEdit::BuildSheet() {
    // White like the paper form.
    auto* sheet = MakeNamed<QFrame>("pnlSheet");
    sheet->setFrameShape(QFrame::Box);
    // Without this a plain frame does not paint the Window colour of its palette, and the white
    // set below would not show.
    sheet->setAutoFillBackground(true);
    QPalette paper = sheet->palette();
    paper.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(paper);
    sheet->setFixedWidth(900);
    auto* page = new QVBoxLayout(sheet);
    page->setContentsMargins(24, 12, 24, 16);
    page->setSpacing(8);

    lblLabel = EditableText("lblLabel", QStringLiteral("①存根(白) ②客户(红) ③财务(黄)"), sheet);
    lblLabel->setAlignment(Qt::AlignRight);
    page->addWidget(lblLabel);
    page->addLayout(BuildTitle(sheet));
    page->addWidget(BuildInfoTabs(sheet));
    page->addWidget(BuildItemGrid(sheet));
    page->addLayout(BuildTotals(sheet));
    page->addLayout(BuildActualInCapitals(sheet));
    lblRemark =
        EditableText("lblRemark", QStringLiteral("本收据是接受教学服务凭证，专人专用，请妥善保管。"), sheet);
    page->addWidget(lblRemark);
    page->addLayout(BuildSignatureLine(sheet));
    return sheet;
}

QLayout* TfrmEdit::BuildTitle(QWidget* sheet) {
    auto* title = new QHBoxLayout;
    lblTitle = EditableText("lblTitle", QStringLiteral("晓舟幼儿园专用收据"), sheet);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 10);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblTitle->setAlignment(Qt::AlignCenter);
    // The number is a sample that stands until FormShow puts in the next one.
    lblReceiptNo = EditableText("lblReceiptNo", QStringLiteral("201801010001"), sheet);
    QFont numberFont = lblReceiptNo->font();
    numberFont.setPointSize(numberFont.pointSize() + 3);
    numberFont.setBold(true);
    lblReceiptNo->setFont(numberFont);
    QPalette red = lblReceiptNo->palette();
    red.setColor(QPalette::WindowText, QColor(200, 0, 0));
    lblReceiptNo->setPalette(red);
    cbbStatus = MakeNamed<QComboBox>("cbbStatus", sheet);
    cbbStatus->setMinimumWidth(90);
    cbbStatus->setToolTip(QStringLiteral("新收据的单据状态；保存为“作废”时要填写作废原因"));
    title->addSpacing(160);
    title->addWidget(lblTitle, 1);
    auto* number = new QVBoxLayout;
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("No."), sheet));
    numberRow->addWidget(lblReceiptNo);
    number->addLayout(numberRow);
    number->addWidget(cbbStatus);
    title->addLayout(number);
    return title;
}

QTabWidget* TfrmEdit::BuildInfoTabs(QWidget* sheet) {
    tabInfo = MakeNamed<QTabWidget>("tabInfo", sheet);
    tabInfo->addTab(BuildReceiptInfo(), QStringLiteral("收据信息"));
    tabInfo->addTab(BuildContactInfo(), QStringLiteral("联系信息"));
    return tabInfo;
}

QWidget* TfrmEdit::BuildReceiptInfo() {
    auto* info = new QWidget;
    auto* infoGrid = new QGridLayout(info);
    // Unlike the boxes for term, payee and accountant, this one is not editable: it can show
    // nothing that is not in its list. That is why ShowGrade has to add a class that is gone.
    cbbGrade = MakeNamed<QComboBox>("cbbGrade", info);
    cbbGrade->setToolTip(QStringLiteral("根据班级显示右边的姓名列表"));
    cbbStudentName = MakeNamed<LookupComboBox>("cbbStudentName", info);
    cbbTerm = MakeNamed<QComboBox>("cbbTerm", info);
    // The empty sample leaves the width to the layout; the box still gets its rules for typed
    // names.
    PrepareNameBox(cbbTerm, QString());
    cbbTerm->setEditText(QStringLiteral("春季"));
    dtpInDate = MakeNamed<QDateEdit>("dtpInDate", info);
    chkEnabledChargeDateBegin =
        MakeNamed<QCheckBox>("chkEnabledChargeDateBegin", QStringLiteral("收费起"), info);
    dtpChargeBegin = MakeNamed<QDateEdit>("dtpChargeBegin", info);
    chkEnabledChargeDateEnd = MakeNamed<QCheckBox>("chkEnabledChargeDateEnd", QStringLiteral("收费止"), info);
    dtpChargeEnd = MakeNamed<QDateEdit>("dtpChargeEnd", info);
    const QString dateHint =
        QStringLiteral("勾选：表示可修改日期，不自动更新日期\n不勾选：表示不可修改日期，自动更新日期");
    chkCanEditDate = MakeNamed<QCheckBox>("chkCanEditDate", QStringLiteral("制单日期"), info);
    chkCanEditDate->setToolTip(dateHint);
    dtpReceiptDate_Date = MakeNamed<QDateEdit>("dtpReceiptDate_Date", info);
    chkCanEditTime = MakeNamed<QCheckBox>("chkCanEditTime", QStringLiteral("制单时间"), info);
    chkCanEditTime->setToolTip(dateHint);
    dtpReceiptDate_Time = MakeNamed<QTimeEdit>("dtpReceiptDate_Time", info);
    dtpReceiptDate_Time->setDisplayFormat(kTimeFormat);
    for (QDateEdit* d : {dtpInDate, dtpChargeBegin, dtpChargeEnd, dtpReceiptDate_Date}) {
        d->setDisplayFormat(kDateFormat);
        d->setCalendarPopup(true);
    }
    lblStudentName = Caption(QStringLiteral("姓名"), info);
    lblGrade = Caption(QStringLiteral("班级"), info);
    lblInDate = Caption(QStringLiteral("入园日期"), info);
    infoGrid->addWidget(lblGrade, 0, 0);
    infoGrid->addWidget(cbbGrade, 0, 1);
    infoGrid->addWidget(lblStudentName, 0, 2);
    infoGrid->addWidget(cbbStudentName, 0, 3);
    infoGrid->addWidget(Caption(QStringLiteral("学期"), info), 0, 4);
    infoGrid->addWidget(cbbTerm, 0, 5);
    infoGrid->addWidget(lblInDate, 0, 6);
    infoGrid->addWidget(dtpInDate, 0, 7);
    infoGrid->addWidget(chkEnabledChargeDateBegin, 1, 0, Qt::AlignRight);
    infoGrid->addWidget(dtpChargeBegin, 1, 1);
    infoGrid->addWidget(chkEnabledChargeDateEnd, 1, 2, Qt::AlignRight);
    infoGrid->addWidget(dtpChargeEnd, 1, 3);
    infoGrid->addWidget(chkCanEditDate, 1, 4, Qt::AlignRight);
    infoGrid->addWidget(dtpReceiptDate_Date, 1, 5);
    infoGrid->addWidget(chkCanEditTime, 1, 6, Qt::AlignRight);
    infoGrid->addWidget(dtpReceiptDate_Time, 1, 7);
    // The odd columns hold the boxes and share the spare width; the captions in the even ones stay
    // as narrow as their text.
    for (int c : {1, 3, 5, 7})
        infoGrid->setColumnStretch(c, 1);
    return info;
}

QWidget* TfrmEdit::BuildContactInfo() {
    auto* contact = new QWidget;
    auto* contactGrid = new QGridLayout(contact);
    edtFatherPhone = MakeNamed<QLineEdit>("edtFatherPhone", contact);
    edtMotherPhone = MakeNamed<QLineEdit>("edtMotherPhone", contact);
    edtQQ = MakeNamed<QLineEdit>("edtQQ", contact);
    edtWeixin = MakeNamed<QLineEdit>("edtWeixin", contact);
    edtAddress = MakeNamed<QLineEdit>("edtAddress", contact);
    cbbSex = MakeNamed<QComboBox>("cbbSex", contact);
    PrepareNameBox(cbbSex, QStringLiteral("不详"));
    // Filled before ConnectSheet wires the box. The first entry added to an empty box becomes the
    // current one, and later this would be written to the settings as a choice.
    cbbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    contactGrid->addWidget(Caption(QStringLiteral("父亲电话"), contact), 0, 0);
    contactGrid->addWidget(edtFatherPhone, 0, 1);
    contactGrid->addWidget(Caption(QStringLiteral("母亲电话"), contact), 0, 2);
    contactGrid->addWidget(edtMotherPhone, 0, 3);
    contactGrid->addWidget(Caption(QStringLiteral("性别"), contact), 0, 4);
    contactGrid->addWidget(cbbSex, 0, 5);
    contactGrid->addWidget(Caption(QStringLiteral("QQ"), contact), 1, 0);
    contactGrid->addWidget(edtQQ, 1, 1);
    contactGrid->addWidget(Caption(QStringLiteral("微信"), contact), 1, 2);
    contactGrid->addWidget(edtWeixin, 1, 3);
    contactGrid->addWidget(Caption(QStringLiteral("住址"), contact), 2, 0);
    contactGrid->addWidget(edtAddress, 2, 1, 1, 5);
    return contact;
}

QFrame* TfrmEdit::BuildItemGrid(QWidget* sheet) {
    auto* items = MakeNamed<QFrame>("pnlItems", sheet);
    items->setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(items);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // Row 0 holds the heads and rows 1 to 8 the items. Column 0 is the caption, 1 the amount box,
    // 2 the clear button, and 3 to 10 are the eight places, so place p stands in column 3 + p.
    grid->addWidget(GridCell(new QLabel(QStringLiteral("收费项目"), items)), 0, 0);
    grid->addWidget(GridCell(new QLabel(QStringLiteral("金  额"), items)), 0, 1, 1, 2);
    for (int p = 0; p < 8; ++p)
        grid->addWidget(GridCell(new QLabel(QString::fromUtf8(kPlaces[p]), items)), 0, 3 + p);
    QFont digitFont(QStringLiteral("DejaVu Sans Mono"));
    digitFont.setPointSize(font().pointSize() + 2);
    for (int n = 0; n < 8; ++n)
        BuildItemRow(grid, n, digitFont);
    return items;
}

void TfrmEdit::BuildItemRow(QGridLayout* grid, int n, const QFont& digitFont) {
    // The frame, because the grid was made with it as its parent.
    QWidget* items = grid->parentWidget();
    // The names are part of how the editor works: EditTextOf cuts "pnlItem3" down to the field
    // "Item3".
    const QByteArray item = QByteArray::number(n + 1); // a row's controls are named after its item, from 1
    pnlItem[n] =
        GridCell(MakeNamed<QLabel>(("pnlItem" + item).constData(), QString::fromUtf8(kItemNames[n]), items));
    pnlItem[n]->setToolTip(QStringLiteral("双击修改文字"));
    pnlItem[n]->setMinimumWidth(150);
    edtItem[n] = MakeNamed<QLineEdit>(("edtItem" + item).constData(), items);
    edtItem[n]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtItem[n]->setMinimumWidth(180);
    // This filter serves the click that selects the whole amount; which keys are let in is left to
    // AmountKeyFilter.
    edtItem[n]->installEventFilter(this);
    AmountKeyFilter::Install(edtItem[n]);
    btnClearItem[n] = MakeNamed<QToolButton>(("btnClearItem" + item).constData(), items);
    btnClearItem[n]->setText(QStringLiteral("×"));
    btnClearItem[n]->setToolTip(QStringLiteral("清空"));
    // A click on × leaves the cursor where the clerk is typing, and Tab passes the button by.
    btnClearItem[n]->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(pnlItem[n], n + 1, 0);
    grid->addWidget(edtItem[n], n + 1, 1);
    grid->addWidget(btnClearItem[n], n + 1, 2);
    // The place boxes from 十万 to 分 are numbered from the right: lblItem3_8 is item 3's 十万.
    for (int p = 0; p < 8; ++p) {
        const QByteArray name = "lblItem" + item + '_' + QByteArray::number(8 - p);
        lblDigit[n][p] = GridCell(MakeNamed<QLabel>(name.constData(), items));
        lblDigit[n][p]->setFont(digitFont);
        lblDigit[n][p]->setMinimumWidth(40);
        grid->addWidget(lblDigit[n][p], n + 1, 3 + p);
    }
    pnlItem[n]->installEventFilter(this);
}

QLayout* TfrmEdit::BuildTotals(QWidget* sheet) {
    auto* totals = new QHBoxLayout;
    // The sign stands apart from the caption, so that a renamed amount ("减免" → "优惠") is renamed here too.
    auto amountBox = [&](const char* name, const QString& sign, const QString& caption, bool computed) {
        // The calls below stand in the order of the sum on screen: 应收 - 减免 = 实收 - 预付 = 未收. Each
        // call adds its sign, caption and box to the row, so moving a call moves the box.
        auto* box = MakeNamed<QLineEdit>(name, sheet);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Read-only is also how MarkAmountBox later tells a computed box from a typed one when it
        // chooses the hint.
        box->setReadOnly(computed);
        if (computed) {
            box->setToolTip(kComputedHint);
        } else {
            box->installEventFilter(this);
            AmountKeyFilter::Install(box);
        }
        auto* label = new QLabel(caption, sheet);
        // Kept so that AmountCaption can find the label of a box and name the amount in a message
        // as the screen names it.
        m_amountCaptions.insert(box, label);
        if (!sign.isEmpty())
            totals->addWidget(new QLabel(sign, sheet));
        totals->addWidget(label);
        totals->addWidget(box, 1);
        return box;
    };
    edtTotal = amountBox("edtTotal", QString(), QStringLiteral("应收"), true);
    edtDiscount = amountBox("edtDiscount", QStringLiteral("-"), QStringLiteral("减免"), false);
    edtActual = amountBox("edtActual", QStringLiteral("="), QStringLiteral("实收"), true);
    edtPrepay = amountBox("edtPrepay", QStringLiteral("-"), QStringLiteral("预付"), false);
    edtUnpay = amountBox("edtUnpay", QStringLiteral("="), QStringLiteral("未收"), true);
    return totals;
}

QLayout* TfrmEdit::BuildActualInCapitals(QWidget* sheet) {
    // The actual amount in capital numerals, as the receipt will print it.
    auto* capitals = new QHBoxLayout;
    auto* capitalsCaption = new QLabel(QStringLiteral("实收金额（大写）："), sheet);
    lblActualBig = MakeNamed<QLabel>("lblActualBig", sheet);
    lblActualBig->setToolTip(QStringLiteral("实收金额的大写，与打印出的收据一致；打印前请核对"));
    lblActualBig->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont capitalsFont = lblActualBig->font();
    capitalsFont.setBold(true);
    lblActualBig->setFont(capitalsFont);
    capitals->addStretch();
    capitals->addWidget(capitalsCaption);
    capitals->addWidget(lblActualBig);
    return capitals;
}

QLayout* TfrmEdit::BuildSignatureLine(QWidget* sheet) {
    auto* signature = new QHBoxLayout;
    lblPaytype = EditableText("lblPaytype", QStringLiteral("收款方式"), sheet);
    cbbPaytype = MakeNamed<CheckComboBox>("cbbPaytype", sheet);
    cbbPaytype->setMinimumWidth(150);
    lblPayee = EditableText("lblPayee", QStringLiteral("收款人"), sheet);
    cbbPayee = MakeNamed<QComboBox>("cbbPayee", sheet);
    PrepareNameBox(cbbPayee, QStringLiteral("超级管理员"));
    lblAccountant = EditableText("lblAccountant", QStringLiteral("会计"), sheet);
    cbbAccountant = MakeNamed<QComboBox>("cbbAccountant", sheet);
    PrepareNameBox(cbbAccountant, QStringLiteral("超级管理员"));
    lblCreator = EditableText("lblCreator", QStringLiteral("制单人"), sheet);
    lblCreatorName = MakeNamed<QLabel>("lblCreatorName", QStringLiteral("超级管理员"), sheet);
    lblCreatorName->setToolTip(QStringLiteral("此处信息等于登录用户名，双击修改用户名"));
    lblSignet = EditableText("lblSignet", QStringLiteral("收款单位盖章"), sheet);
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblPaytype, cbbPaytype, lblPayee, cbbPayee, lblAccountant,
                                         cbbAccountant, lblCreator, lblCreatorName, lblSignet})
        signature->addWidget(w);
    // Each index counts the spaces already put in. The first goes before lblPayee at 2;
    // lblAccountant, once at 4, is then at 5, lblCreator moves from 6 to 8 and lblSignet from 8 to
    // 11. A widget added to the row shifts the indexes after it.
    signature->insertSpacing(2, 12);
    signature->insertSpacing(5, 12);
    signature->insertSpacing(8, 12);
    signature->insertSpacing(11, 12);
    return signature;
}

void TfrmEdit::BuildCleanMenu() {
    pmClean = new QMenu(this);
    pmClean->addAction(QStringLiteral("清空学生信息"), this, &TfrmEdit::CleanStudent);
    pmClean->addSeparator();
    pmClean->addAction(QStringLiteral("清空收费项目"), this, &TfrmEdit::CleanItems);
    pmClean->addSeparator();
    // Clears the pupil's name and contacts and the eight items; the class, the term, the dates and
    // the reduction stay as they are.
    pmClean->addAction(QStringLiteral("清空全部信息"), this, [this] {
        CleanStudent();
        CleanItems();
    });
}

void TfrmEdit::ConnectSheet() {
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEdit::btnCancelClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmEdit::btnEditClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEdit::btnSaveClick);
    connect(btnSave_Preview, &QPushButton::clicked, this, &TfrmEdit::btnSave_PreviewClick);
    connect(btnSave_Print, &QPushButton::clicked, this, &TfrmEdit::btnSave_PrintClick);

    // The amounts: every change recomputes the totals and the capitals.
    for (int n = 0; n < 8; ++n) {
        // textChanged and not textEdited, so that amounts set by code (a class's prices, a stored
        // receipt) reach the digit boxes and the totals by the same way as typed ones.
        connect(edtItem[n], &QLineEdit::textChanged, this, [this, n] { ItemChange(n); });
        connect(btnClearItem[n], &QToolButton::clicked, this, [this, n] { ClearItem(n); });
    }
    // The reduction changes the totals but has no digit boxes, so it goes straight to the sum. The
    // prepaid amount changes nothing but what is left to pay and has its own, shorter slot.
    connect(edtDiscount, &QLineEdit::textChanged, this, &TfrmEdit::ComputeTotalMoney);
    connect(edtPrepay, &QLineEdit::textChanged, this, &TfrmEdit::PrepayChange);
    // edtActual is read-only and changes when the totals are computed, so the capitals follow that
    // box and not the amounts typed.
    connect(edtActual, &QLineEdit::textChanged, this,
            [this](const QString& text) { lblActualBig->setText(ReceiptAmounts::CapitalText(text)); });

    // The captions a double-click changes (the fee items' captions are watched since they were made).
    for (QLabel* label : {lblLabel, lblTitle, lblReceiptNo, lblRemark, lblPaytype, lblPayee, lblAccountant,
                          lblCreator, lblSignet, lblCreatorName})
        label->installEventFilter(this);

    // Remembered choices and the rules that tie boxes together.
    connect(cbbTerm, &QComboBox::currentTextChanged, this, [this] { RememberBox(cbbTerm); });
    connect(cbbSex, &QComboBox::currentTextChanged, this, [this] { RememberBox(cbbSex); });
    connect(cbbAccountant, &QComboBox::currentTextChanged, this, [this] { RememberBox(cbbAccountant); });
    connect(cbbPayee, &QComboBox::currentTextChanged, this, [this] { RememberBox(cbbPayee); });
    // Several ways of paying can be ticked at once, so the ticked text is stored and not a current
    // entry; for this reason RememberBox does not serve here.
    connect(cbbPaytype, &CheckComboBox::checkedChanged, this, [this] {
        if (!m_loading)
            WriteSetting(Setting::Paytype, cbbPaytype->CheckedText());
    });
    // activated comes from the user's choice alone. With currentTextChanged, refilling the list or
    // loading a stored receipt would put the class's prices over the amounts on the sheet.
    connect(cbbGrade, &QComboBox::activated, this, [this] { GradeChange(); });
    // The list is read again each time it opens, so it follows the class chosen by then and pupils
    // added since.
    connect(cbbStudentName, &LookupComboBox::aboutToShowPopup, this, &TfrmEdit::BindStudentList);
    // Two signals lead to one slot: a name can be typed as well as picked, and either may change
    // which pupil is meant.
    connect(cbbStudentName, &LookupComboBox::textChanged, this, &TfrmEdit::StudentChange);
    connect(cbbStudentName, &LookupComboBox::currentRowChanged, this, &TfrmEdit::StudentChange);
    // clicked is not raised by setChecked, so a handler can set both boxes of its pair without
    // calling itself again.
    connect(chkEnabledChargeDateBegin, &QCheckBox::clicked, this, &TfrmEdit::ChargeBoxClick);
    connect(chkEnabledChargeDateEnd, &QCheckBox::clicked, this, &TfrmEdit::ChargeBoxClick);
    connect(chkCanEditDate, &QCheckBox::clicked, this, &TfrmEdit::DateBoxClick);
    connect(chkCanEditTime, &QCheckBox::clicked, this, &TfrmEdit::DateBoxClick);
}

void TfrmEdit::SetUpKeyboard() {
    // Tab order: the way a clerk fills in a receipt.
    QWidget* order[] = {cbbGrade,    cbbStudentName, cbbTerm,    dtpInDate,  edtItem[0],    edtItem[1],
                        edtItem[2],  edtItem[3],     edtItem[4], edtItem[5], edtItem[6],    edtItem[7],
                        edtDiscount, edtPrepay,      cbbPaytype, cbbPayee,   cbbAccountant, btnSave_Print};
    // setTabOrder links two widgets at a time, so the loop runs over neighbouring pairs and stops
    // one short of the end.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Ctrl+S stores the sheet while the editor is in view: "仅保存" for a new receipt, "修改" for a stored
    // one being changed.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, [this] {
        // BeginEdit and EndEdit keep just one of these two buttons enabled, so the keys do what
        // the mode allows. click() runs the same path as the mouse.
        if (btnSave->isEnabled())
            btnSave->click();
        else if (btnEdit->isEnabled())
            btnEdit->click();
    });
}

// ---------------------------------------------------------------------------------------------------------
// Showing

void TfrmEdit::showEvent(QShowEvent* event) {
    // A spontaneous event comes from the window system, for example when a minimised window
    // returns. Preparing the sheet then would replace what the clerk has half typed.
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
    // Also while a stored receipt is being changed: the captions are the kindergarten's in every mode.
    ApplyTranslate(this);
}

void TfrmEdit::FormShow() {
    // A stored receipt that is being changed stays on the sheet as it is, number and all, when the clerk
    // looks at another tab and comes back.
    if (m_modifying)
        return;
    // Tells BeginEdit that the sheet has been made ready, so that it need not do it again.
    m_prepared = true;
    BindLists();
    // Needs the class list bound above: it puts the prices of the class now shown into the item
    // boxes.
    GradeChange();
    // The remembered choices come back; putting them on the sheet writes none of them.
    m_loading = true;
    SetCheckComboBox(cbbPaytype, ReadSetting(Setting::Paytype));
    const QDate today = AppEnvironment::Now().date();
    dtpInDate->setDate(today);
    dtpChargeBegin->setDate(today);
    dtpChargeEnd->setDate(today);
    // A number to show; the save settles the real one, so none is used up by opening the tab.
    SetReceiptNoText(NextReceiptNo());
    lblCreatorName->setText(CurrentUser().Realname);
    cbbTerm->setEditText(ReadSetting(Setting::Term));
    cbbPayee->setEditText(ReadSetting(Setting::Payee));
    cbbAccountant->setEditText(ReadSetting(Setting::Accountant));
    m_loading = false;
    // setChecked does not raise clicked, so ChargeBoxClick does not run: the date boxes are
    // enabled here by hand, and the setting just read is not written back.
    const bool charged = ReadSetting(Setting::EnabledChargeDate);
    chkEnabledChargeDateBegin->setChecked(charged);
    chkEnabledChargeDateEnd->setChecked(charged);
    dtpChargeBegin->setEnabled(charged);
    dtpChargeEnd->setEnabled(charged);
    const bool fixedDate = ReadSetting(Setting::CanEditDate);
    chkCanEditDate->setChecked(fixedDate);
    chkCanEditTime->setChecked(fixedDate);
    // ClockTick looks at chkCanEditDate, so the ticks are set before this. The direct call fills
    // in the present time at once, without waiting a second for the first timeout.
    if (fixedDate) {
        tmrClock->stop();
    } else {
        ClockTick();
        tmrClock->start();
    }
}

void TfrmEdit::BindLists() {
    BindStudentList();
    BindComboBox(QStringLiteral("tb_Status"), cbbStatus);
    BindComboBox(QStringLiteral("tb_Term"), cbbTerm);
    BindComboBox(QStringLiteral("tb_Grade"), cbbGrade);
    BindComboBox(QStringLiteral("tb_Accountant"), cbbAccountant);
    BindComboBox(cbbPaytype, QStringLiteral("tb_Paytype"), QStringLiteral("Name"));
    BindComboBox(QStringLiteral("tb_Payee"), cbbPayee);
}

void TfrmEdit::SetReceiptNoText(const QString& number) {
    lblReceiptNo->setText(number);
}

void TfrmEdit::ShowNextReceiptNo() {
    // The number of a receipt being changed is that receipt's; a new receipt gets the new number when the
    // change ends.
    if (m_modifying)
        return;
    SetReceiptNoText(NextReceiptNo());
}

// Lists the pupils of the chosen class, or all pupils when no class is shown. The class is bound
// as a parameter, so a quote in its name does not break the statement.
void TfrmEdit::BindStudentList() {
    QString sql = QStringLiteral(" select * \n from tb_Student \n");
    SqlParams params;
    if (!cbbGrade->currentText().isEmpty()) {
        sql += QStringLiteral(" where Grade = ?\n");
        params << cbbGrade->currentText();
    }
    // Captions as the fields are captioned on screen (renamed ones included).
    const QStringList captions = {
        lblStudentName->text(), lblGrade->text(),           QStringLiteral("性别"),
        lblInDate->text(),      QStringLiteral("父亲电话"), QStringLiteral("母亲电话"),
        QStringLiteral("微信"), QStringLiteral("QQ"),       QStringLiteral("住址")};
    // The order of these fields is a contract with StudentChange, which reads them by index from
    // 0: Sex is 2, InDate 3, and so on to Address at 8. The captions and widths go by the same
    // order.
    BindLookupComboBox(
        cbbStudentName, sql,
        QStringLiteral("StudentName;Grade;Sex;InDate;FatherPhone;MotherPhone;Weixin;QQ;Address"), captions,
        {100, 150, 100, 150, 150, 150, 150, 150, 400}, QStringLiteral("StudentName"), params);
}

void TfrmEdit::RefreshStudentList() {
    // The earlier value is put back instead of plain false, so a call made while a receipt is
    // being loaded does not end that state too soon. The flag keeps StudentChange from replacing
    // the contacts on the sheet when the list is refilled.
    const bool loading = m_loading;
    m_loading = true;
    BindStudentList();
    m_loading = loading;
}

void TfrmEdit::BindGradeList() {
    // Taken before the list is refilled, since binding may leave another entry current. While a
    // receipt is being changed its class is kept even if it has gone from the list.
    const QString shown = cbbGrade->currentText();
    BindComboBox(QStringLiteral("tb_Grade"), cbbGrade);
    ShowGrade(shown, m_modifying);
}

// Selects a class by name. A name not in the list is added when keepMissing is set; otherwise the
// box stays on the entry it had. An empty name with keepMissing is not added, and unless the list
// has an empty entry the index is -1, which shows no class.
void TfrmEdit::ShowGrade(const QString& grade, bool keepMissing) {
    if (keepMissing && !grade.isEmpty() && cbbGrade->findText(grade) < 0)
        cbbGrade->addItem(grade);
    const int index = cbbGrade->findText(grade);
    if (index >= 0 || keepMissing)
        cbbGrade->setCurrentIndex(index);
}

// ---------------------------------------------------------------------------------------------------------
// Changes

void TfrmEdit::GradeChange() {
    // Puts the class's prices and reduction over whatever the nine boxes hold. A class that is not
    // found, or a failed read, empties them all, so amounts of the class before do not stay
    // behind.
    ResultSet row;
    const bool found = GetQuery(row, QStringLiteral(" select * \n from tb_Grade \n where  Name = ?\n"),
                                {cbbGrade->currentText()}) &&
                       row.RecordCount() > 0;
    for (int n = 0; n < 8; ++n) {
        const QString field = QStringLiteral("Price%1").arg(n + 1);
        // A price that is NULL leaves the box empty, while a stored 0 is shown as an amount. Each
        // setText that changes a box runs ItemChange, so the totals are up to date without a call
        // here.
        edtItem[n]->setText(found && !row.IsNull(field) ? GeneralNumberText(row.AsFloat(field)) : QString());
    }
    edtDiscount->setText(found && !row.IsNull(QStringLiteral("Discount"))
                             ? GeneralNumberText(row.AsFloat(QStringLiteral("Discount")))
                             : QString());
}

void TfrmEdit::StudentChange() {
    if (m_loading)
        return;
    const int row = cbbStudentName->CurrentRow();
    // No row means a name typed by hand that is not in the list. The sex and the contacts of the
    // pupil shown before are emptied, or they would be stored with the new name.
    if (row < 0) {
        cbbSex->setEditText(QString());
        for (QLineEdit* box : {edtFatherPhone, edtMotherPhone, edtWeixin, edtQQ, edtAddress})
            box->clear();
        return;
    }
    // The numbers are places in the field list of BindStudentList; 0 and 1, the name and the
    // class, are already on the sheet.
    cbbSex->setEditText(GetLookupColumnValue(cbbStudentName, 2));
    const QDate inDate = ReadDate(GetLookupColumnValue(cbbStudentName, 3));
    // A date that cannot be read leaves the box as it is.
    if (inDate.isValid())
        dtpInDate->setDate(inDate);
    edtFatherPhone->setText(GetLookupColumnValue(cbbStudentName, 4));
    edtMotherPhone->setText(GetLookupColumnValue(cbbStudentName, 5));
    edtWeixin->setText(GetLookupColumnValue(cbbStudentName, 6));
    edtQQ->setText(GetLookupColumnValue(cbbStudentName, 7));
    edtAddress->setText(GetLookupColumnValue(cbbStudentName, 8));
}

void TfrmEdit::ItemChange(int index) {
    // A box that holds no amount shows no digits and is left out of the total, so that nothing on the sheet
    // disagrees; it turns red and the receipt is not stored until it is put right.
    MarkAmountBox(edtItem[index], ReceiptAmounts::BoxKind::Item, ItemCaption(index));
    // Element 0 is the 十万 place and element 7 the 分, the order in which BuildItemRow made the
    // labels.
    const std::array<QString, 8> digits = ReceiptAmounts::ItemDigits(edtItem[index]->text());
    for (int p = 0; p < 8; ++p)
        lblDigit[index][p]->setText(digits[p]);
    ComputeTotalMoney();
}

void TfrmEdit::ComputeTotalMoney() {
    // Works from the texts of the items and the reduction alone and writes the other four boxes,
    // the prepaid amount included. What was typed as prepaid is thus replaced as soon as an item
    // or the reduction changes; ShowReceipt relies on this order and sets the stored amount last.
    std::array<QString, ReceiptAmounts::kItemCount> items;
    for (int n = 0; n < ReceiptAmounts::kItemCount; ++n)
        items[n] = edtItem[n]->text();
    const ReceiptAmounts::Totals totals = ReceiptAmounts::ComputeTotals(items, edtDiscount->text());
    SetTextIfChanged(edtTotal, totals.total);
    // Must be set before edtPrepay: a change there runs PrepayChange at once, which takes the
    // actual amount from this box.
    SetTextIfChanged(edtActual, totals.actual);
    SetTextIfChanged(edtPrepay, totals.prepay);
    SetTextIfChanged(edtUnpay, totals.unpay);
    // All five are marked, changed or not. SetTextIfChanged raises no signal for an equal text,
    // and the reduction box has no other place where it is checked.
    MarkAmountBox(edtTotal, ReceiptAmounts::BoxKind::Amount, AmountCaption(edtTotal));
    MarkAmountBox(edtDiscount, ReceiptAmounts::BoxKind::Amount, AmountCaption(edtDiscount));
    MarkAmountBox(edtActual, ReceiptAmounts::BoxKind::Amount, AmountCaption(edtActual));
    MarkAmountBox(edtPrepay, ReceiptAmounts::BoxKind::Amount, AmountCaption(edtPrepay));
    MarkAmountBox(edtUnpay, ReceiptAmounts::BoxKind::Amount, AmountCaption(edtUnpay));
}

void TfrmEdit::PrepayChange() {
    // The total and the actual amount do not depend on what is prepaid, so the rest of the sum
    // stays. With 900 actual and 300 prepaid, 600 is left to pay.
    SetTextIfChanged(edtUnpay, ReceiptAmounts::ComputeUnpaid(edtActual->text(), edtPrepay->text()));
    MarkAmountBox(edtPrepay, ReceiptAmounts::BoxKind::Amount, AmountCaption(edtPrepay));
    MarkAmountBox(edtUnpay, ReceiptAmounts::BoxKind::Amount, AmountCaption(edtUnpay));
}

void TfrmEdit::MarkAmountBox(QLineEdit* box, ReceiptAmounts::BoxKind kind, const QString& caption) {
    const ReceiptAmounts::Problem problem = ReceiptAmounts::CheckAmount(box->text(), kind);
    MarkBox(box, problem == ReceiptAmounts::Problem::None);
    // The red box says what is wrong with it; a computed box keeps its own hint.
    const QString message = ReceiptAmounts::ProblemMessage(problem, caption, box->text(), kind);
    // For a typed box an empty message also takes away the hint of an earlier mistake.
    if (box->isReadOnly())
        box->setToolTip(message.isEmpty() ? kComputedHint : message);
    else
        box->setToolTip(message);
}

QString TfrmEdit::ItemCaption(int index) const {
    return pnlItem[index]->text().trimmed();
}

QString TfrmEdit::AmountCaption(const QLineEdit* box) const {
    // The caption as shown, renamed or not (its sign stands apart).
    const QLabel* label = m_amountCaptions.value(box);
    // A box that has no caption on record gives an empty text instead of failing.
    return label ? label->text().trimmed() : QString();
}

ReceiptAmounts::Sheet TfrmEdit::AmountSheet() const {
    // The checks get plain texts with their captions and so need no widgets. Both ways of storing
    // use this: a new receipt with CheckBeforeSave, a changed one with CheckAmounts.
    ReceiptAmounts::Sheet sheet;
    for (int n = 0; n < ReceiptAmounts::kItemCount; ++n)
        sheet.items[n] = {ItemCaption(n), edtItem[n]->text()};
    sheet.total = {AmountCaption(edtTotal), edtTotal->text()};
    sheet.discount = {AmountCaption(edtDiscount), edtDiscount->text()};
    sheet.actual = {AmountCaption(edtActual), edtActual->text()};
    sheet.prepay = {AmountCaption(edtPrepay), edtPrepay->text()};
    sheet.unpay = {AmountCaption(edtUnpay), edtUnpay->text()};
    sheet.studentName = {lblStudentName->text(), cbbStudentName->Text()};
    return sheet;
}

void TfrmEdit::ShowRefusal(const ReceiptAmounts::Refusal& refusal) {
    using ReceiptAmounts::Field;
    ShowTip(refusal.message);
    QWidget* box = nullptr;
    switch (refusal.field) {
    case Field::Item:
        // refusal.item is used as it is, so it counts from 0 like the boxes, not from 1 like their
        // names.
        box = edtItem[refusal.item];
        break;
    case Field::Total:
        box = edtTotal;
        break;
    case Field::Discount:
        box = edtDiscount;
        break;
    case Field::Actual:
        box = edtActual;
        break;
    case Field::Prepay:
        box = edtPrepay;
        break;
    case Field::Unpay:
        box = edtUnpay;
        break;
    case Field::StudentName:
        // The name box is on the first tab. It has to be brought to the front first, since a box
        // on a hidden page cannot take the cursor.
        tabInfo->setCurrentIndex(0);
        box = cbbStudentName->LineEdit();
        break;
    }
    if (box)
        box->setFocus();
}

void TfrmEdit::ClearItem(int index) {
    // clear() on a box with text already runs ItemChange. The digits and the totals are done again
    // below for a box that was empty, which raises no signal. Index 0 goes with the setting Item1.
    edtItem[index]->clear();
    IniWriteString(kMainSection, QStringLiteral("Item%1").arg(index + 1), QString());
    for (QLabel* digit : lblDigit[index])
        digit->clear();
    ComputeTotalMoney();
}

void TfrmEdit::CleanItems() {
    for (int n = 0; n < 8; ++n)
        ClearItem(n);
}

void TfrmEdit::CleanStudent() {
    // A changed name also runs StudentChange, but that returns at once while m_loading is set, as
    // in BeginEdit. The contact boxes are therefore cleared here as well.
    cbbStudentName->SetText(QString());
    for (QLineEdit* box : {edtFatherPhone, edtMotherPhone, edtWeixin, edtQQ, edtAddress})
        box->clear();
}

// Called for each change of text, typed letters included, so the setting follows the box without a
// save. cbbTerm is kept under "Term": renaming the control would change the key, and the choice
// remembered so far would not be found.
void TfrmEdit::RememberBox(QComboBox* box) {
    if (m_loading)
        return;
    // The key is the box's name without its "cbb".
    const QString key = box->objectName().mid(3);
    IniWriteString(kMainSection, key, box->currentText());
}

void TfrmEdit::ChargeBoxClick(bool checked) {
    // The two ticks act as one, and the box that was clicked already has the new state. They must
    // stay equal, because ReadReceiptMain looks at the first alone to decide about both dates.
    chkEnabledChargeDateBegin->setChecked(checked);
    chkEnabledChargeDateEnd->setChecked(checked);
    dtpChargeBegin->setEnabled(checked);
    dtpChargeEnd->setEnabled(checked);
    WriteSetting(Setting::EnabledChargeDate, checked);
}

void TfrmEdit::DateBoxClick(bool checked) {
    // Date and time are fixed or free together; ClockTick asks the date box alone. Both are set
    // before it is called below, or it would still see the old state and leave the time standing.
    chkCanEditDate->setChecked(checked);
    chkCanEditTime->setChecked(checked);
    if (checked) {
        tmrClock->stop();
    } else {
        ClockTick();
        tmrClock->start();
    }
    WriteSetting(Setting::CanEditDate, checked);
}

void TfrmEdit::ClockTick() {
    // A stored receipt keeps the date and time the money was taken while it is being modified.
    if (m_modifying || chkCanEditDate->isChecked())
        return;
    const QDateTime now = AppEnvironment::Now();
    dtpReceiptDate_Date->setDate(now.date());
    dtpReceiptDate_Time->setTime(now.time());
}

// ---------------------------------------------------------------------------------------------------------
// Keys, clicks, double clicks

bool TfrmEdit::eventFilter(QObject* watched, QEvent* event) {
    // The amount boxes take only amount keys (AmountKeyFilter); here they only select their text on a click.
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Done on release through a timer of 0 ms, so the selection is made after the box has handled
    // the click itself, which would otherwise put the cursor back. Text the user has marked by
    // dragging is left as marked.
    if (box && event->type() == QEvent::MouseButtonRelease) {
        // A click selects the whole amount, ready to be typed over.
        if (!box->hasSelectedText())
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        // false lets the box have the event too.
        return false;
    }
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && event->type() == QEvent::MouseButtonDblClick) {
        if (label == lblReceiptNo) {
            // An event filter sees a mouse event before a disabled widget drops it, so the state
            // has to be asked for here. BeginEdit disables the number while a stored receipt is
            // being changed.
            if (m_hooks.openNumbering && lblReceiptNo->isEnabled())
                m_hooks.openNumbering();
        } else if (label == lblCreatorName) {
            CreatorClick();
        } else {
            EditTextOf(label);
        }
        // The double click ends here and is not passed on to the label.
        return true;
    }
    if (label == lblCreatorName && event->type() == QEvent::MouseButtonRelease) {
        CreatorClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmEdit::EditTextOf(QLabel* element) {
    // The field of a caption is the control's name without its "lbl" or "pnl".
    const QString field = element->objectName().mid(3);
    // Gives the hook the field and the present text: pnlItem3 sends "Item3", lblPaytype "Paytype".
    // Both prefixes have three letters, and a control named otherwise would send a wrong field.
    if (m_hooks.editText)
        m_hooks.editText(field, element->text());
}

void TfrmEdit::CreatorClick() {
    if (!IsSuperAdministrator()) {
        ShowTip(QStringLiteral("只有超级管理员权限才能改用户名"));
        return;
    }
    if (m_hooks.openUserManager)
        m_hooks.openUserManager();
}

void TfrmEdit::contextMenuEvent(QContextMenuEvent* event) {
    // popup() returns at once and the menu runs by itself. Line edits answer a right click with
    // their own menu, so this one opens elsewhere on the editor.
    pmClean->popup(event->globalPos());
}

// ---------------------------------------------------------------------------------------------------------
// Reading, saving, loading

bool TfrmEdit::ReadReceiptMain() {
    // Both records are shared by the program and are filled field by field. When this answers
    // false they hold a mixture, so the callers must stop before anything is stored.
    TReceiptMain& r = CurrentReceipt();
    TStudent& s = CurrentStudent();
    r.Selected = QStringLiteral("0");
    r.Status = cbbStatus->currentText();
    r.ReceiptNo = lblReceiptNo->text();
    r.ReceiptDate =
        DateText(dtpReceiptDate_Date->date()) + QLatin1Char(' ') + TimeText(dtpReceiptDate_Time->time());
    // Without the tick both ends are emptied, and an empty begin is how ShowReceipt knows a
    // receipt without a charging period.
    if (chkEnabledChargeDateBegin->isChecked()) {
        r.ChargeBegin = DateText(dtpChargeBegin->date());
        r.ChargeEnd = DateText(dtpChargeEnd->date());
    } else {
        r.ChargeBegin.clear();
        r.ChargeEnd.clear();
    }
    s.StudentName = cbbStudentName->Text();
    s.Sex = cbbSex->currentText();
    s.Grade = cbbGrade->currentText();
    s.InDate = DateText(dtpInDate->date());
    s.FatherPhone = edtFatherPhone->text();
    s.MotherPhone = edtMotherPhone->text();
    s.Weixin = edtWeixin->text();
    s.QQ = edtQQ->text();
    s.Address = edtAddress->text();
    r.Term = cbbTerm->currentText();
    r.Paytype = cbbPaytype->CheckedText();
    r.Accountant = cbbAccountant->currentText();
    r.Payee = cbbPayee->currentText();
    r.Creator = lblCreatorName->text();
    // DeriveItem counts the items from 1, the boxes count from 0.
    for (int n = 0; n < 8; ++n)
        DeriveItem(r, n + 1, edtItem[n]->text());
    const std::pair<ReceiptAmount, QLineEdit*> amounts[] = {{ReceiptAmount::Total, edtTotal},
                                                            {ReceiptAmount::Discount, edtDiscount},
                                                            {ReceiptAmount::Actual, edtActual},
                                                            {ReceiptAmount::Prepay, edtPrepay},
                                                            {ReceiptAmount::Unpay, edtUnpay}};
    // Stops at the first amount that is refused, shows why and puts the cursor there. An empty or
    // blank box is passed on as "0", not as an error.
    for (const auto& [amount, box] : amounts) {
        // No reduction and nothing prepaid are amounts of 0.
        const QString text = box->text().trimmed().isEmpty() ? QStringLiteral("0") : box->text();
        QString error;
        if (!DeriveAmount(r, amount, text, &error)) {
            ShowError(error);
            box->setFocus();
            return false;
        }
    }
    // The counts start at 0 for a new receipt. This overwrites the ones loaded with a stored
    // receipt, which is why ShowReceipt has put its edit count into m_shown beforehand.
    r.PrintCount = QStringLiteral("0");
    r.StatusEditCount = QStringLiteral("0");
    r.DataEditCount = QStringLiteral("0");
    r.LastDataEditor = CurrentUser().Realname;
    r.LastDataEditTime = DateTimeText(AppEnvironment::Now());
    return true;
}

void TfrmEdit::SaveAction(bool showDone) {
    // Cleared first, so that each early return below reads as not saved to the buttons that go on
    // to preview or print.
    FSaveSuccess = false;
    if (const auto refusal = ReceiptAmounts::CheckBeforeSave(AmountSheet())) {
        ShowRefusal(*refusal);
        return;
    }
    if (!ReadReceiptMain())
        return;
    TReceiptMain& r = CurrentReceipt();
    // The number on screen may be taken already (by another workstation, or an old receipt's after a
    // cancelled change): the save then stores the receipt under the next free number, checked under the
    // numbering lock.
    // A receipt saved void carries the reason why, asked as the list asks it; without one nothing is saved.
    r.VoidReason.clear();
    // Asked after the checks and before the store, so nothing has been written while the question
    // waits. No value means cancelled, and the save ends silently; an empty text gets a message;
    // any other text goes with the receipt. The reason was cleared above because the shared record
    // may still hold that of an earlier receipt.
    if (r.Status == ReceiptList::VoidStatus()) {
        const std::optional<QString> reason =
            ReceiptList::AskVoidReason(ReceiptList::ReceiptText(r.ReceiptNo, CurrentStudent().StudentName));
        if (!reason)
            return; // cancelled: nothing is saved, the screen stays as it is
        if (reason->isEmpty()) {
            ShowTip(QStringLiteral("未填写作废原因，收据未保存"));
            cbbStatus->setFocus();
            return;
        }
        r.VoidReason = *reason;
    }
    // 0 stands for failure; the sheet is left as typed, to be tried again.
    const qint64 id = AddReceiptMain();
    if (id == 0) {
        ShowError(QStringLiteral("保存失败"));
        return;
    }
    r.Id = QString::number(id);
    // Taken from the record after the store and not from the label, as the receipt may have been
    // stored under another number than the one shown.
    m_savedReceiptNo = r.ReceiptNo;
    if (m_hooks.reloadList)
        m_hooks.reloadList();
    SetReceiptNoText(NextReceiptNo());
    FSaveSuccess = true;
    if (showDone)
        ShowDone(QStringLiteral("保存成功"));
    // Comes after the receipt is stored, so a save that was refused or failed adds no pupil.
    if (!StudentExists())
        AddStudent();
    // The class, the term and the item amounts stay, ready for the next pupil.
    CleanStudent();
    // What this pupil paid in advance is not the next pupil's: the next receipt starts paid in full.
    SetTextIfChanged(edtPrepay, edtActual->text());
}

void TfrmEdit::btnSaveClick() {
    SaveAction(true);
}

void TfrmEdit::btnSave_PreviewClick() {
    SaveAction(false);
    // true asks for a preview, false further down for the printer. By now SaveAction has put the
    // next number on the sheet and cleared the pupil, so the printing side cannot take the receipt
    // from the screen.
    if (FSaveSuccess && m_hooks.printReceipt)
        m_hooks.printReceipt(true);
}

void TfrmEdit::btnSave_PrintClick() {
    SaveAction(false);
    if (FSaveSuccess && m_hooks.printReceipt)
        m_hooks.printReceipt(false);
}

void TfrmEdit::btnEditClick() {
    // Whatever stops the change leaves the editor in modify mode with everything as the clerk typed it, to be
    // put right and tried again, or cancelled.
    if (const auto refusal = ReceiptAmounts::CheckAmounts(AmountSheet())) {
        ShowRefusal(*refusal);
        return;
    }
    if (!ReadReceiptMain())
        return;
    // The row is written over only if it still is the one m_shown describes. Unchanged therefore
    // means that somebody altered or removed it since it was loaded, and both that and Failed
    // return without leaving modify mode.
    switch (UpdateReceiptMain(m_shown)) {
    case AuditTrail::Outcome::Done:
        break;
    case AuditTrail::Outcome::Unchanged:
        ShowChangedMeanwhile();
        return;
    case AuditTrail::Outcome::Failed:
        ShowError(QStringLiteral("修改失败"));
        return;
    }
    ShowDone(QStringLiteral("修改成功"));
    if (m_hooks.reloadList)
        m_hooks.reloadList();
    // Set directly, because ShowNextReceiptNo does nothing while m_modifying is still true, and
    // EndEdit comes two lines later.
    SetReceiptNoText(NextReceiptNo());
    CleanStudent();
    EndEdit();
}

void TfrmEdit::ShowChangedMeanwhile() {
    // The clerk's typing stays on the sheet, to be looked at or typed again after the receipt is reopened.
    const ReceiptVersion::Difference difference = m_shown.Compare();
    // The update found no matching row, yet a second look may find no difference; a general
    // wording is used then, as there is no text to quote.
    const QString what = difference.kind == ReceiptVersion::Difference::Kind::None
                             ? QStringLiteral("在您打开之后已被改动过")
                             : difference.text;
    // Reopening is advised where the receipt is still there to open. For the other kinds of
    // difference cancelling is the one thing left to do.
    const bool stillListed = difference.kind == ReceiptVersion::Difference::Kind::DataChanged ||
                             difference.kind == ReceiptVersion::Difference::Kind::None;
    ShowError(QStringLiteral("收据 %1 %2，这次的修改没有保存，以免覆盖别人的改动。\n\n")
                  .arg(m_shown.Number(), what) +
              (stillListed ? QStringLiteral("请点“取消”，在“历史记录”中点“刷新”，再重新打开这张收据修改。")
                           : QStringLiteral("请点“取消”。")));
}

void TfrmEdit::btnCancelClick() {
    // Cancelling writes nothing to the stored receipt: what was typed is on the screen alone.
    EndEdit();
    // The number of the receipt that was being changed goes; the next free one takes its place.
    SetReceiptNoText(NextReceiptNo());
}

void TfrmEdit::BeginEdit() {
    // The program starts on the history list: a receipt may be changed before the editor was ever shown.
    // The sheet is then made ready first as its tab would make it (lists, remembered ticks, the clock).
    if (!m_prepared)
        FormShow();
    // Set after FormShow, which returns at once when this is true and would leave the sheet
    // without its lists.
    m_modifying = true;
    m_shown = ReceiptVersion(); // nothing is written over until a receipt is loaded
    if (m_hooks.modeChanged)
        m_hooks.modeChanged(true);
    // The number and the status of a stored receipt are not changed through the editor, so both
    // are locked until EndEdit.
    lblReceiptNo->setEnabled(false);
    cbbStatus->setEnabled(false);
    btnCancel->setEnabled(true);
    btnEdit->setEnabled(true);
    for (QPushButton* b : {btnSave, btnSave_Preview, btnSave_Print})
        b->setEnabled(false);
    // Emptying the pupil for the receipt to come is no choice of the clerk's: nothing is remembered.
    m_loading = true;
    CleanStudent();
    m_loading = false;
}

void TfrmEdit::EndEdit() {
    // Cleared before the hook is called, so that a call from there to ShowNextReceiptNo or
    // FormShow is not turned away. The clock was not stopped for the change: unless the date is
    // fixed, the next tick brings the present time back.
    m_modifying = false;
    if (m_hooks.modeChanged)
        m_hooks.modeChanged(false);
    lblReceiptNo->setEnabled(true);
    cbbStatus->setEnabled(true);
    btnCancel->setEnabled(false);
    btnEdit->setEnabled(false);
    for (QPushButton* b : {btnSave, btnSave_Preview, btnSave_Print})
        b->setEnabled(true);
    // The label may still show who wrote the receipt that was loaded; a new receipt is the
    // logged-in user's.
    lblCreatorName->setText(CurrentUser().Realname);
    CleanStudent();
}

void TfrmEdit::ShowReceipt() {
    // The caller names the receipt by its number in CurrentReceipt(), and LoadReceiptMain fills in
    // the rest. On a return here m_shown is still the empty version from BeginEdit, so there is no
    // row for a modification to match.
    if (CurrentReceipt().ReceiptNo.isEmpty() || !LoadReceiptMain())
        return;
    const TReceiptMain& r = CurrentReceipt();
    // What a modification must still find stored: this row with these data.
    m_shown = ReceiptVersion(r.ReceiptNo, r.Id.toLongLong(), r.DataEditCount.toLongLong());
    const TStudent& s = CurrentStudent();
    // Loading shows the receipt's own choices without making them the clerk's remembered ones.
    m_loading = true;
    // The lists as they are now (the editor may not have been shown yet, and the show steps do not run
    // while a receipt is being changed), so that the receipt's names are found in them.
    BindLists();
    SetComboBox(cbbStatus, r.Status);
    SetReceiptNoText(r.ReceiptNo);
    const QDateTime when = ReadDateTime(r.ReceiptDate);
    if (when.isValid()) {
        dtpReceiptDate_Date->setDate(when.date());
        dtpReceiptDate_Time->setTime(when.time());
    }
    if (!r.ReceiptDate.isEmpty() && !r.ChargeBegin.isEmpty()) {
        dtpChargeBegin->setDate(ReadDate(r.ChargeBegin));
        dtpChargeEnd->setDate(ReadDate(r.ChargeEnd));
    }
    // A class that is no longer in the list (renamed or deleted) is kept as the receipt has it.
    ShowGrade(s.Grade, true);
    // m_loading is set, so StudentChange does not run: the contacts below come from the receipt
    // and are not replaced by those in the pupil list.
    cbbStudentName->SetText(s.StudentName);
    cbbSex->setEditText(s.Sex);
    const QDate inDate = ReadDate(s.InDate);
    if (inDate.isValid())
        dtpInDate->setDate(inDate);
    edtFatherPhone->setText(s.FatherPhone);
    edtMotherPhone->setText(s.MotherPhone);
    edtWeixin->setText(s.Weixin);
    edtQQ->setText(s.QQ);
    edtAddress->setText(s.Address);
    cbbTerm->setEditText(r.Term);
    cbbAccountant->setEditText(r.Accountant);
    cbbPayee->setEditText(r.Payee);
    lblCreatorName->setText(r.Creator);
    SetCheckComboBox(cbbPaytype, r.Paytype);
    // Can end before the amounts are set, since the slots of the amount boxes do not look at it.
    m_loading = false;
    // The stored reduction and prepaid amount come back too, so that a change does not rewrite them.
    edtDiscount->setText(r.Discount);
    // Pointers to the separately named fields, so that one loop can fill the boxes. Their order is
    // that of the items on the sheet.
    const QString* items[] = {&r.Item1, &r.Item2, &r.Item3, &r.Item4, &r.Item5, &r.Item6, &r.Item7, &r.Item8};
    for (int n = 0; n < 8; ++n)
        edtItem[n]->setText(*items[n]);
    // Called outright, because boxes that already held the same texts raised no change.
    ComputeTotalMoney();
    // Last of the amounts, as each change of an item or the reduction writes this box anew. With
    // items of 1000, a reduction of 100 and 300 prepaid, the actual amount is 900 by now, and
    // setting 300 makes PrepayChange show 600 left to pay.
    edtPrepay->setText(r.Prepay);
    // Bringing the tab to the front raises showEvent, but FormShow returns at once while
    // m_modifying is set, so the loaded receipt stays on the sheet.
    if (m_hooks.showEditorTab)
        m_hooks.showEditorTab();
}
