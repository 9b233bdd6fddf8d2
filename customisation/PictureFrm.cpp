/*
 * Holds one picture between its source and its database column: as bytes in m_bytes and as pixels
 * in Image1. FormShow fills both from Pictures::Load, TakePicture replaces both with an accepted
 * choice, and btnDeleteClick clears both once the column is emptied. btnSaveClick writes m_bytes
 * and never reads the file named in edtPic again, so code that changes the preview must change
 * m_bytes in the same step. ShowImage only paints and leaves that to its callers.
 */
#include "customisation/PictureFrm.h"

#include "customisation/Pictures.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/UiPrompt.h"
#include "widgets/NamedControl.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kPrefix = QStringLiteral("提示: ");
const QSize kPreviewSize(338, 150);

QString Now() {
    return AppEnvironment::Now().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// column goes unchanged to Pictures::Load, Store and Remove, while what only fills the %1 of the
// texts. The members are set before the body runs because the tooltips and the closing ShowImage
// read m_what.
TfrmPicture::TfrmPicture(const QString& column, const QString& caption, const QString& what, QWidget* parent)
    : TfrmBase(parent), m_column(column), m_what(what) {
    setWindowTitle(caption);

    grpPreview = MakeNamed<QGroupBox>("grpPreview", QStringLiteral("预览"), this);
    Image1 = MakeNamed<QLabel>("Image1", grpPreview);
    Image1->setFixedSize(kPreviewSize);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(QStringLiteral("收据上印出的%1；点击选择图片").arg(m_what));
    // A QLabel has no clicked signal, so eventFilter picks the click out of the label's mouse
    // events.
    Image1->installEventFilter(this);
    auto* preview = new QVBoxLayout(grpPreview);
    preview->addWidget(Image1, 0, Qt::AlignCenter);

    grpEdit = MakeNamed<QGroupBox>("grpEdit", QStringLiteral("编辑"), this);
    edtPic = MakeNamed<QLineEdit>("edtPic", grpEdit);
    edtPic->setReadOnly(true);
    edtPic->setFocusPolicy(Qt::ClickFocus); // nothing to type there: Tab goes from button to button
    edtPic->setToolTip(QStringLiteral("选择的图片文件（只作显示：保存的是预览中的图片）"));
    btnSelect = MakeNamed<QPushButton>("btnSelect", QStringLiteral("选择…"), grpEdit);
    btnSelect->setAutoDefault(false);
    btnSelect->setToolTip(
        QStringLiteral("选择 JPEG 或 PNG 图片，不超过 5 MB，宽和高不超过 %1 像素").arg(Pictures::kMaxSide));
    lblMsg = MakeNamed<QLabel>("lblMsg", QStringLiteral("提示"), grpEdit);
    lblMsg->setStyleSheet(QStringLiteral("color: #ff0000;"));
    lblMsg->setWordWrap(true);
    // Room for two lines: a long reason does not make the window jump.
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMsg->setMinimumHeight(2 * lblMsg->fontMetrics().lineSpacing() + 2);
    btnSave = MakeNamed<QPushButton>("btnSave", QStringLiteral("保存"), grpEdit);
    btnSave->setDefault(true);
    btnSave->setToolTip(QStringLiteral("把预览中的图片存入数据库，以后打印的收据都印出它"));
    btnDelete = MakeNamed<QPushButton>("btnDelete", QStringLiteral("删除"), grpEdit);
    btnDelete->setAutoDefault(false);
    btnDelete->setToolTip(QStringLiteral("删除已保存的%1，收据上不再印出").arg(m_what));

    m_editRows = new QGridLayout;
    m_editRows->addWidget(new QLabel(QStringLiteral("图片"), grpEdit), 0, 0);
    m_editRows->addWidget(edtPic, 0, 1);
    m_editRows->addWidget(btnSelect, 0, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    auto* edit = new QVBoxLayout(grpEdit);
    edit->addLayout(m_editRows);
    edit->addWidget(lblMsg);
    edit->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpPreview);
    layout->addWidget(grpEdit);
    // The window keeps to the size its layout asks for, so a row added later by AddEditRow
    // enlarges it without a resize.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(btnSelect, btnSave);
    setTabOrder(btnSave, btnDelete);
    // The place where AddEditRow hooks in the next row's widgets.
    m_lastInTabOrder = btnSelect;

    connect(btnSelect, &QPushButton::clicked, this, &TfrmPicture::btnSelectClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmPicture::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmPicture::btnDeleteClick);
    // Puts the "not set" text into the preview; the database is read only when the window is
    // shown.
    ShowImage(QImage());
}

void TfrmPicture::AddEditRow(const QString& caption, QWidget* field, QWidget* button) {
    // Row 0 holds the file field, so the first added row gets index 1 and the next one 2.
    const int row = m_editRows->rowCount();
    m_editRows->addWidget(new QLabel(caption, grpEdit), row, 0);
    m_editRows->addWidget(field, row, 1);
    m_editRows->addWidget(button, row, 2);
    // After one call Tab runs btnSelect, field, button, btnSave. A second call starts from that
    // button and again ends at btnSave, so rows are reached in the order they were added.
    setTabOrder(m_lastInTabOrder, field);
    setTabOrder(field, button);
    setTabOrder(button, btnSave);
    m_lastInTabOrder = button;
}

void TfrmPicture::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    if (!event->spontaneous())
        FormShow(); // not when restored from the task bar: a picture chosen but not saved stays
}

