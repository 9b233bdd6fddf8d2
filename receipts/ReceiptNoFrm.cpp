/*
 * Lets the user set how receipt numbers are formed, with a live preview. Each time the form is
 * opened the stored settings are loaded into the boxes; later edits reach RefreshPreview through
 * the change signals, a new width only after WidthMessage has accepted it. The last usable start
 * and width are kept in members, so the preview survives half-typed input. btnSaveClick checks the
 * rights and both numbers once more, hands the settings to SaveNumberingSettings and emits saved()
 * only if nothing was refused.
 */
#include "receipts/ReceiptNoFrm.h"

#include "app/CurrentUser.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/DateFormats.h"
#include "helpers/TranslateHelper.h"
#include "receipts/ReceiptNumbering.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <limits>
#include <optional>

namespace {

// Has neither a condition nor an order, and LoadReceiptNo reads the first row only: the table is
// taken to hold a single row of settings.
const QString kLoadSql = QStringLiteral(" select  *           \n"
                                        " from   tb_ReceiptNO \n");

// Lets only the given characters be typed into a box; backspace, Enter, Esc, Tab, the arrow keys and
// shortcuts such as Ctrl+V pass as usual (pasted text is checked where it is used).
class KeyFilter : public QObject {
public:
    KeyFilter(const QString& allowed, QObject* parent) : QObject(parent), m_allowed(allowed) {}

protected:
    // Returning true swallows the event before the box sees it; false lets it go on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Tested before the text, because a key pressed with Alt can carry a printable
            // character that Refused would turn down.
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;
            return Refused(key->text());
        }
        // Text from an input method arrives without key presses, so it needs its own check. A
        // commit is taken or refused as a whole.
        if (event->type() == QEvent::InputMethod)
            return Refused(static_cast<QInputMethodEvent*>(event)->commitString());
        return false;
    }

private:
    bool Refused(const QString& text) const {
        for (const QChar c : text) {
            // Backspace, Enter, Esc and Tab carry control characters, which are not printable, and
            // the arrow keys carry no text; so none of them is refused.
            if (c.isPrint() && !m_allowed.contains(c))
                return true;
        }
        return false;
    }

    QString m_allowed;
};

// A whole number 0 ... INT_MAX written with the digits 0-9 only (blanks around it allowed); nothing for
// anything else, e.g. an empty box or pasted text.
std::optional<int> ReadWholeNumber(const QString& text) {
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        // Compared with '0' and '9' rather than by isDigit(), which would also accept the digits
        // of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Checked after every digit, so value never exceeds ten times INT_MAX plus 9 and cannot
        // overflow a qint64, however long the text. "2147483647" is accepted, "2147483648" is
        // refused at its last digit, and "007" gives 7.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(value);
}

} // namespace

// Only suggestions: the box is editable and other patterns can be typed. The constructor selects
// the first entry, so the order decides what stands there until settings are loaded.
const QStringList& TfrmReceiptNo::DatePatterns() {
    static const QStringList patterns{
        QStringLiteral("yyMMdd"),       QStringLiteral("yyyyMMdd"),       QStringLiteral("yyyyMMddHH"),
        QStringLiteral("yyyyMMddHHmm"), QStringLiteral("yyyyMMddHHmmss"), QStringLiteral("yyyyMMddHHmmssZZZ"),
    };
    return patterns;
}

