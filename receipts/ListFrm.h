#pragma once

#include "receipts/AuditTrail.h"
#include "receipts/ReceiptVersion.h"
#include "report/TemplateCatalogue.h"

#include <QWidget>

#include <functional>
#include <optional>

class DataGridView;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;

// The receipt history list: every receipt not in the recycle bin, newest first, filtered by a quick date
// choice or a date range and by status. From here receipts are previewed and printed, given a status, moved
// to the recycle bin, opened for modification, exported and imported. It lives in the main window's tab
// "历史记录" for the whole run of the program.
class TfrmList : public QWidget {
    Q_OBJECT

public:
    explicit TfrmList(QWidget* parent = nullptr);

    // What the list asks of the rest of the program (set by the main window; an empty openImport leaves its
    // button disabled).
    struct Hooks {
        std::function<void()> openReceipt; // the editor loads CurrentReceipt().ReceiptNo
        std::function<void()> openImport;  // the receipt import window
        // The current template of the main window's catalogue; when empty, the template folder and the
        // settings file are asked directly.
        std::function<TemplateCatalogue::Choice()> currentTemplate;
    };
    void SetHooks(Hooks hooks);

    // Previews (isPreview) or prints, with the current template, the highlighted receipt (single mode) or the
    // ticked receipts (batch mode). Every completed print, also each one from the preview's "打印", raises
    // the print counter of every receipt it covered; then the list is loaded again.
    void PrintReport(bool isPreview);
    // The same for one receipt named by its number (the one the editor has just saved, which the list's
    // filters may hide).
    void PrintReceipt(const QString& receiptNo, bool isPreview);
    // Highlights the receipt with this number, making it the current receipt; false when it is not listed.
    bool FocusReceipt(const QString& receiptNo);
    // Batch mode: the ticked receipts; single mode: the current one.
    void SetBatchPrint(bool batch) { FBatchPrint = batch; }
    bool BatchPrint() const { return FBatchPrint; }

    // Loads the list with the current filters.
    void BindReceiptMain();
    // Rebuilds the status sub-menu from tb_Status.
    void InitPopupStatus();
    // Refills the status filter ("全部状态" first, chosen) and reloads, as after a change of the status list.
    void RefreshStatusFilter();

    // Commands of the tool row and the context menu. Each acts on the highlighted row (tick commands are in
    // ReceiptGrid).
    void QuickChoiceChange();
    void StatusMenuItemClick(const QString& status);
    // Gives the highlighted receipt the status CurrentReceipt().Status. "作废" asks for the reason first
    // (an input box): without one nothing changes.
    void SetReceiptStatus();
    void DeleteCurrentReceipt();
    void DeleteAllReceipts();
    void OpenCurrentReceipt();

    DataGridView* tvList = nullptr;
    QLabel* lblHelp = nullptr;
    QDateTimeEdit* dtpBegin = nullptr;
    QDateTimeEdit* dtpEnd = nullptr;
    QComboBox* cbbStatus = nullptr;
    QComboBox* cbbQuick = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnBatchPreview = nullptr;
    QPushButton* btnBatchPrint = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnExport = nullptr;
    QMenu* pmList = nullptr;
    QMenu* mniStatus = nullptr;

private:
    // The screen, top to bottom.
    QLabel* BuildHelpLine();
    QLayout* BuildToolRow();
    void BuildRowMenu();
    void FillStatusFilter();
    void Print(bool batch, bool preview);
    void PrintReceipts(const QStringList& numbers, bool isPreview);
    // The highlighted receipt as the list shows it: its row and its counts.
    ReceiptVersion ShownReceipt() const;
    // When the stored receipt is no longer the one shown (another workstation changed it, moved it to the
    // recycle bin or removed it), says so, loads the list again and answers true.
    bool ReportIfNotAsShown(const ReceiptVersion& shown);
    // After a change of the receipt shown: the list again when it changed, what happened when it was no
    // longer the one shown (a failure has been shown).
    void FollowChange(AuditTrail::Outcome change, const ReceiptVersion& shown);
    // The input box for the reason of voiding the highlighted receipt (its present reason filled in when it
    // is void already); nothing when cancelled.
    std::optional<QString> AskVoidReason() const;
    // "单据编号：… 姓名：…" of the highlighted row, for the delete question.
    QString FocusedReceiptText() const;
    // After a completed print: the print counter of the printed receipts, then the list again.
    void AfterPrintReport(const QStringList& numbers);

    Hooks m_hooks;
    bool FBatchPrint = false;
};
