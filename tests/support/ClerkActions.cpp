/*
 * Acts on grids, menus and input boxes the way a clerk would, by sending mouse, key and input
 * method events to the widgets. A row action turns a key into a record, the record into a point in
 * the tree's viewport, and clicks there. A menu action opens the menu, waits for the popup and
 * then follows a path of captions through it. The functions that return bool give false when the
 * target cannot be found or chosen, so a test should check the result.
 */
#include "support/ClerkActions.h"

#include "widgets/DataGridView.h"
#include "widgets/StringGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

namespace ClerkActions {

namespace {

// An empty field, or one for which the grid returns a negative column, falls back to the first
// visible column. A hidden column has no area on screen and could not be clicked.
QModelIndex IndexOf(const DataGridView* grid, int record, const QString& field) {
    int column = field.isEmpty() ? -1 : grid->ColumnOfField(field);
    if (column < 0) {
        const QList<int> visible = grid->VisibleColumnsInOrder();
        column = visible.isEmpty() ? 0 : visible.first();
    }
    return grid->Model()->IndexOfRecord(record, column);
}

// Compares captions without their mnemonic marks. A doubled && is a literal ampersand and is
// parked as \x01 before the single ones are removed: "&Save && Close" becomes "Save & Close".
// Removing the marks first would lose it. The first match wins, and no match gives null.
QAction* ActionByText(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        QString caption = action->text();
        caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        caption.remove(QLatin1Char('&'));
        caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
        if (caption == text)
            return action;
    }
    return nullptr;
}

} // namespace

void TypeText(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            // Chinese arrives from the input method as committed text, not as key presses.
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            // sendEvent delivers at once, so the event may live on the stack and the characters
            // arrive in the order of the text, even when mixed with key clicks.
            QApplication::sendEvent(box, &event);
        }
    }
}

int RecordOf(const DataGridView* grid, const QString& key) {
    return grid->RecordOfKey(key);
}

// The point is in viewport coordinates, so events for it must go to the viewport and not to the
// tree. A null point means there is no cell to click, and the callers test for that.
QPoint CellPoint(const DataGridView* grid, int record, const QString& field) {
    const QModelIndex index = IndexOf(grid, record, field);
    if (!index.isValid())
        return {};
    QTreeView* tree = grid->TreeView();
    // Scrolling has to come before visualRect, as the rectangle depends on the scroll position.
    tree->scrollTo(index);
    const QRect rect = tree->visualRect(index);
    return rect.isValid() ? rect.center() : QPoint();
}

void RightClick(QWidget* widget, const QPoint& point) {
    // As X11 delivers it: the press, the context menu request, then the release.
    QTest::mousePress(widget, Qt::RightButton, {}, point);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
    // sendEvent returns only when the handler does. A handler that ran its menu with exec() would
    // hold the test here until the menu closed.
    QApplication::sendEvent(widget, &menu);
    QTest::mouseRelease(widget, Qt::RightButton, {}, point);
    QApplication::processEvents();
}

bool ClickRow(DataGridView* grid, const QString& key, Qt::MouseButton button, const QString& field) {
    const QPoint point = CellPoint(grid, RecordOf(grid, key), field);
    if (point.isNull())
        return false;
    if (button == Qt::RightButton)
        RightClick(grid->TreeView()->viewport(), point);
    else
        QTest::mouseClick(grid->TreeView()->viewport(), button, {}, point);
    // Lets queued work caused by the click run, so that the caller sees its effect on return.
    QApplication::processEvents();
    return true;
}

bool ClickGridRow(StringGrid* grid, int column, const QString& text) {
    const int row = grid->RowOf(column, text);
    if (row < 0)
        return false;
    // The first visible column: the key column may be hidden.
    int visible = 0;
    // The text may be found in a hidden column while the click goes to a visible one: with column
    // 0 hidden, the loop stops at 1.
    while (visible < grid->columnCount() && grid->isColumnHidden(visible))
        ++visible;
    grid->scrollToItem(grid->item(row, visible));
    const QRect cell = grid->visualItemRect(grid->item(row, visible));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    return true;
}

