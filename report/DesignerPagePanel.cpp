/*
 * Builds the page setup form and keeps it in step with the open template in both directions.
 * Refresh copies the template into the widgets, once at construction and again on the document's
 * changed signal. The handlers connected in Build turn a user's edit into a ChangePage call with a
 * caption, a key and a function that alters the template. Filling a widget can fire the same
 * signals as an edit, so m_refreshing stops Refresh from writing its own values back.
 */
#include "report/DesignerPagePanel.h"

#include "helpers/UiPrompt.h"
#include "report/DesignerDocument.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Report;

namespace {

// Passed to ChangePage with each edit. The paper list and the width and height boxes share
// KeyPaper, since they write the same size; choosing and clearing the scan share KeyBackground.
enum Key {
    KeyTitle = 1,
    KeyPaper,
    KeyOrientation,
    KeyMode,
    KeyOriginX,
    KeyOriginY,
    KeyPitchX,
    KeyPitchY,
    KeyColumns,
    KeyRows,
    KeyCellWidth,
    KeyCellHeight,
    KeyDefaultFont,
    KeyDefaultSize,
    KeyBackground,
    KeyOpacity,
};

// With keyboard tracking off, typing 241 reports 241 on Enter or loss of focus, without reporting
// 24 on the way. The box clamps to its range and rounds to two decimals.
QDoubleSpinBox* MmBox(double minimum, double maximum) {
    auto* box = new QDoubleSpinBox;
    box->setRange(minimum, maximum);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

// The box holds a rounded value, so a stored 12.345 compares unequal and is set again on each
// refresh; the template keeps its own number until the user edits the box.
void SetValue(QDoubleSpinBox* box, double value) {
    if (box->value() != value)
        box->setValue(value);
}

} // namespace

// The position in this list is also the index in cbbPaper, with the custom entry straight after
// the last size.
const QList<DesignerPagePanel::Paper>& DesignerPagePanel::Papers() {
    static const QList<Paper> papers = {
        {QStringLiteral("A4 (210 × 297)"), 210, 297},
        {QStringLiteral("A5 (148 × 210)"), 148, 210},
        {QStringLiteral("B5 (176 × 250)"), 176, 250},
        {QStringLiteral("连续纸 241 × 93（三等分）"), 241, 93},
        {QStringLiteral("连续纸 241 × 140（二等分）"), 241, 140},
        {QStringLiteral("连续纸 241 × 280（整张）"), 241, 280},
    };
    return papers;
}

DesignerPagePanel::DesignerPagePanel(DesignerDocument* document, QWidget* parent)
    : QWidget(parent), m_document(document) {
    // Build comes first because Refresh fills the widgets it creates; the final call shows the
    // document's present state without waiting for a signal.
    Build();
    connect(m_document, &DesignerDocument::changed, this, &DesignerPagePanel::Refresh);
    Refresh();
}

void DesignerPagePanel::Build() {
    auto* layout = new QVBoxLayout(this);
    auto* general = new QGroupBox(QStringLiteral("纸张"));
    auto* form = new QFormLayout(general);
    edtTitle = new QLineEdit;
    edtTitle->setPlaceholderText(QStringLiteral("模板说明（不打印）"));
    form->addRow(QStringLiteral("说明"), edtTitle);
    cbbPaper = new QComboBox;
    for (const Paper& paper : Papers())
        cbbPaper->addItem(paper.caption);
    cbbPaper->addItem(QStringLiteral("自定义"));
    form->addRow(QStringLiteral("纸张"), cbbPaper);
    spnPaperWidth = MmBox(10, 2000);
    spnPaperHeight = MmBox(10, 5000);
    auto* size = new QHBoxLayout;
    size->addWidget(spnPaperWidth);
    size->addWidget(new QLabel(QStringLiteral("×")));
    size->addWidget(spnPaperHeight);
    form->addRow(QStringLiteral("宽 × 高"), size);
    cbbOrientation = new QComboBox;
    // The enum value travels as item data and Refresh looks the entry up by it, so the order of
    // the entries does not matter.
    cbbOrientation->addItem(QStringLiteral("纵向"), int(PageOrientation::Portrait));
    cbbOrientation->addItem(QStringLiteral("横向"), int(PageOrientation::Landscape));
    form->addRow(QStringLiteral("方向"), cbbOrientation);
    cbbMode = new QComboBox;
    cbbMode->addItem(QStringLiteral("每页一张收据"), int(LayoutMode::OnePerPage));
    cbbMode->addItem(QStringLiteral("每页多张收据（网格）"), int(LayoutMode::Grid));
    form->addRow(QStringLiteral("排版"), cbbMode);
    layout->addWidget(general);

    grpGrid = new QGroupBox(QStringLiteral("网格排版（项目位置相对于一格的左上角）"));
    auto* grid = new QGridLayout(grpGrid);
    spnOriginX = MmBox(-500, 2000);
    spnOriginY = MmBox(-500, 5000);
    spnPitchX = MmBox(0, 2000);
    spnPitchY = MmBox(0, 5000);
    spnColumns = new QSpinBox;
    spnColumns->setRange(1, 20);
    spnRows = new QSpinBox;
    spnRows->setRange(1, 50);
    spnCellWidth = MmBox(1, 2000);
    spnCellHeight = MmBox(1, 5000);
    grid->addWidget(new QLabel(QStringLiteral("起点 X/Y")), 0, 0);
    grid->addWidget(spnOriginX, 0, 1);
    grid->addWidget(spnOriginY, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("间距 横/纵")), 1, 0);
    grid->addWidget(spnPitchX, 1, 1);
    grid->addWidget(spnPitchY, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("列数/行数")), 2, 0);
    grid->addWidget(spnColumns, 2, 1);
    grid->addWidget(spnRows, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("每格 宽/高")), 3, 0);
    grid->addWidget(spnCellWidth, 3, 1);
    grid->addWidget(spnCellHeight, 3, 2);
    layout->addWidget(grpGrid);

    auto* fonts = new QGroupBox(QStringLiteral("默认字体"));
    auto* fontForm = new QFormLayout(fonts);
    cbbDefaultFont = new QComboBox;
    QStringList families = QFontDatabase::families();
    // Each family is moved to the front in turn, so the last one named here ends up first in the
    // list. Both are offered even when the font database does not report them.
    for (const QString& preferred :
         {QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")}) {
        families.removeAll(preferred);
        families.prepend(preferred);
    }
    for (const QString& family : families)
        cbbDefaultFont->addItem(family, family);
    spnDefaultSize = new QDoubleSpinBox;
    spnDefaultSize->setRange(4, 100);
    spnDefaultSize->setDecimals(1);
    spnDefaultSize->setSingleStep(0.5);
    spnDefaultSize->setSuffix(QStringLiteral(" 磅"));
    spnDefaultSize->setKeyboardTracking(false);
    fontForm->addRow(QStringLiteral("字体"), cbbDefaultFont);
    fontForm->addRow(QStringLiteral("字号"), spnDefaultSize);
    layout->addWidget(fonts);

    auto* background = new QGroupBox(QStringLiteral("背景图（空白表单的扫描件，只在设计时显示，不打印）"));
    auto* backgroundForm = new QFormLayout(background);
    lblBackground = new QLabel;
    lblBackground->setWordWrap(true);
    backgroundForm->addRow(QStringLiteral("文件"), lblBackground);
    btnBackground = new QPushButton(QStringLiteral("选择背景图…"));
    btnClearBackground = new QPushButton(QStringLiteral("清除"));
    // Push buttons in a dialog are auto-default, so Enter pressed in one of the boxes could
    // otherwise open the file prompt or clear the scan.
    for (QPushButton* button : {btnBackground, btnClearBackground})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnBackground);
    buttons->addWidget(btnClearBackground);
    backgroundForm->addRow(QString(), buttons);
    sldOpacity = new QSlider(Qt::Horizontal);
    sldOpacity->setRange(5, 100);
    backgroundForm->addRow(QStringLiteral("不透明度"), sldOpacity);
    layout->addWidget(background);
    layout->addStretch();

    // All connections are made after the widgets are filled and ranged, so the signals fired by
    // that setup reach no handler. The handlers below pass functions that capture their locals by
    // reference, so ChangePage has to run change before it returns and must not keep it.
    auto page = [this](const QString& caption, int key, const std::function<void(ReportTemplate&)>& change) {
        if (!m_refreshing)
            m_document->ChangePage(caption, key, change);
    };
    // textEdited reports typing only; setText in Refresh does not fire it.
    connect(edtTitle, &QLineEdit::textEdited, this, [page](const QString& title) {
        page(QStringLiteral("模板说明"), KeyTitle, [&](ReportTemplate& r) { r.title = title; });
    });
    connect(cbbPaper, &QComboBox::currentIndexChanged, this, [page](int index) {
        // The custom entry has index 6, equal to Papers().size(), and changes nothing: the size is
        // then entered in the two boxes. Index -1 means no selection.
        if (index < 0 || index >= Papers().size())
            return;
        const Paper paper = Papers()[index];
        page(QStringLiteral("纸张"), KeyPaper,
             [&](ReportTemplate& r) { r.page.paperMm = QSizeF(paper.width, paper.height); });
    });
    connect(spnPaperWidth, &QDoubleSpinBox::valueChanged, this, [page](double width) {
        page(QStringLiteral("纸张宽度"), KeyPaper,
             [&](ReportTemplate& r) { r.page.paperMm.setWidth(width); });
    });
    connect(spnPaperHeight, &QDoubleSpinBox::valueChanged, this, [page](double height) {
        page(QStringLiteral("纸张高度"), KeyPaper,
             [&](ReportTemplate& r) { r.page.paperMm.setHeight(height); });
    });
    connect(cbbOrientation, &QComboBox::currentIndexChanged, this, [this, page] {
        const auto value = PageOrientation(cbbOrientation->currentData().toInt());
        page(QStringLiteral("纸张方向"), KeyOrientation,
             [&](ReportTemplate& r) { r.page.orientation = value; });
    });
    connect(cbbMode, &QComboBox::currentIndexChanged, this, [this, page] {
        const auto value = LayoutMode(cbbMode->currentData().toInt());
        page(QStringLiteral("排版方式"), KeyMode, [&](ReportTemplate& r) { r.page.mode = value; });
    });
    const struct {
        QDoubleSpinBox* box;
        int key;
        std::function<void(PageSetup&, double)> assign;
    } grids[] = {
        {spnOriginX, KeyOriginX, [](PageSetup& p, double v) { p.gridOriginMm.setX(v); }},
        {spnOriginY, KeyOriginY, [](PageSetup& p, double v) { p.gridOriginMm.setY(v); }},
        {spnPitchX, KeyPitchX, [](PageSetup& p, double v) { p.gridPitchMm.setWidth(v); }},
        {spnPitchY, KeyPitchY, [](PageSetup& p, double v) { p.gridPitchMm.setHeight(v); }},
        {spnCellWidth, KeyCellWidth, [](PageSetup& p, double v) { p.cellSizeMm.setWidth(v); }},
        {spnCellHeight, KeyCellHeight, [](PageSetup& p, double v) { p.cellSizeMm.setHeight(v); }},
    };
    // g is captured by value because grids is a local array that is gone once Build returns, while
    // the handlers live on.
    for (const auto& g : grids) {
        connect(g.box, &QDoubleSpinBox::valueChanged, this, [page, g](double value) {
            page(QStringLiteral("网格排版"), g.key, [&](ReportTemplate& r) { g.assign(r.page, value); });
        });
    }
    connect(spnColumns, &QSpinBox::valueChanged, this, [page](int columns) {
        page(QStringLiteral("列数"), KeyColumns, [&](ReportTemplate& r) { r.page.gridColumns = columns; });
    });
    connect(spnRows, &QSpinBox::valueChanged, this, [page](int rows) {
        page(QStringLiteral("行数"), KeyRows, [&](ReportTemplate& r) { r.page.gridRows = rows; });
    });
    connect(cbbDefaultFont, &QComboBox::currentIndexChanged, this, [this, page] {
        const QString family = cbbDefaultFont->currentData().toString();
        page(QStringLiteral("默认字体"), KeyDefaultFont,
             [&](ReportTemplate& r) { r.defaultFont.family = family; });
    });
    connect(spnDefaultSize, &QDoubleSpinBox::valueChanged, this, [page](double size) {
        page(QStringLiteral("默认字号"), KeyDefaultSize,
             [&](ReportTemplate& r) { r.defaultFont.sizePt = size; });
    });
    connect(btnBackground, &QPushButton::clicked, this, &DesignerPagePanel::ChooseBackground);
    connect(btnClearBackground, &QPushButton::clicked, this, [page] {
        page(QStringLiteral("清除背景图"), KeyBackground,
             [](ReportTemplate& r) { r.background.file.clear(); });
    });
    // The slider reports while it is dragged, so one drag can make many calls under KeyOpacity. 35
    // on the slider is stored as 0.35.
    connect(sldOpacity, &QSlider::valueChanged, this, [page](int percent) {
        page(QStringLiteral("背景图不透明度"), KeyOpacity,
             [&](ReportTemplate& r) { r.background.opacity = percent / 100.0; });
    });
}

