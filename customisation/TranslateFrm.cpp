/*
 * Shows tb_Translate turned on its side: each text column of the table becomes a grid row, with
 * the first record as the default text and the second as the text in use. LoadTexts fills the grid
 * and m_loaded together, so one row index means the same text in both. RowChanged compares cells
 * with m_loaded, which decides what btnSaveClick writes and whether closeEvent asks. The red
 * colour is a separate matter: MarkRow compares the two texts of a row with each other, saved or
 * not.
 */
#include "customisation/TranslateFrm.h"

#include "app/DeveloperFrm.h"
#include "helpers/ADOHelper.h"
#include "helpers/InterfaceTexts.h"
#include "helpers/UiPrompt.h"
#include "widgets/NamedControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 30;
const QColor kChangedColour(Qt::red);

// The small labels of the hidden switches: a dot.
QLabel* Dot(const char* name, const QString& hint, QWidget* parent) {
    // A label has no double-click signal, so the constructor installs the event filter on each
    // dot. The minimum width gives the mouse more to hit than the dot itself.
    auto* label = MakeNamed<QLabel>(name, QStringLiteral("."), parent);
    label->setToolTip(hint);
    label->setMinimumWidth(12);
    return label;
}

} // namespace

TfrmTranslate::TfrmTranslate(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmTranslate"));
    setWindowTitle(QStringLiteral("更改界面文字"));

    Label1 = MakeNamed<QLabel>(
        "Label1", QStringLiteral("操作步骤：1.更改新文字  2.点击保存按钮  3.重新打开软件"), this);
    chkModifyOldText = MakeNamed<QCheckBox>("chkModifyOldText", QStringLiteral("同时修改原文字"), this);
    chkModifyOldText->setToolTip(QStringLiteral("勾选后“原文字”一列也可以修改，保存时一起写入"));
    // Hidden explicitly, which is the state lblEditOldTextDblClick asks for with isHidden.
    chkModifyOldText->hide();
    lblEditOldText = Dot("lblEditOldText", QStringLiteral("同时修改原文字"), this);
    lblDeveloper = Dot("lblDeveloper", QStringLiteral("打开开发者维护窗口"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addStretch();
    top->addWidget(chkModifyOldText);
    top->addWidget(lblEditOldText);
    top->addWidget(lblDeveloper);

    sg = MakeNamed<QTableWidget>("sg", this);
    sg->setColumnCount(ColumnCount);
    sg->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("字段名"), QStringLiteral("显示数据模块（双击复制）"),
         QStringLiteral("原文字（双击此列恢复右侧新文字）"), QStringLiteral("新文字（该列可编辑）")});
    sg->verticalHeader()->hide();
    sg->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sg->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sg->horizontalHeader()->setFixedHeight(kRowHeight);
    sg->horizontalHeader()->setHighlightSections(false);
    sg->setColumnWidth(ColNumber, 60);
    // Out of sight but needed: btnSaveClick reads the name of the database column from here.
    sg->setColumnHidden(ColField, true);
    sg->setColumnWidth(ColTemplate, 350);
    sg->setColumnWidth(ColOldText, 300);
    // The visible widths add up to 60 + 350 + 300 + 300 = 1010, within the 1060 the window starts
    // with. The last column stretches, and the horizontal scroll bar is turned off.
    sg->setColumnWidth(ColNewText, 300);
    sg->horizontalHeader()->setStretchLastSection(true); // the texts in use take what room is left
    sg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing starts editing the current cell, as does a double-click or F2.
    sg->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                        QAbstractItemView::EditKeyPressed);
    sg->setToolTip(QStringLiteral("改好“新文字”后点“保存”；双击“原文字”恢复为原文字"));
    // Lets eventFilter see Enter while a cell is merely selected; an open cell editor reports its
    // Enter through closeEditor below.
    sg->installEventFilter(this);

    lblMsg = MakeNamed<QLabel>("lblMsg", QStringLiteral("提示"), this);
    lblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnSave = MakeNamed<QPushButton>("btnSave", QStringLiteral("保存"), this);
    btnSave->setToolTip(QStringLiteral("保存改过的文字（Ctrl+S）"));
    // Enter belongs to the grid: it moves to the next cell.
    btnSave->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(sg, 1);
    layout->addWidget(lblMsg);
    layout->addLayout(buttons);
    resize(1060, 700);

    for (QLabel* dot : {lblEditOldText, lblDeveloper})
        dot->installEventFilter(this);
    // clicked, unlike toggled, is not sent when code calls setChecked, so lblEditOldTextDblClick
    // has to update the columns itself.
    connect(chkModifyOldText, &QCheckBox::clicked, this, &TfrmTranslate::chkModifyOldTextClick);
    connect(sg, &QTableWidget::cellDoubleClicked, this, &TfrmTranslate::sgDblClickCell);
    // Covers typed text as well as the setText in sgDblClickCell, so neither has to care about the
    // colour.
    connect(sg, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { MarkRow(item->row()); });
    // Enter in a cell being edited: the text goes into the cell and the next cell is the current one.
    connect(sg->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Enter is what closes the editor with this hint. Escape, Tab and a loss of focus
                // come with other hints and must not move the current cell a second time.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    MoveToNextCell();
            });
    connect(btnSave, &QPushButton::clicked, this, &TfrmTranslate::btnSaveClick);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TfrmTranslate::btnSaveClick);
}

