/*
 * Runs the modal template editor: field list, page canvas with rulers, property, page and preview
 * tabs, all around one DesignerDocument. Toolbar edits go to the document, whose changed signal
 * refreshes actions and rulers at once and the preview after a short pause. The constructor's
 * order matters: the canvas comes first because BuildActions attaches actions to it, BuildLayout
 * then places the toolbars, and the connections need the widgets of both. EditTemplateFile is the
 * way in: it loads a file or starts a blank template, runs the window and reports whether anything
 * was written.
 */
#include "report/DesignerFrm.h"

#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/UiPrompt.h"
#include "report/CalibrationFrm.h"
#include "report/DesignerCanvas.h"
#include "report/DesignerDocument.h"
#include "report/DesignerFieldList.h"
#include "report/DesignerPagePanel.h"
#include "report/DesignerPreview.h"
#include "report/DesignerProperties.h"
#include "report/DesignerRuler.h"
#include "report/DigitBoxesFrm.h"
#include "report/TemplateFile.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

using namespace Report;

namespace {

const QString kTemplateFilter = QStringLiteral("报表模板 (*.fr3)");
// In the order of the zoom box, where they follow the two fitting entries; ChooseZoom finds them
// by position.
const QList<int> kZoomPercents = {50, 75, 100, 150, 200, 300, 400};

// The catalogue lists only names ending in ".fr3" exactly: other spellings of the extension are corrected.
QString WithTemplateExtension(QString path) {
    // "a.FR3" loses its last four characters and becomes "a.fr3"; "a" becomes "a.fr3" and "a.txt"
    // becomes "a.txt.fr3".
    if (path.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive))
        path.chop(4);
    return path + QStringLiteral(".fr3");
}

// The area takes ownership of widget and stretches it to its own width, so scroll bars appear only
// when the content's minimum size does not fit. The area itself has no parent until the caller
// places it.
QScrollArea* Scrolled(QWidget* widget) {
    auto* area = new QScrollArea;
    area->setWidget(widget);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

} // namespace

TfrmDesigner::TfrmDesigner(QWidget* parent)
    : QDialog(parent), m_document(new DesignerDocument(this)), m_previewTimer(new QTimer(this)) {
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);
    setSizeGripEnabled(true);
    resize(1280, 820);
    // Each change restarts the 150 ms, so a drag or a run of typing redraws the preview once,
    // after it pauses.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(150);
    connect(m_previewTimer, &QTimer::timeout, this, &TfrmDesigner::UpdatePreview);

    // These three have no parent yet; BuildLayout hands them to the scroll areas that own them
    // from then on.
    canvas = new DesignerCanvas(m_document);
    properties = new DesignerProperties(m_document);
    pagePanel = new DesignerPagePanel(m_document);
    BuildActions();
    BuildLayout();

    connect(m_document, &DesignerDocument::changed, this, [this] {
        UpdateActions();
        UpdateRulers();
        m_previewTimer->start();
    });
    connect(m_document, &DesignerDocument::selectionChanged, this, &TfrmDesigner::UpdateActions);
    // Fires when the document turns modified or unmodified, which is all the title needs from it;
    // a new path is followed by a direct call of UpdateTitle.
    connect(m_document->UndoStack(), &QUndoStack::cleanChanged, this, &TfrmDesigner::UpdateTitle);
    connect(canvas, &DesignerCanvas::layoutChanged, this, &TfrmDesigner::UpdateRulers);
    connect(canvas, &DesignerCanvas::zoomChanged, this, [this](double percent) {
        UpdateRulers();
        lblPosition->setToolTip(QString());
        ShowMsg(QStringLiteral("缩放 %1%").arg(qRound(percent)));
    });
    connect(canvas, &DesignerCanvas::mouseMoved, this, [this](const QPointF& mm) {
        // A negative coordinate means there is no position to show: both rulers get -1 and the
        // text is emptied.
        const bool on = mm.x() >= 0 && mm.y() >= 0;
        rulerH->SetMarker(on ? mm.x() : -1);
        rulerV->SetMarker(on ? mm.y() : -1);
        lblPosition->setText(
            on ? QStringLiteral("X %1  Y %2 mm").arg(mm.x(), 0, 'f', 1).arg(mm.y(), 0, 'f', 1) : QString());
    });
    connect(canvas, &DesignerCanvas::insertFinished, this, [this](const QString& placed) {
        // Returns the toolbar to selecting once the canvas has ended the insertion. setChecked
        // does not emit triggered, so the handler in BuildActions does not run again.
        actSelect->setChecked(true);
        if (placed.isEmpty())
            ShowMsg(QStringLiteral("已取消放置"));
    });
    connect(canvas, &DesignerCanvas::itemPlaced, this, [this](const QString& name) {
        ShowMsg(
            QStringLiteral("已放置“%1”：拖动可移动，拖动控制点可改大小，在右侧“属性”中修改内容").arg(name));
    });
    connect(canvas, &DesignerCanvas::textEditRequested, this, [this] {
        // Tab 0 is the property page, the first one added in BuildLayout; it has to be in front
        // before its text box takes the focus.
        tabs->setCurrentIndex(0);
        properties->FocusText();
    });
    connect(tvFields, &DesignerFieldList::fieldActivated, this, &TfrmDesigner::PlaceFieldNearSelection);
    connect(edtFieldFilter, &QLineEdit::textChanged, tvFields, &DesignerFieldList::Filter);
    // The rulers lie outside the scroll area and do not move with the page, so scrolling has to
    // shift their origin.
    connect(scrPage->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TfrmDesigner::UpdateRulers);
    connect(scrPage->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfrmDesigner::UpdateRulers);
    scrPage->viewport()->installEventFilter(this);

    // Starts with a blank template, so that title, actions and preview agree even before a caller
    // opens a file. It must come last, as it touches widgets made above.
    Open(ReportTemplate(), QString());
}

