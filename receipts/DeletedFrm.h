#pragma once

#include "app/BaseFrm.h"
#include "helpers/MaintenancePassword.h"

class DataGridView;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// "单据回收站": the receipts deleted in the history list. Ticked receipts go back to the list ("恢复数据")
// or leave the database for good ("彻底删除", only with the maintenance password of the day). Shown without
// modality, made once and kept; each showing lists the bin anew.
class TfrmDeleted : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmDeleted(QWidget* parent = nullptr);

    QPushButton* btnRefresh = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnInvert = nullptr;
    QPushButton* btnSelectNone = nullptr;
    QPushButton* btnRestore = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edtPassword = nullptr;
    QPushButton* btnRemove = nullptr;
    DataGridView* tvDeleted = nullptr;
    QMenu* pmDeleted = nullptr;

    // Lists the bin; nothing is ticked afterwards.
    void BindDeleted();
    // "恢复数据": the ticked receipts back to the history list.
    void RestoreTicked();
    // "彻底删除": the ticked receipts removed for good, after the maintenance password.
    void RemoveTicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The ticked receipts of this grid; "请先勾选单据" and nothing when there are none.
    QStringList TickedReceipts();

    MaintenancePasswordGate m_gate;
};
