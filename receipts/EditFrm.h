#pragma once

#include "receipts/ReceiptAmounts.h"
#include "receipts/ReceiptVersion.h"

#include <QHash>
#include <QWidget>

#include <array>
#include <functional>

class CheckComboBox;
class LookupComboBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QTimer;
class QToolButton;

// The receipt editor: a sheet that looks like the paper receipt, on which the clerk writes a receipt. It
// shows every amount digit by digit and keeps the totals up to date while the clerk types, remembers the last
// choices in the settings file, stores new receipts and changes stored ones. It lives in the main window's
// tab "新增单据" for the whole run of the program.
class TfrmEdit : public QWidget {
    Q_OBJECT

public:
    explicit TfrmEdit(QWidget* parent = nullptr);
    ~TfrmEdit() override;

    // What the editor asks of the rest of the program (set by the main window; each may be left empty).
    struct Hooks {
        std::function<void()> reloadList;               // the history list shows the stored receipts again
        std::function<void(bool preview)> printReceipt; // preview or print the receipt just saved
        std::function<void(bool modifying)>
            modeChanged;                       // the main window follows the mode (tab, caption, menu)
        std::function<void()> showEditorTab;   // bring the editor's tab to the front
        std::function<void()> openNumbering;   // the numbering dialog
        std::function<void()> openUserManager; // user management (super administrator only)
        // The single-text editor for a caption of the sheet: its field name and current text.
        std::function<void(const QString& field, const QString& text)> editText;
    };
    void SetHooks(Hooks hooks);

    // Modes: a new receipt (at first) or the modification of a stored one.
    void BeginEdit();
    void EndEdit();
    bool IsModifying() const { return m_modifying; }
    // Loads the receipt numbered CurrentReceipt().ReceiptNo into the sheet and brings the editor's tab
    // forward.
    void ShowReceipt();
    // Shows the next receipt number (after the numbering settings were saved).
    void ShowNextReceiptNo();

    // Copies the sheet into the current receipt and pupil and derives every stored form of the amounts.
    // False, after telling the clerk which box holds no number, when an amount cannot be read.
    bool ReadReceiptMain();
    void ComputeTotalMoney();
    void CleanStudent();
    void CleanItems();
    void BindStudentList();
    // Binds the pupil picker again after the register was changed. The pupil on the sheet, with its sex,
    // entry date and contact data, stays exactly as it is: the picker's rows follow, the sheet does not.
    void RefreshStudentList();
    // Fills the class picker again after the classes were changed. The class on the sheet stays chosen while
    // the list still has it, and a stored receipt being changed keeps its class even when the list no longer
    // has it; otherwise the first class is shown. The amounts on the sheet stay as they are: they follow a
    // class only when the clerk picks one.
    void BindGradeList();
    bool SaveSucceeded() const { return FSaveSuccess; }
    // The number of the receipt the last successful save stored.
    QString SavedReceiptNo() const { return m_savedReceiptNo; }
    // The clock's tick: today and now into the receipt date and time (not while a stored receipt is changed).
    void ClockTick();

    // The buttons.
    void btnSaveClick();
    void btnSave_PreviewClick();
    void btnSave_PrintClick();
    void btnEditClick();
    void btnCancelClick();