TfrmDesigner::~TfrmDesigner() {
    // The document outlives this window's members (it is a child, deleted by QObject after them), and its
    // undo stack still signals as it clears itself on the way out: a window being torn down with unsaved
    // steps would be asked to update its title from members already gone. Nothing hears of the document's
    // changes from here on.
    QObject::disconnect(m_document->UndoStack(), nullptr, nullptr, nullptr);
    QObject::disconnect(m_document, &DesignerDocument::changed, nullptr, nullptr);
    QObject::disconnect(m_document, &DesignerDocument::selectionChanged, nullptr, nullptr);
}

// Creates the toolbars and their actions; BuildLayout places them. Actions wired straight to the
// document need no refresh here, since its signals bring the window up to date.
void TfrmDesigner::BuildActions() {
    tbFile = new QToolBar(QStringLiteral("文件"));
    tbArrange = new QToolBar(QStringLiteral("排列"));
    for (QToolBar* bar : {tbFile, tbArrange})
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    actSave = tbFile->addAction(QStringLiteral("保存"), this, &TfrmDesigner::Save);
    actSave->setShortcut(QKeySequence::Save);
    actSaveAs = tbFile->addAction(QStringLiteral("另存为…"), this, &TfrmDesigner::SaveAs);
    actSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    tbFile->addSeparator();
    // The buttons keep their captions, so that no button moves when the step to undo changes; the tooltip
    // names the step ("撤销：移动").
    QUndoStack* undo = m_document->UndoStack();
    actUndo = tbFile->addAction(QStringLiteral("撤销"), undo, &QUndoStack::undo);
    actUndo->setShortcut(QKeySequence::Undo);
    actRedo = tbFile->addAction(QStringLiteral("重做"), undo, &QUndoStack::redo);
    // Both usual redo keys are set by hand, because QKeySequence::Redo stands for different keys
    // on different platforms.
    actRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Runs on indexChanged, which follows a push, an undo or a redo, and once directly below for
    // the still empty stack.
    auto showSteps = [this, undo] {
        actUndo->setEnabled(undo->canUndo());
        actRedo->setEnabled(undo->canRedo());
        actUndo->setToolTip(undo->canUndo() ? QStringLiteral("撤销：%1（Ctrl+Z）").arg(undo->undoText())
                                            : QStringLiteral("没有可撤销的操作"));
        actRedo->setToolTip(undo->canRedo() ? QStringLiteral("重做：%1（Ctrl+Y）").arg(undo->redoText())
                                            : QStringLiteral("没有可重做的操作"));
    };
    connect(undo, &QUndoStack::indexChanged, this, showSteps);
    connect(undo, &QUndoStack::cleanChanged, this, showSteps);
    showSteps();
    tbFile->addSeparator();
    // Clipboard and delete act on the page only (in a text box the keys keep their usual meaning).
    actCut = tbFile->addAction(QStringLiteral("剪切"), m_document, &DesignerDocument::Cut);
    actCopy = tbFile->addAction(QStringLiteral("复制"), this, [this] {
        m_document->Copy();
        // Copying is no edit, so the window refreshes the actions itself; otherwise Paste could
        // stay disabled after the first copy.
        UpdateActions();
    });
    actPaste = tbFile->addAction(QStringLiteral("粘贴"), m_document, &DesignerDocument::Paste);
    actDelete = tbFile->addAction(QStringLiteral("删除"), m_document, &DesignerDocument::DeleteSelection);
    actCut->setShortcut(QKeySequence::Cut);
    actCopy->setShortcut(QKeySequence::Copy);
    actPaste->setShortcut(QKeySequence::Paste);
    actDelete->setShortcut(QKeySequence::Delete);
    for (QAction* action : {actCut, actCopy, actPaste, actDelete}) {
        // With this context a key works only while a widget holding the action, or a child of it,
        // has the focus. Hence the actions are added to the canvas besides the toolbar; without
        // that the keys would do nothing on the page.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        canvas->addAction(action);
    }
    tbFile->addSeparator();

    // An action group is exclusive by default: checking one tool unchecks the one before.
    auto* insertGroup = new QActionGroup(this);
    // Each row names the member that receives the action, its caption and the kind to insert; no
    // kind means plain selecting.
    const struct {
        QAction** action;
        QString caption;
        std::optional<ItemKind> kind;
    } inserts[] = {
        {&actSelect, QStringLiteral("选择"), std::nullopt},
        {&actInsertText, QStringLiteral("文本"), ItemKind::Text},
        {&actInsertImage, QStringLiteral("图片"), ItemKind::Image},
        {&actInsertLine, QStringLiteral("直线"), ItemKind::Line},
        {&actInsertRect, QStringLiteral("矩形"), ItemKind::Rectangle},
        {&actInsertBarcode, QStringLiteral("条码"), ItemKind::Barcode},
    };
    for (const auto& insert : inserts) {
        QAction* action = tbFile->addAction(insert.caption);
        action->setCheckable(true);
        insertGroup->addAction(action);
        // Copied for the lambda, which outlives the local table.
        const std::optional<ItemKind> kind = insert.kind;
        const QString caption = insert.caption;
        connect(action, &QAction::triggered, this, [this, kind, caption] {
            // Has to be read before SetInsertKind replaces it. Choosing the selection tool reports
            // a cancelled placement only if one was pending.
            const bool wasInserting = canvas->InsertKind().has_value();
            canvas->SetInsertKind(kind);
            if (kind)
                ShowMsg(QStringLiteral("在页面上单击放置“%1”，或按住鼠标拖出大小；Esc 取消").arg(caption));
            else if (wasInserting)
                ShowMsg(QStringLiteral("已取消放置"));
        });
        *insert.action = action;
    }
    actSelect->setChecked(true);
    actDigits = tbFile->addAction(QStringLiteral("数位框…"), this, &TfrmDesigner::InsertDigitBoxes);
    tbFile->addSeparator();
    actCalibrate = tbFile->addAction(QStringLiteral("打印机校准…"), this, &TfrmDesigner::ShowCalibration);
    actClose = tbFile->addAction(QStringLiteral("关闭"), this, &TfrmDesigner::reject);

    actFront = tbArrange->addAction(QStringLiteral("置于顶层"), m_document,
                                    &DesignerDocument::BringSelectionToFront);
    actBack =
        tbArrange->addAction(QStringLiteral("置于底层"), m_document, &DesignerDocument::SendSelectionToBack);
    actLock = tbArrange->addAction(QStringLiteral("锁定"));
    actLock->setCheckable(true);
    // triggered passes the new checked state, so one action both locks and unlocks.
    connect(actLock, &QAction::triggered, m_document, &DesignerDocument::SetSelectionLocked);
    actGroup = tbArrange->addAction(QStringLiteral("组合"), m_document, &DesignerDocument::GroupSelection);
    actGroup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    actGroup->setToolTip(
        QStringLiteral("选中的各项结为一组：以后单击其中一项就选中全组，一起移动（Ctrl+G）"));
    actUngroup =
        tbArrange->addAction(QStringLiteral("取消组合"), m_document, &DesignerDocument::UngroupSelection);
    actUngroup->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    actUngroup->setToolTip(QStringLiteral("选中的组合拆开，各项又可单独选中和移动（Ctrl+Shift+G）"));
    for (QAction* action : {actGroup, actUngroup}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        canvas->addAction(action);
    }
    tbArrange->addSeparator();
    auto align = [this](const QString& caption, AlignMode mode) {
        return tbArrange->addAction(caption, this, [this, mode] { m_document->Align(mode); });
    };
    actAlignLeft = align(QStringLiteral("左对齐"), AlignMode::Left);
    actAlignRight = align(QStringLiteral("右对齐"), AlignMode::Right);
    actAlignTop = align(QStringLiteral("顶端对齐"), AlignMode::Top);
    actAlignBottom = align(QStringLiteral("底端对齐"), AlignMode::Bottom);
    // Equal horizontal centres put the items below one another, so HorizontalCenters makes the
    // column and VerticalCenters the row.
    actAlignColumn = align(QStringLiteral("中线竖对齐"), AlignMode::HorizontalCenters);
    actAlignRow = align(QStringLiteral("中线横对齐"), AlignMode::VerticalCenters);
    actAlignColumn->setToolTip(QStringLiteral("各项的左右中心与第一个选中的项目对齐（排成一列）"));
    actAlignRow->setToolTip(QStringLiteral("各项的上下中心与第一个选中的项目对齐（排成一行）"));
    actDistributeH = tbArrange->addAction(QStringLiteral("横向等距"), this,
                                          [this] { m_document->Distribute(Axis::Horizontal); });
    actDistributeV = tbArrange->addAction(QStringLiteral("纵向等距"), this,
                                          [this] { m_document->Distribute(Axis::Vertical); });
    actSameWidth =
        tbArrange->addAction(QStringLiteral("同宽"), this, [this] { m_document->SameSize(true, false); });
    actSameHeight =
        tbArrange->addAction(QStringLiteral("同高"), this, [this] { m_document->SameSize(false, true); });
    tbArrange->addSeparator();

    // ChooseZoom works by index: 0 fits the width, 1 the page, and the percentages start at 2. A
    // new entry must keep these positions or change both places.
    cbbZoom = new QComboBox;
    cbbZoom->addItem(QStringLiteral("适合宽度"));
    cbbZoom->addItem(QStringLiteral("适合页面"));
    for (int percent : kZoomPercents)
        cbbZoom->addItem(QStringLiteral("%1%").arg(percent));
    cbbZoom->setToolTip(QStringLiteral("缩放（Ctrl+滚轮也可缩放）"));
    // activated reports a choice by the user only, so the setCurrentIndex in ChooseZoom does not
    // call back into it.
    connect(cbbZoom, &QComboBox::activated, this, &TfrmDesigner::ChooseZoom);
    cbbSnap = new QComboBox;
    // The item data is the snap step in mm, 0 for none; the handler below passes it on, so the
    // captions may change freely.
    cbbSnap->addItem(QStringLiteral("吸附 1 mm"), 1.0);
    cbbSnap->addItem(QStringLiteral("吸附 0.5 mm"), 0.5);
    cbbSnap->addItem(QStringLiteral("不吸附"), 0.0);
    cbbSnap->setToolTip(QStringLiteral("拖动时按住 Alt 暂不吸附；方向键微移 0.1 mm，加 Shift 为 1 mm"));
    connect(cbbSnap, &QComboBox::currentIndexChanged, this,
            [this] { canvas->SetSnapStep(cbbSnap->currentData().toDouble()); });
    chkGrid = new QCheckBox(QStringLiteral("网格"));
    // Set before connecting, as is the tick of the sample box, so neither reaches the canvas; its
    // own starting state has to match them.
    chkGrid->setChecked(true);
    connect(chkGrid, &QCheckBox::toggled, canvas, &DesignerCanvas::SetGridVisible);
    chkSample = new QCheckBox(QStringLiteral("显示样例数据"));
    chkSample->setChecked(true);
    chkSample->setToolTip(QStringLiteral("勾选：项目显示样例收据的内容；不勾选：显示字段引用"));
    connect(chkSample, &QCheckBox::toggled, canvas, &DesignerCanvas::SetShowSample);
    tbArrange->addWidget(cbbZoom);
    tbArrange->addWidget(cbbSnap);
    tbArrange->addWidget(chkGrid);
    tbArrange->addWidget(chkSample);
}

