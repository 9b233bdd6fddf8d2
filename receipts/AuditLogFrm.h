#pragma once

#include "app/BaseFrm.h"

class DataGridView;
class DateRangeBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

// "操作日志": the audit trail, read only, for administrators: the lines of a range of days (today at first),
// of all actions or one, newest first, on the shared grid with its search box; exported as the other lists
// are, and a line read whole by a double click. Shown without modality, made once and kept; an ordinary
// user is refused each time it would open.
class TfrmAuditLog : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmAuditLog(QWidget* parent = nullptr);

    DateRangeBox* pnlRange = nullptr;
    QLabel* lblAction = nullptr;
    QComboBox* cbbAction = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnExport = nullptr;
    QLabel* lblHint = nullptr;
    DataGridView* tvAuditLog = nullptr;
    QMenu* pmAuditLog = nullptr;

    // Lists the lines the range and the action filter choose.
    void BindAuditLog();
    // "导出": the grid as a workbook named after the window, opened afterwards.
    void ExportAuditLog();
    // The highlighted line whole, in a message box.
    void ShowLine(int record);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_datesSet = false;
};
