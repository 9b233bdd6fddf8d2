#pragma once

#include "app/BaseFrm.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The developer console: lists the database's tables with their CREATE statements and runs the SQL typed
// into it. A PRAGMA that would change a setting rather than read it, and statements that would attach
// files, load extensions or write the database elsewhere, are refused (see ExecConsoleSQL). The rows of a
// SELECT are shown in the result grid at the bottom, the number of rows returned or changed beside the time
// of the run. Ctrl+Enter in the SQL box runs it. Made once and kept: closing only hides it, and every time it
// is shown the table list is read anew.
class TfrmDeveloper : public TfrmBase {
    Q_OBJECT

public:
    explicit TfrmDeveloper(QWidget* parent = nullptr);
    ~TfrmDeveloper() override;

    // Reads the table names and definitions into the tree and the table grid. A failed query is reported
    // (by GetQuery) and leaves both empty.
    void LoadTableList();
    // Runs the whole text of the SQL box, as "执行" does.
    void Execute();

    QLabel* MessageLabel() const { return m_lblMsg; }
    QPushButton* RefreshButton() const { return m_btnRefresh; }
    QPushButton* CleanButton() const { return m_btnClean; }
    QPushButton* ExecuteButton() const { return m_btnExcute; }
    QPlainTextEdit* SqlBox() const { return m_mmSQL; }
    QTreeWidget* TableTree() const { return m_tv; }
    QTableWidget* TableGrid() const { return m_sg; }
    QTableView* ResultGrid() const { return m_sgResult; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ResultModel;

    void FormShow();
    void btnRefreshClick();
    void btnCleanClick();
    void btnExcuteClick();
    void tvClick(QTreeWidgetItem* item);
    void sgClick();
    // Replaces the SQL box's text as one edit, so that Ctrl+Z brings back what was typed.
    void ReplaceSqlText(const QString& text);

    QLabel* m_lblMsg = nullptr;
    QPushButton* m_btnRefresh = nullptr;
    QPushButton* m_btnClean = nullptr;
    QPushButton* m_btnExcute = nullptr;
    QPlainTextEdit* m_mmSQL = nullptr;
    QTreeWidget* m_tv = nullptr;
    QTableWidget* m_sg = nullptr;
    QTableView* m_sgResult = nullptr;
    ResultModel* m_resultModel = nullptr;
};