// Puts the window together: toolbars on top, then fields, page and tabs in a splitter, and the
// status line below. Adding the widgets to layouts and containers gives the parentless ones their
// owner.
void TfrmDesigner::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tbFile);
    layout->addWidget(tbArrange);

    auto* fields = new QWidget;
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(new QLabel(QStringLiteral("字段（拖到页面上）")));
    edtFieldFilter = new QLineEdit;
    edtFieldFilter->setPlaceholderText(QStringLiteral("查找字段"));
    edtFieldFilter->setClearButtonEnabled(true);
    fieldsLayout->addWidget(edtFieldFilter);
    tvFields = new DesignerFieldList;
    fieldsLayout->addWidget(tvFields);

    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    // No gaps, so that a ruler starts at the same pixel as the scroll area beside it; UpdateRulers
    // relies on this.
    grid->setSpacing(0);
    rulerH = new DesignerRuler(Qt::Horizontal);
    rulerV = new DesignerRuler(Qt::Vertical);
    scrPage = new QScrollArea;
    // Unlike in Scrolled, the widget is not made resizable: the canvas keeps the size its zoom
    // asks for, and the area scrolls or centres it.
    scrPage->setWidget(canvas);
    scrPage->setAlignment(Qt::AlignCenter);
    // Focus given to the scroll area goes on to the canvas, where the page's shortcuts work.
    scrPage->setFocusProxy(canvas);
    auto* corner = new QLabel(QStringLiteral("mm"));
    corner->setAlignment(Qt::AlignCenter);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(rulerH, 0, 1);
    grid->addWidget(rulerV, 1, 0);
    grid->addWidget(scrPage, 1, 1);

    tabs = new QTabWidget;
    // Must stay the first tab: a request to edit a text switches to index 0.
    tabs->addTab(Scrolled(properties), QStringLiteral("属性"));
    tabs->addTab(Scrolled(pagePanel), QStringLiteral("页面"));
    preview = new DesignerPreview;
    auto* previewPage = new QWidget;
    auto* previewLayout = new QVBoxLayout(previewPage);
    previewLayout->addWidget(new QLabel(QStringLiteral("打印效果（样例收据）")));
    previewLayout->addWidget(preview);
    previewLayout->addStretch();
    tabs->addTab(Scrolled(previewPage), QStringLiteral("预览"));

    auto* splitter = new QSplitter;
    splitter->addWidget(fields);
    splitter->addWidget(page);
    splitter->addWidget(tabs);
    // Only the page grows when the window is widened; the side panes keep their widths.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({390, 560, 330});
    layout->addWidget(splitter, 1);

    auto* status = new QHBoxLayout;
    lblMsg = new QLabel;
    lblUnknown = new QLabel;
    lblUnknown->setStyleSheet(QStringLiteral("color: #c00000"));
    // Long texts must not widen the window: they are cut at the edge, the whole text is in the tooltip.
    for (QLabel* label : {lblMsg, lblUnknown})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblPosition = new QLabel;
    lblPosition->setMinimumWidth(140);
    status->addWidget(lblMsg, 1);
    status->addWidget(lblUnknown, 1);
    status->addWidget(lblPosition);
    layout->addLayout(status);
    canvas->setFocus();
}

