#pragma once

#include "app/BaseFrm.h"
#include "receipts/ReceiptMain.h"

class DataGridView;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// "学生信息": the pupil register. The fields above add a pupil or change the one loaded by a double click on
// its row; the grid below lists every pupil with a search box, the footer and the standard header menu, and
// exports to a workbook. Deleting one pupil or all of them is for administrators only. Shown without
// modality, made once and kept.
//
// After every change that was stored the window emits studentsChanged(); whoever makes it connects that to
// the refill of the pupil pickers, as the main window does for the receipt editor's.
class TfrmStudent : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmStudent(QWidget* parent = nullptr);

    QGroupBox* grpEdit = nullptr;
    QComboBox* cbbGrade = nullptr;
    QLabel* ItemStudentName = nullptr; // its text names the name field in messages
    QLineEdit* edtStudentName = nullptr;
    QComboBox* cbbSex = nullptr;
    QDateEdit* dtpInDate = nullptr;
    QLineEdit* edtFatherPhone = nullptr;
    QLineEdit* edtMotherPhone = nullptr;
    QLineEdit* edtWeixin = nullptr;
    QLineEdit* edtQQ = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnDeleteAll = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClean = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnAdd = nullptr;
    DataGridView* tvStudent = nullptr;
    QMenu* PopupMenu1 = nullptr;

    // Lists every pupil; the highlighted pupil stays highlighted.
    void BindStudent();

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnDeleteAllClick();
    void btnCancelClick();
    // Empties the name, sex and contact fields; the class and the entry date stay for the next pupil.
    void btnCleanClick();
    // Opens the pupil import through importRequested().
    void btnImportClick();
    void btnRefreshClick();
    void btnExportClick();
    // The highlighted row is the pupil "删除" acts on.
    void tvStudentFocusChanged(int record);
    // A double click loads the pupil into the fields: "修改" then writes them back to that pupil.
    void tvStudentCellDblClick(int record);

signals:
    // A pupil was added, changed or deleted.
    void studentsChanged();
    // "导入" was pressed: whoever makes the window opens the pupil import ("批量导入学生信息").
    void importRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fills the class picker with the classes in the order of their names.
    void BindGradeList();
    // Reads and checks the fields into a pupil; false (the message line says why, the cursor is in the
    // name) when the name is empty.
    bool ReadInputs(TStudent& student);
    // The edit mode's buttons ("修改", "取消", "删除" on, "增加" off) or the idle ones.
    void SetEditMode(bool editing);
    // Shows the class in the picker, adding it when the list of classes does not have it.
    void ShowGrade(const QString& grade);
    // The pupil "删除" acts on, as the question names it.
    QString DescribePupil(const QString& id) const;
    // After a change was stored: the grid again, the fields cleaned, the news passed on.
    void AfterChange();

    QString m_focusedId; // the highlighted pupil
    QString m_editedId;  // the pupil loaded into the fields by a double click
};