// ---------------------------------------------------------------------------------------------------------
// Loading

void TfrmTranslate::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window.
    // Loading again then would throw away edits that are not saved.
    if (!event->spontaneous())
        LoadTexts();
}

void TfrmTranslate::LoadTexts() {
    // Keeps itemChanged from running MarkRow on rows that are only half filled. Only the signals
    // of sg itself are blocked; its model still tells the view what to draw.
    const QSignalBlocker quiet(sg);
    sg->setRowCount(0);
    // Emptied together with the grid and before the query: if that fails, both have no rows, so
    // nothing counts as modified and closing asks nothing.
    m_loaded.clear();
    lblMsg->setText(QStringLiteral("提示"));
    ResultSet rows;
    if (!GetQuery(rows, QStringLiteral("select * from tb_Translate order by Id")))
        return;
    const QStringList columns = InterfaceTexts::TextColumns(rows);
    sg->setRowCount(int(columns.size()));
    for (int row = 0; row < columns.size(); ++row) {
        const QString& column = columns.at(row);
        const int field = rows.FieldIndex(column);
        // The records are told apart by their position in Id order, not by the value of Id. With a
        // single record the text in use is empty, and with none both texts are.
        const LoadedRow loaded{rows.RecordCount() > 0 ? rows.Text(0, field) : QString(),
                               rows.RecordCount() > 1 ? rows.Text(1, field) : QString()};
        m_loaded.append(loaded);
        const QStringList cells{QString::number(row + 1), column, InterfaceTexts::TemplatePair(column),
                                loaded.defaultText, loaded.textInUse};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(c == ColNumber ? Qt::Alignment(Qt::AlignCenter)
                                                  : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
            sg->setItem(row, c, item);
        }
        MarkRow(row);
    }
    // New table items are editable by default, so this must follow the filling. It also honours a
    // box still ticked from an earlier showing.
    UpdateEditableColumns();
    if (rows.RecordCount() == 0)
        lblMsg->setText(QStringLiteral("提示: 界面文字表中没有文字，请联系维护人员"));
}

bool TfrmTranslate::IsEditingCell() const {
    // The box a cell is edited in has the focus, inside the grid.
    const QWidget* focus = QApplication::focusWidget();
    // When a cell is only selected, the grid itself has the focus, which does not count as
    // editing.
    return focus && focus != sg && sg->isAncestorOf(focus);
}

QString TfrmTranslate::CellText(int row, int column) const {
    const QTableWidgetItem* item = sg->item(row, column);
    return item ? item->text() : QString();
}

