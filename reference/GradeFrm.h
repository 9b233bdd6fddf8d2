#pragma once

#include "app/BaseFrm.h"
#include "reference/GradeList.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class StringGrid;

// "班级": the classes with the standard amounts of the eight fee items and the standard reduction that the
// receipt editor puts on the sheet when the clerk picks a class. Shown without modality, made once and kept.
//
// After every change that was stored the window emits gradesChanged(); whoever makes it connects that to the
// refill of the class pickers, as the main window does for the receipt editor's.
class TfrmGrade : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmGrade(QWidget* parent = nullptr);

    // The fields with their captions; ItemName's text names the class in messages.
    QLabel* ItemName = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* ItemDiscount = nullptr;
    QLineEdit* edtDiscount = nullptr;
    std::array<QLabel*, kGradePriceCount> ItemPrice{};
    std::array<QLineEdit*, kGradePriceCount> edtPrice{}; // edtPrice[0] is 保教费 (edtPrice1) …
    QLabel* lblMsg = nullptr;
    QPushButton* btnDeleteAll = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClean = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnAdd = nullptr;
    StringGrid* sg = nullptr;

    // Fills the grid with every class in the order of its Id.
    void LoadGrades();

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnDeleteAllClick();
    // Empties the name and puts "0" into the nine amounts.
    void btnCleanClick();
    // A row chosen in the grid: its class goes into the fields and "修改" and "删除" act on it.
    void sgClick(int row);

signals:
    // A class was added, changed or deleted.
    void gradesChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads and checks the fields into m_grade; false (the message line says why, the cursor is in the
    // field) when they cannot be stored.
    bool ReadInputs();
    GradeList::Captions Captions() const;
    // The outcome on the message line; after a change that was stored the grid is loaded again and the
    // fields are cleaned.
    void Finish(const GradeList::Outcome& outcome, bool disableRowButtons);
    void SetRowButtonsEnabled(bool enabled);

    // The class being edited: Id of the last row chosen, the other values as last read from the fields.
    TGrade m_grade;
};