void DesignerPagePanel::ChooseBackground() {
    const QString current = m_document->Template().background.file;
    const QString path =
        UiPrompt::Current().OpenFileName(QStringLiteral("选择背景图（空白表单的扫描件）"),
                                         current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
                                         QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
    // A cancelled prompt gives an empty path, and the present scan stays.
    if (path.isEmpty())
        return;
    m_document->ChangePage(QStringLiteral("背景图"), KeyBackground,
                           [&](ReportTemplate& r) { r.background.file = path; });
}

void DesignerPagePanel::Refresh() {
    // Held until the last widget is set. Without it, setting a combo box or spin box would call
    // ChangePage in the middle of the refresh, and a value clamped or rounded by its widget would
    // overwrite the template's. A return added in between would leave the panel deaf to edits.
    m_refreshing = true;
    const ReportTemplate& report = m_document->Template();
    const PageSetup& setup = report.page;
    // setText moves the cursor to the end, which would disturb typing in the middle of the title
    // when a refresh follows a keystroke.
    if (edtTitle->text() != report.title)
        edtTitle->setText(report.title);
    // Starts at the custom entry and keeps it unless a size matches. The orientation plays no
    // part: 210 × 297 selects A4, but 297 × 210 shows as custom.
    int paper = Papers().size();
    for (int i = 0; i < Papers().size(); ++i) {
        if (QSizeF(Papers()[i].width, Papers()[i].height) == setup.paperMm)
            paper = i;
    }
    cbbPaper->setCurrentIndex(paper);
    SetValue(spnPaperWidth, setup.paperMm.width());
    SetValue(spnPaperHeight, setup.paperMm.height());
    cbbOrientation->setCurrentIndex(cbbOrientation->findData(int(setup.orientation)));
    cbbMode->setCurrentIndex(cbbMode->findData(int(setup.mode)));
    // In the one-receipt layout the grid values stay visible and stored, but cannot be edited.
    grpGrid->setEnabled(setup.mode == LayoutMode::Grid);
    SetValue(spnOriginX, setup.gridOriginMm.x());
    SetValue(spnOriginY, setup.gridOriginMm.y());
    SetValue(spnPitchX, setup.gridPitchMm.width());
    SetValue(spnPitchY, setup.gridPitchMm.height());
    spnColumns->setValue(setup.gridColumns);
    spnRows->setValue(setup.gridRows);
    SetValue(spnCellWidth, setup.cellSizeMm.width());
    SetValue(spnCellHeight, setup.cellSizeMm.height());
    // A template may name a font this machine lacks. The suffix goes into the caption only; the
    // item data keeps the plain name, so the lookup below succeeds and selecting the entry stores
    // the real family.
    if (cbbDefaultFont->findData(report.defaultFont.family) < 0)
        cbbDefaultFont->addItem(report.defaultFont.family + QStringLiteral("（未安装）"),
                                report.defaultFont.family);
    cbbDefaultFont->setCurrentIndex(cbbDefaultFont->findData(report.defaultFont.family));
    SetValue(spnDefaultSize, report.defaultFont.sizePt);
    const QString file = report.background.file;
    // A missing file is only marked in the label. Its path stays in the template, and the clear
    // button stays enabled for it.
    lblBackground->setText(file.isEmpty() ? QStringLiteral("无")
                           : QFileInfo::exists(file)
                               ? QDir::toNativeSeparators(file)
                               : QDir::toNativeSeparators(file) + QStringLiteral("（找不到文件）"));
    // Rounding matters: 0.29 * 100 comes out just under 29, and truncation would show 28.
    sldOpacity->setValue(qRound(report.background.opacity * 100));
    btnClearBackground->setEnabled(!file.isEmpty());
    m_refreshing = false;
}
