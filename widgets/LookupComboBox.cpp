/*
 * An editable drop-down box over a bound result set, with a popup table to pick from. Bind takes
 * over the rows and builds the key lists that the typed text is looked up in; the table model
 * reads its cells from the same rows. Each change of the text goes through UpdateCurrentRow, which
 * works out the row the text stands for, while the highlight in the list is kept apart from it in
 * the table's selection. While the list is open its window receives the keys, lets PopupKey take
 * the list's own and sends the rest to the text box. Choosing a row closes the list, sets the text
 * and only then emits rowChosen.
 */
#include "widgets/LookupComboBox.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTableView>

#include <algorithm>

namespace {

// An upper limit rather than a fixed width: a column given no width is still fitted to its
// contents, up to this many pixels.
constexpr int kDefaultColumnWidth = 100;
// The open list has room for this many rows at least (empty below the last row of a short list), so that it
// always looks like a list, and shows this many at most before it scrolls.
constexpr int kMinVisibleRows = 10;
constexpr int kVisibleRows = 12;
// Column widths are fitted to the values of this many rows at most.
constexpr int kMeasuredRows = 2000;

} // namespace

// The bound rows as a table: one column per list field, values read from the result set only when a cell is
// painted, so a long list costs nothing until it is scrolled through.
class LookupModel final : public QAbstractTableModel {
public:
    // The model holds only a pointer to the box's m_rows. Bind and Unbind assign new contents to
    // that same object, so the pointer stays good, but each assignment has to happen between
    // BeginReset and EndReset.
    explicit LookupModel(const ResultSet* rows, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows) {}

    void BeginReset() { beginResetModel(); }
    void EndReset(const QList<int>& fields, const QStringList& captions) {
        m_fields = fields;
        m_captions = captions;
        endResetModel();
    }

    // A table has no child rows, hence 0 for a valid parent. Without fields it reports no rows
    // either, whatever the result set holds.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() || m_fields.isEmpty() ? 0 : m_rows->RecordCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_fields.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        return m_rows->Text(index.row(), m_fields.value(index.column(), -1));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_captions.value(section);
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    const ResultSet* m_rows;
    QList<int> m_fields;
    QStringList m_captions;
};

// The open list: a popup window holding the table and a grip to resize it. It has the keyboard while it is
// open; keys that are not the list's, and typed text from an input method, go on to the box's text.
class LookupPopup final : public QFrame {
public:
    // Neither this window nor the table in it accepts the focus, so keys arrive at keyPressEvent
    // here and not at the table, whose own key handling would bypass PopupKey. The input method
    // attribute is needed for composed text to be delivered to this window at all.
    explicit LookupPopup(LookupComboBox* owner) : QFrame(owner, Qt::Popup), m_owner(owner) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!m_owner->PopupKey(event))
            QCoreApplication::sendEvent(m_owner->m_edit, event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        QCoreApplication::sendEvent(m_owner->m_edit, event);
    }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        QVariant value = m_owner->m_edit->inputMethodQuery(query);
        // Places are asked for in the popup's coordinates but belong to the text box.
        const QPoint shift = m_owner->m_edit->mapToGlobal(QPoint(0, 0)) - mapToGlobal(QPoint(0, 0));
        // With the text box at global (300, 200) and the popup at (290, 230) the shift is (10,
        // -30), so a cursor rectangle at (5, 2) is reported at (15, -28) and the input method's
        // window appears by the text.
        if (value.typeId() == QMetaType::QRect)
            return value.toRect().translated(shift);
        if (value.typeId() == QMetaType::QRectF)
            return value.toRectF().translated(shift);
        return value;
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A click on the box closes the list and ends there, rather than reaching the box and opening the
        // list again.
        const QRect box(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
        // The attribute is set afresh on each press because it would otherwise persist: a press
        // outside both the list and the box may still be replayed to the widget under it.
        setAttribute(Qt::WA_NoMouseReplay, box.contains(event->globalPosition().toPoint()));
        QFrame::mousePressEvent(event);
    }
    // Closing by Esc, by a choice or by a click outside all end in this event, so the size the
    // user gave the list is recorded here and not in HidePopup.
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        m_owner->PopupHidden();
    }

private:
    LookupComboBox* m_owner;
};

