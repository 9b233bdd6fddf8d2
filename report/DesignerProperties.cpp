/*
 * Lets the user view and edit the properties of the items selected in a report template. Build
 * creates the controls in groups by kind of item and connects them to small handlers, which pass
 * an edit through Change, ChangeGeometry or PickColor to the document; only the lock box calls the
 * document itself. In the other direction the document's changed and selectionChanged signals run
 * Refresh, which copies the first selected item into the controls. Filling a control fires the
 * same signals as a user's edit, so Refresh raises m_refreshing, and while it is set the handlers
 * write nothing back.
 */
#include "report/DesignerProperties.h"

#include "helpers/ADOHelper.h"
#include "helpers/UiPrompt.h"
#include "report/DesignerDocument.h"

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Report;

namespace {

// Keys of the properties: consecutive changes of one property on the same items are one undo step.
enum Key {
    // A new property needs a value of its own, or its edits could merge with those of another
    // property. Two values are shared: KeyFill by the fill colour and the no-fill box, which both
    // write the fill, and KeyPicture by embedding and clearing, which both write the image data.
    KeyX = 1,
    KeyY,
    KeyWidth,
    KeyHeight,
    KeyLocked,
    KeyPrintable,
    KeyText,
    KeyFontFamily,
    KeyFontSize,
    KeyBold,
    KeyItalic,
    KeyUnderline,
    KeyTextColor,
    KeyHAlign,
    KeyVAlign,
    KeyWordWrap,
    KeyShrink,
    KeyHideIfEmpty,
    KeyFormat,
    KeyFormatPattern,
    KeyFrameLeft,
    KeyFrameTop,
    KeyFrameRight,
    KeyFrameBottom,
    KeyFrameWidth,
    KeyFrameColor,
    KeyFill,
    KeyLineWidth,
    KeyLineStyle,
    KeyLineColor,
    KeyImageField,
    KeyPicture,
    KeyKeepAspect,
    KeySymbology,
    KeyBarcodeData,
    KeyBarcodeText,
};

// These tests are used twice: Refresh runs them on the item shown to choose the visible groups,
// and Change runs them on each selected item to skip those that lack the property. With a text and
// a line selected, for instance, bold reaches the text only.
bool IsText(const ReportItem& item) {
    return item.kind == ItemKind::Text;
}
// Also decides who has a fill, since the fill controls sit in the frame group.
bool HasFrame(const ReportItem& item) {
    return item.kind == ItemKind::Text || item.kind == ItemKind::Image || item.kind == ItemKind::Rectangle;
}
// A rectangle passes both this test and HasFrame, so it shows the frame group and the line group
// together.
bool HasLine(const ReportItem& item) {
    return item.kind == ItemKind::Line || item.kind == ItemKind::Rectangle;
}
bool IsImage(const ReportItem& item) {
    return item.kind == ItemKind::Image;
}
bool IsBarcode(const ReportItem& item) {
    return item.kind == ItemKind::Barcode;
}
// For properties that do not depend on the kind of item, such as printable. The unused parameter
// is there to fit Applies.
bool Any(const ReportItem&) {
    return true;
}

// Without keyboard tracking the box reports a typed number only when it is committed by Enter, an
// arrow or loss of focus. Otherwise typing 125 would move the item to 1, then 12, then 125. The
// box has no parent yet; the layout it is added to gives it one.
QDoubleSpinBox* MmBox(double minimum = -1000, double maximum = 2000) {
    auto* box = new QDoubleSpinBox;
    box->setRange(minimum, maximum);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    return box;
}

// Shows a colour as the button's icon. A fully transparent colour would leave an empty picture, so
// it is drawn as a grey outline with a diagonal stroke.
void ShowColor(QToolButton* button, const QColor& color) {
    QPixmap swatch(28, 14);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    if (color.alpha() == 0) {
        p.setPen(Qt::gray);
        // A one pixel pen covers one pixel more than the given width and height, so 27 by 13
        // exactly frames the 28 by 14 swatch.
        p.drawRect(0, 0, 27, 13);
        p.drawLine(0, 13, 27, 0);
    } else {
        p.fillRect(0, 0, 28, 14, color);
        p.setPen(Qt::gray);
        p.drawRect(0, 0, 27, 13);
    }
    // The painter has to let go of the pixmap before the icon takes it over.
    p.end();
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
    button->setToolTip(color.alpha() == 0 ? QStringLiteral("无") : color.name(QColor::HexArgb));
}

void SetChecked(QCheckBox* box, bool checked) {
    if (box->isChecked() != checked)
        box->setChecked(checked);
}

// Selects the entry by its stored data, not its caption. The data must have the type used when the
// entry was added, which is why enum values are stored and looked up as int. A value with no entry
// leaves the box as it is.
void SetIndexByData(QComboBox* box, const QVariant& data) {
    const int index = box->findData(data);
    if (index >= 0 && index != box->currentIndex())
        box->setCurrentIndex(index);
}

} // namespace

