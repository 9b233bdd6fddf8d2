#include "app/MainFrm.h"
#include "helpers/ADOHelper.h"
#include "receipts/EditFrm.h"
#include "receipts/ImportSamples.h"
#include "receipts/ImportSheetPanel.h"
#include "reference/ImportStudentFrm.h"
#include "reference/StudentFrm.h"
#include "spreadsheet/SheetSource.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "widgets/DataGridView.h"
#include "widgets/LookupComboBox.h"
#include "widgets/StringGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using namespace ClerkActions;

namespace {

const QString kDeleteRefused = QStringLiteral("只有管理员权限才能删除数据");

void Click(QPushButton* button) {
    QVERIFY2(button->isEnabled(), qPrintable(button->text()));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks into the box, takes away what it holds and types text.
void Retype(QWidget* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    TypeText(box, text);
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Opens the drop-down and clicks the entry, as a clerk picks from a list.
void Pick(QComboBox* box, const QString& text) {
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    const int row = box->findText(text);
    QVERIFY2(row >= 0, qPrintable(text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
    QTRY_VERIFY(!list->isVisible());
}

// Every pupil as stored, "class|name|sex|entry date|father|mother|weixin|qq|address", in the order of id.
QStringList Stored() {
    ResultSet rows;
    if (!GetQuery(rows, "select * from tb_Student order by id"))
        return {QStringLiteral("<query failed>")};
    QStringList lines;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList values;
        for (const char* column : {"Grade", "StudentName", "Sex", "InDate", "FatherPhone", "MotherPhone",
                                   "Weixin", "QQ", "Address"})
            values << rows.AsString(column);
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

QString IdOf(const QString& grade, const QString& name) {
    ResultSet rows;
    if (!GetQuery(rows, "select id from tb_Student where Grade = ? and StudentName = ?", {grade, name}) ||
        rows.RecordCount() != 1)
        return QString();
    return rows.AsString("id");
}

// The names of the rows the grid shows now (search applied, closed groups hiding theirs), top to bottom.
void AddShownNames(const DataGridView* grid, const QModelIndex& parent, QStringList& names) {
    const GridModel* model = grid->Model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const int record = model->RecordOfIndex(index);
        if (record >= 0)
            names << grid->Value(record, QStringLiteral("StudentName"));
        else if (grid->TreeView()->isExpanded(index))
            AddShownNames(grid, index, names);
    }
}
QStringList ShownNames(const DataGridView* grid) {
    QStringList names;
    AddShownNames(grid, QModelIndex(), names);
    return names;
}

// A workbook of text cells, its first row the title row.
class TextSheet : public SheetSource {
public:
    explicit TextSheet(const QList<QStringList>& rows) : m_rows(rows) {}
    int RowCount() const override { return int(m_rows.size()) - 1; }
    int ColumnCount() const override { return int(m_rows.first().size()); }
    QString Header(int column) const override { return m_rows.first().at(column); }
    SheetCell Cell(int row, int column) const override {
        const QString& text = m_rows.at(row + 1).at(column);
        return text.isEmpty() ? SheetCell::Empty() : SheetCell::Text(text);
    }

private:
    QList<QStringList> m_rows;
};

// Double-clicks a cell of the import grid and types text over what it holds.
void EditCell(QTableView* grid, int row, int column, const QString& text) {
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    const QPoint cell = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    TypeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

QStringList PickerNames(const LookupComboBox* picker) {
    QStringList names;
    for (int row = 0; row < picker->RowCount(); ++row)
        names << picker->KeyValue(row);
    return names;
}

} // namespace

class TestStudent : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
        QVERIFY(ExecSQL("insert into tb_Grade (Name) values ('大班'), ('中班')"));
    }
    void cleanup() {
        m_main.reset();
        m_session.reset();
    }

    // The menu item opens the register, made once: its fields, the buttons in their order, the grid.
    void theMenuOpensTheRegister() {
        TfrmStudent& f = Open();
        QCOMPARE(f.windowTitle(), QStringLiteral("学生信息"));
        QVERIFY(!f.isModal());
        QCOMPARE(f.grpEdit->title(), QStringLiteral("编辑"));
        QCOMPARE(Items(f.cbbGrade), QStringList({"大班", "小一班", "中班"})); // in the order of pinyin
        QCOMPARE(f.cbbGrade->currentText(), QStringLiteral("大班"));
        QVERIFY(!f.cbbGrade->isEditable());
        QVERIFY(f.cbbSex->isEditable());
        QCOMPARE(Items(f.cbbSex), QStringList({"男", "女"}));
        QCOMPARE(f.cbbSex->currentText(), QStringLiteral("男"));
        QCOMPARE(f.dtpInDate->date(), QDate(2017, 9, 14));
        QCOMPARE(f.lblMsg->text(), QStringLiteral("提示"));

        QStringList order;
        int left = -1;
        for (QPushButton* button : {f.btnRefresh, f.btnImport, f.btnExport, f.btnDeleteAll, f.btnDelete,
                                    f.btnClean, f.btnCancel, f.btnEdit, f.btnAdd}) {
            QVERIFY(button->x() > left);
            left = button->x();
            order << button->text();
        }
        QCOMPARE(order,
                 QStringList({"刷新", "导入", "导出", "全部删除", "删除", "清空", "取消", "修改", "增加"}));
        QVERIFY(!f.btnCancel->isEnabled() && !f.btnEdit->isEnabled() && f.btnAdd->isEnabled());

        QStringList captions;
        QTreeView* tree = f.tvStudent->TreeView();
        for (int visual = 0; visual < tree->header()->count(); ++visual) {
            const int column = tree->header()->logicalIndex(visual);
            if (!tree->header()->isSectionHidden(column))
                captions << f.tvStudent->Model()->headerData(column, Qt::Horizontal).toString();
        }
        QCOMPARE(captions, QStringList({"班级", "姓名", "性别", "入园日期", "父亲电话", "母亲电话", "微信",
                                        "QQ", "住址"}));
        // The search box lies under the rows: "from the data shown above".
        QCOMPARE(f.tvStudent->SearchBox()->placeholderText(), QStringLiteral("从上面显示的数据中查找..."));
        QVERIFY(f.tvStudent->SearchBox()->y() > tree->y());

        f.close();
        m_main->N4->trigger();
        QCOMPARE(m_main->Windows().Existing(QStringLiteral("TfrmStudent")), &f);
        QVERIFY(f.isVisible());
    }

    // A clerk enters the pupils of one class after another: the class and the entry date stay, the rest is
    // emptied. One name may stand in two classes, never twice in one; a name is required.
    void pupilsOfOneNameInTwoClasses() {
        TfrmStudent& f = Open();
        Pick(f.cbbGrade, QStringLiteral("小一班"));
        f.dtpInDate->setDate(QDate(2026, 9, 1));
        Retype(f.edtStudentName, QStringLiteral("  王小明 "));
        Pick(f.cbbSex, QStringLiteral("女"));
        Retype(f.edtFatherPhone, QStringLiteral("13900000001"));
        Retype(f.edtWeixin, QStringLiteral("wx'1"));
        Retype(f.edtAddress, QStringLiteral("幸福路1号"));
        Click(f.btnAdd);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("提示: 增加成功"));
        QCOMPARE(Stored(), QStringList{"小一班|王小明|女|2026-09-01|13900000001||wx'1||幸福路1号"});
        QCOMPARE(f.tvStudent->RecordCount(), 1);
        for (QLineEdit* box : {f.edtStudentName, f.edtFatherPhone, f.edtWeixin, f.edtAddress})
            QVERIFY(box->text().isEmpty());
        QVERIFY(f.cbbSex->currentText().isEmpty());
        QCOMPARE(f.cbbGrade->currentText(), QStringLiteral("小一班"));
        QCOMPARE(f.dtpInDate->date(), QDate(2026, 9, 1));

        // The same name in the same class is refused; the cursor waits in the name.
        TypeText(f.edtStudentName, QStringLiteral("王小明"));
        Click(f.btnAdd);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("提示: 已存在 小一班，王小明"));
        QVERIFY(f.edtStudentName->hasFocus());
        QCOMPARE(Stored().size(), 1);

        // In another class it is another pupil.
        Pick(f.cbbGrade, QStringLiteral("大班"));
        Click(f.btnAdd);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("提示: 增加成功"));
        QCOMPARE(Stored().size(), 2);
        QCOMPARE(Stored().at(1), QStringLiteral("大班|王小明||2026-09-01|||||"));
        QCOMPARE(f.tvStudent->RecordCount(), 2);

        // Without a name nothing is stored.
        Retype(f.edtStudentName, QStringLiteral("   "));
        Click(f.btnAdd);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("提示: 请填写姓名"));
        QVERIFY(f.edtStudentName->hasFocus());
        QCOMPARE(Stored().size(), 2);
    }

    // A double click loads the pupil; "修改" writes the fields back to that pupil, also when the clerk has
    // clicked another row meanwhile; "取消" leaves the pupil as it was.
    void aDoubleClickedPupilIsChangedAndOnlyIt() {
        AddPupils();
        TfrmStudent& f = Open();
        const QString first = IdOf(QStringLiteral("小一班"), QStringLiteral("王小明"));
        const QString second = IdOf(QStringLiteral("大班"), QStringLiteral("王小明"));
        QVERIFY(DoubleClickRow(f.tvStudent, second));
        QVERIFY(f.btnEdit->isEnabled() && f.btnCancel->isEnabled() && f.btnDelete->isEnabled());
        QVERIFY(!f.btnAdd->isEnabled());
        QCOMPARE(f.cbbGrade->currentText(), QStringLiteral("大班"));
        QCOMPARE(f.edtStudentName->text(), QStringLiteral("王小明"));
        QCOMPARE(f.cbbSex->currentText(), QStringLiteral("男"));
        QCOMPARE(f.dtpInDate->date(), QDate(2025, 3, 1));
        QCOMPARE(f.edtMotherPhone->text(), QStringLiteral("13800000002"));
        QCOMPARE(f.edtQQ->text(), QStringLiteral("20002"));

        QVERIFY(ClickRow(f.tvStudent, first));
        Retype(f.edtMotherPhone, QStringLiteral("13811112222"));
        Pick(f.cbbGrade, QStringLiteral("中班"));
        Click(f.btnEdit);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("提示: 修改成功"));
        QCOMPARE(Stored(), QStringList({"小一班|王小明|女|2026-09-01|13900000001||||",
                                        "中班|王小明|男|2025-03-01||13811112222||20002|东街 2 号",
                                        "小一班|李小华|女|2026-09-01|||||"}));
        QVERIFY(!f.btnEdit->isEnabled() && !f.btnCancel->isEnabled() && f.btnAdd->isEnabled());
        QVERIFY(f.edtStudentName->text().isEmpty());

        // A pupil whose class is not among the classes keeps it through an edit.
        QVERIFY(ExecSQL("update tb_Student set Grade = '旧班' where id = ?", {first}));
        Click(f.btnRefresh);
        QVERIFY(DoubleClickRow(f.tvStudent, first));
        QCOMPARE(f.cbbGrade->currentText(), QStringLiteral("旧班"));
        Retype(f.edtAddress, QStringLiteral("新地址"));
        Click(f.btnEdit);
        QCOMPARE(Stored().at(0), QStringLiteral("旧班|王小明|女|2026-09-01|13900000001||||新地址"));

        QVERIFY(DoubleClickRow(f.tvStudent, second));
        Retype(f.edtStudentName, QStringLiteral("改名"));
        Click(f.btnCancel);
        QVERIFY(f.edtStudentName->text().isEmpty());
        QVERIFY(!f.btnEdit->isEnabled() && f.btnAdd->isEnabled());
        QCOMPARE(Stored().at(1), QStringLiteral("中班|王小明|男|2025-03-01||13811112222||20002|东街 2 号"));
    }

    // Deleting is for administrators: an ordinary user is told so and nothing goes. An administrator
    // deletes the highlighted pupil after a question naming it, or all after a warning.
    void deletingFollowsTheRole() {
        AddPupils();
        TfrmStudent& f = Open();
        const QString second = IdOf(QStringLiteral("大班"), QStringLiteral("王小明"));
        ScriptedPrompt& prompt = m_session->Prompt();

        CurrentUser().Power = kRoleUser;
        QVERIFY(ClickRow(f.tvStudent, second));
        Click(f.btnDelete);
        QCOMPARE(prompt.OnlyMessage(), kDeleteRefused);
        QCOMPARE(prompt.Messages().first().kind, UiPrompt::Kind::Tip);
        prompt.Clear();
        Click(f.btnDeleteAll);
        QCOMPARE(prompt.OnlyMessage(), kDeleteRefused);
        QCOMPARE(Stored().size(), 3);

        CurrentUser().Power = kRoleAdmin;
        prompt.Clear();
        prompt.AnswerNextQuestion(false);
        Click(f.btnDelete);
        QCOMPARE(prompt.OnlyMessage(),
                 QStringLiteral(
                     "确定要删除吗？\n\n班级：大班    姓名：王小明\n\n选【是】继续删除，选【否】取消操作"));
        QCOMPARE(Stored().size(), 3);
        prompt.Clear();
        prompt.AnswerNextQuestion(true);
        Click(f.btnDelete);
        QCOMPARE(f.lblMsg->text(), QStringLiteral("提示: 删除成功"));
        QCOMPARE(Stored(), QStringList({"小一班|王小明|女|2026-09-01|13900000001||||",
                                        "小一班|李小华|女|2026-09-01|||||"}));
        QCOMPARE(f.tvStudent->RecordCount(), 2);

        CurrentUser().Power = kRoleSuper;
        prompt.Clear();
        prompt.AnswerNextQuestion(true);
        Click(f.btnDeleteAll);
        QCOMPARE(prompt.OnlyMessage(), QStringLiteral("将删除全部数据，删除后不能恢复！\n\n共 2 名学生\n\n"
                                                      "选【是】继续删除，选【否】取消操作"));
        QCOMPARE(f.lblMsg->text(), QStringLiteral("提示: 全部删除成功"));
        QCOMPARE(Stored(), QStringList());
        QCOMPARE(f.tvStudent->RecordCount(), 0);
        QVERIFY(!f.btnDelete->isEnabled()); // nothing left to delete
    }

    // The search box finds pupils by any column; the export writes what the grid shows under the window's
    // caption and today's date, and opens it.
    void searchAndExport() {
        AddPupils();
        TfrmStudent& f = Open();
        TypeSearch(f.tvStudent, QStringLiteral("王小明"));
        QCOMPARE(ShownNames(f.tvStudent), QStringList({"王小明", "王小明"}));
        TypeSearch(f.tvStudent, QStringLiteral("东街"));
        QCOMPARE(ShownNames(f.tvStudent), QStringList{"王小明"});
        TypeSearch(f.tvStudent, QString());
        QCOMPARE(ShownNames(f.tvStudent).size(), 3);

        const QString path = m_session->Database().DataPath("pupils.xls");
        m_session->Prompt().AnswerNextFile(path);
        Click(f.btnExport);
        QVERIFY(m_session->Prompt().LastFileDialog().path.endsWith(
            QStringLiteral("学生信息（导出日期2027-01-15）.xls")));
        QCOMPARE(m_session->Prompt().Opened(), QStringList{path});
        const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadXls(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.rows.size(), 4);
        QCOMPARE(read.rows.at(0), QStringList({"班级", "姓名", "性别", "入园日期", "父亲电话", "母亲电话",
                                               "微信", "QQ", "住址"}));
        QCOMPARE(read.rows.at(2), QStringList({"大班", "王小明", "男", "2025-03-01", "", "13800000002", "",
                                               "20002", "东街 2 号"}));
    }

    // The context menu opens and collapses group rows and keeps the layout.
    void theContextMenuKeepsTheLayout() {
        AddPupils();
        TfrmStudent& f = Open();
        f.tvStudent->GroupBy(f.tvStudent->ColumnOfField("Grade"));
        QVERIFY(ChooseFromMenuAt(f.tvStudent, QPoint(5, 5), {"展开节点"}));
        QCOMPARE(ShownNames(f.tvStudent).size(), 3);
        QVERIFY(ChooseFromMenuAt(f.tvStudent, QPoint(5, 5), {"收拢节点"}));
        QCOMPARE(ShownNames(f.tvStudent).size(), 0);
        QVERIFY(ChooseFromMenuAt(f.tvStudent, QPoint(5, 5), {"保存显示格式"}));
        QVERIFY(QFile::exists(m_session->Database().DataPath("Data/Grid/tvStudent.ini")));
        f.tvStudent->Ungroup();
        QVERIFY(ChooseFromMenuAt(f.tvStudent, QPoint(5, 5), {"恢复显示格式"}));
        QCOMPARE(f.tvStudent->Model()->Groups().size(), 1);
        QVERIFY(!f.findChild<QMenu*>("PopupMenu1")->actions().isEmpty());
    }

    // The receipt editor's pupil picker offers the pupils as the register has them at once, and the pupil on
    // the sheet stays as the clerk wrote it, even when the register loses that pupil.
    void theEditorFollowsTheRegister() {
        TfrmStudent& f = Open();
        m_main->PageControl1->setCurrentIndex(1);
        TfrmEdit* editor = m_main->Editor();
        QCOMPARE(editor->cbbGrade->currentText(), QStringLiteral("小一班"));
        QCOMPARE(editor->cbbStudentName->RowCount(), 0);
        TypeText(editor->cbbStudentName->LineEdit(), QStringLiteral("赵小乐"));
        Retype(editor->edtFatherPhone, QStringLiteral("13700000000"));

        Pick(f.cbbGrade, QStringLiteral("小一班"));
        Retype(f.edtStudentName, QStringLiteral("赵小乐"));
        Retype(f.edtFatherPhone, QStringLiteral("13600000000"));
        Click(f.btnAdd);
        QCOMPARE(editor->cbbStudentName->RowCount(), 1);
        QCOMPARE(editor->cbbStudentName->KeyValue(0), QStringLiteral("赵小乐"));
        QCOMPARE(editor->cbbStudentName->Text(), QStringLiteral("赵小乐"));
        QCOMPARE(editor->edtFatherPhone->text(), QStringLiteral("13700000000"));

        QVERIFY(ClickRow(f.tvStudent, IdOf(QStringLiteral("小一班"), QStringLiteral("赵小乐"))));
        m_session->Prompt().AnswerNextQuestion(true);
        Click(f.btnDelete);
        QCOMPARE(editor->cbbStudentName->RowCount(), 0);
        QCOMPARE(editor->cbbStudentName->Text(), QStringLiteral("赵小乐"));
        QCOMPARE(editor->edtFatherPhone->text(), QStringLiteral("13700000000"));
    }

    // "导入" opens "批量导入学生信息": the sample workbook beside the program goes in; then an office's own
    // list, one date corrected in the grid: pupils already registered are duplicates, a date
    // that cannot be read keeps its row out, and the register and the editor's pupil picker show the new
    // pupils at once.
    void importFromTheRegister() {
        AddPupils();
        QVERIFY(ImportSamples::InstallSampleWorkbooks(m_session->Path()).error.isEmpty());
        TfrmStudent& f = Open();
        Click(f.btnImport);
        auto* window =
            qobject_cast<TfrmImportStudent*>(m_main->Windows().Existing(QStringLiteral("TfrmImportStudent")));
        QVERIFY(window && window->isVisible() && !window->isModal());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("批量导入学生信息"));
        ImportSheetPanel* panel = window->pnlImport;
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("导入结果: 总数: 0"));
        QVERIFY(panel->chkFirstTitle->isChecked());

        m_session->Prompt().AnswerNextFile(m_session->Path() + ImportSamples::kPupilFileName);
        QTest::mouseClick(panel->btnSelect, Qt::LeftButton);
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("总数：2"));
        QCOMPARE(panel->sg->model()->columnCount(), 9);
        QCOMPARE(panel->sg->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("入园日期"));
        QTest::mouseClick(panel->btnImport, Qt::LeftButton);
        // Its 王小明 of 小一班 is registered already.
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("导入结果: 总数 2，成功 1，重复 1"));
        QCOMPARE(f.tvStudent->RecordCount(), 4);
        QCOMPARE(Stored().at(3),
                 QStringLiteral("中二班|李思雨|女|2025-09-01|13700137000|13600136000|siyu_mama||和平街12号"));

        const QString own = m_session->Path() + "新生.xls";
        const QList<QStringList> rows{
            {"班级", "姓名", "性别", "入园日期", "父亲电话", "母亲电话", "微信", "QQ", "住址"},
            {"小一班", "赵小乐", "男", "2026/9/1", "13700000000", "", "", "", ""},
            {"大班", "王小明", "男", "2025-3-1", "", "", "", "", ""},
            {"小一班", " 钱小多 ", "女", "九月一日", "", "", "", "", ""},
            {"小一班", "孙小雨", "女", "下学期", "", "", "", "", ""}};
        QVERIFY(SpreadsheetFiles::WriteXls(own, TextSheet(rows), "学生").ok);
        m_session->Prompt().AnswerNextFile(own);
        QTest::mouseClick(panel->btnSelect, Qt::LeftButton);
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("总数：4"));
        EditCell(panel->sg, 2, 3, QStringLiteral("2026年9月1日"));

        m_main->PageControl1->setCurrentIndex(1);
        TfrmEdit* editor = m_main->Editor();
        QCOMPARE(editor->cbbGrade->currentText(), QStringLiteral("小一班"));
        QVERIFY(!PickerNames(editor->cbbStudentName).contains(QStringLiteral("赵小乐")));
        QTest::mouseClick(panel->btnImport, Qt::LeftButton);
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("导入结果: 总数 4，成功 2，重复 1"));
        QCOMPARE(ClerkActions::RowTexts(panel->sgNotStored),
                 QStringList({"2|重复：已有学生“王小明”（班级：大班）", "4|日期无法识别：入园日期“下学期”"}));
        QCOMPARE(Stored().mid(4), QStringList({"小一班|赵小乐|男|2026-09-01|13700000000||||",
                                               "小一班|钱小多|女|2026-09-01|||||"}));
        QCOMPARE(f.tvStudent->RecordCount(), 6);
        // The picker shows the pupils of the class on the sheet (in the order of the database's index).
        QStringList names = PickerNames(editor->cbbStudentName);
        names.sort();
        QCOMPARE(names, QStringList({"李小华", "王小明", "赵小乐", "钱小多"}));
        QVERIFY(m_session->Prompt().Messages().isEmpty());

        // Opened again, it is the same window.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        Click(f.btnImport);
        QCOMPARE(m_main->Windows().Existing(QStringLiteral("TfrmImportStudent")), window);
        QVERIFY(window->isVisible());
    }

private:
    // Three pupils: 王小明 of 小一班, 王小明 of 大班 and 李小华 of 小一班.
    void AddPupils() {
        QVERIFY(ExecSQL(
            "insert into tb_Student (Grade, StudentName, Sex, InDate, FatherPhone, MotherPhone, Weixin, QQ, "
            "Address) values ('小一班', '王小明', '女', '2026-09-01', '13900000001', '', '', '', ''), "
            "('大班', '王小明', '男', '2025-03-01', '', '13800000002', '', '20002', '东街 2 号'), "
            "('小一班', '李小华', '女', '2026-09-01', '', '', '', '', '')"));
    }

    // The register as the clerk opens it: the menu item "学生信息" of the main window.
    TfrmStudent& Open() {
        m_main = std::make_unique<TfrmMain>();
        m_main->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_main.get())); }();
        [&] { QVERIFY(m_main->N4->isEnabled()); }();
        m_main->N4->trigger();
        auto* form = qobject_cast<TfrmStudent*>(m_main->Windows().Existing(QStringLiteral("TfrmStudent")));
        [&] {
            QVERIFY(form && form->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(form));
        }();
        return *form;
    }

    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<TfrmMain> m_main;
};

QTEST_MAIN(TestStudent)
#include "tst_student.moc"