// Replaces the open template without asking about unsaved changes. An empty path means a new
// template, for which Save asks for a name. The path is set before Reset, whose signals may
// already update the title.
void TfrmDesigner::Open(const ReportTemplate& report, const QString& path) {
    m_path = path;
    m_document->Reset(report);
    // Called directly, as cleanChanged stays silent when the document was unmodified before and
    // after.
    UpdateTitle();
    UpdateActions();
    UpdatePreview();
}

void TfrmDesigner::LoadSampleFromDatabase() {
    DesignerSample sample;
    LoadDesignerSample(sample);
    SetSample(std::move(sample.d), std::move(sample.t), sample.stored);
}

// Takes the result sets by value and moves them into m_sample, which must be filled before the
// list, the canvas and the preview read from it.
void TfrmDesigner::SetSample(ResultSet d, ResultSet t, bool stored) {
    m_sample.d = std::move(d);
    m_sample.t = std::move(t);
    m_sample.stored = stored;
    tvFields->SetSample(m_sample);
    canvas->SetSampleData(m_sample.Data());
    UpdatePreview();
    if (!stored)
        ShowMsg(QStringLiteral("尚无已保存的收据，字段显示的是示例数据"));
}

void TfrmDesigner::UpdateTitle() {
    const QString name = m_path.isEmpty() ? QStringLiteral("新模板") : QFileInfo(m_path).fileName();
    // Qt replaces "[*]" with an asterisk while the window is marked modified and with nothing
    // otherwise.
    setWindowTitle(QStringLiteral("模板设计 - %1[*]").arg(name));
    setWindowModified(m_document->IsModified());
}