DesignerProperties::DesignerProperties(DesignerDocument* document, QWidget* parent)
    : QWidget(parent), m_document(document) {
    // Build must come first, because Refresh uses the controls without checking them. The last
    // call shows the current selection without waiting for a signal. The document is used right
    // away and its pointer is kept, so it must not be null and must outlive this panel's use of
    // it.
    Build();
    connect(m_document, &DesignerDocument::changed, this, &DesignerProperties::Refresh);
    connect(m_document, &DesignerDocument::selectionChanged, this, &DesignerProperties::Refresh);
    Refresh();
}

void DesignerProperties::Build() {
    auto* layout = new QVBoxLayout(this);
    lblNothing = new QLabel(
        QStringLiteral("未选择项目。\n在页面上单击项目即可编辑它的属性；页面大小等在“页面”一页设置。"));
    lblNothing->setWordWrap(true);
    layout->addWidget(lblNothing);
    lblName = new QLabel;
    layout->addWidget(lblName);

    // Position and size.
    grpGeometry = new QGroupBox(QStringLiteral("位置与大小"));
    auto* geometry = new QGridLayout(grpGeometry);
    spnX = MmBox();
    spnY = MmBox();
    spnWidth = MmBox();
    spnHeight = MmBox();
    geometry->addWidget(new QLabel(QStringLiteral("X")), 0, 0);
    geometry->addWidget(spnX, 0, 1);
    geometry->addWidget(new QLabel(QStringLiteral("Y")), 0, 2);
    geometry->addWidget(spnY, 0, 3);
    geometry->addWidget(new QLabel(QStringLiteral("宽")), 1, 0);
    geometry->addWidget(spnWidth, 1, 1);
    geometry->addWidget(new QLabel(QStringLiteral("高")), 1, 2);
    geometry->addWidget(spnHeight, 1, 3);
    chkLocked = new QCheckBox(QStringLiteral("锁定位置"));
    chkPrintable = new QCheckBox(QStringLiteral("打印此项"));
    geometry->addWidget(chkLocked, 2, 0, 1, 2);
    geometry->addWidget(chkPrintable, 2, 2, 1, 2);
    layout->addWidget(grpGeometry);
    // The four boxes share one handler and differ only in the key, which tells ChangeGeometry
    // which side of the rectangle to change.
    connect(spnX, &QDoubleSpinBox::valueChanged, this, [this](double v) { ChangeGeometry(KeyX, v); });
    connect(spnY, &QDoubleSpinBox::valueChanged, this, [this](double v) { ChangeGeometry(KeyY, v); });
    connect(spnWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) { ChangeGeometry(KeyWidth, v); });
    connect(spnHeight, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { ChangeGeometry(KeyHeight, v); });
    // Locking has its own call on the document and does not pass through Change, so it has to test
    // m_refreshing here. Without the test, merely selecting a locked item after an unlocked one
    // would write the lock to the whole selection.
    connect(chkLocked, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_document->SetSelectionLocked(on);
    });
    connect(chkPrintable, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("打印此项"), KeyPrintable, Any,
               [on](ReportItem& item) { item.printable = on; });
    });

    // Text.
    grpText = new QGroupBox(QStringLiteral("文本"));
    auto* text = new QFormLayout(grpText);
    edtText = new QPlainTextEdit;
    // Tab moves on to the next control, so it does not type a tab character into the text.
    edtText->setTabChangesFocus(true);
    edtText->setFixedHeight(64);
    edtText->setToolTip(
        QStringLiteral("文字与字段混排，如：收款人：[d.\"Payee\"]。可从字段列表把字段拖进来。"));
    text->addRow(QStringLiteral("内容"), edtText);
    cbbFontFamily = new QComboBox;
    // The first entry stores an empty family name, so an item without a font of its own finds this
    // entry in Refresh.
    cbbFontFamily->addItem(QStringLiteral("（模板默认字体）"), QString());
    QStringList families = QFontDatabase::families();
    // Each name is first removed, so that it is not listed twice, and then put at the front. The
    // second name therefore ends up above the first, and both stand above the remaining families
    // whether or not the system reports them.
    for (const QString& preferred :
         {QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")}) {
        families.removeAll(preferred);
        families.prepend(preferred);
    }
    for (const QString& family : families)
        cbbFontFamily->addItem(family, family);
    text->addRow(QStringLiteral("字体"), cbbFontFamily);
    spnFontSize = new QDoubleSpinBox;
    spnFontSize->setRange(0, 200);
    spnFontSize->setDecimals(1);
    spnFontSize->setSingleStep(0.5);
    spnFontSize->setSuffix(QStringLiteral(" 磅"));
    // Shown in place of the number at the minimum of the range, so a size of 0 reads as the
    // default size.
    spnFontSize->setSpecialValueText(QStringLiteral("默认"));
    spnFontSize->setKeyboardTracking(false);
    auto* style = new QHBoxLayout;
    chkBold = new QCheckBox(QStringLiteral("粗体"));
    chkItalic = new QCheckBox(QStringLiteral("斜体"));
    chkUnderline = new QCheckBox(QStringLiteral("下划线"));
    btnTextColor = new QToolButton;
    style->addWidget(spnFontSize);
    style->addWidget(btnTextColor);
    text->addRow(QStringLiteral("字号/颜色"), style);
    auto* styles = new QHBoxLayout;
    styles->addWidget(chkBold);
    styles->addWidget(chkItalic);
    styles->addWidget(chkUnderline);
    text->addRow(QString(), styles);
    cbbHAlign = new QComboBox;
    // The caption is for the user; the enum value stored as int is what the handler reads back and
    // what Refresh searches for.
    cbbHAlign->addItem(QStringLiteral("左对齐"), int(HAlign::Left));
    cbbHAlign->addItem(QStringLiteral("居中"), int(HAlign::Center));
    cbbHAlign->addItem(QStringLiteral("右对齐"), int(HAlign::Right));
    cbbVAlign = new QComboBox;
    cbbVAlign->addItem(QStringLiteral("顶端"), int(VAlign::Top));
    cbbVAlign->addItem(QStringLiteral("居中"), int(VAlign::Center));
    cbbVAlign->addItem(QStringLiteral("底端"), int(VAlign::Bottom));
    auto* align = new QHBoxLayout;
    align->addWidget(cbbHAlign);
    align->addWidget(cbbVAlign);
    text->addRow(QStringLiteral("对齐"), align);
    chkWordWrap = new QCheckBox(QStringLiteral("自动换行"));
    chkShrink = new QCheckBox(QStringLiteral("放不下时缩小字号"));
    chkHideIfEmpty = new QCheckBox(QStringLiteral("内容为空时不打印（连同边框）"));
    text->addRow(QString(), chkWordWrap);
    text->addRow(QString(), chkShrink);
    text->addRow(QString(), chkHideIfEmpty);
    cbbFormat = new QComboBox;
    cbbFormat->addItem(QStringLiteral("原样"), int(ValueFormat::None));
    cbbFormat->addItem(QStringLiteral("数字"), int(ValueFormat::Number));
    cbbFormat->addItem(QStringLiteral("日期"), int(ValueFormat::Date));
    cbbFormatPattern = new QComboBox;
    // The listed patterns are suggestions: the user may type another, and the handler takes the
    // text of the box, not an index.
    cbbFormatPattern->setEditable(true);
    cbbFormatPattern->addItems({QString(), QStringLiteral("0.00"), QStringLiteral("#,##0.00"),
                                QStringLiteral("0"), QStringLiteral("yyyy-MM-dd"),
                                QStringLiteral("yyyy年M月d日"), QStringLiteral("yyyy-MM-dd HH:mm")});
    auto* format = new QHBoxLayout;
    format->addWidget(cbbFormat);
    format->addWidget(cbbFormatPattern, 1);
    text->addRow(QStringLiteral("格式"), format);
    layout->addWidget(grpText);

    // The signals are connected only after the boxes have been filled. Adding the first entry to
    // an empty combo box already changes its current index, and m_refreshing is not set during
    // Build, so an earlier connection would send that as an edit. The same order is kept in the
    // groups below.
    connect(edtText, &QPlainTextEdit::textChanged, this, [this] {
        const QString value = edtText->toPlainText();
        // The change function holds references to local variables of the handler, here and in the
        // handlers below. It may therefore run only until Change returns and must not be stored
        // for later.
        Change(QStringLiteral("文本"), KeyText, IsText, [&](ReportItem& item) { item.text = value; });
    });
    connect(cbbFontFamily, &QComboBox::currentIndexChanged, this, [this] {
        const QString family = cbbFontFamily->currentData().toString();
        Change(QStringLiteral("字体"), KeyFontFamily, IsText,
               [&](ReportItem& item) { item.font.family = family; });
    });
    connect(spnFontSize, &QDoubleSpinBox::valueChanged, this, [this](double size) {
        Change(QStringLiteral("字号"), KeyFontSize, IsText,
               [&](ReportItem& item) { item.font.sizePt = size; });
    });
    connect(chkBold, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("粗体"), KeyBold, IsText, [&](ReportItem& item) { item.font.bold = on; });
    });
    connect(chkItalic, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("斜体"), KeyItalic, IsText, [&](ReportItem& item) { item.font.italic = on; });
    });
    connect(chkUnderline, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("下划线"), KeyUnderline, IsText,
               [&](ReportItem& item) { item.font.underline = on; });
    });
    connect(btnTextColor, &QToolButton::clicked, this, [this] {
        PickColor(
            btnTextColor, QStringLiteral("文字颜色"), KeyTextColor, false,
            [](const ReportItem& i) { return i.color; }, [](ReportItem& i, const QColor& c) { i.color = c; },
            IsText);
    });
    connect(cbbHAlign, &QComboBox::currentIndexChanged, this, [this] {
        const auto value = HAlign(cbbHAlign->currentData().toInt());
        Change(QStringLiteral("水平对齐"), KeyHAlign, IsText, [&](ReportItem& item) { item.hAlign = value; });
    });
    connect(cbbVAlign, &QComboBox::currentIndexChanged, this, [this] {
        const auto value = VAlign(cbbVAlign->currentData().toInt());
        Change(QStringLiteral("垂直对齐"), KeyVAlign, IsText, [&](ReportItem& item) { item.vAlign = value; });
    });
    connect(chkWordWrap, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("自动换行"), KeyWordWrap, IsText,
               [&](ReportItem& item) { item.wordWrap = on; });
    });
    connect(chkShrink, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("缩小字号"), KeyShrink, IsText,
               [&](ReportItem& item) { item.shrinkToFit = on; });
    });
    connect(chkHideIfEmpty, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("为空时不打印"), KeyHideIfEmpty, IsText,
               [&](ReportItem& item) { item.hideIfEmpty = on; });
    });
    connect(cbbFormat, &QComboBox::currentIndexChanged, this, [this] {
        const auto value = ValueFormat(cbbFormat->currentData().toInt());
        Change(QStringLiteral("格式"), KeyFormat, IsText, [&](ReportItem& item) { item.format = value; });
    });
    connect(cbbFormatPattern, &QComboBox::currentTextChanged, this, [this](const QString& pattern) {
        Change(QStringLiteral("格式"), KeyFormatPattern, IsText,
               [&](ReportItem& item) { item.formatPattern = pattern; });
    });

    // Frame and fill.
    grpFrame = new QGroupBox(QStringLiteral("边框与填充"));
    auto* frame = new QFormLayout(grpFrame);
    auto* sides = new QHBoxLayout;
    chkFrameLeft = new QCheckBox(QStringLiteral("左"));
    chkFrameTop = new QCheckBox(QStringLiteral("上"));
    chkFrameRight = new QCheckBox(QStringLiteral("右"));
    chkFrameBottom = new QCheckBox(QStringLiteral("下"));
    for (QCheckBox* side : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom})
        sides->addWidget(side);
    frame->addRow(QStringLiteral("边框"), sides);
    // The range has no zero, so a thinner line is displayed as 0.05 mm. The item keeps its own
    // value, because the box's signal is ignored during Refresh.
    spnFrameWidth = MmBox(0.05, 5);
    spnFrameWidth->setSingleStep(0.05);
    btnFrameColor = new QToolButton;
    auto* frameLine = new QHBoxLayout;
    frameLine->addWidget(spnFrameWidth);
    frameLine->addWidget(btnFrameColor);
    frame->addRow(QStringLiteral("线宽/颜色"), frameLine);
    btnFill = new QToolButton;
    chkNoFill = new QCheckBox(QStringLiteral("不填充"));
    auto* fill = new QHBoxLayout;
    fill->addWidget(btnFill);
    fill->addWidget(chkNoFill);
    fill->addStretch();
    frame->addRow(QStringLiteral("填充"), fill);
    layout->addWidget(grpFrame);
    // Pairs each box with its undo key and a pointer to the FrameSpec member it controls, so that
    // one handler body serves the four sides.
    const struct {
        QCheckBox* box;
        int key;
        bool FrameSpec::*side;
    } sideBoxes[] = {{chkFrameLeft, KeyFrameLeft, &FrameSpec::left},
                     {chkFrameTop, KeyFrameTop, &FrameSpec::top},
                     {chkFrameRight, KeyFrameRight, &FrameSpec::right},
                     {chkFrameBottom, KeyFrameBottom, &FrameSpec::bottom}};
    for (const auto& side : sideBoxes) {
        // The entry is captured by value, since the handler runs long after the table and the loop
        // variable are gone.
        connect(side.box, &QCheckBox::toggled, this, [this, side](bool on) {
            Change(QStringLiteral("边框"), side.key, HasFrame,
                   [&](ReportItem& item) { item.frame.*side.side = on; });
        });
    }
    connect(spnFrameWidth, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        Change(QStringLiteral("边框线宽"), KeyFrameWidth, HasFrame,
               [&](ReportItem& item) { item.frame.widthMm = width; });
    });
    connect(btnFrameColor, &QToolButton::clicked, this, [this] {
        PickColor(
            btnFrameColor, QStringLiteral("边框颜色"), KeyFrameColor, false,
            [](const ReportItem& i) { return i.frame.color; },
            [](ReportItem& i, const QColor& c) { i.frame.color = c; }, HasFrame);
    });
    // The only colour picked with an alpha channel, so a fill can be partly transparent; the other
    // colours are chosen without one.
    connect(btnFill, &QToolButton::clicked, this, [this] {
        PickColor(
            btnFill, QStringLiteral("填充颜色"), KeyFill, true, [](const ReportItem& i) { return i.fill; },
            [](ReportItem& i, const QColor& c) { i.fill = c; }, HasFrame);
    });
    // There is no separate flag for "no fill": it is a fill with alpha 0, and ticking the box
    // overwrites the old colour.
    connect(chkNoFill, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Change(QStringLiteral("不填充"), KeyFill, HasFrame,
                   [](ReportItem& item) { item.fill = Qt::transparent; });
        else
            Change(QStringLiteral("填充"), KeyFill, HasFrame, [](ReportItem& item) {
                // Only items without a fill get the light grey. If the selection holds an unfilled
                // item and a blue one, clearing the box turns the first grey and leaves the second
                // blue.
                if (item.fill.alpha() == 0)
                    item.fill = QColor(230, 230, 230);
            });
    });

    // Lines.
    grpLine = new QGroupBox(QStringLiteral("线条"));
    auto* line = new QFormLayout(grpLine);
    spnLineWidth = MmBox(0.05, 10);
    spnLineWidth->setSingleStep(0.05);
    cbbLineStyle = new QComboBox;
    // The pen style itself is stored as the entry's data, so the handler can cast it straight back
    // to Qt::PenStyle.
    cbbLineStyle->addItem(QStringLiteral("实线"), int(Qt::SolidLine));
    cbbLineStyle->addItem(QStringLiteral("虚线"), int(Qt::DashLine));
    cbbLineStyle->addItem(QStringLiteral("点线"), int(Qt::DotLine));
    cbbLineStyle->addItem(QStringLiteral("点划线"), int(Qt::DashDotLine));
    btnLineColor = new QToolButton;
    line->addRow(QStringLiteral("线宽"), spnLineWidth);
    line->addRow(QStringLiteral("线型"), cbbLineStyle);
    line->addRow(QStringLiteral("颜色"), btnLineColor);
    layout->addWidget(grpLine);
    connect(spnLineWidth, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        Change(QStringLiteral("线宽"), KeyLineWidth, HasLine,
               [&](ReportItem& item) { item.lineWidthMm = width; });
    });
    connect(cbbLineStyle, &QComboBox::currentIndexChanged, this, [this] {
        const auto value = Qt::PenStyle(cbbLineStyle->currentData().toInt());
        Change(QStringLiteral("线型"), KeyLineStyle, HasLine,
               [&](ReportItem& item) { item.lineStyle = value; });
    });
    connect(btnLineColor, &QToolButton::clicked, this, [this] {
        PickColor(
            btnLineColor, QStringLiteral("线条颜色"), KeyLineColor, false,
            [](const ReportItem& i) { return i.lineColor; },
            [](ReportItem& i, const QColor& c) { i.lineColor = c; }, HasLine);
    });

    // Pictures.
    grpImage = new QGroupBox(QStringLiteral("图片"));
    auto* image = new QFormLayout(grpImage);
    cbbImageField = new QComboBox;
    cbbImageField->setEditable(true);
    cbbImageField->addItems({QString(), QStringLiteral("[t.\"Logo\"]"), QStringLiteral("[t.\"QRCode\"]")});
    cbbImageField->setToolTip(QStringLiteral("取自字段的图片（如标志、收款二维码）；留空则用嵌入的图片"));
    image->addRow(QStringLiteral("图片字段"), cbbImageField);
    lblEmbedded = new QLabel;
    image->addRow(QStringLiteral("嵌入图片"), lblEmbedded);
    btnEmbed = new QPushButton(QStringLiteral("嵌入图片…"));
    btnClearPicture = new QPushButton(QStringLiteral("清除"));
    // Keeps these buttons from becoming the default button of a dialog, where Enter in another
    // field would press them.
    for (QPushButton* button : {btnEmbed, btnClearPicture})
        button->setAutoDefault(false);
    auto* embed = new QHBoxLayout;
    embed->addWidget(btnEmbed);
    embed->addWidget(btnClearPicture);
    image->addRow(QString(), embed);
    chkKeepAspect = new QCheckBox(QStringLiteral("保持长宽比"));
    image->addRow(QString(), chkKeepAspect);
    layout->addWidget(grpImage);
    connect(cbbImageField, &QComboBox::currentTextChanged, this, [this](const QString& field) {
        Change(QStringLiteral("图片字段"), KeyImageField, IsImage,
               [&](ReportItem& item) { item.imageField = field; });
    });
    connect(btnEmbed, &QPushButton::clicked, this, [this] {
        const QString path = UiPrompt::Current().OpenFileName(
            QStringLiteral("选择要嵌入的图片"), QString(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
        // An empty path means that no file was chosen, and the item stays as it is.
        if (!path.isEmpty())
            EmbedPicture(path);
    });
    // Removes only the embedded bytes; a picture field that has been set stays in place.
    connect(btnClearPicture, &QPushButton::clicked, this, [this] {
        Change(QStringLiteral("清除图片"), KeyPicture, IsImage,
               [](ReportItem& item) { item.imageData.clear(); });
    });
    connect(chkKeepAspect, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("保持长宽比"), KeyKeepAspect, IsImage,
               [&](ReportItem& item) { item.keepAspect = on; });
    });

    // Barcodes.
    grpBarcode = new QGroupBox(QStringLiteral("条码"));
    auto* barcode = new QFormLayout(grpBarcode);
    cbbSymbology = new QComboBox;
    // The list shows the caption while the name is what the item stores, so captions can be
    // reworded without touching saved items.
    for (const Symbology& symbology : BarcodeSymbologies())
        cbbSymbology->addItem(symbology.caption, symbology.name);
    edtBarcodeData = new QLineEdit;
    edtBarcodeData->setToolTip(QStringLiteral("条码内容，可含字段，如 [d.\"ReceiptNo\"]"));
    chkBarcodeText = new QCheckBox(QStringLiteral("条码下方显示文字"));
    barcode->addRow(QStringLiteral("码制"), cbbSymbology);
    barcode->addRow(QStringLiteral("内容"), edtBarcodeData);
    barcode->addRow(QString(), chkBarcodeText);
    layout->addWidget(grpBarcode);
    connect(cbbSymbology, &QComboBox::currentIndexChanged, this, [this] {
        const QString name = cbbSymbology->currentData().toString();
        Change(QStringLiteral("码制"), KeySymbology, IsBarcode,
               [&](ReportItem& item) { item.symbology = name; });
    });
    connect(edtBarcodeData, &QLineEdit::textChanged, this, [this](const QString& data) {
        Change(QStringLiteral("条码内容"), KeyBarcodeData, IsBarcode,
               [&](ReportItem& item) { item.barcodeData = data; });
    });
    connect(chkBarcodeText, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("显示文字"), KeyBarcodeText, IsBarcode,
               [&](ReportItem& item) { item.showBarcodeText = on; });
    });

    // Takes up the spare height, so the visible groups stay together at the top when others are
    // hidden.
    layout->addStretch();
}