LookupComboBox::LookupComboBox(QWidget* parent) : QWidget(parent) {
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    // The text box takes the focus on behalf of the whole widget, so keys with the list closed go
    // to it and are seen through the event filter.
    setFocusProxy(m_edit);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // textChanged comes for every change, textEdited only for the user's own edits. That is why
    // SetText and Choose update the current row without starting a prefix search.
    connect(m_edit, &QLineEdit::textChanged, this, &LookupComboBox::OnTextChanged);
    connect(m_edit, &QLineEdit::textEdited, this, &LookupComboBox::OnTextEdited);

    m_popup = new LookupPopup(this);
    m_model = new LookupModel(&m_rows, this);
    m_view = new QTableView(m_popup);
    m_view->setModel(m_model);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights; column widths fitted once per binding (FittedWidths), not per row shown.
    QHeaderView* rowHeader = m_view->verticalHeader();
    rowHeader->hide();
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    // PopupSize and MoveHighlight calculate with this one height, and changeEvent sets it again by
    // the same formula when the font or style changes.
    rowHeader->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* columnHeader = m_view->horizontalHeader();
    columnHeader->setSectionResizeMode(QHeaderView::Interactive);
    // The last column must not stretch: PopupSize takes the header's length as the sum of the
    // fitted widths, and a stretched column would depend on the popup's size in turn.
    columnHeader->setStretchLastSection(false);
    columnHeader->setSectionsClickable(false);
    columnHeader->setHighlightSections(false);
    columnHeader->setDefaultSectionSize(kDefaultColumnWidth);
    // A width the user gives a column is kept while the columns stay the same.
    connect(columnHeader, &QHeaderView::sectionResized, this, [this] {
        // Bind raises m_sizingColumns around its own resizing, which would otherwise be taken for
        // the user's and freeze the fitted widths.
        if (!m_sizingColumns)
            m_userColumnWidths = true;
    });
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) { Choose(index.row()); });

    auto* grip = new QSizeGrip(m_popup);
    auto* gripRow = new QHBoxLayout;
    gripRow->setContentsMargins(0, 0, 0, 0);
    gripRow->addStretch();
    gripRow->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0); // the frame keeps its own margin
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    // PopupSize reads the grip's height from layout item 1, so this row has to be added second.
    layout->addLayout(gripRow);
}

LookupComboBox::~LookupComboBox() = default;

// Works on the rows passed in, since Bind calls it while m_rows still holds the old ones. For
// example, a caption 40 pixels wide asks for 56 and a widest value of 70 asks for 82; a given
// width of 100 leaves 82, a given width of 60 cuts it to 60.
QList<int> LookupComboBox::FittedWidths(const ResultSet& rows, const QList<int>& fieldIndexes,
                                        const QStringList& captions, const QList<int>& widths) const {
    // Each column as wide as its caption and its widest value (of the first rows: enough in practice, and
    // binding stays quick for a long list), never wider than the width it was given.
    const QFontMetrics cellFont = m_view->fontMetrics();
    const QFontMetrics captionFont(m_view->horizontalHeader()->font());
    const int sample = std::min(rows.RecordCount(), kMeasuredRows);
    QList<int> fitted;
    for (int c = 0; c < fieldIndexes.size(); ++c) {
        int width = captionFont.horizontalAdvance(captions.value(c)) + 16;
        for (int row = 0; row < sample; ++row)
            width = std::max(width, cellFont.horizontalAdvance(rows.Text(row, fieldIndexes.at(c))) + 12);
        fitted.append(std::min(width, widths.value(c, kDefaultColumnWidth)));
    }
    return fitted;
}

