#include "reference/GradeFrm.h"

#include "helpers/ADOHelper.h"
#include "helpers/TranslateHelper.h"
#include "widgets/AmountKeyFilter.h"
#include "widgets/NamedControl.h"
#include "widgets/StringGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The order is that of Price1 to Price8 in the table, and these texts serve both the field labels
// and the grid headings. Moving one here without moving its column would put amounts under the
// wrong caption.
const char* const kPriceCaptions[kGradePriceCount] = {"保教费", "伙食费", "住宿费",     "校车接送费",
                                                      "园服费", "资料费", "生活用品费", "保险费"};

// Grid columns: the row number, the hidden key, the name, the eight prices, the reduction.
constexpr int kIdColumn = 1;
constexpr int kNameColumn = 2;
constexpr int kFirstPriceColumn = 3;
// With eight prices this is 3 + 8 = 11, the last column.
constexpr int kDiscountColumn = kFirstPriceColumn + kGradePriceCount;

QLineEdit* AmountBox(const char* name, QWidget* parent) {
    auto* box = MakeNamed<QLineEdit>(name, parent);
    box->setAlignment(Qt::AlignRight);
    box->setToolTip(QStringLiteral("只能输入数字、小数点和负号，最多两位小数；不填为 0"));
    // The filter works on the keys typed; the finished text is still checked in ReadInputs before
    // anything is stored.
    AmountKeyFilter::Install(box);
    return box;
}

} // namespace

TfrmGrade::TfrmGrade(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmGrade"));
    setWindowTitle(QStringLiteral("班级"));

    // The fields: the name and the reduction, then the eight prices in four columns of two.
    ItemName = MakeNamed<QLabel>("ItemName", QStringLiteral("班级"), this);
    edtName = MakeNamed<QLineEdit>("edtName", this);
    ItemName->setBuddy(edtName);
    ItemDiscount = MakeNamed<QLabel>("ItemDiscount", QStringLiteral("减免金额"), this);
    edtDiscount = AmountBox("edtDiscount", this);
    ItemDiscount->setBuddy(edtDiscount);
    auto* fields = new QGridLayout;
    fields->addWidget(ItemName, 0, 0);
    fields->addWidget(edtName, 0, 1, 1, 3);
    fields->addWidget(ItemDiscount, 0, 4);
    fields->addWidget(edtDiscount, 0, 5);
    for (int n = 0; n < kGradePriceCount; ++n) {
        // Names count from 1 while the arrays count from 0, so edtPrice[0] is named edtPrice1.
        const QByteArray number = QByteArray::number(n + 1);
        ItemPrice[n] =
            MakeNamed<QLabel>(("ItemPrice" + number).constData(), QString::fromUtf8(kPriceCaptions[n]), this);
        edtPrice[n] = AmountBox(("edtPrice" + number).constData(), this);
        ItemPrice[n]->setBuddy(edtPrice[n]);
        // Column by column: 保教费 above 伙食费, 住宿费 above 校车接送费, …
        const int row = 1 + n % 2;
        // Each pair of prices takes two grid columns, label and box. For n = 5 the row is 1 + 1 =
        // 2, the label goes into column 2 * 2 = 4 and the box into column 5.
        const int column = 2 * (n / 2);
        fields->addWidget(ItemPrice[n], row, column);
        fields->addWidget(edtPrice[n], row, column + 1);
    }
    // Only the odd columns, which hold the boxes, share the spare width; the labels keep their
    // natural size.
    for (int column = 1; column < 8; column += 2)
        fields->setColumnStretch(column, 1);

    lblMsg = MakeNamed<QLabel>("lblMsg", QStringLiteral("提示:"), this);

    btnDeleteAll = MakeNamed<QPushButton>("btnDeleteAll", QStringLiteral("全部删除"), this);
    btnDelete = MakeNamed<QPushButton>("btnDelete", QStringLiteral("删除"), this);
    btnClean = MakeNamed<QPushButton>("btnClean", QStringLiteral("清空"), this);
    btnEdit = MakeNamed<QPushButton>("btnEdit", QStringLiteral("修改"), this);
    btnAdd = MakeNamed<QPushButton>("btnAdd", QStringLiteral("增加"), this);
    btnDeleteAll->setToolTip(QStringLiteral("删除全部班级（已开的收据和学生的班级不变）"));
    btnDelete->setToolTip(QStringLiteral("删除表格中选中的班级（已开的收据和学生的班级不变）"));
    btnClean->setToolTip(QStringLiteral("清空班级名称，金额都填 0"));
    btnEdit->setToolTip(QStringLiteral("用上面的内容修改表格中选中的班级"));
    btnAdd->setToolTip(QStringLiteral("用上面的内容增加一个班级"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {btnDeleteAll, btnDelete, btnClean, btnEdit, btnAdd}) {
        // With auto-default off, Enter pressed in a field triggers none of these buttons, so a
        // class is not added or deleted by accident while typing.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    sg = MakeNamed<StringGrid>("sg", this);
    // The order of the columns has to match the column constants above and the order in which
    // LoadGrades lists the texts.
    QList<StringGrid::Column> columns{{QStringLiteral("序号"), 50, Qt::AlignHCenter},
                                      {QStringLiteral("ID"), -1, Qt::AlignLeft},
                                      {QStringLiteral("班级"), 150, Qt::AlignRight}};
    for (const char* caption : kPriceCaptions)
        columns << StringGrid::Column{QString::fromUtf8(caption), 100, Qt::AlignRight};
    columns << StringGrid::Column{QStringLiteral("减免金额"), 100, Qt::AlignRight};
    sg->SetColumns(columns);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(lblMsg);
    layout->addLayout(buttons);
    layout->addWidget(sg, 1);
    resize(1160, 620);

    SetRowButtonsEnabled(false);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmGrade::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmGrade::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmGrade::btnDeleteClick);
    connect(btnDeleteAll, &QPushButton::clicked, this, &TfrmGrade::btnDeleteAllClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmGrade::btnCleanClick);
    connect(sg, &StringGrid::rowChosen, this, &TfrmGrade::sgClick);
}

void TfrmGrade::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    if (event->spontaneous())
        return;
    LoadGrades();
    ApplyTranslate(this);
}