// The common way for a property edit into the document. During Refresh it returns at once.
// Otherwise it calls ChangeSelectedItems a single time for the whole selection and filters inside
// the callback, so a mixed selection is still one change, and items that lack the property are
// left alone.
void DesignerProperties::Change(const QString& caption, int key, const Applies& applies,
                                const std::function<void(ReportItem&)>& change) {
    if (m_refreshing)
        return;
    m_document->ChangeSelectedItems(caption, key, [&](ReportItem& item) {
        if (applies(item))
            change(item);
    });
}

// Writes a value from one of the position or size boxes. It does not use Change, because X and Y
// need a shift worked out from the first item, and locked items have to be skipped.
void DesignerProperties::ChangeGeometry(int key, double value) {
    if (m_refreshing)
        return;
    // X and Y place the item shown and move the other selected items with it, so that a group keeps its
    // shape; width and height apply to every selected item. Locked items keep their place; a line keeps its
    // direction.
    const QList<int> selected = m_document->SelectedIndexes();
    if (selected.isEmpty())
        return;
    // The same bounds that Refresh shows, so the typed value and the old one are comparable. The
    // shift is worked out before the items change: with the first item at X 20 and 25 typed, delta
    // is (5, 0), and another item at 40 moves to 45.
    const QRectF anchor = ItemBounds(m_document->Template().items[selected.first()]);
    const QPointF delta(key == KeyX ? value - anchor.left() : 0, key == KeyY ? value - anchor.top() : 0);
    m_document->ChangeSelectedItems(QStringLiteral("位置与大小"), key, [&](ReportItem& item) {
        // Checked for each item, since the boxes are disabled only when the first item is locked,
        // and others in the selection may be locked too.
        if (item.locked)
            return;
        QRectF& r = item.rectMm;
        switch (key) {
        case KeyX:
        case KeyY:
            r.translate(delta);
            break;
        case KeyWidth:
            // A negative width marks a rectangle that runs from right to left, and the box shows
            // it without the sign. The old sign is put back here: a width of -30 with 40 typed
            // becomes -40. The starting x stays put, and a typed minus sign has no effect on the
            // direction.
            r.setWidth(r.width() < 0 ? -qAbs(value) : qAbs(value));
            break;
        case KeyHeight:
            r.setHeight(r.height() < 0 ? -qAbs(value) : qAbs(value));
            break;
        }
        // All four values are rounded after any change, so a shift or an earlier fraction does not
        // stay in the template, even when only one of them was edited.
        r = QRectF(RoundMm(r.x()), RoundMm(r.y()), RoundMm(r.width()), RoundMm(r.height()));
    });
}