// The order matters: the fields are checked before anything is moved, and what depends on the old
// binding (same columns or not, the user's widths, the chosen row's values) is read before the
// reset. Only then are the rows replaced, the key lists rebuilt and the current row looked up
// again.
bool LookupComboBox::Bind(ResultSet&& rows, const QStringList& listFields, const QStringList& captions,
                          const QList<int>& widths, const QString& keyField) {
    QStringList fields;
    QList<int> fieldIndexes;
    for (const QString& name : listFields) {
        const int index = rows.FieldIndex(name.trimmed());
        if (index < 0) {
            Unbind();
            return false;
        }
        fields.append(name.trimmed());
        fieldIndexes.append(index);
    }
    // For an empty list value(0) gives an empty name, so the check for missing list fields can
    // wait until the next condition.
    const QString key = keyField.trimmed().isEmpty() ? fields.value(0) : keyField.trimmed();
    const int keyIndex = rows.FieldIndex(key);
    if (fields.isEmpty() || keyIndex < 0) {
        Unbind();
        return false;
    }

    QStringList shownCaptions;
    QList<int> shownWidths;
    // Captions and widths are matched by position and filled up. Three fields with widths {60, 0}
    // get 60, 100 and 100.
    for (int i = 0; i < fields.size(); ++i) {
        shownCaptions.append(i < captions.size() ? captions.at(i) : fields.at(i));
        shownWidths.append(i < widths.size() && widths.at(i) > 0 ? widths.at(i) : kDefaultColumnWidth);
    }
    // Binding the same columns again (the editor does so each time the list opens) keeps the widths the user
    // gave the columns and the list.
    QHeaderView* header = m_view->horizontalHeader();
    // The filled-up lists are compared, as they are also what is stored. A caller that leaves out
    // a caption therefore still matches its own earlier binding.
    const bool sameColumns = fields == m_listFields && shownCaptions == m_captions && shownWidths == m_widths;
    QList<int> columnWidths = FittedWidths(rows, fieldIndexes, shownCaptions, shownWidths);
    // With the same columns and no resizing by the user, the widths are fitted anew to the new
    // rows while the popup size is kept. Different columns drop both the user's widths and the
    // popup size.
    if (sameColumns && m_userColumnWidths) {
        for (int i = 0; i < columnWidths.size() && i < header->count(); ++i)
            columnWidths[i] = header->sectionSize(i);
    } else if (!sameColumns) {
        m_userPopupSize = QSize();
        m_userColumnWidths = false;
    }

    // A chosen row whose key other rows share stays chosen when a row with the same values comes back.
    QStringList chosenValues;
    // The values are read through the model, so this has to come before the rows are replaced.
    if (sameColumns && m_chosenRow >= 0 && m_chosenRow == m_currentRow)
        chosenValues = RowValues(m_chosenRow);

    m_model->BeginReset();
    m_rows = std::move(rows);
    m_listFields = fields;
    m_keyField = key;
    m_captions = shownCaptions;
    m_widths = shownWidths;
    const int count = m_rows.RecordCount();
    m_keys.clear();
    m_foldedKeys.clear();
    m_firstRow.clear();
    m_keys.reserve(count);
    m_foldedKeys.reserve(count);
    m_firstRow.reserve(count);
    for (int row = 0; row < count; ++row) {
        const QString value = m_rows.Text(row, keyIndex);
        m_keys.append(value);
        m_foldedKeys.append(value.toCaseFolded());
        // Only the first row of a key is entered, since insert would overwrite it with a later
        // one: keys A, B, A give A -> 0 and B -> 1.
        if (!m_firstRow.contains(value))
            m_firstRow.insert(value, row);
    }
    m_model->EndReset(fieldIndexes, shownCaptions);
    m_sizingColumns = true;
    for (int i = 0; i < columnWidths.size(); ++i)
        header->resizeSection(i, columnWidths.at(i));
    m_sizingColumns = false;

    m_chosenRow = -1;
    if (!chosenValues.isEmpty()) {
        const QString text = Text();
        // The search begins at the first row with this key; when the key is gone the start is
        // count and the loop does not run. Only the list fields are compared, and of several equal
        // rows the first is taken. RowValues needs the new field indexes, so this follows
        // EndReset.
        for (int row = m_firstRow.value(text, count); row < count; ++row) {
            if (m_keys.at(row) == text && RowValues(row) == chosenValues) {
                m_chosenRow = row;
                break;
            }
        }
    }
    UpdateCurrentRow();
    // The reset took away the table's current index, so an open list has to be highlighted again.
    if (IsPopupVisible())
        Highlight(m_currentRow >= 0 ? m_currentRow : FindPrefix(Text()));
    return true;
}

