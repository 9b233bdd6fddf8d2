#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>

class DataGridView;
class StringGrid;
class QMenu;
class QMenuBar;
class QWidget;

// What a clerk does with the mouse and the keyboard, for window tests: the events go through the real
// widgets (press, release, context menu), so whatever the program does in between is exercised too.
namespace ClerkActions {

// The centre of a record's cell in the grid's row area (the viewport), in its coordinates; the column is the
// one bound to field, or the first visible one. A null point when the record is not shown.
QPoint CellPoint(const DataGridView* grid, int record, const QString& field = QString());
// The record shown with this value in the grid's key field, -1 when none.
int RecordOf(const DataGridView* grid, const QString& key);

// A right click as the window system delivers it: press, context menu request, release.
void RightClick(QWidget* widget, const QPoint& point);
// A click with button on the record's cell (record found by key).
bool ClickRow(DataGridView* grid, const QString& key, Qt::MouseButton button = Qt::LeftButton,
              const QString& field = QString());
bool DoubleClickRow(DataGridView* grid, const QString& key);
// A left click on the row of a plain grid that shows text in column; false when no row shows it.
bool ClickGridRow(StringGrid* grid, int column, const QString& text);
// A right click on the row, then the menu path chosen with the mouse ({"修改单据状态为", "作废"}). False when
// the row, the menu or an item is missing or disabled.
bool ChooseFromRowMenu(DataGridView* grid, const QString& key, const QStringList& path);
// The same with a right click at a point of the row area (e.g. below the last row, or in an empty grid).
bool ChooseFromMenuAt(DataGridView* grid, const QPoint& point, const QStringList& path);
// Opens the menu of the menu bar captioned path's first step with a click and chooses the rest with the mouse
// ({"帮助", "操作日志"}). False when an item is missing, hidden or disabled.
bool ChooseFromMenuBar(QMenuBar* bar, const QStringList& path);
// Chooses path in the popup menu that is open now (opened by a right click or a button).
bool ChooseFromOpenMenu(const QStringList& path);
// Keys into the grid's row area (arrow keys, Home, End, PageDown ...).
void PressKey(DataGridView* grid, Qt::Key key, int times = 1);
// Types text into a box as a clerk does: ASCII as key presses, Chinese as the input method commits it.
void TypeText(QWidget* box, const QString& text);
// Types text into the grid's search box after clearing it, and lets the search run.
void TypeSearch(DataGridView* grid, const QString& text);
// The value of field in the highlighted row ("" when none).
QString Highlighted(const DataGridView* grid, const QString& field);
// What a clerk reads in a string grid's rows: the texts of columns 1 and 2 as "first|second", one per row.
QStringList RowTexts(const StringGrid* grid);

} // namespace ClerkActions