    // Controls, named as on the receipt screen.
    QPushButton* btnCancel = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnSave_Preview = nullptr;
    QPushButton* btnSave_Print = nullptr;
    QLabel* lblLabel = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblReceiptNo = nullptr;
    QComboBox* cbbStatus = nullptr;
    QTabWidget* tabInfo = nullptr;
    QComboBox* cbbGrade = nullptr;
    LookupComboBox* cbbStudentName = nullptr;
    QComboBox* cbbTerm = nullptr;
    QDateEdit* dtpInDate = nullptr;
    QCheckBox* chkEnabledChargeDateBegin = nullptr;
    QDateEdit* dtpChargeBegin = nullptr;
    QCheckBox* chkEnabledChargeDateEnd = nullptr;
    QDateEdit* dtpChargeEnd = nullptr;
    QCheckBox* chkCanEditDate = nullptr;
    QDateEdit* dtpReceiptDate_Date = nullptr;
    QCheckBox* chkCanEditTime = nullptr;
    QTimeEdit* dtpReceiptDate_Time = nullptr;
    QLineEdit* edtFatherPhone = nullptr;
    QLineEdit* edtMotherPhone = nullptr;
    QLineEdit* edtQQ = nullptr;
    QLineEdit* edtWeixin = nullptr;
    QLineEdit* edtAddress = nullptr;
    QComboBox* cbbSex = nullptr;
    std::array<QLabel*, 8> pnlItem{};
    std::array<QLineEdit*, 8> edtItem{};
    std::array<QToolButton*, 8> btnClearItem{};
    // digits[n][0] is 十万 … digits[n][7] is 分.
    std::array<std::array<QLabel*, 8>, 8> lblDigit{};
    QLineEdit* edtTotal = nullptr;
    QLineEdit* edtDiscount = nullptr;
    QLineEdit* edtActual = nullptr;
    QLineEdit* edtPrepay = nullptr;
    QLineEdit* edtUnpay = nullptr;
    QLabel* lblActualBig = nullptr; // the actual amount in capital numerals
    QLabel* lblRemark = nullptr;
    QLabel* lblPaytype = nullptr;
    CheckComboBox* cbbPaytype = nullptr;
    QLabel* lblPayee = nullptr;
    QComboBox* cbbPayee = nullptr;
    QLabel* lblAccountant = nullptr;
    QComboBox* cbbAccountant = nullptr;
    QLabel* lblCreator = nullptr;
    QLabel* lblCreatorName = nullptr;
    QLabel* lblSignet = nullptr;
    QLabel* lblStudentName = nullptr; // the caption of the name box
    QLabel* lblGrade = nullptr;       // the caption of the class box
    QLabel* lblInDate = nullptr;      // the caption of the entry date
    QMenu* pmClean = nullptr;
    QTimer* tmrClock = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The screen: the button bar above the sheet, and on the sheet from top to bottom the title, the pupil's
    // and the receipt's data, the fee items, the totals and the signature line.
    void BuildScreen();
    QLayout* BuildButtonBar();
    QFrame* BuildSheet();
    QLayout* BuildTitle(QWidget* sheet);
    QTabWidget* BuildInfoTabs(QWidget* sheet);
    QWidget* BuildReceiptInfo();
    QWidget* BuildContactInfo();
    QFrame* BuildItemGrid(QWidget* sheet);
    void BuildItemRow(QGridLayout* grid, int n, const QFont& digitFont);
    QLayout* BuildTotals(QWidget* sheet);
    QLayout* BuildActualInCapitals(QWidget* sheet);
    QLayout* BuildSignatureLine(QWidget* sheet);
    void BuildCleanMenu();
    // The signals of the sheet's controls and the captions a double-click changes.
    void ConnectSheet();
    // The tab order and Ctrl+S.
    void SetUpKeyboard();
    void FormShow();
    void BindLists();
    void GradeChange();
    // Chooses the class in the picker; a class the list lacks is added first when keepMissing, otherwise the
    // picker is left as it is.
    void ShowGrade(const QString& grade, bool keepMissing);
    void StudentChange();
    void ItemChange(int index);
    void ClearItem(int index);
    void PrepayChange();
    // Colours an amount box red, with the reason as its hint, when it holds no amount that can be stored.
    void MarkAmountBox(QLineEdit* box, ReceiptAmounts::BoxKind kind, const QString& caption);
    QString ItemCaption(int index) const;
    QString AmountCaption(const QLineEdit* box) const;
    // The amount boxes and the name box with their captions as shown, for the checks before storing.
    ReceiptAmounts::Sheet AmountSheet() const;
    // Tells the clerk why the receipt is not stored and puts the cursor into the box concerned.
    void ShowRefusal(const ReceiptAmounts::Refusal& refusal);
    void ChargeBoxClick(bool checked);
    void DateBoxClick(bool checked);
    void RememberBox(QComboBox* box);
    void EditTextOf(QLabel* element);
    void CreatorClick();
    void SaveAction(bool showDone);
    void SetReceiptNoText(const QString& number);
    // The stored receipt is no longer the one being changed: says what happened and that nothing was saved.
    void ShowChangedMeanwhile();

    Hooks m_hooks;
    bool FSaveSuccess = false;
    QString m_savedReceiptNo;
    bool m_modifying = false;
    ReceiptVersion m_shown;  // the stored receipt being changed, as it was loaded
    bool m_prepared = false; // the show steps have run at least once
    bool m_loading = false;  // a receipt is being put on the sheet: nothing is remembered meanwhile
    QHash<const QLineEdit*, QLabel*> m_amountCaptions; // the caption of each of the five amount boxes
};