TfrmReceiptNo::TfrmReceiptNo(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmReceiptNo"));
    setWindowTitle(QStringLiteral("单据编号"));

    lblNote = new QLabel(QStringLiteral("注意：单据编号不允许出现重复！"), this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setStyleSheet(QStringLiteral("color: #c00000;"));

    lblCustomText = new QLabel(QStringLiteral("文本前缀"), this);
    lblCustomText->setObjectName(QStringLiteral("lblCustomText"));
    edtCustomText = new QLineEdit(this);
    edtCustomText->setObjectName(QStringLiteral("edtCustomText"));
    lblCustomText->setBuddy(edtCustomText);

    lblFormatDate = new QLabel(QStringLiteral("日期格式"), this);
    lblFormatDate->setObjectName(QStringLiteral("lblFormatDate"));
    cbbFormatDate = new QComboBox(this);
    cbbFormatDate->setObjectName(QStringLiteral("cbbFormatDate"));
    cbbFormatDate->setEditable(true);
    cbbFormatDate->setInsertPolicy(QComboBox::NoInsert);
    cbbFormatDate->addItems(DatePatterns());
    cbbFormatDate->setCurrentIndex(0);
    lblFormatDate->setBuddy(cbbFormatDate);

    lblCurrNum = new QLabel(QStringLiteral("当前递增数"), this);
    lblCurrNum->setObjectName(QStringLiteral("lblCurrNum"));
    edtCurrNum = new QLineEdit(this);
    edtCurrNum->setObjectName(QStringLiteral("edtCurrNum"));
    edtCurrNum->setToolTip(QStringLiteral("只有超级管理员权限才能更改这个起数"));
    // The box is the parent of its filter, so the filter is deleted together with it.
    edtCurrNum->installEventFilter(new KeyFilter(QStringLiteral("0123456789"), edtCurrNum));
    lblCurrNum->setBuddy(edtCurrNum);

    lblNumLong = new QLabel(QStringLiteral("递增数长度"), this);
    lblNumLong->setObjectName(QStringLiteral("lblNumLong"));
    edtNumLong = new QLineEdit(this);
    edtNumLong->setObjectName(QStringLiteral("edtNumLong"));
    edtNumLong->setToolTip(QStringLiteral("当单据数量超过此长度，则会自动增加1位长度"));
    // Without 0 and 1, typing cannot produce widths such as 1 or 10. Pasted text does not pass
    // through the filter, which is why WidthMessage checks the value again.
    edtNumLong->installEventFilter(new KeyFilter(QStringLiteral("23456789"), edtNumLong));
    lblNumLong->setBuddy(edtNumLong);

    chkOverAgain = new QCheckBox(QStringLiteral("递增数每天都恢复从 1 开始"), this);
    chkOverAgain->setObjectName(QStringLiteral("chkOverAgain"));

    lblPreviewCaption = new QLabel(QStringLiteral("编号预览"), this);
    lblPreviewCaption->setObjectName(QStringLiteral("lblPreviewCaption"));
    lblPreview = new QLabel(QStringLiteral("编号预览"), this);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));
    lblPreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont previewFont = lblPreview->font();
    previewFont.setBold(true);
    lblPreview->setFont(previewFont);

    lblMsg = new QLabel(QStringLiteral("提示"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);

    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(lblCustomText, edtCustomText);
    form->addRow(lblFormatDate, cbbFormatDate);
    form->addRow(lblCurrNum, edtCurrNum);
    form->addRow(lblNumLong, edtNumLong);
    form->addRow(QString(), chkOverAgain);
    form->addRow(lblPreviewCaption, lblPreview);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblMsg, 1);
    buttons->addWidget(btnSave);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNote);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // Connected only after all boxes exist and the patterns are filled in: RefreshPreview reads
    // four of the boxes, and filling the combo box earlier would have called it too soon.
    connect(edtCustomText, &QLineEdit::textChanged, this, &TfrmReceiptNo::RefreshPreview);
    connect(cbbFormatDate, &QComboBox::currentTextChanged, this, &TfrmReceiptNo::RefreshPreview);
    connect(edtCurrNum, &QLineEdit::textChanged, this, &TfrmReceiptNo::RefreshPreview);
    connect(edtNumLong, &QLineEdit::textChanged, this, &TfrmReceiptNo::edtNumLongChange);
    connect(btnSave, &QPushButton::clicked, this, &TfrmReceiptNo::btnSaveClick);

    // Read-only stops typing but not setText, so LoadReceiptNo still fills the box, and
    // btnSaveClick sends its value along with the other settings.
    edtCurrNum->setReadOnly(!IsSuperAdministrator());
}

void TfrmReceiptNo::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    if (event->spontaneous())
        return; // restored from the task bar: the boxes keep what the user typed
    LoadReceiptNo();
    // Called explicitly because the signals may stay silent: setText with an unchanged text emits
    // nothing, and a failed load sets no box at all.
    RefreshPreview();
    ApplyTranslate(this);
}

