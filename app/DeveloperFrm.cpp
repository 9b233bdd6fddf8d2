/*
 * Builds the console window and moves text between its four panes. Each time the program shows the
 * window, one query fills the tree and the table grid; picking a name in the tree selects the grid
 * row with the same first cell, and clicking a grid row puts its second cell into the SQL box.
 * Execute hands the box's text to ExecConsoleSQL and moves the fetched rows into ResultModel, from
 * which the result grid reads directly. The table list query must therefore give the table name as
 * its first column and the statement as its second.
 */
#include "app/DeveloperFrm.h"

#include "db/DatabaseSession.h"
#include "db/ResultSet.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/DateFormats.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Starting sizes in pixels. The user can drag the splitters and the column borders afterwards.
constexpr int kSqlBoxHeight = 150;
constexpr int kTreeWidth = 150;
constexpr int kTableRowHeight = 30;
constexpr int kFirstColumnWidth = 200;
constexpr int kOtherColumnWidth = 150;
// Upper limit applied once after each run, when the columns have been fitted to their contents; a
// narrower column keeps its fitted width.
constexpr int kResultColumnMaxWidth = 300;
// A cell shows at most this many characters; its tool tip shows the whole text up to kTipLength.
constexpr qsizetype kShownLength = 500;
constexpr qsizetype kTipLength = 4000;

// A cell's text on one line: line breaks and runs of blanks become single blanks, and a very long text is
// cut, so that a CREATE statement or a memo reads from its start in a row of one line.
QString OneLine(const QString& text) {
    // Cutting comes first, so that a huge text costs no more than kShownLength characters of work
    // per paint. The result can be shorter than the limit: "a", a line break, two blanks and "b"
    // become "a b".
    return text.left(kShownLength).simplified();
}

// Decides whether a tool tip is worth showing. A text of exactly 500 characters without a line
// break gets none, one of 501 does; runs of blanks that OneLine has shortened do not count.
bool IsMultiLineOrLong(const QString& text) {
    return text.size() > kShownLength || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Draws the table grid's cells on one line (the item keeps the whole text).
class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills option->text from the item, so it has to run before the text is
    // shortened. Only the painted copy changes, which is why sgClick still gets the complete
    // statement from the item.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = OneLine(option->text);
    }
};

} // namespace

// The rows of the last statement run in the console, read straight from the fetched result (large results
// are not copied), columns by position so that equal field names (a join's two "Id") stay apart.
class TfrmDeveloper::ResultModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes over the result; the caller must not read its own object afterwards. The swap has to
    // stay between the two reset calls, because the view keeps row and column counts and indexes
    // that the new result makes invalid.
    void SetResult(ResultSet&& result) {
        beginResetModel();
        m_result = std::move(result);
        endResetModel();
    }

    // A table has no child rows, so a valid parent has to give 0; the same holds for the columns.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_result.RecordCount();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_result.FieldCount();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const int row = index.row();
        const int field = index.column();
        // The type is asked for each cell, not for each column, so one column can mix numbers,
        // text and NULL and still have each cell drawn rightly.
        const ResultSet::Type type = m_result.TypeAt(row, field);
        switch (role) {
        case Qt::DisplayRole:
            if (type == ResultSet::Type::Null)
                return QStringLiteral("NULL");
            // Binary content is shown only by its size in bytes, never as text.
            if (type == ResultSet::Type::Blob)
                return QStringLiteral("BLOB（%1 字节）").arg(m_result.RawCell(row, field).bytes.size());
            return OneLine(m_result.Text(row, field));
        case Qt::ToolTipRole:
            // Numbers, NULL and BLOB cells get no tip, since the cell already says everything it
            // can.
            if (type == ResultSet::Type::Text) {
                const QString text = m_result.Text(row, field);
                if (IsMultiLineOrLong(text))
                    return text.left(kTipLength);
            }
            return {};
        case Qt::TextAlignmentRole:
            // Numbers stand at the right so that their digits line up; all other cells, NULL
            // included, stand at the left.
            if (type == ResultSet::Type::Integer || type == ResultSet::Type::Real)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // The paler colour tells a real NULL from a text that happens to read "NULL", and a
            // BLOB's size note from stored text.
            if (type == ResultSet::Type::Null || type == ResultSet::Type::Blob)
                return QPalette().brush(QPalette::PlaceholderText);
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // Column titles are the field names as fetched, repeated names included; rows are numbered
        // from 1 although the model counts from 0.
        if (orientation == Qt::Horizontal)
            return m_result.FieldName(section);
        return section + 1;
    }

private:
    ResultSet m_result;
};

