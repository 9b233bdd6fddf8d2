#include "reference/StudentFrm.h"

#include "app/CurrentUser.h"
#include "grid/GridColumn.h"
#include "helpers/ADOHelper.h"
#include "helpers/BaseHelper.h"
#include "helpers/DateFormats.h"
#include "helpers/GridHelper.h"
#include "helpers/TranslateHelper.h"
#include "reference/StudentRegister.h"
#include "widgets/DataGridView.h"
#include "widgets/NamedControl.h"

#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The entry date the picker shows until the clerk picks another.
const QDate kFirstInDate(2017, 9, 14);

const QString kDeleteRefused = QStringLiteral("只有管理员权限才能删除数据");

QList<GridColumn> Columns() {
    GridColumn id = MakeGridColumn("id", "id", 120);
    id.visible = false;
    return {id,
            MakeGridColumn("Grade", "班级", 120),
            MakeGridColumn("StudentName", "姓名", 120),
            MakeGridColumn("Sex", "性别", 120),
            MakeGridColumn("InDate", "入园日期", 150),
            MakeGridColumn("FatherPhone", "父亲电话", 120),
            MakeGridColumn("MotherPhone", "母亲电话", 120),
            MakeGridColumn("Weixin", "微信", 120),
            MakeGridColumn("QQ", "QQ", 120),
            MakeGridColumn("Address", "住址", 400)};
}

} // namespace

TfrmStudent::TfrmStudent(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmStudent"));
    setWindowTitle(QStringLiteral("学生信息"));
    resize(1200, 680);

    // The fields, in three columns.
    grpEdit = MakeNamed<QGroupBox>("grpEdit", this);
    grpEdit->setTitle(QStringLiteral("编辑"));
    cbbGrade = MakeNamed<QComboBox>("cbbGrade", grpEdit);
    cbbGrade->setToolTip(QStringLiteral("不需要单独设置，当学生信息有存在班级内容，则此处会自动显示"));
    ItemStudentName = MakeNamed<QLabel>("ItemStudentName", QStringLiteral("姓名"), grpEdit);
    edtStudentName = MakeNamed<QLineEdit>("edtStudentName", grpEdit);
    ItemStudentName->setBuddy(edtStudentName);
    cbbSex = MakeNamed<QComboBox>("cbbSex", grpEdit);
    cbbSex->setEditable(true);
    cbbSex->setInsertPolicy(QComboBox::NoInsert);
    cbbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    cbbSex->setCurrentIndex(0);
    dtpInDate = MakeNamed<QDateEdit>("dtpInDate", grpEdit);
    dtpInDate->setDisplayFormat(kDateFormat);
    dtpInDate->setCalendarPopup(true);
    dtpInDate->setDate(kFirstInDate);
    edtFatherPhone = MakeNamed<QLineEdit>("edtFatherPhone", grpEdit);
    edtMotherPhone = MakeNamed<QLineEdit>("edtMotherPhone", grpEdit);
    edtWeixin = MakeNamed<QLineEdit>("edtWeixin", grpEdit);
    edtQQ = MakeNamed<QLineEdit>("edtQQ", grpEdit);
    edtAddress = MakeNamed<QLineEdit>("edtAddress", grpEdit);

    auto* fields = new QGridLayout(grpEdit);
    const auto place = [&](int row, int column, QLabel* caption, QWidget* field) {
        caption->setBuddy(field);
        fields->addWidget(caption, row, column * 2);
        fields->addWidget(field, row, column * 2 + 1);
    };
    const auto caption = [&](const char* name, const char* text) {
        return MakeNamed<QLabel>(name, QString::fromUtf8(text), grpEdit);
    };
    place(0, 0, caption("ItemGrade", "班级"), cbbGrade);
    place(1, 0, ItemStudentName, edtStudentName);
    place(2, 0, caption("ItemSex", "性别"), cbbSex);
    place(0, 1, caption("ItemInDate", "入园日期"), dtpInDate);
    place(1, 1, caption("ItemFatherPhone", "父亲电话"), edtFatherPhone);
    place(2, 1, caption("ItemMotherPhone", "母亲电话"), edtMotherPhone);
    place(0, 2, caption("ItemWeixin", "微信"), edtWeixin);
    place(1, 2, caption("ItemQQ", "QQ"), edtQQ);
    place(2, 2, caption("ItemAddress", "住址"), edtAddress);
    for (int column = 1; column < 6; column += 2)
        fields->setColumnStretch(column, 1);

    lblMsg = MakeNamed<QLabel>("lblMsg", QStringLiteral("提示"), this);

    const auto button = [this](const char* name, const char* text, const char* tip) {
        auto* b = MakeNamed<QPushButton>(name, QString::fromUtf8(text), this);
        b->setToolTip(QString::fromUtf8(tip));
        b->setAutoDefault(false);
        return b;
    };
    btnRefresh = button("btnRefresh", "刷新", "重新读取全部学生");
    btnImport = button("btnImport", "导入", "从 Excel、WPS 表格或 CSV 文件批量导入学生");
    btnExport = button("btnExport", "导出", "把下面表格中的学生导出为 Excel 文件");
    btnDeleteAll = button("btnDeleteAll", "全部删除", "删除全部学生（已开的收据不变；只有管理员可以删除）");
    btnDelete = button("btnDelete", "删除", "删除表格中选中的学生（已开的收据不变；只有管理员可以删除）");
    btnClean = button("btnClean", "清空", "清空姓名、性别和联系信息；班级和入园日期保留，便于连续录入");
    btnCancel = button("btnCancel", "取消", "放弃修改，回到增加学生");
    btnEdit = button("btnEdit", "修改", "用上面的内容修改双击载入的学生");
    btnAdd = button("btnAdd", "增加", "用上面的内容增加一个学生（同一班级不能有同名学生）");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b :
         {btnRefresh, btnImport, btnExport, btnDeleteAll, btnDelete, btnClean, btnCancel, btnEdit, btnAdd})
        buttons->addWidget(b);
    buttons->addStretch();

    tvStudent = new DataGridView(QStringLiteral("tvStudent"), this);
    tvStudent->SetColumns(Columns());
    tvStudent->SetKeyField(QStringLiteral("id"));
    tvStudent->SetSearchBoxBelow(true);
    tvStudent->setToolTip(QStringLiteral("双击一行：把该学生载入上面修改"));
    PopupMenu1 = MakeNamed<QMenu>("PopupMenu1", this);
    PopupMenu1->addAction(QStringLiteral("展开节点"), tvStudent, &DataGridView::ExpandAll);
    PopupMenu1->addAction(QStringLiteral("收拢节点"), tvStudent, &DataGridView::CollapseAll);
    PopupMenu1->addSeparator();
    AddLayoutActions(PopupMenu1, {tvStudent}, false);
    tvStudent->SetRowMenu(PopupMenu1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpEdit);
    layout->addWidget(lblMsg);
    layout->addLayout(buttons);
    layout->addWidget(tvStudent, 1);

    SetEditMode(false);
    btnDelete->setEnabled(false);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmStudent::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmStudent::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmStudent::btnDeleteClick);
    connect(btnDeleteAll, &QPushButton::clicked, this, &TfrmStudent::btnDeleteAllClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmStudent::btnCancelClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmStudent::btnCleanClick);
    connect(btnImport, &QPushButton::clicked, this, &TfrmStudent::btnImportClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmStudent::btnRefreshClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmStudent::btnExportClick);
    connect(tvStudent, &DataGridView::focusedRecordChanged, this, &TfrmStudent::tvStudentFocusChanged);
    connect(tvStudent, &DataGridView::cellDoubleClicked, this,
            [this](int record, int) { tvStudentCellDblClick(record); });
}