// m_userColumnWidths is left alone here: with no list fields stored, the next successful Bind
// finds different columns and clears it.
void LookupComboBox::Unbind() {
    m_model->BeginReset();
    m_rows = ResultSet();
    m_listFields.clear();
    m_keyField.clear();
    m_captions.clear();
    m_widths.clear();
    m_keys.clear();
    m_foldedKeys.clear();
    m_firstRow.clear();
    m_model->EndReset({}, {});
    m_userPopupSize = QSize();
    m_chosenRow = -1;
    UpdateCurrentRow();
}

// Bind refuses an empty field list, so a non-empty one marks a binding, even one with no rows.
bool LookupComboBox::IsBound() const {
    return !m_listFields.isEmpty();
}

int LookupComboBox::RowCount() const {
    return int(m_keys.size());
}

int LookupComboBox::ColumnCount() const {
    return int(m_listFields.size());
}

QString LookupComboBox::KeyValue(int row) const {
    return m_keys.value(row);
}

QString LookupComboBox::ColumnValue(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return QString();
    return m_model->index(row, column).data().toString();
}

QStringList LookupComboBox::RowValues(int row) const {
    QStringList values;
    for (int column = 0; column < ColumnCount(); ++column)
        values.append(ColumnValue(row, column));
    return values;
}

QString LookupComboBox::Text() const {
    return m_edit->text();
}

// The line edit signals textChanged, not textEdited, for a text set by code, so the current row
// follows but the highlight stays where it is.
void LookupComboBox::SetText(const QString& text) {
    m_edit->setText(text);
}

