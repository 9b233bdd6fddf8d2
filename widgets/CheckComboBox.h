#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>

class QAbstractItemDelegate;

// A drop-down whose items carry tick boxes (payment methods, for example). Each item has a caption, shown in
// the list, and a short caption, shown in the closed box for the ticked items: the short captions of the
// ticked items in item order joined by "、", or the greyed placeholder text ("请选择") when nothing is
// ticked.
//
// The list stays open while the user ticks: a click on an item or Space toggles the item under the mouse or
// the highlighted one. Opening the list never changes a tick, also when it opens under the pointer and the
// opening click is let go over an item. Alt+Down, F4, Space or Down opens the list; Esc, Enter, Alt+Up, F4 or
// a click outside closes it. The box's current index means nothing here and is not shown; read the ticks
// instead.
//
// checkedChanged() is emitted once for every change of the ticks, whether the user made it or the code (a
// call that ticks several items at once emits once); calls that change nothing emit nothing.
class CheckComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CheckComboBox(QWidget* parent = nullptr);

    // Removes every item (emits checkedChanged when an item was ticked).
    void Clear();
    // Adds an unticked item; an empty short caption stands for the caption.
    void AddItem(const QString& caption, const QString& shortCaption = QString());
    int Count() const { return count(); }
    QString Caption(int index) const;
    QString ShortCaption(int index) const;

    bool IsChecked(int index) const;
    void SetChecked(int index, bool checked);
    // The indexes of the ticked items, ascending.
    QList<int> CheckedItems() const;
    // Ticks exactly the given items and unticks the others (indexes out of range are ignored).
    void SetCheckedItems(const QList<int>& indexes);

    // The short captions of the ticked items joined by "、"; empty when nothing is ticked.
    QString CheckedText() const;
    // What the closed box shows: CheckedText(), or the placeholder text when nothing is ticked.
    QString DisplayText() const;

    void showPopup() override;

signals:
    void checkedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The popup draws the ticks with a plain item delegate; the box's own delegates (which differ by style)
    // would toggle items themselves or draw the current item as the only choice.
    void UseTickDelegate();
    // Sets the tick of one item without signalling; true when it changed.
    bool StoreChecked(int index, bool checked);
    void TicksChanged();

    QPointer<QAbstractItemDelegate> m_delegate;
    int m_pressedRow = -1; // the item a left button went down on in the open list, or -1
};