// Enables what the selection allows: aligning and equal sizes need an anchor and another item, and
// equal spacing needs at least one item between two outer ones.
void TfrmDesigner::UpdateActions() {
    const QList<int> selected = m_document->SelectedIndexes();
    const int count = selected.size();
    for (QAction* action : {actCut, actCopy, actDelete, actFront, actBack, actLock})
        action->setEnabled(count > 0);
    for (QAction* action : {actAlignLeft, actAlignRight, actAlignTop, actAlignBottom, actAlignColumn,
                            actAlignRow, actSameWidth, actSameHeight})
        action->setEnabled(count > 1);
    actDistributeH->setEnabled(count > 2);
    actDistributeV->setEnabled(count > 2);
    actPaste->setEnabled(m_document->CanPaste());
    actGroup->setEnabled(m_document->CanGroup());
    actUngroup->setEnabled(m_document->CanUngroup());
    // The first selected item stands for the whole selection; the count check guards against an
    // empty list. setChecked emits no triggered, so showing the state does not lock anything.
    actLock->setChecked(count > 0 && m_document->Template().items[selected.first()].locked);
}

void TfrmDesigner::UpdateRulers() {
    // The page begins MarginPx inside the canvas. Mapping that point to the scroll area includes
    // scrolling and centring: scrolled 100 px to the right, origin.x() is 100 less. mapTo requires
    // the canvas to lie inside scrPage.
    const QPoint origin = canvas->mapTo(scrPage, QPoint(DesignerCanvas::MarginPx, DesignerCanvas::MarginPx));
    const QSizeF size = m_document->Template().page.DesignSizeMm();
    rulerH->SetScale(origin.x(), canvas->PxPerMm(), size.width());
    rulerV->SetScale(origin.y(), canvas->PxPerMm(), size.height());
}

