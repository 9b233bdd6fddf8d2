#pragma once

#include "app/BaseFrm.h"
#include "reference/NameLists.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StringGrid;

// The window of one name list (accountants, payees, payment methods, terms or statuses): a name field with
// the buttons that add, rename and delete entries, and the grid of the entries. "增加" is the default button,
// so Enter adds what is typed. "修改" and "删除" act on the row last chosen in the grid and are enabled only
// while one is chosen. Each outcome is written on the message line.
//
// After every change that was stored the window emits listChanged() with the list's table; whoever makes it
// connects that to the refill of the pickers that offer the list (the main window does).
class TfrmBaseData : public TfrmBase {
    Q_OBJECT

public:
    TfrmBaseData(NameLists::List list, QWidget* parent = nullptr);

    NameLists::List List() const { return m_list; }
    QString TableName() const { return NameLists::Of(m_list).table; }
    QString FieldCaption() const { return NameLists::Of(m_list).caption; }

    QGroupBox* grpEdit = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnDeleteAll = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClean = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnAdd = nullptr;
    QGroupBox* grpRecords = nullptr;
    StringGrid* sg = nullptr;

    // Fills the grid from the list and shows the count in the records group's caption.
    void LoadGrid();

signals:
    void listChanged(const QString& table);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Runs after the work of "增加", "修改", "删除" and "全部删除", whatever came of it (also after "否").
    virtual void ButtonDone() {}

private:
    void FormShow();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnDeleteAllClick();
    void btnCleanClick();
    void sgClick(int row);
    // The name column takes the width the row-number column leaves.
    void FitNameColumn();
    void EnableRowButtons(bool enabled);
    // Shows the outcome; after a change reloads, clears the name field and announces the change. A change
    // that removed or renamed the chosen entry ends the choice.
    void Conclude(const NameLists::Outcome& outcome, bool endsChoice);

    NameLists::List m_list;
    NameLists::Entry m_chosen; // the row last chosen; empty id when none
};
