#include "widgets/CheckComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kShortCaptionRole = Qt::UserRole + 1;

// Rows of the open list tall enough for the tick box and the caption with some air, easy to hit.
class TickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 10));
        return size;
    }
};

} // namespace

CheckComboBox::CheckComboBox(QWidget* parent) : QComboBox(parent) {
    setPlaceholderText(QStringLiteral("请选择"));
    // view() makes the popup and its container, which filter the list's events to close the popup on a
    // click. Filters installed later run first, so ours sees the clicks before the container does.
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    UseTickDelegate();
}

void CheckComboBox::UseTickDelegate() {
    if (m_delegate && itemDelegate() == m_delegate)
        return;
    m_delegate = new TickDelegate(this);
    setItemDelegate(m_delegate);
}

void CheckComboBox::Clear() {
    const bool hadTicks = !CheckedItems().isEmpty();
    clear();
    if (hadTicks)
        TicksChanged();
    else
        update();
}

void CheckComboBox::AddItem(const QString& caption, const QString& shortCaption) {
    addItem(caption);
    const int index = count() - 1;
    setItemData(index, shortCaption.isEmpty() ? caption : shortCaption, kShortCaptionRole);
    setItemData(index, int(Qt::Unchecked), Qt::CheckStateRole);
}

QString CheckComboBox::Caption(int index) const {
    return itemText(index);
}

QString CheckComboBox::ShortCaption(int index) const {
    return itemData(index, kShortCaptionRole).toString();
}

bool CheckComboBox::IsChecked(int index) const {
    return itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckComboBox::SetChecked(int index, bool checked) {
    if (StoreChecked(index, checked))
        TicksChanged();
}

QList<int> CheckComboBox::CheckedItems() const {
    QList<int> indexes;
    for (int i = 0; i < count(); ++i) {
        if (IsChecked(i))
            indexes.append(i);
    }
    return indexes;
}

void CheckComboBox::SetCheckedItems(const QList<int>& indexes) {
    bool changed = false;
    for (int i = 0; i < count(); ++i)
        changed = StoreChecked(i, indexes.contains(i)) || changed;
    if (changed)
        TicksChanged();
}

QString CheckComboBox::CheckedText() const {
    QStringList parts;
    for (int i = 0; i < count(); ++i) {
        if (IsChecked(i))
            parts.append(ShortCaption(i));
    }
    return parts.join(QStringLiteral("、"));
}

QString CheckComboBox::DisplayText() const {
    const QString text = CheckedText();
    return text.isEmpty() ? placeholderText() : text;
}

bool CheckComboBox::StoreChecked(int index, bool checked) {
    if (index < 0 || index >= count() || IsChecked(index) == checked)
        return false;
    setItemData(index, int(checked ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
    return true;
}

void CheckComboBox::TicksChanged() {
    // The closed box may cut a long text short; the tooltip shows it whole.
    setToolTip(CheckedText());
    update();
    emit checkedChanged();
}

void CheckComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentIcon = QIcon();
    const QString text = CheckedText();
    if (text.isEmpty()) {
        option.currentText = placeholderText();
        const QBrush grey = option.palette.placeholderText();
        option.palette.setBrush(QPalette::ButtonText, grey);
        option.palette.setBrush(QPalette::Text, grey);
    } else {
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(text, Qt::ElideRight, field.width());
    }
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CheckComboBox::keyPressEvent(QKeyEvent* event) {
    // The closed box has no current item to step through: the arrow keys and typing do not change anything,
    // Enter and Esc go on to the window.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plainOrAlt = modifiers == Qt::NoModifier || modifiers == Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_F4:
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (plainOrAlt) {
            showPopup();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    event->ignore();
}

void CheckComboBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void CheckComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        UseTickDelegate();
}

void CheckComboBox::showPopup() {
    m_pressedRow = -1;
    QComboBox::showPopup();
}

bool CheckComboBox::eventFilter(QObject* watched, QEvent* event) {
    QAbstractItemView* list = view();
    if (watched == list->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressedRow = list->indexAt(mouse->position().toPoint()).row();
    }
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // Only a whole click inside the list ticks: the release of the click that opened the list (which may
        // land on an item when the list opens under the pointer) and a press dragged to another item do not.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = list->indexAt(mouse->position().toPoint());
        const bool pressedHere = index.isValid() && index.row() == m_pressedRow;
        if (mouse->button() == Qt::LeftButton) {
            if (pressedHere && (index.flags() & Qt::ItemIsEnabled))
                SetChecked(index.row(), !IsChecked(index.row()));
            m_pressedRow = -1;
        }
        return true; // the popup stays open
    }
    if (watched == list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) && modifiers == Qt::NoModifier) {
            const QModelIndex index = list->currentIndex();
            if (index.isValid())
                SetChecked(index.row(), !IsChecked(index.row()));
            return true;
        }
        // The closing keys are handled here, the same in every style, and leave the current index alone.
        const bool closes =
            ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && modifiers == Qt::AltModifier) ||
            ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape ||
              key->key() == Qt::Key_F4) &&
             modifiers == Qt::NoModifier);
        if (closes) {
            hidePopup();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