// Only builds, arranges and connects the widgets. No table list is read here; that waits for
// showEvent.
TfrmDeveloper::TfrmDeveloper(QWidget* parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("frmDeveloper"));
    setWindowTitle(QStringLiteral("开发者维护"));

    auto* lblCaption = new QLabel(QStringLiteral("提示："), this);
    m_lblMsg = new QLabel(this);
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    m_lblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_btnRefresh = new QPushButton(QStringLiteral("刷新"), this);
    m_btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    m_btnClean = new QPushButton(QStringLiteral("清空"), this);
    m_btnClean->setObjectName(QStringLiteral("btnClean"));
    m_btnExcute = new QPushButton(QStringLiteral("执行"), this);
    m_btnExcute->setObjectName(QStringLiteral("btnExcute"));
    m_btnExcute->setToolTip(QStringLiteral("执行上面输入的 SQL（Ctrl+Enter）"));
    // Enter in the tree or a grid must not run the SQL box.
    for (QPushButton* button : {m_btnRefresh, m_btnClean, m_btnExcute})
        button->setAutoDefault(false);

    m_mmSQL = new QPlainTextEdit(this);
    m_mmSQL->setObjectName(QStringLiteral("mmSQL"));
    m_mmSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_mmSQL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_mmSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box instead of typing a tab character; otherwise the tab order set below
    // would end here.
    m_mmSQL->setTabChangesFocus(true);
    // The box would handle Ctrl+Enter itself, so eventFilter has to see its keys first.
    m_mmSQL->installEventFilter(this);

    m_tv = new QTreeWidget(this);
    m_tv->setObjectName(QStringLiteral("tv"));
    m_tv->setHeaderHidden(true);
    m_tv->setRootIsDecorated(false);
    m_tv->setItemsExpandable(false);
    m_tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tv->setColumnCount(1);

    m_sg = new QTableWidget(this);
    m_sg->setObjectName(QStringLiteral("sg"));
    // A view does not take ownership of its delegate, so the grid is passed as the parent that
    // deletes it.
    m_sg->setItemDelegate(new OneLineDelegate(m_sg));
    m_sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sg->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sg->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sg->setWordWrap(false);
    m_sg->verticalHeader()->setVisible(false);
    m_sg->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Allows a row to be dragged almost shut; the Interactive mode above also lets one be pulled
    // open.
    m_sg->verticalHeader()->setMinimumSectionSize(1);
    m_sg->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
    m_sg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_sg->horizontalHeader()->setStretchLastSection(false);
    m_sg->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // setModel does not take ownership either; the window as parent deletes the model.
    m_resultModel = new ResultModel(this);
    m_sgResult = new QTableView(this);
    m_sgResult->setObjectName(QStringLiteral("sgResult"));
    m_sgResult->setModel(m_resultModel);
    m_sgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sgResult->setWordWrap(false);
    m_sgResult->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sgResult->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* tableSplitter = new QSplitter(Qt::Horizontal, this);
    tableSplitter->setChildrenCollapsible(false);
    tableSplitter->addWidget(m_tv);
    tableSplitter->addWidget(m_sg);
    tableSplitter->setStretchFactor(0, 0);
    tableSplitter->setStretchFactor(1, 1);
    // 1003 is the window's starting width set below, which leaves 853 pixels for the grid.
    tableSplitter->setSizes({kTreeWidth, 1003 - kTreeWidth});

    // The SQL box keeps its height when the window grows; the table list and the results share the rest.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_mmSQL);
    splitter->addWidget(tableSplitter);
    splitter->addWidget(m_sgResult);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 1);
    splitter->setSizes({kSqlBoxHeight, 220, 220});

    auto* top = new QHBoxLayout;
    top->addWidget(lblCaption);
    top->addWidget(m_lblMsg, 1);
    top->addWidget(m_btnRefresh);
    top->addWidget(m_btnClean);
    top->addWidget(m_btnExcute);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    setTabOrder(m_btnRefresh, m_btnClean);
    setTabOrder(m_btnClean, m_btnExcute);
    setTabOrder(m_btnExcute, m_mmSQL);
    setTabOrder(m_mmSQL, m_tv);
    setTabOrder(m_tv, m_sg);
    setTabOrder(m_sg, m_sgResult);
    m_mmSQL->setFocus();

    resize(1003, 674);

    connect(m_btnRefresh, &QPushButton::clicked, this, &TfrmDeveloper::btnRefreshClick);
    connect(m_btnClean, &QPushButton::clicked, this, &TfrmDeveloper::btnCleanClick);
    connect(m_btnExcute, &QPushButton::clicked, this, &TfrmDeveloper::btnExcuteClick);
    // Needed beside currentItemChanged: clicking the item that is already current changes nothing
    // in the tree, yet must bring the grid back to its row. A click on another item runs tvClick
    // twice, with the same result.
    connect(m_tv, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { tvClick(item); });
    // Moving through the tree with the keyboard follows along in the grid as a click does.
    connect(m_tv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { tvClick(item); });
    connect(m_sg, &QTableWidget::cellClicked, this, &TfrmDeveloper::sgClick);
}

TfrmDeveloper::~TfrmDeveloper() = default;

void TfrmDeveloper::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // Not when the window only comes back from being minimised.
    if (!event->spontaneous())
        FormShow();
}

