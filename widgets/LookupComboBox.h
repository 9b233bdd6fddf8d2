#pragma once

#include "db/ResultSet.h"

#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QStyleOptionComboBox;
class QTableView;
class LookupModel;
class LookupPopup;

// An editable drop-down over the rows of a query (the pupil list of the receipt editor). The closed box is a
// text box with a drop-down arrow; the open list is a table of the bound rows showing some of their fields,
// each under a caption, as wide as the caption and the widest value need but never wider than the width given
// for it. The list is as wide as its columns together (at least as wide as
// the box, at most as wide as the screen, scrolling sideways then) and has room for ten rows at least and
// twelve at most (it scrolls when there are more). The user may resize it and its columns; the size the user
// gives it is kept while the columns stay the same.
//
// Each row has a key: the value of its key field. The text is free: typing never changes what was typed,
// even when no row has that key. While the user types, the current row (below), or else the first row whose
// key begins with the text (letter case ignored), is highlighted and scrolled into view. Choosing a row (a
// click on it, or Enter on the highlighted row) puts its key into the text and makes it the current row.
//
// The current row is the row the text stands for: the chosen row while the text is still its key, otherwise
// the first row whose key equals the text exactly (letter case and blanks count), otherwise none (-1). A
// chosen row that shares its key with other rows stays current through a new binding that brings back a row
// with the same values.
//
// Keys: Alt+Down, F4 or Down opens the list (aboutToShowPopup() is emitted first, so that the owner can bind
// fresh rows); with the list open, Up, Down, Page Up and Page Down move the highlight, Enter chooses, Esc,
// Alt+Up or F4 closes without choosing, Tab closes and moves on; everything else goes on editing the text.
// With the list closed, Enter and Esc go on to the window.
class LookupComboBox : public QWidget {
    Q_OBJECT

public:
    explicit LookupComboBox(QWidget* parent = nullptr);
    ~LookupComboBox() override;

    // Binds the rows (the box keeps them), showing listFields as columns with the captions and the widest
    // widths given in the same order (a missing caption shows the field name, a missing width is 100).
    // keyField may be any field of the rows; empty means the first list field. False, and the box left
    // unbound, when there are no list fields or a list field or the key field is not among the rows' fields.
    // The text stays as it was.
    bool Bind(ResultSet&& rows, const QStringList& listFields, const QStringList& captions,
              const QList<int>& widths, const QString& keyField);
    // No rows, no columns; the text stays.
    void Unbind();
    bool IsBound() const;

    int RowCount() const;
    int ColumnCount() const;
    QStringList ListFields() const { return m_listFields; }
    QString KeyField() const { return m_keyField; }
    QString KeyValue(int row) const;
    // The value of list field `column` in `row` as text; empty when either is out of range.
    QString ColumnValue(int row, int column) const;
    const ResultSet& Rows() const { return m_rows; }

    QString Text() const;
    // Sets the text; the current row follows it. No search runs and the list neither opens nor closes.
    void SetText(const QString& text);
    int CurrentRow() const { return m_currentRow; }
    // The row the list highlights (the last search's match or the row the user moved to), or -1.
    int HighlightedRow() const;

    void ShowPopup();
    void HidePopup();
    bool IsPopupVisible() const;

    QLineEdit* LineEdit() const { return m_edit; }
    QTableView* PopupView() const { return m_view; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Any change of the text: typed, chosen or set by code. CurrentRow() already answers for the new text.
    void textChanged(const QString& text);
    // The current row changed, also without a change of the text (another row with the same key was chosen,
    // or new rows were bound).
    void currentRowChanged(int row);
    // The user chose a row in the list (also the one that was current already).
    void rowChosen(int row);
    // The list is about to open.
    void aboutToShowPopup();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class LookupPopup;

    void InitStyleOption(QStyleOptionComboBox* option) const;
    QList<int> FittedWidths(const ResultSet& rows, const QList<int>& fieldIndexes,
                            const QStringList& captions, const QList<int>& widths) const;
    void PlaceEdit();
    void OnTextChanged(const QString& text);
    void OnTextEdited(const QString& text);
    void UpdateCurrentRow();
    int FindPrefix(const QString& text) const;
    QStringList RowValues(int row) const;
    void Highlight(int row);
    void MoveHighlight(int key);
    void Choose(int row);
    // Keys that reach the open list; false when they are not the list's and should edit the text.
    bool PopupKey(QKeyEvent* event);
    void PopupHidden();
    QSize PopupSize() const;
    void PlacePopup(const QSize& size);

    ResultSet m_rows;
    QStringList m_listFields;
    QString m_keyField;
    QList<int> m_widths;
    QStringList m_captions;
    QStringList m_keys;             // the key of every row
    QStringList m_foldedKeys;       // the same, case-folded, for the search
    QHash<QString, int> m_firstRow; // key -> first row with that key
    int m_chosenRow = -1;
    int m_currentRow = -1;

    QLineEdit* m_edit = nullptr;
    LookupPopup* m_popup = nullptr;
    QTableView* m_view = nullptr;
    LookupModel* m_model = nullptr;
    QSize m_userPopupSize;           // the size the user last gave the list, while the columns stay the same
    bool m_userColumnWidths = false; // the user has resized a column (kept while the columns stay the same)
    bool m_sizingColumns = false;    // the box itself is setting the column widths
    QSize m_shownPopupSize;
};