void TfrmStudent::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    if (event->spontaneous())
        return;
    BindGradeList();
    BindStudent();
    RestoreGridLayouts({tvStudent});
    ApplyTranslate(this, {tvStudent});
}

void TfrmStudent::BindGradeList() {
    const QString shown = cbbGrade->currentText();
    BindComboBox(QStringLiteral("tb_Grade"), cbbGrade);
    QStringList names;
    for (int i = 0; i < cbbGrade->count(); ++i)
        names << cbbGrade->itemText(i);
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setNumericMode(true);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    cbbGrade->clear();
    cbbGrade->addItems(names);
    // The class chosen before stays chosen (pupils of one class are entered one after the other).
    const int index = cbbGrade->findText(shown);
    cbbGrade->setCurrentIndex(index >= 0 ? index : (names.isEmpty() ? -1 : 0));
}

void TfrmStudent::BindStudent() {
    tvStudent->SetKeyField(QStringLiteral("id"));
    BindcxGrid(tvStudent, StudentRegister::ListSql());
}

bool TfrmStudent::ReadInputs(TStudent& student) {
    TStudent typed;
    typed.Id = m_editedId;
    typed.Grade = cbbGrade->currentText();
    typed.StudentName = edtStudentName->text();
    typed.Sex = cbbSex->currentText();
    typed.InDate = DateText(dtpInDate->date());
    typed.FatherPhone = edtFatherPhone->text();
    typed.MotherPhone = edtMotherPhone->text();
    typed.Weixin = edtWeixin->text();
    typed.QQ = edtQQ->text();
    typed.Address = edtAddress->text();
    student = StudentRegister::ReadInputs(typed);
    if (const std::optional<QString> refusal =
            StudentRegister::CheckInputs(student, ItemStudentName->text())) {
        lblMsg->setText(*refusal);
        edtStudentName->setFocus();
        return false;
    }
    return true;
}

void TfrmStudent::AfterChange() {
    BindStudent();
    btnCleanClick();
    emit studentsChanged();
}