bool TfrmDeveloper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mmSQL && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The Enter key of the number pad carries KeypadModifier, which is masked out here. Ctrl
        // with either Enter therefore counts, while Ctrl+Shift+Enter does not.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            btnExcuteClick();
            // Swallows the key, so that it is not also handled as typing in the SQL box.
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmDeveloper::FormShow() {
    LoadTableList();
}

void TfrmDeveloper::LoadTableList() {
    m_tv->clear();
    // Removes the rows but not the columns, so after a failed query the headings of the last
    // successful load remain.
    m_sg->clearContents();
    m_sg->setRowCount(0);

    // One query fills both lists (a failure is reported once).
    ResultSet query;
    if (!GetQuery(query, DatabaseSession::Dialect().TableListSql()))
        return;

    for (query.First(); !query.Eof(); query.Next())
        m_tv->addTopLevelItem(new QTreeWidgetItem(QStringList{query.AsString(QStringLiteral("name"))}));

    const int fields = query.FieldCount();
    // The column count has to be set first, because heading labels are given only to columns that
    // exist.
    m_sg->setColumnCount(fields);
    m_sg->setHorizontalHeaderLabels(query.FieldNames());
    for (int c = 0; c < fields; ++c)
        m_sg->setColumnWidth(c, c == 0 ? kFirstColumnWidth : kOtherColumnWidth);

    // Rows of a named table are painted highlighted, a row without a name plain.
    const QBrush highlighted = palette().brush(QPalette::ToolTipBase);
    const QBrush plain = palette().brush(QPalette::Window);
    m_sg->setRowCount(query.RecordCount());
    for (int r = 0; r < query.RecordCount(); ++r) {
        const QBrush& background = query.Text(r, 0).trimmed().isEmpty() ? plain : highlighted;
        for (int c = 0; c < fields; ++c) {
            // The item holds the uncut text: tvClick compares it and sgClick copies it. The grid
            // owns the item once it is set.
            auto* item = new QTableWidgetItem(query.Text(r, c));
            item->setBackground(background);
            m_sg->setItem(r, c, item);
        }
    }
}

// Runs the text, builds the message, then fills the grid. A failed run still shows its time, but
// no counts, and empties the result grid.
void TfrmDeveloper::Execute() {
    ResultSet rows;
    qint64 changes = 0;
    const bool ok = ExecConsoleSQL(m_mmSQL->toPlainText(), &rows, &changes);

    QString message = QStringLiteral("执行结束 ") + TimeText(AppEnvironment::Now().time());
    if (ok) {
        if (rows.IsOpen())
            message += QStringLiteral("  返回 %1 行").arg(rows.RecordCount());
        // An open result with 3 rows and no changes reports only the 3 rows; without a result the
        // changes are reported even when they are 0; an open result with changes reports both.
        if (!rows.IsOpen() || changes > 0)
            message += QStringLiteral("  影响 %1 行").arg(changes);
    }
    // Moves the rows away, so the message above must have read the row count before this line.
    m_resultModel->SetResult(ok ? std::move(rows) : ResultSet());
    m_sgResult->resizeColumnsToContents();
    for (int c = 0; c < m_resultModel->columnCount({}); ++c) {
        if (m_sgResult->columnWidth(c) > kResultColumnMaxWidth)
            m_sgResult->setColumnWidth(c, kResultColumnMaxWidth);
    }
    m_lblMsg->setText(message);
}

void TfrmDeveloper::btnRefreshClick() {
    LoadTableList();
}

void TfrmDeveloper::btnCleanClick() {
    ReplaceSqlText(QString());
}

void TfrmDeveloper::btnExcuteClick() {
    Execute();
}

// Selects the first grid row whose first cell equals the item's text exactly; without a match the
// selection stays. Selecting by code sends no cellClicked, so browsing the tree never overwrites
// the SQL box.
void TfrmDeveloper::tvClick(QTreeWidgetItem* item) {
    // The tree reports a null item when it no longer has a current one, for instance after being
    // cleared.
    if (!item)
        return;
    const QString name = item->text(0);
    for (int r = 0; r < m_sg->rowCount(); ++r) {
        const QTableWidgetItem* cell = m_sg->item(r, 0);
        if (cell && cell->text() == name) {
            m_sg->setCurrentCell(r, 0);
            m_sg->scrollToItem(cell);
            return;
        }
    }
}

// Whichever column was clicked, the second cell of the current row is taken. A list with a single
// column has no such cell and leaves the SQL box alone.
void TfrmDeveloper::sgClick() {
    const int row = m_sg->currentRow();
    const QTableWidgetItem* cell = row >= 0 ? m_sg->item(row, 1) : nullptr;
    if (cell)
        ReplaceSqlText(cell->text());
}

// Inserting over a selection of the whole document keeps the undo history, which setPlainText
// would discard. The caret ends up behind the inserted text.
void TfrmDeveloper::ReplaceSqlText(const QString& text) {
    QTextCursor cursor(m_mmSQL->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    m_mmSQL->setTextCursor(cursor);
}