bool DoubleClickRow(DataGridView* grid, const QString& key) {
    const QPoint point = CellPoint(grid, RecordOf(grid, key));
    if (point.isNull())
        return false;
    QWidget* viewport = grid->TreeView()->viewport();
    // A double click is a click followed by the double-click event, as the window system delivers it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    QApplication::processEvents();
    return true;
}

// Each step looks up the active popup again, so once a sub-menu is open the next caption is
// searched in it. A missing, disabled or hidden entry gives false and leaves the menu open for the
// caller to close. An empty path clicks nothing and gives true.
bool ChooseFromOpenMenu(const QStringList& path) {
    for (const QString& step : path) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        QAction* action = ActionByText(menu, step);
        if (!action || !action->isEnabled() || !action->isVisible())
            return false;
        const QPoint point = menu->actionGeometry(action).center();
        // Moving the pointer first makes the entry the menu's current one, as it would be under a
        // real mouse.
        QTest::mouseMove(menu, point);
        QTest::mouseClick(menu, Qt::LeftButton, {}, point);
        QApplication::processEvents();
        // A sub-menu opens under the pointer (after the menu's short delay).
        if (QMenu* sub = action->menu(); sub && !QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000))
            return false;
    }
    return true;
}

bool ChooseFromMenuBar(QMenuBar* bar, const QStringList& path) {
    if (path.isEmpty())
        return false;
    QAction* top = nullptr;
    for (QAction* action : bar->actions()) {
        // Compares the raw text, unlike ActionByText: a bar entry written as "&File" is found only
        // under "&File".
        if (action->text() == path.first())
            top = action;
    }
    if (!top || !top->isVisible() || !top->isEnabled())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000))
        return false;
    // The first caption has been used for the bar, so only the rest is looked up. With a path of
    // one caption the menu is opened and closed again, and the result is true.
    const bool chosen = ChooseFromOpenMenu(path.mid(1));
    // Closes popups one after the other, since a sub-menu lies on top of its parent. One left open
    // would take the input meant for the next action.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    return chosen;
}

bool ChooseFromMenuAt(DataGridView* grid, const QPoint& point, const QStringList& path) {
    RightClick(grid->TreeView()->viewport(), point);
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000))
        return false;
    const bool chosen = ChooseFromOpenMenu(path);
    // A menu left open (an item was missing) is closed, as Esc would.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    return chosen;
}

bool ChooseFromRowMenu(DataGridView* grid, const QString& key, const QStringList& path) {
    const QPoint point = CellPoint(grid, RecordOf(grid, key));
    // The null check comes first, so that nothing is clicked when the row has no cell on screen.
    return !point.isNull() && ChooseFromMenuAt(grid, point, path);
}

void PressKey(DataGridView* grid, Qt::Key key, int times) {
    QTreeView* tree = grid->TreeView();
    // Keys go to the tree itself, which handles the keyboard, whereas mouse events go to its
    // viewport.
    tree->setFocus();
    for (int i = 0; i < times; ++i)
        QTest::keyClick(tree, key);
    QApplication::processEvents();
}

void TypeSearch(DataGridView* grid, const QString& text) {
    QLineEdit* box = grid->SearchBox();
    box->setFocus();
    // The old text is removed with a key press and not with clear(), because QLineEdit emits
    // textEdited only for edits by the user. An empty text therefore just clears the search.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    TypeText(box, text);
    // The search runs as soon as the keys stop arriving.
    QTest::qWait(20);
    QApplication::processEvents();
}

QString Highlighted(const DataGridView* grid, const QString& field) {
    const int record = grid->FocusedRecord();
    // A negative record means that no row has the focus, and the result is then an empty string.
    return record >= 0 ? grid->Value(record, field) : QString();
}

// Joins columns 1 and 2 of each row as "first|second" and leaves out column 0, so a test can
// compare the whole grid with a list of strings.
QStringList RowTexts(const StringGrid* grid) {
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->Text(row, 1) + u'|' + grid->Text(row, 2);
    return texts;
}

} // namespace ClerkActions
