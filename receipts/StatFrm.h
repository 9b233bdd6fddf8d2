#pragma once

#include "app/BaseFrm.h"
#include "helpers/SettingKeys.h"

#include <QList>

class CheckComboBox;
class DataGridView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QMenu;
class QPushButton;
class QWidget;

// "单据统计": the receipts not in the recycle bin that meet the switched-on filters, listed when "统计" is
// pressed, counted and added up in the grid's footer and group rows, and exported. Each filter is a tick box
// with its value control; the ticks are kept in the settings file from the moment they are clicked. Shown
// without modality, made once and kept.
class TfrmStat : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmStat(QWidget* parent = nullptr);

    QCheckBox* chkBeginDate = nullptr;
    QDateEdit* dtpBeginDate = nullptr;
    QCheckBox* chkEndDate = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QCheckBox* chkInDate = nullptr;
    QDateEdit* dtpInDate = nullptr;
    QCheckBox* chkPaytype = nullptr;
    CheckComboBox* cbbPaytype = nullptr;
    QCheckBox* chkAccountant = nullptr;
    QComboBox* cbbAccountant = nullptr;
    QCheckBox* chkTerm = nullptr;
    QComboBox* cbbTerm = nullptr;
    QCheckBox* chkPayee = nullptr;
    QComboBox* cbbPayee = nullptr;
    QCheckBox* chkCreater = nullptr;
    QComboBox* cbbCreater = nullptr;
    QCheckBox* chkStatus = nullptr;
    QComboBox* cbbStatus = nullptr;
    QPushButton* btnStat = nullptr;
    QPushButton* btnExport = nullptr;
    DataGridView* tvStat = nullptr;
    QMenu* pmStat = nullptr;

    // Copies the filter values, ticked or not, into the current receipt (and the entry date into the
    // current pupil).
    void ReadStatFilters();
    // Lists the receipts that meet the ticked filters with the values ReadStatFilters copied.
    void BindStat();
    // "导出": the grid as a workbook named after the window, opened afterwards.
    void ExportStat();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct FilterControl {
        QCheckBox* tick;
        QWidget* value;
        BoolSetting setting;
    };
    // Reads the ticks, resets the receipt-date pickers to today and fills the drop-downs.
    void PrepareFilters();
    void FillPickLists();

    QList<FilterControl> m_filters;
};