// Draws the template with the sample data and lists the fields that could not be found. With two
// of them, "a" and "b", the label gives the count 2 and "a、b"; with none it is emptied.
void TfrmDesigner::UpdatePreview() {
    QStringList unknown;
    preview->SetPage(SamplePage(m_document->Template(), m_sample.Data(), &unknown));
    const QString text = unknown.isEmpty()
                             ? QString()
                             : QStringLiteral("找不到的字段 %1 个（打印为空）：").arg(unknown.size()) +
                                   unknown.join(QStringLiteral("、"));
    lblUnknown->setText(text);
    lblUnknown->setToolTip(text);
}

void TfrmDesigner::ShowMsg(const QString& text) {
    lblMsg->setText(QStringLiteral("提示: ") + text);
    // The label is cut at its edge, so the tooltip carries the full text.
    lblMsg->setToolTip(lblMsg->text());
}

void TfrmDesigner::ChooseZoom(int index) {
    // Brings the box in line when the call does not come from the box itself.
    if (cbbZoom->currentIndex() != index)
        cbbZoom->setCurrentIndex(index);
    const QSize viewport = scrPage->viewport()->size();
    if (index == 0) {
        // m_fit tells eventFilter what to keep on a resize: 1 the fit to the width, 2 the fit to
        // the page, 0 a fixed percentage.
        m_fit = 1;
        canvas->SetZoom(canvas->FitWidthZoom(viewport.width()));
    } else if (index == 1) {
        m_fit = 2;
        canvas->SetZoom(canvas->FitPageZoom(viewport));
    } else if (index - 2 < kZoomPercents.size()) {
        m_fit = 0;
        // Skips the two fitting entries: index 4 gives kZoomPercents[2], which is 100 percent.
        canvas->SetZoom(kZoomPercents[index - 2]);
    }
    UpdateRulers();
}