// Acts on the release, and only inside the label: a press that is dragged off the preview and let
// go there opens no dialog, as with a real button.
bool TfrmPicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        Image1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        btnSelectClick();
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmPicture::FormShow() {
    lblMsg->setText(QStringLiteral("提示"));
    const Pictures::Stored stored = Pictures::Load(m_column);
    switch (stored.state) {
    case Pictures::Stored::State::Picture:
        m_bytes = stored.bytes;
        ShowImage(stored.image);
        break;
    case Pictures::Stored::State::None:
        m_bytes.clear();
        ShowImage(QImage());
        break;
    case Pictures::Stored::State::Unreadable:
        // Saving again without a new choice would only keep what no receipt can show.
        m_bytes.clear();
        ShowImage(QImage());
        SetMessage(QStringLiteral("已保存的%1无法显示，请重新选择图片").arg(m_what));
        break;
    case Pictures::Stored::State::NoRow:
    case Pictures::Stored::State::Failed:
        return; // the preview keeps what it showed; a failed query has been shown
    }
    // Reached when the query gave an answer: the preview no longer comes from a chosen file, so
    // its path goes. After NoRow or Failed the path, the preview and m_bytes all stay and still
    // belong together.
    edtPic->clear();
}

void TfrmPicture::btnSelectClick() {
    const QString path = UiPrompt::Current().OpenFileName(QStringLiteral("选择%1图片").arg(m_what), QString(),
                                                          QStringLiteral("图像文件 (*.jpg *.jpeg *.png)"));
    if (path.isEmpty())
        return;
    const Pictures::Picture picture = Pictures::FromFile(path);
    // The success text is built before the picture is checked. A refused picture has a null image
    // and would read 0 × 0, but TakePicture then shows picture.error and drops this text.
    TakePicture(picture, QDir::toNativeSeparators(path),
                QStringLiteral("已选择 %1（%2 × %3 像素），按“保存”存入")
                    .arg(QFileInfo(path).fileName())
                    .arg(picture.image.width())
                    .arg(picture.image.height()));
}

void TfrmPicture::TakePicture(const Pictures::Picture& picture, const QString& source, const QString& done) {
    // Leaves before anything is changed, so after a refusal "保存" still stores the picture that is
    // on view.
    if (!picture.ok()) {
        SetMessage(picture.error);
        return;
    }
    m_bytes = picture.bytes;
    ShowImage(picture.image);
    edtPic->setText(source);
    SetMessage(done);
}

void TfrmPicture::btnSaveClick() {
    // Empty after a delete, an unreadable stored picture or an empty column. Store turns away only
    // null bytes, so this check also keeps an empty array that is not null out of the table.
    if (m_bytes.isEmpty()) {
        SetMessage(QStringLiteral("请选择图片"));
        return;
    }
    // An empty table has no row to take the picture: that counts as failed.
    if (Pictures::Store(m_column, m_bytes))
        SetMessage(QStringLiteral("保存成功 ") + Now());
    else
        SetMessage(QStringLiteral("保存失败 ") + Now());
}

void TfrmPicture::btnDeleteClick() {
    if (!AskConfirm(QStringLiteral(
                        "确定要删除%1吗？\n\n删除后收据上不再印出%1，不能恢复。\n\n选【是】继续删除，选【否】"
                        "取消操作")
                        .arg(m_what)))
        return;
    // On failure the preview and m_bytes stay, so what is shown can still be saved.
    if (!Pictures::Remove(m_column)) {
        SetMessage(QStringLiteral("删除失败"));
        return;
    }
    // This also drops a picture that was chosen but not yet saved.
    m_bytes.clear();
    ShowImage(QImage());
    edtPic->clear();
    SetMessage(QStringLiteral("删除成功"));
}

void TfrmPicture::SetMessage(const QString& text) {
    lblMsg->setText(kPrefix + text);
}

void TfrmPicture::ShowImage(const QImage& image) {
    if (image.isNull()) {
        Image1->setPixmap(QPixmap());
        Image1->setText(QStringLiteral("未设置%1\n点击这里选择图片").arg(m_what));
        Image1->setStyleSheet(QStringLiteral("color: #808080;"));
        return;
    }
    // As the receipt prints it: the whole picture, its proportions kept.
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels to stay sharp on dense screens. With a free area of 336 × 148 and a
    // ratio of 1.5 the target is 504 × 222; a square picture becomes 222 × 222 and, through the
    // ratio set next, covers 148 × 148 on the label. Small pictures are enlarged the same way.
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(Image1->contentsRect().size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    Image1->setStyleSheet(QString());
    Image1->setPixmap(pixmap);
}
