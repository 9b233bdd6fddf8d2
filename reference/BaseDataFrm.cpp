/*
 * Lets the clerk maintain one list of names; the list passed to the constructor decides which one,
 * and with it the captions. Each change goes from a button to NameLists, and its outcome to
 * Conclude, which shows the message and, when something changed, reloads the grid and emits
 * listChanged. m_chosen holds the id and name of the row picked in the grid; modifying and
 * deleting act on it, not on the grid's current cell, and their buttons are enabled just while it
 * is set.
 */
#include "reference/BaseDataFrm.h"

#include "helpers/ADOHelper.h"
#include "helpers/TranslateHelper.h"
#include "widgets/NamedControl.h"
#include "widgets/StringGrid.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kNumberWidth = 50;
constexpr int kKeyWidth = -1; // hidden
constexpr int kNameMargin = 50;

const QString kAnswerLine = QStringLiteral("\n\n选【是】继续删除，选【否】取消操作");

} // namespace

TfrmBaseData::TfrmBaseData(NameLists::List list, QWidget* parent) : TfrmBase(parent), m_list(list) {
    const NameLists::Definition& definition = NameLists::Of(list);
    setObjectName(QStringLiteral("frmBaseData"));
    setWindowTitle(definition.caption);

    grpEdit = MakeNamed<QGroupBox>("grpEdit", QStringLiteral("编辑"), this);
    lblName = MakeNamed<QLabel>("lblName", definition.nameCaption, grpEdit);
    edtName = MakeNamed<QLineEdit>("edtName", grpEdit);
    edtName->setToolTip(QStringLiteral("填写名称后按回车或点【增加】；选中下面的一行可修改或删除"));
    lblName->setBuddy(edtName);
    lblMsg = MakeNamed<QLabel>("lblMsg", QStringLiteral("提示"), grpEdit);
    lblMsg->setWordWrap(true);
    btnDeleteAll = MakeNamed<QPushButton>("btnDeleteAll", QStringLiteral("全部删除"), grpEdit);
    btnDeleteAll->setToolTip(QStringLiteral("删除列表中的全部名称；已开出的收据不受影响"));
    btnDelete = MakeNamed<QPushButton>("btnDelete", QStringLiteral("删除"), grpEdit);
    btnDelete->setToolTip(QStringLiteral("删除选中的一行；已开出的收据不受影响"));
    btnClean = MakeNamed<QPushButton>("btnClean", QStringLiteral("清空"), grpEdit);
    btnClean->setToolTip(QStringLiteral("清空名称框"));
    btnEdit = MakeNamed<QPushButton>("btnEdit", QStringLiteral("修改"), grpEdit);
    btnEdit->setToolTip(QStringLiteral("把选中的一行改为名称框中的名称；已开出的收据不受影响"));
    btnAdd = MakeNamed<QPushButton>("btnAdd", QStringLiteral("增加"), grpEdit);
    btnAdd->setToolTip(QStringLiteral("把名称框中的名称加入列表（回车同样增加）"));
    btnAdd->setDefault(true);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(lblName);
    nameRow->addWidget(edtName, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (QPushButton* button : {btnDeleteAll, btnDelete, btnClean, btnEdit, btnAdd})
        buttonRow->addWidget(button);
    buttonRow->addStretch();
    auto* editLayout = new QVBoxLayout(grpEdit);
    editLayout->addLayout(nameRow);
    editLayout->addWidget(lblMsg);
    editLayout->addLayout(buttonRow);

    grpRecords = MakeNamed<QGroupBox>("grpRecords", QStringLiteral("记录: 0"), this);
    sg = MakeNamed<StringGrid>("sg", grpRecords);
    // The column positions are relied on elsewhere: LoadGrid looks entries up by id in column 1,
    // sgClick reads id and name from columns 1 and 2, and FitNameColumn resizes column 2.
    sg->SetColumns({{QStringLiteral("序号"), kNumberWidth, Qt::AlignHCenter},
                    {QStringLiteral("ID"), kKeyWidth},
                    {definition.caption, 100}});
    sg->installEventFilter(this);
    auto* recordsLayout = new QVBoxLayout(grpRecords);
    recordsLayout->addWidget(sg);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpEdit);
    layout->addWidget(grpRecords, 1);
    resize(460, 560);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseData::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmBaseData::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmBaseData::btnDeleteClick);
    connect(btnDeleteAll, &QPushButton::clicked, this, &TfrmBaseData::btnDeleteAllClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmBaseData::btnCleanClick);
    connect(sg, &StringGrid::rowChosen, this, &TfrmBaseData::sgClick);
    EnableRowButtons(false);
}

void TfrmBaseData::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // brought back. Reloading then would drop the clerk's choice in the middle of an edit.
    if (event->spontaneous())
        return;
    FormShow();
    ApplyTranslate(this);
}