void TfrmStudent::btnAddClick() {
    TStudent student;
    if (!ReadInputs(student))
        return;
    const StudentRegister::Outcome outcome = StudentRegister::AddPupil(student);
    lblMsg->setText(outcome.message);
    if (outcome.alreadyThere) {
        edtStudentName->setFocus();
        edtStudentName->selectAll();
        return;
    }
    if (outcome.succeeded)
        AfterChange();
}

void TfrmStudent::btnEditClick() {
    TStudent student;
    if (!ReadInputs(student))
        return;
    const StudentRegister::Outcome outcome = StudentRegister::EditPupil(student);
    lblMsg->setText(outcome.message);
    if (!outcome.succeeded)
        return;
    SetEditMode(false);
    AfterChange();
}

QString TfrmStudent::DescribePupil(const QString& id) const {
    const int record = tvStudent->RecordOfKey(id);
    if (record < 0)
        return QString();
    return QStringLiteral("班级：%1    姓名：%2")
        .arg(tvStudent->Value(record, QStringLiteral("Grade")),
             tvStudent->Value(record, QStringLiteral("StudentName")));
}

void TfrmStudent::btnDeleteClick() {
    if (!IsNotOrdinaryUser()) {
        ShowTip(kDeleteRefused);
        return;
    }
    const QString id = m_focusedId;
    if (id.isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: 请先在下面的表格中选择要删除的学生"));
        return;
    }
    if (!AskConfirm(QStringLiteral("确定要删除吗？\n\n%1\n\n选【是】继续删除，选【否】取消操作")
                        .arg(DescribePupil(id))))
        return;
    const StudentRegister::Outcome outcome = StudentRegister::DeletePupil(id);
    lblMsg->setText(outcome.message);
    if (!outcome.succeeded)
        return;
    // The pupil in the fields may be the one deleted: the window starts afresh.
    SetEditMode(false);
    AfterChange();
}

void TfrmStudent::btnDeleteAllClick() {
    if (!IsNotOrdinaryUser()) {
        ShowTip(kDeleteRefused);
        return;
    }
    if (!AskConfirm(QStringLiteral("将删除全部数据，删除后不能恢复！\n\n共 %1 名学生\n\n"
                                   "选【是】继续删除，选【否】取消操作")
                        .arg(tvStudent->RecordCount())))
        return;
    const StudentRegister::Outcome outcome = StudentRegister::DeleteAllPupils();
    lblMsg->setText(outcome.message);
    if (!outcome.succeeded)
        return;
    SetEditMode(false);
    AfterChange();
}

void TfrmStudent::btnCancelClick() {
    btnCleanClick();
    SetEditMode(false);
}

void TfrmStudent::btnCleanClick() {
    edtStudentName->clear();
    cbbSex->setEditText(QString());
    for (QLineEdit* box : {edtFatherPhone, edtMotherPhone, edtWeixin, edtQQ, edtAddress})
        box->clear();
}

void TfrmStudent::btnImportClick() {
    emit importRequested();
}

void TfrmStudent::btnRefreshClick() {
    BindStudent();
}

void TfrmStudent::btnExportClick() {
    ExportGridToXls(windowTitle(), tvStudent, true);
}

void TfrmStudent::tvStudentFocusChanged(int record) {
    m_focusedId = record >= 0 ? tvStudent->Value(record, QStringLiteral("id")) : QString();
    btnDelete->setEnabled(!m_focusedId.isEmpty());
}

void TfrmStudent::tvStudentCellDblClick(int record) {
    if (record < 0)
        return;
    const std::optional<TStudent> student =
        StudentRegister::LoadPupil(tvStudent->Value(record, QStringLiteral("id")));
    if (!student) {
        lblMsg->setText(QStringLiteral("提示: 该学生已不在，请点“刷新”"));
        return;
    }
    m_editedId = student->Id;
    SetEditMode(true);
    ShowGrade(student->Grade);
    edtStudentName->setText(student->StudentName);
    cbbSex->setEditText(student->Sex);
    const QDate inDate = ReadDate(student->InDate);
    if (inDate.isValid())
        dtpInDate->setDate(inDate);
    edtFatherPhone->setText(student->FatherPhone);
    edtMotherPhone->setText(student->MotherPhone);
    edtWeixin->setText(student->Weixin);
    edtQQ->setText(student->QQ);
    edtAddress->setText(student->Address);
}

void TfrmStudent::ShowGrade(const QString& grade) {
    if (cbbGrade->findText(grade) < 0)
        cbbGrade->addItem(grade);
    cbbGrade->setCurrentIndex(cbbGrade->findText(grade));
}

void TfrmStudent::SetEditMode(bool editing) {
    if (!editing)
        m_editedId.clear();
    btnEdit->setEnabled(editing);
    btnCancel->setEnabled(editing);
    btnAdd->setEnabled(!editing);
}