void TfrmGrade::LoadGrades() {
    QList<TGrade> grades;
    // The list is emptied before the query, so after a failed one the grid shows no rows.
    GradeList::LoadGrades(grades);
    QList<QStringList> records;
    records.reserve(grades.size());
    for (const TGrade& grade : grades) {
        // Column 0 is the row number, so the text at index k lands in column k + 1: the Id in 1,
        // the name in 2 and the reduction, at index 10, in 11.
        QStringList texts{grade.Id, grade.Name};
        for (const QString& price : grade.Price)
            texts << price;
        texts << grade.Discount;
        records << texts;
    }
    sg->SetRecords(records);
    // While "修改" and "删除" are enabled the row they act on stays highlighted.
    if (btnEdit->isEnabled()) {
        const int row = sg->RowOf(kIdColumn, m_grade.Id);
        if (row >= 0) {
            // Without the blocker, moving the current cell could run sgClick and replace what is
            // typed in the fields with the stored values.
            const QSignalBlocker quiet(sg);
            sg->setCurrentCell(row, kNameColumn);
        }
    }
}

GradeList::Captions TfrmGrade::Captions() const {
    GradeList::Captions captions;
    // The captions are taken from the labels, so a refusal names a field just as the window shows
    // it.
    captions.name = ItemName->text();
    for (int n = 0; n < kGradePriceCount; ++n)
        captions.prices[n] = ItemPrice[n]->text();
    captions.discount = ItemDiscount->text();
    return captions;
}