// The choice is dropped before the grid is loaded, so LoadGrid has no entry to look for and
// highlights nothing.
void TfrmBaseData::FormShow() {
    m_chosen = {};
    EnableRowButtons(false);
    FitNameColumn();
    LoadGrid();
}

bool TfrmBaseData::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only observed: the event still goes on to the base class, so the grid handles
    // it as usual.
    if (watched == sg && event->type() == QEvent::Resize)
        FitNameColumn();
    return TfrmBase::eventFilter(watched, event);
}

void TfrmBaseData::FitNameColumn() {
    // The name column gets what the others leave, but at least kNumberWidth. With a number column
    // of 50, a grid 440 wide gives 440 - 50 + 1 - 50 = 341; the + 1 comes from subtracting the
    // hidden column's -1. A grid 80 wide would give -19, so 50 is used.
    sg->setColumnWidth(2, std::max(kNumberWidth, sg->width() - sg->columnWidth(0) - kKeyWidth - kNameMargin));
}

void TfrmBaseData::LoadGrid() {
    QList<NameLists::Entry> entries;
    NameLists::Load(m_list, entries); // a failure has been reported; the grid then shows no rows
    QList<QStringList> records;
    records.reserve(entries.size());
    for (const NameLists::Entry& entry : entries)
        records.append({entry.id, entry.name});
    sg->SetRecords(records);
    grpRecords->setTitle(QStringLiteral("记录: ") + QString::number(entries.size()));
    // The chosen entry stays highlighted, so that what "修改" and "删除" act on is in view; gone, it is no
    // longer chosen.
    if (m_chosen.id.isEmpty())
        return;
    // Found by id, because a reload can move the entry to another row and an edit can change its
    // name.
    const int row = sg->RowOf(1, m_chosen.id);
    if (row < 0) {
        m_chosen = {};
        EnableRowButtons(false);
        return;
    }
    // Moving the current cell from code must not reach sgClick through the grid's signals, as that
    // would overwrite what is in the name box.
    const QSignalBlocker blocker(sg);
    sg->setCurrentCell(row, 2);
}

void TfrmBaseData::EnableRowButtons(bool enabled) {
    btnEdit->setEnabled(enabled);
    btnDelete->setEnabled(enabled);
}

// The message is shown for every outcome. When nothing changed, the method stops early and keeps
// the typed name and the choice, so the clerk can correct the name and try again. After a change
// the choice is settled before LoadGrid, which would otherwise highlight the old entry, and
// listChanged comes last, when this window is already up to date.
void TfrmBaseData::Conclude(const NameLists::Outcome& outcome, bool endsChoice) {
    lblMsg->setText(outcome.message);
    if (outcome.kind == NameLists::Outcome::EmptyName)
        edtName->setFocus();
    if (!outcome.IsChanged())
        return;
    // Adding passes false: with one entry chosen and another name added, the first stays chosen
    // and highlighted although the name box is now empty. Modifying and deleting pass true.
    if (endsChoice) {
        m_chosen = {};
        EnableRowButtons(false);
    }
    LoadGrid();
    edtName->clear();
    emit listChanged(TableName());
}

void TfrmBaseData::btnAddClick() {
    Conclude(NameLists::Add(m_list, edtName->text()), false);
    ButtonDone();
}

void TfrmBaseData::btnEditClick() {
    // The id comes from the chosen row and the new name from the box, so choosing a row, changing
    // the text and pressing the button renames that row.
    Conclude(NameLists::Edit(m_list, m_chosen.id, edtName->text()), true);
    ButtonDone();
}

void TfrmBaseData::btnDeleteClick() {
    // The question names the chosen entry, not the text in the box, which may have been changed
    // since the row was picked.
    if (AskConfirm(QStringLiteral("确定要删除吗？\n\n") + FieldCaption() + QStringLiteral("：") +
                   m_chosen.name + kAnswerLine))
        Conclude(NameLists::Delete(m_list, m_chosen.id), true);
    ButtonDone();
}

void TfrmBaseData::btnDeleteAllClick() {
    // The number is that of the rows in the grid, as last loaded. The deletion itself is given the
    // list, not these rows.
    if (AskConfirm(QStringLiteral("将删除全部数据，删除后不能恢复！\n\n") + FieldCaption() +
                   QStringLiteral("：共 %1 条").arg(sg->rowCount()) + kAnswerLine))
        Conclude(NameLists::DeleteAll(m_list), true);
    ButtonDone();
}

void TfrmBaseData::btnCleanClick() {
    // Only the text is cleared. The chosen row stays chosen, so a name typed next can still
    // replace it through btnEdit.
    edtName->clear();
    edtName->setFocus();
}

void TfrmBaseData::sgClick(int row) {
    // Id and name are copied out of the grid, so the choice does not depend on row positions,
    // which a reload may change.
    m_chosen = {sg->Text(row, 1), sg->Text(row, 2)};
    edtName->setText(m_chosen.name);
    EnableRowButtons(true);
}
