/*
 * Edits one caption's text at a time and stores it. EditText() puts the column name into a hidden
 * label and the text into the memo; btnSaveClick() reads both back, passes them to InterfaceTexts
 * and announces the save. The memo's modified flag links the two: loading or saving clears it, and
 * while it is set EditText() does not replace the text unasked. EditText() must come before a
 * save, as the column name is empty until then.
 */
#include "customisation/EditTranslateFrm.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/DateFormats.h"
#include "helpers/InterfaceTexts.h"
#include "widgets/NamedControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kMessageLine = QStringLiteral("提示: ");

} // namespace

TfrmEditTranslate::TfrmEditTranslate(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmEditTranslate"));
    setWindowTitle(QStringLiteral("修改文字"));

    Memo1 = MakeNamed<QPlainTextEdit>("Memo1", this);
    Memo1->setToolTip(QStringLiteral("可以分几行写；回车换行"));
    lblMsg = MakeNamed<QLabel>("lblMsg", QStringLiteral("提示："), this);
    lblField = MakeNamed<QLabel>("lblField", this);
    lblField->hide();
    btnSave = MakeNamed<QPushButton>("btnSave", QStringLiteral("保存"), this);
    btnSave->setToolTip(QStringLiteral("保存这段文字（Ctrl+S）"));
    btnClose = MakeNamed<QPushButton>("btnClose", QStringLiteral("关闭"), this);
    // Enter belongs to the text: it starts a new line.
    for (QPushButton* button : {btnSave, btnClose})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addWidget(lblMsg);
    layout->addWidget(lblField);
    layout->addLayout(buttons);
    resize(460, 260);
    setTabOrder(Memo1, btnSave);
    setTabOrder(btnSave, btnClose);

    connect(btnSave, &QPushButton::clicked, this, &TfrmEditTranslate::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmEditTranslate::btnCloseClick);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TfrmEditTranslate::btnSaveClick);
}

bool TfrmEditTranslate::EditText(const QString& field, const QString& text) {
    // Checked before anything is replaced, so a refusal leaves column and text as they were. For
    // the same column the text argument is ignored.
    if (Memo1->document()->isModified()) {
        // The same caption again: the clerk goes on with what he typed.
        if (field == Field())
            return true;
        if (!AskConfirm(
                QStringLiteral("刚才修改的文字还没有保存。\n\n放弃这些修改，改为修改“%1”吗？").arg(text)))
            return false;
    }
    lblField->setText(field);
    Memo1->setPlainText(text);
    Memo1->document()->setModified(false);
    Memo1->selectAll();
    Memo1->setFocus();
    lblMsg->setText(kMessageLine);
    return true;
}

QString TfrmEditTranslate::Field() const {
    return lblField->text();
}

void TfrmEditTranslate::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored; the
    // last message then stays.
    if (!event->spontaneous())
        lblMsg->setText(kMessageLine);
}

void TfrmEditTranslate::btnSaveClick() {
    // An empty result means success. On failure the modified flag stays set, so the typed text is
    // still protected.
    const QString failure = InterfaceTexts::SaveTextInUse(Field(), Memo1->toPlainText());
    if (!failure.isEmpty()) {
        ShowMethodError(QStringLiteral("ExecSQL"), failure);
        return;
    }
    // Cleared before the signal, so a receiver already finds the text saved. The success message
    // comes after it and is not overwritten.
    Memo1->document()->setModified(false);
    emit textSaved(Field());
    lblMsg->setText(QStringLiteral("提示: 保存成功，重新打开软件生效") +
                    TimeText(AppEnvironment::Now().time()));
}

void TfrmEditTranslate::btnCloseClick() {
    close();
}