void TfrmTranslate::MarkRow(int row) {
    // Setting the colour changes the item too. Without the blocker, itemChanged would call MarkRow
    // again from within itself.
    const QSignalBlocker quiet(sg);
    const bool changed = CellText(row, ColOldText) != CellText(row, ColNewText);
    // Starts at ColField, so the row number keeps its normal colour. The empty brush gives the
    // other cells theirs back once both texts are equal.
    for (int c = ColField; c < ColumnCount; ++c) {
        if (QTableWidgetItem* item = sg->item(row, c))
            item->setForeground(changed ? QBrush(kChangedColour) : QBrush());
    }
}

void TfrmTranslate::UpdateEditableColumns() {
    const QSignalBlocker quiet(sg);
    const bool oldTexts = chkModifyOldText->isChecked();
    for (int row = 0; row < sg->rowCount(); ++row) {
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem* item = sg->item(row, c);
            if (!item)
                continue;
            const bool editable = c == ColNewText || (c == ColOldText && oldTexts);
            // Only the editable bit is switched; the flags for selecting and enabling stay as they
            // are.
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                    : item->flags() & ~Qt::ItemIsEditable);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The clerk's actions

bool TfrmTranslate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == lblEditOldText) {
            lblEditOldTextDblClick();
            return true;
        }
        if (watched == lblDeveloper) {
            lblDeveloperDblClick();
            return true;
        }
    }
    if (watched == sg && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // While a cell is being edited, Enter is left to the editor, which first has to put its
        // text into the cell; the move then follows from closeEditor.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !IsEditingCell()) {
            MoveToNextCell();
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

// Walks cell by cell, left to right and then down, to the next one that can be edited. From the
// new text of row 0, column 4, the step to 5 wraps to column 0 of row 1, and the walk stops at
// column 4 there. With the old texts unlocked it stops at column 3 first. The step limit is the
// number of cells in the grid.
void TfrmTranslate::MoveToNextCell() {
    const int rows = sg->rowCount();
    int row = sg->currentRow();
    int column = sg->currentColumn();
    if (rows == 0)
        return;
    for (int step = 0; step < rows * ColumnCount; ++step) {
        if (++column >= ColumnCount) {
            column = 0;
            if (++row >= rows)
                return; // the last cell: Enter stays there
        }
        const QTableWidgetItem* item = sg->item(row, column);
        if (item && (item->flags() & Qt::ItemIsEditable) && !sg->isColumnHidden(column)) {
            sg->setCurrentCell(row, column);
            return;
        }
    }
}

void TfrmTranslate::sgDblClickCell(int row, int column) {
    switch (column) {
    case ColTemplate: {
        const QString pair = CellText(row, ColTemplate);
        QGuiApplication::clipboard()->setText(pair);
        lblMsg->setText(QStringLiteral("已复制 ") + pair);
        return;
    }
    case ColNumber:
    case ColField:
    case ColOldText:
        // Nothing is written to the database yet: the restored text is an edit like a typed one
        // and waits for btnSaveClick.
        if (QTableWidgetItem* inUse = sg->item(row, ColNewText))
            inUse->setText(CellText(row, ColOldText)); // MarkRow follows through itemChanged
        return;
    default:
        return; // the text in use: editing starts as with any double-click
    }
}

void TfrmTranslate::lblEditOldTextDblClick() {
    // isHidden tells the state of the box itself, whereas isVisible would also be false while the
    // whole window is not shown.
    const bool show = chkModifyOldText->isHidden();
    chkModifyOldText->setVisible(show);
    // Hidden, it changes nothing: the default texts cannot be changed unseen.
    if (!show && chkModifyOldText->isChecked()) {
        // Default texts already typed stay in their cells and still affect the red colour, but
        // RowChanged ignores them from now on, so they are neither saved nor asked about.
        chkModifyOldText->setChecked(false);
        UpdateEditableColumns();
    }
}

void TfrmTranslate::chkModifyOldTextClick() {
    UpdateEditableColumns();
}

void TfrmTranslate::lblDeveloperDblClick() {
    const std::optional<QString> typed =
        UiPrompt::Current().InputSecret(QStringLiteral("请输入"), QStringLiteral("密码"));
    if (!typed)
        return;
    // Both other answers return before the developer window is made or shown.
    switch (m_gate.Try(*typed)) {
    case MaintenancePasswordGate::Answer::TooSoon:
        ShowTip(MaintenancePasswordGate::TooSoonMessage());
        return;
    case MaintenancePasswordGate::Answer::Refused:
        ShowError(QStringLiteral("密码错误"));
        return;
    case MaintenancePasswordGate::Answer::Accepted:
        break;
    }
    // Made at the first accepted password and reused afterwards. The parent takes care of deleting
    // it, and the Qt::Window flag keeps it a window of its own in spite of that parent.
    if (!m_developer) {
        m_developer = new TfrmDeveloper(this);
        m_developer->setWindowFlag(Qt::Window, true);
    }
    m_developer->show();
    // show alone does nothing for a window that is already open behind this one, so it is also
    // raised and activated.
    m_developer->raise();
    m_developer->activateWindow();
}

// ---------------------------------------------------------------------------------------------------------
// Saving

bool TfrmTranslate::RowChanged(int row) const {
    const LoadedRow& loaded = m_loaded.at(row);
    if (CellText(row, ColNewText) != loaded.textInUse)
        return true;
    return chkModifyOldText->isChecked() && CellText(row, ColOldText).trimmed() != loaded.defaultText;
}

bool TfrmTranslate::IsModified() const {
    for (int row = 0; row < sg->rowCount() && row < m_loaded.size(); ++row) {
        if (RowChanged(row))
            return true;
    }
    return false;
}

// Saves row by row, and a failure does not stop the rows after it. The result is for closeEvent,
// which must know whether the window may go; the button and the shortcut ignore it. With no row
// changed it writes nothing, yet reports success and returns true.
bool TfrmTranslate::btnSaveClick() {
    // What is being typed into a cell counts: leaving the cell puts it in (Ctrl+S while typing).
    if (IsEditingCell())
        sg->setFocus();
    QStringList failures;
    const bool oldTexts = chkModifyOldText->isChecked();
    for (int row = 0; row < sg->rowCount() && row < m_loaded.size(); ++row) {
        const QString name = CellText(row, ColField).trimmed();
        if (name.isEmpty() || !RowChanged(row))
            continue;
        const QString defaultText = CellText(row, ColOldText).trimmed();
        const QString textInUse = CellText(row, ColNewText);
        const QString failure = oldTexts ? InterfaceTexts::SaveTexts(name, defaultText, textInUse)
                                         : InterfaceTexts::SaveTextInUse(name, textInUse);
        if (!failure.isEmpty()) {
            // Row index 11 is reported as row 12, the number the clerk sees in the grid, followed
            // by the column's name and the reason.
            failures << QStringLiteral("第 %1 行（%2）：%3").arg(CellText(row, ColNumber), name, failure);
            continue;
        }
        // m_loaded follows only what was really written. A saved row then no longer counts as
        // changed, while a failed one still does and is tried again at the next save. Without
        // this, closing after a save would ask again.
        if (oldTexts)
            m_loaded[row].defaultText = defaultText;
        m_loaded[row].textInUse = textInUse;
    }
    if (!failures.isEmpty()) {
        ShowError(QStringLiteral("以下文字没有保存，其余的已保存：\n\n") + failures.join(QLatin1Char('\n')));
        return false;
    }
    ShowMessage(QStringLiteral("提示: 保存成功，重新打开软件才能看到变化！"));
    return true;
}

void TfrmTranslate::closeEvent(QCloseEvent* event) {
    if (IsModified()) {
        switch (UiPrompt::Current().AskYesNoCancel(QStringLiteral("确认"),
                                                   QStringLiteral("界面文字已修改，是否保存？"))) {
        case UiPrompt::Answer::Yes:
            // When some texts could not be saved the window stays open, so the clerk can correct
            // them rather than lose them.
            if (!btnSaveClick()) {
                event->ignore();
                return;
            }
            break;
        // The edits stay in the grid but are lost at the next showing, when LoadTexts fills it
        // anew.
        case UiPrompt::Answer::No:
            break;
        case UiPrompt::Answer::Cancel:
            // Ignoring the event keeps the window open, and the return skips the base class's
            // handling of the close.
            event->ignore();
            return;
        }
    }
    TfrmBase::closeEvent(event);
}