bool TfrmGrade::ReadInputs() {
    TGrade typed;
    // The Id is carried over because the fields do not hold it; without it EditGrade would not
    // know which row to update.
    typed.Id = m_grade.Id;
    typed.Name = edtName->text();
    for (int n = 0; n < kGradePriceCount; ++n)
        typed.Price[n] = edtPrice[n]->text();
    typed.Discount = edtDiscount->text();
    // m_grade takes the typed values even when the check then refuses them, so its name can differ
    // from the stored name of the class with that Id.
    m_grade = GradeList::ReadInputs(typed);
    const std::optional<GradeList::Refusal> refusal = GradeList::CheckInputs(m_grade, Captions());
    if (!refusal)
        return true;
    lblMsg->setText(refusal->message);
    // refusal->price is an index only for a refused price and -1 otherwise, so the name and the
    // reduction must be sorted out before edtPrice is indexed.
    QLineEdit* box = refusal->field == GradeList::Refusal::Field::Name       ? edtName
                     : refusal->field == GradeList::Refusal::Field::Discount ? edtDiscount
                                                                             : edtPrice[refusal->price];
    box->setFocus();
    box->selectAll();
    return false;
}

void TfrmGrade::Finish(const GradeList::Outcome& outcome, bool disableRowButtons) {
    lblMsg->setText(outcome.message);
    // After a failure the fields stay filled, so the input can be corrected and sent again.
    if (!outcome.succeeded)
        return;
    // The buttons go off before LoadGrades, which would otherwise look for the deleted class to
    // highlight it.
    if (disableRowButtons)
        SetRowButtonsEnabled(false);
    LoadGrades();
    btnCleanClick();
    emit gradesChanged();
}

void TfrmGrade::btnAddClick() {
    if (!ReadInputs())
        return;
    const GradeList::Outcome outcome = GradeList::AddGrade(m_grade, ItemName->text());
    // A name already in the list is treated like a refused field: the cursor goes to the name with
    // its text selected, ready to be overtyped.
    if (outcome.nameTaken) {
        lblMsg->setText(outcome.message);
        edtName->setFocus();
        edtName->selectAll();
        return;
    }
    // Adding does not end the choice: the row chosen before stays highlighted and the row buttons
    // still act on it.
    Finish(outcome, false);
}

void TfrmGrade::btnEditClick() {
    if (!ReadInputs())
        return;
    Finish(GradeList::EditGrade(m_grade), false);
}

void TfrmGrade::btnDeleteClick() {
    // The question names the class it is about, as the grid shows it.
    const int row = sg->RowOf(kIdColumn, m_grade.Id);
    // The name comes from the grid because m_grade.Name may hold other text. If class A is chosen,
    // B is typed and adding is refused, m_grade has the Id of A but the name B.
    const QString name = row >= 0 ? sg->Text(row, kNameColumn) : m_grade.Name;
    // The two-argument arg() fills both places in one pass, so a class name that contains "%1" is
    // shown as it is.
    if (!AskConfirm(QStringLiteral("确定要删除吗？\n\n%1：%2\n\n选【是】继续删除，选【否】取消操作")
                        .arg(ItemName->text(), name)))
        return;
    Finish(GradeList::DeleteGrade(m_grade.Id), true);
}

void TfrmGrade::btnDeleteAllClick() {
    if (!AskConfirm(QStringLiteral("将删除全部数据，删除后不能恢复！\n\n选【是】继续删除，选【否】取消操作")))
        return;
    Finish(GradeList::DeleteAllGrades(), true);
}

// Runs for the button and at the end of Finish. It touches neither m_grade nor the row buttons, so
// a chosen class stays chosen.
void TfrmGrade::btnCleanClick() {
    edtName->clear();
    for (QLineEdit* box : edtPrice)
        box->setText(QStringLiteral("0"));
    edtDiscount->setText(QStringLiteral("0"));
}

void TfrmGrade::sgClick(int row) {
    if (row < 0 || row >= sg->rowCount())
        return;
    // Only the Id is taken into m_grade here; the other values follow from the fields when
    // ReadInputs next runs.
    m_grade.Id = sg->Text(row, kIdColumn);
    edtName->setText(sg->Text(row, kNameColumn));
    for (int n = 0; n < kGradePriceCount; ++n)
        edtPrice[n]->setText(sg->Text(row, kFirstPriceColumn + n));
    edtDiscount->setText(sg->Text(row, kDiscountColumn));
    SetRowButtonsEnabled(true);
}

void TfrmGrade::SetRowButtonsEnabled(bool enabled) {
    btnEdit->setEnabled(enabled);
    btnDelete->setEnabled(enabled);
}