// Asks for a colour and applies it to the selection. The dialog starts from the first selected
// item, read through current, and assign writes the result to each item that passes applies.
void DesignerProperties::PickColor(QToolButton* button, const QString& caption, int key, bool alpha,
                                   const std::function<QColor(const ReportItem&)>& current,
                                   const std::function<void(ReportItem&, const QColor&)>& assign,
                                   const Applies& applies) {
    const QList<int> selected = m_document->SelectedIndexes();
    if (selected.isEmpty())
        return;
    // Taken as a copy, so it does not depend on the template while the dialog is open.
    const QColor start = current(m_document->Template().items[selected.first()]);
    const QColor color =
        QColorDialog::getColor(start.alpha() == 0 ? QColor(Qt::white) : start, this, caption,
                               alpha ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions());
    // The dialog returns an invalid colour when it is cancelled.
    if (!color.isValid())
        return;
    Change(caption, key, applies, [&](ReportItem& item) { assign(item, color); });
    ShowColor(button, color);
}

// Returns false, after telling the user, when the file cannot be read or decoded; in that case no
// item is touched.
bool DesignerProperties::EmbedPicture(const QString& path) {
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QImage image;
    // The bytes stay empty when the file does not open, so this one test covers a missing file, an
    // empty one and one that is not a picture. The decoded image is also the source for the
    // conversion below.
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        ShowError(QStringLiteral("无法读取图片文件：") + QDir::toNativeSeparators(path));
        return false;
    }
    // The template holds PNG or JPEG bytes; anything else is converted to PNG.
    const QByteArray format = QImageReader::imageFormat(path);
    // Qt reports "jpeg" for .jpg files as well. PNG and JPEG files keep their original bytes, so a
    // JPEG is not compressed a second time; a BMP, for example, goes through the conversion.
    if (format != "png" && format != "jpeg") {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    Change(QStringLiteral("嵌入图片"), KeyPicture, IsImage, [&](ReportItem& item) {
        item.imageData = bytes;
        // An embedded picture is used only when the picture field is empty, as the field's tooltip
        // says, so the field is cleared in the same step and one undo brings both back.
        item.imageField.clear();
    });
    return true;
}