// Puts the stored settings into the boxes. If the query fails or the table is empty, the boxes
// keep what they hold. Setting a changed text emits the same signals as typing does.
void TfrmReceiptNo::LoadReceiptNo() {
    ResultSet settings;
    if (!GetQuery(settings, kLoadSql) || settings.RecordCount() == 0)
        return;
    settings.First();
    edtCustomText->setText(settings.AsString(QStringLiteral("CustomText")));
    const QString pattern = settings.AsString(QStringLiteral("FormatDate"));
    // A pattern from the list is also selected in it; one that is not offered appears only as edit
    // text, so a pattern typed earlier is shown unchanged.
    const int offered = cbbFormatDate->findText(pattern);
    if (offered >= 0)
        cbbFormatDate->setCurrentIndex(offered);
    cbbFormatDate->setEditText(pattern);
    edtCurrNum->setText(QString::number(settings.AsInteger(QStringLiteral("CurrNum"))));
    // A changed width runs edtNumLongChange at once, so a stored width that is not acceptable
    // disables the save button as soon as it is loaded.
    edtNumLong->setText(QString::number(settings.AsInteger(QStringLiteral("NumLong"))));
    chkOverAgain->setChecked(settings.AsBool(QStringLiteral("OverAgain")));
}

// Takes over a number only when it is usable. If the width was 4 and the box is emptied,
// m_previewWidth stays 4 and the preview goes on showing four-digit numbering instead of jumping
// about during typing.
void TfrmReceiptNo::RefreshPreview() {
    if (const std::optional<int> start = ReadWholeNumber(edtCurrNum->text()))
        m_previewStart = *start;
    if (const std::optional<int> width = ReadWholeNumber(edtNumLong->text());
        width && NumberWidthProblem(*width).isEmpty())
        m_previewWidth = *width;
    lblPreview->setText(PreviewReceiptNo(edtCustomText->text(), cbbFormatDate->currentText(), m_previewStart,
                                         m_previewWidth));
}

// Gives the reason why the width cannot be used, or an empty text when it can. The name of the box
// is taken from its label, so the message follows whatever the label says at the moment.
QString TfrmReceiptNo::WidthMessage() const {
    QString caption = lblNumLong->text().trimmed();
    // Drops colons at the end, both the ASCII and the full-width one, so that "递增数长度：" fits into
    // the middle of a sentence.
    while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QChar(0xFF1A)))
        caption.chop(1);
    const std::optional<int> width = ReadWholeNumber(edtNumLong->text());
    // An empty box, text that is no number, and 0 or 1 share this message; other widths are judged
    // by NumberWidthProblem.
    if (!width || *width < 2)
        return QStringLiteral("必须填写") + caption + QStringLiteral("一个大于或等于2的数字");
    return NumberWidthProblem(*width, caption);
}

// A refused width returns before RefreshPreview, so the preview keeps the last accepted one, and
// saving stays blocked until the width is acceptable.
void TfrmReceiptNo::edtNumLongChange() {
    const QString problem = WidthMessage();
    if (!problem.isEmpty()) {
        lblMsg->setText(problem);
        edtNumLong->setFocus();
        btnSave->setEnabled(false);
        return;
    }
    btnSave->setEnabled(true);
    RefreshPreview();
}

void TfrmReceiptNo::btnSaveClick() {
    if (!IsNotOrdinaryUser()) {
        ShowTip(QStringLiteral("只有管理员才能修改单据编号"));
        return;
    }
    // Checked again because edtNumLongChange runs only when the text changes; a box that was
    // neither loaded nor edited has not been checked yet.
    const QString widthProblem = WidthMessage();
    if (!widthProblem.isEmpty()) {
        ShowError(widthProblem);
        edtNumLong->setFocus();
        return;
    }
    // Pasted text can hold anything, so the start is read strictly here. 0 is accepted.
    const std::optional<int> start = ReadWholeNumber(edtCurrNum->text());
    if (!start) {
        ShowError(QStringLiteral("%1必须是 0 到 %2 之间的整数")
                      .arg(lblCurrNum->text().trimmed())
                      .arg(std::numeric_limits<int>::max()));
        edtCurrNum->setFocus();
        return;
    }
    NumberingSettings settings;
    settings.prefix = edtCustomText->text();
    settings.pattern = cbbFormatDate->currentText();
    // Has a value at this point, since WidthMessage returns an empty text only for a width that
    // could be read. Keep this below that check.
    settings.width = *ReadWholeNumber(edtNumLong->text());
    settings.overAgain = chkOverAgain->isChecked();
    settings.start = *start;
    // A non-empty answer is the reason for refusing and ends the save here, so saved() and the
    // success message follow only an accepted one.
    if (const QString refused = SaveNumberingSettings(settings); !refused.isEmpty()) {
        ShowError(refused);
        edtNumLong->setFocus();
        return;
    }
    emit saved();
    lblMsg->setText(QStringLiteral("保存成功") + TimeText(AppEnvironment::Now().time()));
}
