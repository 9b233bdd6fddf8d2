#pragma once

#include "app/BaseFrm.h"

class DataGridView;
class DateRangeBox;
class QLabel;
class QMenu;
class QPushButton;

// "号码核对": for a range of receipt dates (today at first), every number of the current numbering scheme
// and what became of it (正常, 作废, 回收站, 彻底删除, 缺号, and apart the numbers of other schemes), with
// the counts, listed when "统计" is pressed and exported. Void receipts are red, missing numbers bold on
// orange. Shown without modality, made once and kept.
class TfrmNumberReport : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmNumberReport(QWidget* parent = nullptr);

    DateRangeBox* pnlRange = nullptr;
    QPushButton* btnStat = nullptr;
    QPushButton* btnExport = nullptr;
    QLabel* lblScheme = nullptr;
    QLabel* lblCounts = nullptr;
    DataGridView* tvNumbers = nullptr;
    QMenu* pmNumbers = nullptr;

    // "统计": the report of the range into the grid and the counts line.
    void BindNumbers();
    // "导出": the grid as a workbook named after the window, opened afterwards.
    void ExportNumbers();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_datesSet = false;
};