// Keeps a fitted page fitted when the viewport changes size. The event is only watched and goes on
// to the base class.
bool TfrmDesigner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrPage->viewport() && event->type() == QEvent::Resize) {
        if (m_fit == 1)
            canvas->SetZoom(canvas->FitWidthZoom(scrPage->viewport()->width()));
        else if (m_fit == 2)
            canvas->SetZoom(canvas->FitPageZoom(scrPage->viewport()->size()));
        // Put off until the event loop runs again, when the canvas has its new place; measured
        // now, the origin could still be the old one.
        QTimer::singleShot(0, this, &TfrmDesigner::UpdateRulers);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDesigner::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only for the first showing; later ones, such as after minimizing, leave the focus where it
    // was. The rulers wait for the event loop because the layout has no final positions yet.
    if (!m_shown) {
        m_shown = true;
        canvas->setFocus();
        QTimer::singleShot(0, this, &TfrmDesigner::UpdateRulers);
    }
}

QString TfrmDesigner::PlaceFieldNearSelection(const QString& dataset, const QString& column, bool picture) {
    const QList<int> selected = m_document->SelectedIndexes();
    // Without a selection the field goes 10 mm from the left and top. Otherwise it goes under the
    // last selected item, aligned to its left edge with a gap of 1 mm: a lower edge at 30 mm gives
    // y = 31.
    QPointF at(10, 10);
    if (!selected.isEmpty()) {
        const QRectF bounds = ItemBounds(m_document->Template().items[selected.last()]);
        at = QPointF(bounds.left(), bounds.bottom() + 1);
    }
    return canvas->PlaceField(dataset, column, picture, at);
}

void TfrmDesigner::InsertDigitBoxes() {
    TfrmDigitBoxes dialog(this);
    // The dialog starts with the row accepted last time, but with a selection its origin moves
    // below the last selected item.
    DigitBoxRow boxes = m_lastDigits;
    const QList<int> selected = m_document->SelectedIndexes();
    if (!selected.isEmpty()) {
        const QRectF bounds = ItemBounds(m_document->Template().items[selected.last()]);
        boxes.originMm = QPointF(bounds.left(), bounds.bottom() + 1);
    }
    dialog.SetRow(boxes);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stored after acceptance only, so a cancelled dialog leaves the remembered row unchanged.
    m_lastDigits = dialog.Row();
    m_document->Insert(MakeDigitBoxes(m_document->Template(), m_lastDigits), QStringLiteral("插入数位框"));
    // Insert selects the new boxes; with the focus on the page the keys act on them at once.
    canvas->setFocus();
}

void TfrmDesigner::ShowCalibration() {
    TfrmCalibration dialog(this);
    dialog.exec();
}