void DesignerProperties::FocusText() {
    // The group is visible only if the first selected item is a text and the panel itself is on
    // screen; otherwise the call does nothing.
    if (grpText->isVisible()) {
        edtText->setFocus();
        edtText->selectAll();
    }
}

// Copies the first selected item into the controls. It may run while the user is typing, so text
// boxes are written only when their content differs.
void DesignerProperties::Refresh() {
    const QList<int> selected = m_document->SelectedIndexes();
    const bool any = !selected.isEmpty();
    lblNothing->setVisible(!any);
    lblName->setVisible(any);
    grpGeometry->setVisible(any);
    if (!any) {
        // With nothing selected the groups are only hidden and their controls keep old values.
        // This return comes before m_refreshing is raised, so the flag is not left set.
        for (QGroupBox* group : {grpText, grpFrame, grpLine, grpImage, grpBarcode})
            group->setVisible(false);
        return;
    }
    // From here to the end of the method the controls' signals are ignored. This also keeps the
    // reference to the item valid, since no handler can change the template while it is being
    // read.
    m_refreshing = true;
    const ReportItem& item = m_document->Template().items[selected.first()];
    QString name = selected.size() == 1
                       ? QStringLiteral("名称：%1").arg(item.name)
                       : QStringLiteral("已选 %1 项，显示 %2 的属性").arg(selected.size()).arg(item.name);
    if (!item.group.isEmpty())
        name += QStringLiteral("（组合 %1）").arg(item.group);
    lblName->setText(name);
    const QRectF bounds = ItemBounds(item);
    spnX->setValue(bounds.left());
    spnY->setValue(bounds.top());
    // Sizes are shown without the sign that gives the direction; ChangeGeometry restores it.
    spnWidth->setValue(qAbs(item.rectMm.width()));
    spnHeight->setValue(qAbs(item.rectMm.height()));
    for (QDoubleSpinBox* box : {spnX, spnY, spnWidth, spnHeight})
        box->setEnabled(!item.locked);
    SetChecked(chkLocked, item.locked);
    SetChecked(chkPrintable, item.printable);

    // The groups follow the kind of the first item alone, even in a mixed selection.
    grpText->setVisible(IsText(item));
    grpFrame->setVisible(HasFrame(item));
    grpLine->setVisible(HasLine(item));
    grpImage->setVisible(IsImage(item));
    grpBarcode->setVisible(IsBarcode(item));

    // Setting the text again would throw the caret back to the start and clear the box's own undo
    // history, which would disturb every keystroke that leads to a Refresh.
    if (edtText->toPlainText() != item.text)
        edtText->setPlainText(item.text);
    // A template may name a font that the list lacks. It gets an entry marked as not installed, so
    // the box shows the item's real family and not that of the item shown before. The entry stays
    // in the list for later items.
    if (cbbFontFamily->findData(item.font.family) < 0)
        cbbFontFamily->addItem(item.font.family + QStringLiteral("（未安装）"), item.font.family);
    SetIndexByData(cbbFontFamily, item.font.family);
    spnFontSize->setValue(item.font.sizePt);
    SetChecked(chkBold, item.font.bold);
    SetChecked(chkItalic, item.font.italic);
    SetChecked(chkUnderline, item.font.underline);
    ShowColor(btnTextColor, item.color);
    SetIndexByData(cbbHAlign, int(item.hAlign));
    SetIndexByData(cbbVAlign, int(item.vAlign));
    SetChecked(chkWordWrap, item.wordWrap);
    SetChecked(chkShrink, item.shrinkToFit);
    SetChecked(chkHideIfEmpty, item.hideIfEmpty);
    SetIndexByData(cbbFormat, int(item.format));
    if (cbbFormatPattern->currentText() != item.formatPattern)
        cbbFormatPattern->setEditText(item.formatPattern);

    SetChecked(chkFrameLeft, item.frame.left);
    SetChecked(chkFrameTop, item.frame.top);
    SetChecked(chkFrameRight, item.frame.right);
    SetChecked(chkFrameBottom, item.frame.bottom);
    spnFrameWidth->setValue(item.frame.widthMm);
    ShowColor(btnFrameColor, item.frame.color);
    ShowColor(btnFill, item.fill);
    // Follows from the colour's alpha, like the handler of this box, so picking a visible fill
    // also clears the tick at the next Refresh.
    SetChecked(chkNoFill, item.fill.alpha() == 0);

    spnLineWidth->setValue(item.lineWidthMm);
    SetIndexByData(cbbLineStyle, int(item.lineStyle));
    ShowColor(btnLineColor, item.lineColor);

    if (cbbImageField->currentText() != item.imageField)
        cbbImageField->setEditText(item.imageField);
    // Rounds up to whole KB, so a small picture does not read as 0: 1500 bytes give (1500 + 1023)
    // / 1024 = 2.
    lblEmbedded->setText(item.imageData.isEmpty()
                             ? QStringLiteral("无")
                             : QStringLiteral("%1 KB").arg((item.imageData.size() + 1023) / 1024));

    SetIndexByData(cbbSymbology, item.symbology);
    if (edtBarcodeData->text() != item.barcodeData)
        edtBarcodeData->setText(item.barcodeData);
    SetChecked(chkBarcodeText, item.showBarcodeText);
    // Must be reached on every path after the flag is raised; a return added in between would
    // leave the panel ignoring the user's edits.
    m_refreshing = false;
}