int LookupComboBox::HighlightedRow() const {
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

bool LookupComboBox::IsPopupVisible() const {
    return m_popup->isVisible();
}

void LookupComboBox::ShowPopup() {
    if (IsPopupVisible() || !isVisible())
        return;
    // A slot may bind other rows or hide the box here. Visibility is therefore checked again, and
    // the size and the row to highlight are worked out only afterwards.
    emit aboutToShowPopup();
    if (!isVisible())
        return;
    const QSize size = PopupSize();
    PlacePopup(size);
    m_popup->show();
    // Taken from the window after it is shown, so that PopupHidden compares with the size it
    // really got and not with the one asked for.
    m_shownPopupSize = m_popup->size();
    Highlight(m_currentRow >= 0 ? m_currentRow : FindPrefix(Text()));
    update();
}

void LookupComboBox::HidePopup() {
    if (IsPopupVisible())
        m_popup->hide();
}

void LookupComboBox::PopupHidden() {
    // Only a size that differs from the one shown counts as the user's. A list merely cut to fit
    // the screen does not replace the remembered size, and one never resized goes on following its
    // rows.
    if (m_popup->size() != m_shownPopupSize)
        m_userPopupSize = m_popup->size();
    update();
}

QSize LookupComboBox::PopupSize() const {
    if (m_userPopupSize.isValid())
        return m_userPopupSize;
    const QHeaderView* header = m_view->horizontalHeader();
    // 3 rows give room for 10, 11 rows for 11, and 40 rows for 12 plus a scroll bar. With columns
    // of 250 pixels together, a frame of 2 and a scroll bar of 16, the 40 rows make a list 268
    // wide, or as wide as the box if that is wider.
    const int rows = std::clamp(RowCount(), kMinVisibleRows, kVisibleRows);
    const int frame = m_popup->frameWidth() * 2;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    // As wide as the columns together, but no wider than the screen; a list cut by the screen scrolls
    // sideways, and its scroll bar gets room of its own below the rows.
    int width = header->length() + frame;
    if (RowCount() > rows)
        width += scrollBar;
    width = std::max(width, this->width());
    const int screenWidth = screen() ? screen()->availableGeometry().width() : width;
    const int gripHeight = m_popup->layout()->itemAt(1)->sizeHint().height();
    int height = header->sizeHint().height() + rows * m_view->verticalHeader()->defaultSectionSize() + frame +
                 gripHeight;
    if (width > screenWidth) {
        width = screenWidth;
        height += scrollBar;
    }
    return QSize(width, height);
}

// Opens below the box unless the list does not fit there and there is more room above; it is then
// cut to the room on the chosen side. QRect's bottom and right are the last pixels inside, hence
// the + 1. On a screen ending at 1079 with a box 24 high at 900, 156 pixels remain below, so a
// list of 279 opens above at 621.
void LookupComboBox::PlacePopup(const QSize& wanted) {
    const QRect screen = this->screen()->availableGeometry();
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const int below = screen.bottom() - (topLeft.y() + height()) + 1;
    const int above = topLeft.y() - screen.top();
    QSize size(std::min(wanted.width(), screen.width()), wanted.height());
    int y = topLeft.y() + height();
    if (size.height() > below && above > below) {
        size.setHeight(std::min(size.height(), above));
        y = topLeft.y() - size.height();
    } else {
        size.setHeight(std::min(size.height(), below));
    }
    int x = topLeft.x();
    if (x + size.width() > screen.right() + 1)
        x = screen.right() + 1 - size.width();
    // The left edge is applied last, so it wins over the right one.
    x = std::max(x, screen.left());
    m_popup->setGeometry(QRect(QPoint(x, y), size));
}

void LookupComboBox::OnTextChanged(const QString& text) {
    UpdateCurrentRow();
    emit textChanged(text);
}

// Updates the current row itself, so that the highlight does not depend on which of the line
// edit's two signals arrives first. With keys AB1 and AB, typing AB highlights the second row by
// its exact key; typing ab matches no key exactly and highlights the first by prefix.
void LookupComboBox::OnTextEdited(const QString& text) {
    // A text that is some row's key exactly shows that row, so that Enter keeps what was typed.
    UpdateCurrentRow();
    Highlight(m_currentRow >= 0 ? m_currentRow : FindPrefix(text));
}

// A chosen row holds only while the text is its key. With keys A, B, A and row 2 chosen, typing AX
// forgets the choice and leaves no current row; going back to A gives row 0, not 2.
void LookupComboBox::UpdateCurrentRow() {
    const QString text = m_edit->text();
    int row = -1;
    if (m_chosenRow >= 0 && m_chosenRow < RowCount() && m_keys.at(m_chosenRow) == text) {
        row = m_chosenRow;
    } else {
        m_chosenRow = -1;
        // An empty text stands for no row even if some row has an empty key; such a row becomes
        // current only by being chosen.
        if (!text.isEmpty())
            row = m_firstRow.value(text, -1);
    }
    if (row != m_currentRow) {
        // Stored before the signal, so a slot that asks for CurrentRow() gets the new row.
        m_currentRow = row;
        emit currentRowChanged(row);
    }
}

int LookupComboBox::FindPrefix(const QString& text) const {
    // Every key begins with an empty text, so without this an empty box would highlight the first
    // row.
    if (text.isEmpty())
        return -1;
    const QString folded = text.toCaseFolded();
    for (int row = 0; row < m_foldedKeys.size(); ++row) {
        if (m_foldedKeys.at(row).startsWith(folded))
            return row;
    }
    return -1;
}

void LookupComboBox::Highlight(int row) {
    QItemSelectionModel* selection = m_view->selectionModel();
    if (row < 0 || row >= RowCount()) {
        // Clears the current index as well as the selection, so HighlightedRow returns -1 and
        // Enter just closes the list.
        selection->clear();
        m_view->scrollToTop();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

// Moves from the highlighted row and stops at both ends instead of wrapping. With 30 rows and 12
// to a page, Page Down from row 25 aims at 37 and lands on 29. Without a highlight the arrow and
// page keys go to the first row. An empty list returns early, as the clamp needs at least one row.
void LookupComboBox::MoveHighlight(int key) {
    const int count = RowCount();
    if (count == 0)
        return;
    const int current = HighlightedRow();
    const int page =
        std::max(1, m_view->viewport()->height() / m_view->verticalHeader()->defaultSectionSize());
    int row = current;
    switch (key) {
    case Qt::Key_Down:
        row = current < 0 ? 0 : current + 1;
        break;
    case Qt::Key_Up:
        row = current < 0 ? 0 : current - 1;
        break;
    case Qt::Key_PageDown:
        row = current < 0 ? 0 : current + page;
        break;
    case Qt::Key_PageUp:
        row = current < 0 ? 0 : current - page;
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = count - 1;
        break;
    default:
        break;
    }
    Highlight(std::clamp(row, 0, count - 1));
}

// m_chosenRow has to be set before the text, because the text change runs UpdateCurrentRow, which
// would otherwise settle on the first row with this key. Setting an equal text emits nothing,
// hence the direct call: with keys A, B, A and row 0 current, choosing row 2 leaves the text alone
// but moves the current row.
void LookupComboBox::Choose(int row) {
    if (row < 0 || row >= RowCount())
        return;
    HidePopup();
    m_chosenRow = row;
    const QString key = m_keys.at(row);
    if (m_edit->text() != key)
        m_edit->setText(key);
    else
        UpdateCurrentRow();
    emit rowChosen(row);
}

bool LookupComboBox::PopupKey(QKeyEvent* event) {
    // Arrow and Enter keys of the number pad carry the keypad modifier; it is masked out so that
    // they count as plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Alt with either arrow closes the list, so Alt+Down both opens and closes it.
        if (modifiers == Qt::AltModifier) {
            HidePopup();
            return true;
        }
        if (!plain)
            return false;
        MoveHighlight(event->key());
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!plain)
            return false;
        MoveHighlight(event->key());
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Plain Home and End move in the text.
        if (modifiers != Qt::ControlModifier)
            return false;
        MoveHighlight(event->key());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is used up here even when nothing is highlighted, so it closes the list without
        // also reaching the window.
        if (HighlightedRow() >= 0)
            Choose(HighlightedRow());
        else
            HidePopup();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_F4:
        HidePopup();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        HidePopup();
        return false; // the text box moves the focus on
    default:
        return false;
    }
}

// Painting, the text box's place and both size hints start from this one option, so they agree on
// the frame and the arrow. The arrow is drawn pressed while the list is open, which is why
// ShowPopup and PopupHidden call update().
void LookupComboBox::InitStyleOption(QStyleOptionComboBox* option) const {
    option->initFrom(this);
    option->editable = true;
    option->frame = true;
    option->subControls = QStyle::SC_All;
    if (IsPopupVisible()) {
        option->state |= QStyle::State_On | QStyle::State_Sunken;
        option->activeSubControls = QStyle::SC_ComboBoxArrow;
    }
}

void LookupComboBox::PlaceEdit() {
    QStyleOptionComboBox option;
    InitStyleOption(&option);
    m_edit->setGeometry(
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}

QSize LookupComboBox::sizeHint() const {
    QStyleOptionComboBox option;
    InitStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    // Room for 17 letters x: at 7 pixels each that is 119, to which the style adds the frame and
    // the arrow. The minimum size uses 4 letters, 28 pixels.
    const QSize contents(metrics.horizontalAdvance(QLatin1Char('x')) * 17,
                         std::max(metrics.height(), 14) + 2);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
}

QSize LookupComboBox::minimumSizeHint() const {
    QStyleOptionComboBox option;
    InitStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    const QSize contents(metrics.horizontalAdvance(QLatin1Char('x')) * 4, std::max(metrics.height(), 14) + 2);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
}

void LookupComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    InitStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
}

void LookupComboBox::resizeEvent(QResizeEvent*) {
    PlaceEdit();
}

// The text box covers the edit field, so the presses that arrive here are mostly those on the
// arrow and the frame. Other buttons are ignored and go on to the parent widget.
void LookupComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_edit->setFocus(Qt::MouseFocusReason);
    if (IsPopupVisible())
        HidePopup();
    else
        ShowPopup();
}

void LookupComboBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
        // The popup's row height comes from the box's font, and the place of the text box from the
        // style, so both are redone.
        m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        updateGeometry();
        PlaceEdit();
        break;
    case QEvent::EnabledChange:
        if (!isEnabled())
            HidePopup();
        break;
    default:
        break;
    }
}

// Handles the keys that open the list while the text box has the focus. Everything not used here
// falls through to the text box unchanged, among it Enter and Esc.
bool LookupComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool opens =
            (key->key() == Qt::Key_Down && (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier)) ||
            (key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier);
        if (!opens || IsPopupVisible())
            break;
        // Accepting the override makes Qt deliver the key as an ordinary press, which comes
        // through here again and opens the list.
        if (event->type() == QEvent::ShortcutOverride) {
            // These keys are the box's, not a shortcut of the window.
            event->accept();
            return true;
        }
        ShowPopup();
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The focus events go to the text box, so the surrounding box has to be told to redraw its
        // focus state.
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