// Nothing changes until the file is written: after a failure the path, the modified mark and the
// undo history are as before, and the caller learns of it by false.
bool TfrmDesigner::WriteTo(const QString& path) {
    QString error;
    if (!SaveTemplate(m_document->Template(), path, &error)) {
        ShowError(error.isEmpty() ? QStringLiteral("模板保存失败：") + QDir::toNativeSeparators(path)
                                  : error);
        return false;
    }
    // Set before MarkSaved, whose cleanChanged may update the title from it. The call of
    // UpdateTitle below covers saving an unmodified template under a new name, where that signal
    // does not come.
    m_path = path;
    // Stays true for the rest of the window's life, even if later changes are discarded on
    // closing.
    m_written = true;
    m_document->MarkSaved();
    UpdateTitle();
    ShowMsg(QStringLiteral("模板已保存到 ") + QDir::toNativeSeparators(path));
    return true;
}

// Returns false when the name dialog is cancelled or writing fails; reject relies on this to keep
// the window open.
bool TfrmDesigner::Save() {
    if (m_path.isEmpty())
        return SaveAs();
    return WriteTo(m_path);
}

bool TfrmDesigner::SaveAs() {
    const QString proposal =
        m_path.isEmpty() ? AppEnvironment::DataPath(QStringLiteral("Data/Template/新模板.fr3")) : m_path;
    QString path = UiPrompt::Current().SaveFileName(QStringLiteral("模板另存为"), proposal, kTemplateFilter);
    if (path.isEmpty())
        return false;
    path = WithTemplateExtension(path);
    // Checked after the extension is corrected: "a" typed in the dialog becomes "a.fr3", and that
    // is the file which would be replaced. Saving over the template already open needs no
    // question.
    if (QFileInfo(path) != QFileInfo(m_path) && QFileInfo::exists(path) &&
        !AskConfirm(QStringLiteral("文件“%1”已存在，是否替换？").arg(QFileInfo(path).fileName())))
        return false;
    return WriteTo(path);
}

// The close action, Esc and the title bar's close button all end here, so the question about
// unsaved changes is asked in one place. Returning without calling the base class keeps the window
// open.
void TfrmDesigner::reject() {
    if (m_document->IsModified()) {
        switch (UiPrompt::Current().AskYesNoCancel(QStringLiteral("确认"),
                                                   QStringLiteral("模板已修改，是否保存？"))) {
        case UiPrompt::Answer::Yes:
            if (!Save())
                return;
            break;
        case UiPrompt::Answer::No:
            break;
        case UiPrompt::Answer::Cancel:
            return;
        }
    }
    QDialog::reject();
}

// Returns whether a file was written, not whether the window was opened or a template created.
// Declining one of the questions returns false before any window appears.
bool EditTemplateFile(const QString& path, QWidget* parent) {
    ReportTemplate report;
    TemplateReadResult read;
    QString savePath = path;
    if (path.isEmpty()) {
        if (!AskConfirm(QStringLiteral("当前没有模板。是否新建一个模板？")))
            return false;
    } else {
        read = LoadTemplate(path);
        if (read.ok) {
            report = read.report;
        } else if (!QFileInfo::exists(path)) {
            // The file does not exist: savePath keeps the name, so the first Save creates it there
            // without asking.
            const QString text =
                read.error +
                QStringLiteral("\n\n是否新建一个空白模板，保存为“%1”？").arg(QFileInfo(path).fileName());
            if (!AskConfirm(text))
                return false;
        } else {
            const QString text =
                read.error +
                QStringLiteral("\n\n是否新建一个空白模板？（原文件保持不变，新模板保存时请另取文件名）");
            if (!AskConfirm(text))
                return false;
            // The file exists but could not be read. With no path, Save goes through SaveAs, so
            // the blank template does not silently replace it.
            savePath.clear();
        }
    }
    TfrmDesigner form(parent);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Nine tenths of the available area, at most 1600 by 1000: an area of 1920 by 1080 gives
        // 1728 cut to 1600, and 972.
        form.resize(qMin(available.width() * 9 / 10, 1600), qMin(available.height() * 9 / 10, 1000));
    }
    form.Open(report, savePath);
    form.LoadSampleFromDatabase();
    // Shown last, because loading the sample may put its own message into the same label.
    if (!read.warnings.isEmpty())
        form.ShowMsg(read.warnings.join(QStringLiteral("；")));
    form.exec();
    // The window closes through reject even after a save, so the result of exec says nothing and
    // Written is asked instead.
    return form.Written();
}
