#pragma once

#include "app/BaseFrm.h"
#include "app/DeveloperFrm.h"
#include "helpers/MaintenancePassword.h"

#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "更改界面文字": every interface text of tb_Translate in one grid, with its default text (原文字) and the
// text in use (新文字), which the clerk changes; the changes are written by "保存" (or Ctrl+S) and shown by
// the windows when they are next built or shown. A row whose texts differ is drawn in red; a double-click on
// the default text (or the row number) puts it back as the text in use, one on the template column copies
// what a template prints for that text. The hidden switch "同时修改原文字" (shown by a double-click on the
// small label beside it) lets the default texts be changed too. The other small label is the door to the
// developer console, opened with the maintenance password of the day. The grid is read anew every time the
// window is shown; closing it with changes not saved asks first.
class TfrmTranslate : public TfrmBase {
    Q_OBJECT

public:
    // The grid's columns.
    enum Column { ColNumber, ColField, ColTemplate, ColOldText, ColNewText, ColumnCount };

    explicit TfrmTranslate(QWidget* parent = nullptr);

    // Reads the texts into the grid, one row per text column of the table.
    void LoadTexts();
    // "保存": writes the rows that were changed since they were read; true when every one was written.
    bool btnSaveClick();
    // Changes not saved yet.
    bool IsModified() const;
    // The developer console, once it was opened.
    TfrmDeveloper* Developer() const { return m_developer; }

    QLabel* Label1 = nullptr;
    QCheckBox* chkModifyOldText = nullptr;
    QLabel* lblEditOldText = nullptr;
    QLabel* lblDeveloper = nullptr;
    QTableWidget* sg = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnSave = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sgDblClickCell(int row, int column);
    void lblEditOldTextDblClick();
    void lblDeveloperDblClick();
    void chkModifyOldTextClick();
    // Column 3 editable exactly while "同时修改原文字" is ticked.
    void UpdateEditableColumns();
    // Red rows: the text in use differs from the default text.
    void MarkRow(int row);
    // Enter: the next cell that can be edited, along the row and then on the next rows.
    void MoveToNextCell();
    QString CellText(int row, int column) const;
    // A cell is open for typing.
    bool IsEditingCell() const;
    // The row differs from what was read: its text in use, or its default text (trimmed) while the default
    // texts are being changed too.
    bool RowChanged(int row) const;

    struct LoadedRow {
        QString defaultText;
        QString textInUse;
    };
    QList<LoadedRow> m_loaded; // per grid row, as read or last written
    MaintenancePasswordGate m_gate;
    QPointer<TfrmDeveloper> m_developer;
};
