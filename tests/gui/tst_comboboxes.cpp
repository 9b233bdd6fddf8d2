/*
 * Runs Qt Test slots against the helpers that fill and set combo boxes from SQL, the multi-choice
 * and lookup boxes they work on, and the helper that opens a file or address with the desktop.
 * initTestCase builds one database and inserts kPupils; the tests then bind boxes to it and
 * compare rows, texts and signal counts with literals. A new ScriptedPrompt surrounds each run of
 * a test, so the messages counted there come from that run. Expected lookup rows are positions in
 * kPupils, so the order of that array, the insert order and the sorting by id must stay in step.
 */
#include "helpers/ADOHelper.h"
#include "helpers/BaseHelper.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "widgets/CheckComboBox.h"
#include "widgets/LookupComboBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Expected content of tb_Paytype, in ID order from 1. Nothing here inserts these rows, so
// TestDatabase has to provide them. Tests also use the positions as literals, for example 4 for
// 转账.
const QStringList kPaytypes = {"现金", "微信", "支付宝", "银行卡", "转账"};

// Pupils in id order; the rows of the lookup tests are their positions here.
struct Pupil {
    // UTF-8 literals; InsertPupils turns them into QString when it binds them.
    const char* grade;
    const char* name;
    const char* sex;
    const char* phone;
};
// The rows are picked for their clashes: Lily and lily (1 and 2) differ only in case, 王芳 stands at
// 5 and 6, 张小 begins both 0 and 3, and Linda shares "li" with the two Lilys. Moving a row breaks
// the expected numbers, and adding one breaks the literal row counts of 7, and of 2 for 小二班.
const Pupil kPupils[] = {
    {"小一班", "张小明", "男", "13800000001"}, {"小一班", "Lily", "女", "13800000002"},
    {"小二班", "lily", "女", "13800000003"},   {"小一班", "张小红", "女", "13800000004"},
    {"中一班", "Linda", "女", "13800000005"},  {"小二班", "王芳", "女", "13800000006"},
    {"大一班", "王芳", "女", "13800000007"},
};
// Sorting by id makes row numbers equal positions in kPupils, as the rows are inserted in that
// order.
const QString kPupilSql = QStringLiteral("select * from tb_Student order by id");
// The position in this list is the column number for GetLookupColumnValue: 0 is the name, 1 the
// class, 4 the father's phone.
const QString kPupilFields = QStringLiteral("StudentName;Grade;Sex;InDate;FatherPhone");
// Captions and widths pair with the fields by position, so a field added in the middle needs an
// entry at the same place in both lists.
const QStringList kPupilCaptions = {"姓名", "班级", "性别", "入园日期", "父亲电话"};
const QList<int> kPupilWidths = {100, 150, 100, 150, 150};

// Takes the base class, so it reads plain and multi-choice boxes alike. It returns the full item
// texts, not the short captions of a CheckComboBox.
QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items.append(box.itemText(i));
    return items;
}

// Keeps the order in which the messages were shown, which the failure tests rely on when they
// compare by position.
QStringList MessageTexts(const ScriptedPrompt& prompt) {
    QStringList texts;
    for (const ScriptedPrompt::Shown& shown : prompt.Messages())
        texts.append(shown.text);
    return texts;
}

// Types text into target: Latin letters as key presses, anything else as text committed by an input method,
// the way Chinese reaches a text box.
void Type(QWidget* target, const QString& text) {
    // Goes by UTF-16 units, so "张小" arrives as two commits. A character that needs two units would
    // be split, which none of the typed texts contains.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            // sendEvent delivers before it returns and takes no ownership, so an event on the
            // stack is enough.
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(target, &commit);
        }
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// rows for the slot named before the suffix, and init and cleanup run around every such row.
class TestComboBoxes : public QObject {
    Q_OBJECT

private slots:
    // One database for all tests: they only read it.
    void initTestCase() {
        // A failed check in this slot makes Qt Test leave out the test functions, so they can rely
        // on the database and the pupils being there.
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        // m_prompt does not exist until init runs, so a local prompt records what the inserts
        // might report.
        ScriptedPrompt prompt;
        QVERIFY(InsertPupils());
        QVERIFY(prompt.Messages().isEmpty());
    }
    void cleanupTestCase() { m_db.reset(); }
    // Runs for each data row too, so a message from one row cannot be counted in the next.
    void init() { m_prompt = std::make_unique<ScriptedPrompt>(); }
    // Releasing the prompt here, not by the next assignment in init, keeps two prompts from
    // existing at once: make_unique would build the new one before the old one is destroyed.
    void cleanup() { m_prompt.reset(); }

    void bindComboBoxFillsFromTableOrQuery() {
        QComboBox box;
        // Watches from before the first fill. The index goes from -1 to 0 during it, yet no change
        // may be signalled, so filling a form does not look like a choice by the user.
        QSignalSpy changes(&box, &QComboBox::currentIndexChanged);
        QCOMPARE(BindComboBox(QStringLiteral("tb_Paytype"), &box), 5);
        QCOMPARE(Items(box), kPaytypes);
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(changes.count(), 0);

        // Bound values, any letter case in the field name; a refill replaces the items.
        QCOMPARE(BindComboBox(&box, "select Name as Term from tb_Term where Name like ? order by ID", "term",
                              {QStringLiteral("%学期")}),
                 2);
        QCOMPARE(Items(box), QStringList({"春季学期", "秋季学期"}));
        QCOMPARE(box.currentIndex(), 0);

        // A query without rows counts as a success: it returns 0 and empties the box. A failed
        // query also returns 0 but leaves the old items, as bindComboBoxFailureKeepsItems checks.
        QCOMPARE(BindComboBox(&box, "select Name from tb_Term where ID < 0", "Name"), 0);
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.currentIndex(), -1);

        // Windows that refill their boxes by table name may hand over a multi-choice box.
        CheckComboBox checkBox;
        QCOMPARE(BindComboBox(QStringLiteral("tb_Paytype"), &checkBox), 5);
        QCOMPARE(Items(checkBox), kPaytypes);
        // Reads something a plain combo box does not have, to show that the rows became full
        // entries of the multi-choice box. An item added without a short caption uses its own
        // text.
        QCOMPARE(checkBox.ShortCaption(4), QStringLiteral("转账"));
        QVERIFY(checkBox.CheckedItems().isEmpty());
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void bindComboBoxKeepsLongListsInOrder() {
        // The recursive query makes v1 to v450 without needing a table of that size.
        const QString sql = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                           "where i < 450) select 'v' || i as Name from n order by i");
        QComboBox box;
        QCOMPARE(BindComboBox(&box, sql, "Name"), 450);
        QCOMPARE(box.count(), 450);
        // Looks at both ends and at the neighbours on each side of 200 and 400. Item i holds
        // v(i+1), so index 199 must read v200 and index 200 must read v201.
        for (const int i : {0, 199, 200, 399, 400, 449})
            QCOMPARE(box.itemText(i), QStringLiteral("v%1").arg(i + 1));
        QCOMPARE(box.currentIndex(), 0);
    }

    void bindComboBoxFailureKeepsItems_data() {
        QTest::addColumn<bool>("multiChoice");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("reports");
        // A broken query is reported twice, first by GetQuery and then by the caller. With a
        // missing field the query itself succeeds, so only BindComboBox reports.
        const QStringList both = {"【方法】GetQuery", "【方法】BindComboBox"};
        const QStringList own = {"【方法】BindComboBox"};
        // Gives four rows, both failures for both kinds of box; the row after the loop adds a
        // fifth.
        for (const bool multi : {false, true}) {
            const char* kind = multi ? "multi-choice" : "plain";
            QTest::addRow("%s, broken sql", kind) << multi << "select Name from tb_Nowhere"
                                                  << "Name" << both;
            QTest::addRow("%s, missing field", kind) << multi << "select Name from tb_Paytype"
                                                     << "Title" << own;
        }
        // The multi-choice box accepts a bare table name in place of SQL, so an unknown table is
        // one more way to fail there.
        QTest::newRow("multi-choice, missing table") << true << "tb_Nowhere"
                                                     << "Name" << both;
    }
    void bindComboBoxFailureKeepsItems() {
        QFETCH(bool, multiChoice);
        QFETCH(QString, sql);
        QFETCH(QString, field);
        QFETCH(QStringList, reports);

        int answer = -1;
        QStringList itemsAfter;
        // Each branch passes a pointer of the box's own type, so the call is resolved for that
        // type. The results are copied out because the box ends with its branch.
        if (multiChoice) {
            CheckComboBox box;
            box.AddItem("甲");
            box.AddItem("乙");
            // The tick sits on the second item, so both a lost tick and a tick moved to the first
            // item would show.
            box.SetChecked(1, true);
            answer = BindComboBox(&box, sql, field);
            itemsAfter = Items(box);
            QCOMPARE(box.CheckedText(), QStringLiteral("乙"));
        } else {
            QComboBox box;
            box.addItems({"甲", "乙"});
            // Adding items already makes index 0 current, so a reset to the first item could be
            // seen only from another index.
            box.setCurrentIndex(1);
            answer = BindComboBox(&box, sql, field);
            itemsAfter = Items(box);
            QCOMPARE(box.currentIndex(), 1);
        }
        QCOMPARE(answer, 0);
        QCOMPARE(itemsAfter, QStringList({"甲", "乙"}));

        const QStringList texts = MessageTexts(*m_prompt);
        // QCOMPARE leaves the function when it fails, so the sizes must agree before the loop
        // reads texts by index.
        QCOMPARE(texts.size(), reports.size());
        for (int i = 0; i < reports.size(); ++i)
            QVERIFY2(texts.at(i).startsWith(reports.at(i)), qPrintable(texts.at(i)));
        // The total was compared above, so an equal count of errors means that no message was of
        // another kind.
        QCOMPARE(m_prompt->Count(UiPrompt::Kind::Error), reports.size());
    }

    void bindCheckComboBoxTakesTableOrSql_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("table") << "tb_Paytype" << kPaytypes;
        // Blanks around a table name are dropped before it is looked up.
        QTest::newRow("table, blanks around") << "  tb_Paytype " << kPaytypes;
        // IDs start at 1, so 2 and 4 are the second and fourth entries of kPaytypes.
        QTest::newRow("sql") << "select Name from tb_Paytype where ID in (2, 4) order by ID"
                             << QStringList({"微信", "银行卡"});
    }
    void bindCheckComboBoxTakesTableOrSql() {
        QFETCH(QString, source);
        QFETCH(QStringList, items);
        CheckComboBox box;
        // The old ticked item must vanish with its tick. If the tick were kept by position, the
        // new item 0 would come up ticked.
        box.AddItem("旧项目");
        box.SetChecked(0, true);
        // Created after SetChecked, so that the tick made as preparation is not counted.
        QSignalSpy changes(&box, &CheckComboBox::checkedChanged);

        QCOMPARE(BindComboBox(&box, source, "Name"), items.size());
        QCOMPARE(Items(box), items);
        for (int i = 0; i < box.Count(); ++i) {
            QCOMPARE(box.ShortCaption(i), items.at(i));
            QVERIFY(!box.IsChecked(i));
        }
        // With nothing ticked the box displays this prompt, while CheckedText stays empty.
        QCOMPARE(box.DisplayText(), QStringLiteral("请选择"));
        // Binding is silent even though it removed a ticked item.
        QCOMPARE(changes.count(), 0);
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void setComboBoxSelectsByExactText_data() {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        // Holding the cases in a table lets the same eight run for a list-only and an editable
        // box, sixteen rows in all.
        struct Case {
            const char* name;
            QStringList items;
            QString text;
            int index;
        };
        // 微信 stands twice, so an exact match has to give the first, index 1. Cash and cash differ
        // only in case, so "cash" has to pass over index 3 and give 4.
        const QStringList names = {"现金", "微信", "微信", "Cash", "cash"};
        // Text that matches nothing falls back to item 0, but empty text clears the selection to
        // -1 unless an item is itself empty. An empty box stays at -1 either way.
        const Case cases[] = {
            {"exact match", names, "微信", 1},
            {"letter case counts", names, "cash", 4},
            {"trailing blank: first item", names, "微信 ", 0},
            {"unknown text: first item", names, "信用卡", 0},
            {"empty text: nothing", names, "", -1},
            {"empty text matches an empty item", {"现金", "", "微信"}, "", 1},
            {"empty box, some text", {}, "现金", -1},
            {"empty box, empty text", {}, "", -1},
        };
        for (const bool editable : {false, true}) {
            for (const Case& c : cases) {
                QTest::addRow("%s, %s", editable ? "editable" : "list only", c.name)
                    << editable << c.items << c.text << c.index;
            }
        }
    }
    void setComboBoxSelectsByExactText() {
        QFETCH(bool, editable);
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QFETCH(int, index);
        QComboBox box;
        box.setEditable(editable);
        box.addItems(items);
        // Starts at the last item, so falling back to item 0 is a visible move. For an empty list
        // the sum gives -1, which is the index such a box has already.
        box.setCurrentIndex(int(items.size()) - 1);
        const int before = box.currentIndex();
        QSignalSpy changes(&box, &QComboBox::currentIndexChanged);

        SetComboBox(&box, text);
        QCOMPARE(box.currentIndex(), index);
        // Matters most for an editable box, whose text could otherwise outlive the cleared
        // selection. The condition also keeps -1 away from items.at.
        QCOMPARE(box.currentText(), index < 0 ? QString() : items.at(index));
        // "cash" picks index 4, where the box already stands, so no signal may come; a real move
        // gives exactly one.
        QCOMPARE(changes.count(), index == before ? 0 : 1);
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    void setCheckComboBoxTicksContainedNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("shown");
        // The numbers are positions in kPaytypes. An item is ticked when its name occurs anywhere
        // in the text.
        QTest::newRow("two names") << "现金、微信" << QList<int>{0, 1} << "现金、微信";
        QTest::newRow("item order, not text order") << "转账、现金" << QList<int>{0, 4} << "现金、转账";
        // 微信支付 contains 微信, so item 1 is ticked; 支付宝 does not occur in the text and stays off.
        QTest::newRow("inside a longer name") << "微信支付、现金" << QList<int>{0, 1} << "现金、微信";
        QTest::newRow("no separator needed") << "银行卡转账" << QList<int>{3, 4} << "银行卡、转账";
        // The test begins with item 2 ticked, so this row ends where it began and expects no
        // signal.
        QTest::newRow("kept tick") << "支付宝" << QList<int>{2} << "支付宝";
        QTest::newRow("unknown name") << "信用卡" << QList<int>{} << "请选择";
        QTest::newRow("empty text") << "" << QList<int>{} << "请选择";
    }
    void setCheckComboBoxTicksContainedNames() {
        QFETCH(QString, text);
        QFETCH(QList<int>, ticked);
        QFETCH(QString, shown);
        CheckComboBox box;
        for (const QString& name : kPaytypes)
            box.AddItem(name);
        // This tick has to go whenever the text does not name 支付宝, so the old ticks are replaced,
        // not added to.
        box.SetChecked(2, true);
        const QList<int> before = box.CheckedItems();
        QSignalSpy changes(&box, &CheckComboBox::checkedChanged);

        SetCheckComboBox(&box, text);
        QCOMPARE(box.CheckedItems(), ticked);
        QCOMPARE(box.DisplayText(), shown);
        // The two texts part when nothing is ticked: the display shows its prompt, and the value
        // is empty.
        QCOMPARE(box.CheckedText(), ticked.isEmpty() ? QString() : shown);
        // One signal covers the whole update. "转账、现金" changes three items, 0, 2 and 4, and still
        // counts once.
        QCOMPARE(changes.count(), ticked == before ? 0 : 1);
    }

    void checkComboBoxStaysOpenWhileTicking() {
        QWidget window;
        auto* box = new CheckComboBox(&window);
        box->AddItem("现金");
        // The second argument is the short caption, which the closed box displays in place of the
        // longer item text.
        box->AddItem("微信支付", "微信");
        box->AddItem("支付宝");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy changes(box, &CheckComboBox::checkedChanged);

        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* list = box->view();
        // The list may need a turn of the event loop to appear, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(list->isVisible());
        // Item views receive mouse events on their viewport, and visualRect is given in that
        // viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QVERIFY(list->isVisible());
        QVERIFY(box->IsChecked(1));
        QCOMPARE(box->DisplayText(), QStringLiteral("微信"));

        // Space toggles the current item, so row 0 has to be made current first.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(list->isVisible());
        // 微信 was ticked first but comes second, as the text follows item order and not the order
        // of ticking.
        QCOMPARE(box->DisplayText(), QStringLiteral("现金、微信"));

        // A second click on the same item takes its tick away again.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QCOMPARE(box->CheckedItems(), QList<int>{0});
        // One signal for each toggle: item 1 on, item 0 on, item 1 off.
        QCOMPARE(changes.count(), 3);

        // Every closing key keeps the ticks as they are.
        const QPair<Qt::Key, Qt::KeyboardModifiers> closers[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                                 {Qt::Key_Return, Qt::NoModifier},
                                                                 {Qt::Key_F4, Qt::NoModifier},
                                                                 {Qt::Key_Up, Qt::AltModifier}};
        // Each round opens the list with F4 on the box and sends the closing key to the open list.
        // F4 is among the closers, so the same key works both ways.
        for (const auto& [key, modifiers] : closers) {
            QTest::keyClick(box, Qt::Key_F4);
            QTRY_VERIFY(list->isVisible());
            QTest::keyClick(list, key, modifiers);
            QTRY_VERIFY2(!list->isVisible(), qPrintable(QKeySequence(key | modifiers).toString()));
        }
        QCOMPARE(box->CheckedText(), QStringLiteral("现金"));
        QCOMPARE(changes.count(), 3);
    }

    // The click that opens the list never ticks: the list may open under the pointer, and the button is then
    // let go over an item (the window system hands that release to the open list).
    void checkComboBoxOpeningClickTicksNothing() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new CheckComboBox(&window);
        layout->addWidget(box);
        for (const QString& name : kPaytypes)
            box->AddItem(name);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Set before the spy exists. The tick shows both mistakes: an added tick and a lost one
        // would each change the list {2}.
        box->SetChecked(2, true);
        QSignalSpy changes(box, &CheckComboBox::checkedChanged);
        QAbstractItemView* list = box->view();

        // Repeats the opening, because a later round starts from a list that has been shown and
        // closed before.
        for (int round = 0; round < 3; ++round) {
            const QPoint pointer = box->rect().center();
            // A press without its release, since the release is sent to the list further down.
            QTest::mousePress(box, Qt::LeftButton, {}, pointer);
            QTRY_VERIFY(list->isVisible());
            // Carries the same screen point from the box's coordinates to those of the list, as if
            // the mouse had not moved.
            const QPoint release = list->viewport()->mapFromGlobal(box->mapToGlobal(pointer));
            // Without an item under the pointer the release would hit nothing, and the test would
            // pass without proving anything.
            QVERIFY2(list->indexAt(release).isValid(), "the list opens under the pointer");
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, release);
            QVERIFY(list->isVisible());
            QCOMPARE(box->CheckedItems(), QList<int>{2});
            QTest::keyClick(list, Qt::Key_Escape);
            QTRY_VERIFY(!list->isVisible());
        }
        QCOMPARE(changes.count(), 0);

        // A whole click on an item ticks it; a press dragged off to another item ticks nothing.
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(list->isVisible());
        // The positions are taken while the list is open and laid out.
        const QPoint first = list->visualRect(list->model()->index(0, 0)).center();
        const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
        QCOMPARE(box->CheckedItems(), QList<int>({0, 2}));
        // Press and release have to fall on the same item to count as a click. Here item 0 keeps
        // its tick and item 1 gets none.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, first);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(box->CheckedItems(), QList<int>({0, 2}));
        // The one signal belongs to the whole click on item 0.
        QCOMPARE(changes.count(), 1);
    }

    void lookupCurrentRowFollowsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("values");
        // The values follow the order of kPupilFields. The date is the same for all pupils, since
        // InsertPupils writes it as a constant.
        QTest::newRow("name") << "张小红" << 3
                              << QStringList({"张小红", "小一班", "女", "2023-09-01", "13800000004"});
        QTest::newRow("Latin name") << "Lily" << 1
                                    << QStringList({"Lily", "小一班", "女", "2023-09-01", "13800000002"});
        QTest::newRow("same name, other case")
            << "lily" << 2 << QStringList({"lily", "小二班", "女", "2023-09-01", "13800000003"});
        QTest::newRow("twice the same name: the first")
            << "王芳" << 5 << QStringList({"王芳", "小二班", "女", "2023-09-01", "13800000006"});
        // A current row needs the exact text. The search in lookupSearchesWhileTyping ignores
        // case, so there a similar text would still highlight a row.
        QTest::newRow("case differs from every row") << "LILY" << -1 << QStringList({"", "", "", "", ""});
        QTest::newRow("only the beginning") << "张小" << -1 << QStringList({"", "", "", "", ""});
        QTest::newRow("trailing blank") << "张小红 " << -1 << QStringList({"", "", "", "", ""});
        QTest::newRow("empty") << "" << -1 << QStringList({"", "", "", "", ""});
    }
    void lookupCurrentRowFollowsText() {
        QFETCH(QString, text);
        QFETCH(int, row);
        QFETCH(QStringList, values);
        LookupComboBox box;
        QVERIFY(
            BindLookupComboBox(&box, kPupilSql, kPupilFields, kPupilCaptions, kPupilWidths, "StudentName"));
        QCOMPARE(box.RowCount(), int(std::size(kPupils)));

        box.SetText(text);
        // The box keeps free text as it was given, blanks included, even when no row belongs to
        // it.
        QCOMPARE(box.Text(), text);
        QCOMPARE(box.CurrentRow(), row);
        for (int column = 0; column < values.size(); ++column)
            QCOMPARE(GetLookupColumnValue(&box, column), values.at(column));
        // One past the last column, and then -1: both give an empty string even while a row is
        // current.
        QCOMPARE(GetLookupColumnValue(&box, values.size()), QString());
        QCOMPARE(GetLookupColumnValue(&box, -1), QString());
    }

    void lookupShowsColumnsWithCaptionsAndWidths() {
        LookupComboBox box;
        // Blanks around field names and the empty entry between the two semicolons are dropped,
        // which leaves three fields. The third has no caption and no width, so it shows its field
        // name and gets 100. Without a key the first field is used.
        QVERIFY(BindLookupComboBox(&box, kPupilSql, " StudentName ; Grade;;Sex ", {"姓名", "班级"}, {120},
                                   QString()));
        QCOMPARE(box.ListFields(), QStringList({"StudentName", "Grade", "Sex"}));
        QCOMPARE(box.KeyField(), QStringLiteral("StudentName"));
        QHeaderView* header = box.PopupView()->horizontalHeader();
        QCOMPARE(header->count(), 3);
        const QStringList captions = {"姓名", "班级", "Sex"};
        const QList<int> widths = {120, 100, 100};
        // Each column as wide as its caption and its widest value need, never wider than it was given.
        const QFontMetrics metrics = box.PopupView()->fontMetrics();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(box.PopupView()->model()->headerData(i, Qt::Horizontal).toString(), captions.at(i));
            QVERIFY2(header->sectionSize(i) <= widths.at(i),
                     qPrintable(QString::number(header->sectionSize(i))));
            for (int row = 0; row < box.RowCount(); ++row) {
                const QString value = box.PopupView()->model()->index(row, i).data().toString();
                // A value wider than the limit may be cut, so the section needs only the smaller
                // of the two. With a limit of 120, a value 90 wide needs 90 and one 200 wide needs
                // 120.
                QVERIFY(header->sectionSize(i) >= std::min(widths.at(i), metrics.horizontalAdvance(value)));
            }
        }

        // Any field can be the key.
        QVERIFY(
            BindLookupComboBox(&box, kPupilSql, kPupilFields, kPupilCaptions, kPupilWidths, "FatherPhone"));
        // The key decides which field the text is compared with; the column numbers stay those of
        // the field list, so column 0 is still the name.
        box.SetText("13800000005");
        QCOMPARE(box.CurrentRow(), 4);
        QCOMPARE(GetLookupColumnValue(&box, 0), QStringLiteral("Linda"));
    }

    void lookupListTakesColumnWidthsAndKeepsTheUsersSizes() {
        QWidget window;
        auto* box = new LookupComboBox(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(BindLookupComboBox(box, kPupilSql, "StudentName;Grade;Sex", {}, {120, 150, 80}));
        QTableView* view = box->PopupView();
        QHeaderView* header = view->horizontalHeader();
        // The top-level window around the table, which is what the user resizes.
        QWidget* popup = view->window();

        // All columns fit side by side, each no wider than it was given, nothing stretched.
        box->ShowPopup();
        const int fitted = header->length();
        // 350 is the sum of the three given widths, 120 + 150 + 80.
        QVERIFY2(fitted <= 350, qPrintable(QString::number(fitted)));
        QVERIFY(view->viewport()->width() >= fitted);
        QVERIFY(!view->horizontalScrollBar()->isVisible());

        // The user widens a column and the list; opening again with the same columns keeps both.
        header->resizeSection(0, 200);
        popup->resize(popup->width() + 80, popup->height() + 40);
        // Read back after the resize, so the later comparison uses the size the window really
        // took.
        const QSize userSize = popup->size();
        box->HidePopup();
        QVERIFY(BindLookupComboBox(box, kPupilSql, "StudentName;Grade;Sex", {}, {120, 150, 80}));
        box->ShowPopup();
        QCOMPARE(popup->size(), userSize);
        QCOMPARE(header->sectionSize(0), 200);
        box->HidePopup();

        // Other columns start again from their contents.
        QVERIFY(BindLookupComboBox(box, kPupilSql, "StudentName;Sex", {}, {120, 80}));
        box->ShowPopup();
        QVERIFY(header->sectionSize(0) <= 120);
        QVERIFY(popup->size() != userSize);
    }

    // The open list has room for ten rows at least; cut to the screen's width, it scrolls sideways below its
    // rows rather than over them.
    void lookupListShowsTenRowsAtLeast() {
        QWidget window;
        auto* box = new LookupComboBox(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* view = box->PopupView();
        const int rowHeight = view->verticalHeader()->defaultSectionSize();

        QVERIFY(BindLookupComboBox(box, kPupilSql, "StudentName;Grade;Sex", {}, {120, 150, 80}));
        box->ShowPopup();
        QCOMPARE(box->RowCount(), 7);
        // Measured on the viewport, which leaves out the header and the scroll bar. Only seven
        // rows are bound, so the height cannot come from the row count alone.
        QVERIFY2(view->viewport()->height() >= 10 * rowHeight,
                 qPrintable(QString::number(view->viewport()->height())));
        box->HidePopup();

        // The receipt editor's pupil columns, up to 1500 wide together. With short values the list is only as
        // wide as they are; with long ones in every column it is cut to the screen and scrolls sideways.
        const QString fields =
            QStringLiteral("StudentName;Grade;Sex;InDate;FatherPhone;MotherPhone;Weixin;QQ;Address");
        const QList<int> widths = {100, 150, 100, 150, 150, 150, 150, 150, 400};
        QVERIFY(BindLookupComboBox(box, "select * from tb_Student", fields, {}, widths));
        box->ShowPopup();
        QWidget* popup = view->window();
        const int screenWidth = box->screen()->availableGeometry().width();
        // The cut can be seen only on a screen narrower than the 1500 of all columns; on a wider
        // one the test fails here.
        QVERIFY(screenWidth < 1500);
        QVERIFY2(popup->width() < 700, qPrintable(QString::number(popup->width())));
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        box->HidePopup();
        // Sixty wide letters, meant to push each column they fill to its limit.
        const QString longText(60, QLatin1Char('W'));
        // Eight placeholders take eight copies of the text. StudentName is left out, so tests that
        // run later still find the first pupil by name.
        QVERIFY(
            ExecSQL("update tb_Student set Grade = ?, Sex = ?, InDate = ?, FatherPhone = ?, MotherPhone = ?, "
                    "Weixin = ?, QQ = ?, Address = ? where id = (select min(id) from tb_Student)",
                    SqlParams(8, longText)));
        // Bound again so that the rows include the updated pupil.
        QVERIFY(BindLookupComboBox(box, "select * from tb_Student", fields, {}, widths));
        box->ShowPopup();
        // Column 8 is Address, whose long text would need more than the 400 it is given.
        QCOMPARE(box->PopupView()->horizontalHeader()->sectionSize(8), 400);
        QCOMPARE(popup->width(), screenWidth);
        QVERIFY(view->horizontalScrollBar()->isVisible());
        // Measured again with the scroll bar showing, which must not take its height from the ten
        // rows.
        QVERIFY2(view->viewport()->height() >= 10 * rowHeight,
                 qPrintable(QString::number(view->viewport()->height())));
        box->HidePopup();
    }

    void lookupSearchesWhileTyping_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("highlighted");
        QTest::addColumn<int>("current");
        for (const bool open : {false, true}) {
            const char* state = open ? "list open" : "list closed";
            // Typing has two results. The highlight goes to the first row that begins with the
            // text in any case, so "li" gives 1, ahead of lily and Linda. The current row needs an
            // exact match, so it stays -1.
            QTest::addRow("%s, lower case finds first Lily", state) << open << "li" << 1 << -1;
            QTest::addRow("%s, upper case", state) << open << "LIN" << 4 << -1;
            // An exact match goes before the first match in any case: "lily" also fits Lily at row
            // 1, but row 2 is taken.
            QTest::addRow("%s, exact other case", state) << open << "lily" << 2 << 2;
            QTest::addRow("%s, Chinese beginning", state) << open << "张小" << 0 << -1;
            QTest::addRow("%s, Chinese whole", state) << open << "张小红" << 3 << 3;
            QTest::addRow("%s, not in the list", state) << open << "新同学" << -1 << -1;
        }
    }
    void lookupSearchesWhileTyping() {
        QFETCH(bool, open);
        QFETCH(QString, typed);
        QFETCH(int, highlighted);
        QFETCH(int, current);
        QWidget window;
        auto* box = new LookupComboBox(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(
            BindLookupComboBox(box, kPupilSql, kPupilFields, kPupilCaptions, kPupilWidths, "StudentName"));

        QWidget* target = box->LineEdit();
        if (open) {
            box->ShowPopup();
            QVERIFY(box->IsPopupVisible());
            // While the list is open the keys reach its window, which has to pass the typing on to
            // the text of the box.
            target = box->PopupView()->window();
        }
        Type(target, typed);
        QCOMPARE(box->Text(), typed);
        QCOMPARE(box->HighlightedRow(), highlighted);
        QCOMPARE(box->CurrentRow(), current);
        // Typing neither opens a closed list nor closes an open one.
        QCOMPARE(box->IsPopupVisible(), open);

        // Opening the list shows the match.
        box->ShowPopup();
        // With the list closed the match was found unseen and must survive the opening. With it
        // open, this call must leave the highlight alone.
        QCOMPARE(box->HighlightedRow(), highlighted);
    }

    void lookupSearchScrollsInLongList() {
        // Makes Pupil1 to Pupil3000 in order, so Pupil2999 stands at row 2998.
        const QString sql =
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                           "where i < 3000) select 'Pupil' || i as Name, i as No from n order by i");
        QWidget window;
        auto* box = new LookupComboBox(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(BindLookupComboBox(box, sql, "Name;No", {"姓名", "学号"}, {100, 60}));
        box->ShowPopup();
        Type(box->PopupView()->window(), "pupil2999");
        QCOMPARE(box->HighlightedRow(), 2998);
        QTableView* view = box->PopupView();
        // The row must have been scrolled into view, as highlighting it out of sight would not
        // help the user.
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->model()->index(2998, 0))));
        // The typed text has a small p, so it is no exact match until Return takes the highlighted
        // row and its spelling.
        QCOMPARE(box->CurrentRow(), -1);
        QTest::keyClick(view->window(), Qt::Key_Return);
        QCOMPARE(box->Text(), QStringLiteral("Pupil2999"));
        QCOMPARE(GetLookupColumnValue(box, 1), QStringLiteral("2999"));
    }

    void lookupChoosesRowWithKeyboard() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new LookupComboBox(&window);
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // As the receipt editor does: the rows are bound afresh each time the list opens.
        QString grade;
        // The box is never bound outside this handler, so the row counts below show that the
        // signal comes early enough for the new rows to be in the opened list.
        connect(box, &LookupComboBox::aboutToShowPopup, box, [&] {
            const QString sql = grade.isEmpty()
                                    ? kPupilSql
                                    : QStringLiteral("select * from tb_Student where Grade = ? order by id");
            BindLookupComboBox(box, sql, kPupilFields, kPupilCaptions, kPupilWidths, "StudentName",
                               grade.isEmpty() ? SqlParams() : SqlParams{grade});
        });
        QSignalSpy chosen(box, &LookupComboBox::rowChosen);
        QSignalSpy texts(box, &LookupComboBox::textChanged);
        QWidget* popup = box->PopupView()->window();

        // On a closed list Down only opens it. The highlight starts at -1 because the text is
        // empty, so the next two presses reach rows 0 and 1.
        QTest::keyClick(box->LineEdit(), Qt::Key_Down);
        QVERIFY(box->IsPopupVisible());
        QCOMPARE(box->RowCount(), int(std::size(kPupils)));
        QCOMPARE(box->HighlightedRow(), -1);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(box->HighlightedRow(), 1);
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(!box->IsPopupVisible());
        QCOMPARE(box->Text(), QStringLiteral("Lily"));
        QCOMPARE(box->CurrentRow(), 1);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 1);
        // Text and row change together, but the text changes just once, from empty to Lily.
        QCOMPARE(texts.count(), 1);

        // Of two pupils with the same name the first is current, until the second is chosen: the text stays,
        // the row changes.
        grade.clear();
        box->SetText("王芳");
        QCOMPARE(box->CurrentRow(), 5);
        // Created after SetText, so the move to row 5 is not counted.
        QSignalSpy rows(box, &LookupComboBox::currentRowChanged);
        texts.clear();
        QTest::keyClick(box->LineEdit(), Qt::Key_F4);
        QVERIFY(box->IsPopupVisible());
        QCOMPARE(box->HighlightedRow(), 5);
        QTest::keyClick(popup, Qt::Key_Down);
        // Enter on the keypad chooses just as Return does.
        QTest::keyClick(popup, Qt::Key_Enter);
        QCOMPARE(box->Text(), QStringLiteral("王芳"));
        QCOMPARE(box->CurrentRow(), 6);
        QCOMPARE(GetLookupColumnValue(box, 1), QStringLiteral("大一班"));
        // Opening with F4 bound the rows again, yet only the choice is signalled: a rebind that
        // ends on the same row is no change.
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.at(0).at(0).toInt(), 6);
        QCOMPARE(texts.count(), 0);
        QCOMPARE(chosen.count(), 2);
        // Opening the list binds the rows afresh; the chosen pupil stays the current one.
        box->ShowPopup();
        // The text alone would lead back to row 5, the first 王芳, so the box has to remember more
        // than its text across a rebind.
        QCOMPARE(box->CurrentRow(), 6);
        QCOMPARE(box->HighlightedRow(), 6);
        box->HidePopup();
        QCOMPARE(rows.count(), 1);

        // Esc closes without choosing; typed text that no pupil has stays.
        grade = QStringLiteral("小二班");
        QTest::keyClick(box->LineEdit(), Qt::Key_Down, Qt::AltModifier);
        // Only lily and the first 王芳 are in this class, so row numbers now count within the
        // filtered rows.
        QCOMPARE(box->RowCount(), 2);
        // The letter is added to the 王芳 already in the box, and the result fits no pupil.
        Type(popup, "x");
        QTest::keyClick(popup, Qt::Key_Escape);
        QVERIFY(!box->IsPopupVisible());
        QCOMPARE(box->Text(), QStringLiteral("王芳x"));
        QCOMPARE(box->CurrentRow(), -1);
        QCOMPARE(GetLookupColumnValue(box, 0), QString());
        QCOMPARE(chosen.count(), 2);

        // A click on a row chooses it.
        box->ShowPopup();
        QTableView* view = box->PopupView();
        // Clicks in column 1, the class. Any cell of this row stands for the whole row, and the
        // text still comes from the key field.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 1)).center());
        QVERIFY(!box->IsPopupVisible());
        QCOMPARE(box->Text(), QStringLiteral("lily"));
        QCOMPARE(GetLookupColumnValue(box, 1), QStringLiteral("小二班"));
        QCOMPARE(chosen.count(), 3);
    }

    void lookupTabLeavesAndEnterGoesToTheWindow() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new LookupComboBox(&window);
        // Created after the box, so it follows it in the tab order.
        auto* next = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, not just a visible one.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(BindLookupComboBox(box, kPupilSql, kPupilFields, kPupilCaptions, kPupilWidths));
        box->setFocus();
        // Focus given to the box lands in its line edit, where typing is handled.
        QVERIFY(box->LineEdit()->hasFocus());

        // With the list closed, Enter is not the box's: a dialog's default button gets it.
        QSignalSpy returns(box->LineEdit(), &QLineEdit::returnPressed);
        // Built by hand because the accepted flag must be read after delivery. A key event starts
        // out accepted, so a cleared flag means that the box passed it on.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box->LineEdit(), &enter);
        QCOMPARE(returns.count(), 1);
        QVERIFY(!enter.isAccepted());

        // Tab with the list open closes it, keeps the typed text and moves on.
        box->ShowPopup();
        // "Li" highlights Lily, but Tab must not take the highlighted row as Return would.
        Type(box->PopupView()->window(), "Li");
        QTest::keyClick(box->PopupView()->window(), Qt::Key_Tab);
        QVERIFY(!box->IsPopupVisible());
        QCOMPARE(box->Text(), QStringLiteral("Li"));
        QTRY_VERIFY(next->hasFocus());
    }

    void lookupFailureLeavesBoxUnbound_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("report");
        // An empty key means the first list field, and an empty report means that no message is
        // expected.
        QTest::newRow("missing list field") << kPupilSql << "StudentName;Nickname"
                                            << ""
                                            << "";
        QTest::newRow("missing key field") << kPupilSql << "StudentName;Grade"
                                           << "PupilNo"
                                           << "";
        // Nothing is left once blanks and empty entries are dropped, and a list without columns
        // cannot be bound.
        QTest::newRow("no list fields") << kPupilSql << " ; "
                                        << ""
                                        << "";
        QTest::newRow("broken sql") << "select * from tb_Pupils" << kPupilFields << ""
                                    << "【方法】GetQuery";
    }
    void lookupFailureLeavesBoxUnbound() {
        QFETCH(QString, sql);
        QFETCH(QString, fields);
        QFETCH(QString, key);
        QFETCH(QString, report);
        LookupComboBox box;
        // A working binding comes first, so that the failed one has rows and a current pupil to
        // clear.
        QVERIFY(BindLookupComboBox(&box, kPupilSql, kPupilFields, kPupilCaptions, kPupilWidths));
        box.SetText("张小明");
        QCOMPARE(box.CurrentRow(), 0);

        QVERIFY(!BindLookupComboBox(&box, sql, fields, kPupilCaptions, kPupilWidths, key));
        // A failed bind drops the old rows, unlike BindComboBox, which keeps its items. The text
        // stays, but without rows it has no current row and no column values.
        QVERIFY(!box.IsBound());
        QCOMPARE(box.RowCount(), 0);
        QCOMPARE(box.PopupView()->model()->columnCount(), 0);
        QCOMPARE(box.Text(), QStringLiteral("张小明"));
        QCOMPARE(box.CurrentRow(), -1);
        QCOMPARE(GetLookupColumnValue(&box, 0), QString());
        if (report.isEmpty()) {
            QVERIFY(m_prompt->Messages().isEmpty());
        } else {
            QVERIFY2(m_prompt->OnlyMessage().startsWith(report), qPrintable(m_prompt->OnlyMessage()));
        }
    }

    void openWithShellGoesToTheDesktop() {
        const QStringList targets = {m_db->DataPath("Data/学生信息（导出日期2019-03-01）.xls"), m_db->Path(),
                                     "https://example.com/help"};
        for (const QString& target : targets)
            OpenWithShell(target);
        // The targets must arrive unchanged and in the order of the calls.
        QCOMPARE(m_prompt->Opened(), targets);
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // Where no program takes the target (no file manager, browser or program for the file is set up), the
    // clerk is told so, with the place to open by hand.
    void openWithShellSaysWhereWhenNothingOpens_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("start");
        QTest::newRow("file") << "file"
                              << "无法打开文件“学生信息.xls”";
        QTest::newRow("folder") << "folder"
                                << "无法打开文件夹";
        QTest::newRow("web address") << "web"
                                     << "无法打开网页";
    }
    void openWithShellSaysWhereWhenNothingOpens() {
        QFETCH(QString, kind);
        QFETCH(QString, start);
        QString target = QStringLiteral("https://example.com/help");
        if (kind == "file") {
            target = m_db->DataPath("Data/学生信息.xls");
            QFile file(target);
            // Opening for writing creates an empty file in the Data folder, so the target exists
            // as a file. It is closed when the block ends.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "folder") {
            target = m_db->DataPath("Data");
        }
        // Holds for this prompt only; init builds another one for the next row.
        m_prompt->SetOpenSucceeds(false);
        QVERIFY(!OpenWithShell(target));
        // The attempt is recorded although it fails, which shows that the desktop was asked before
        // the message appeared.
        QCOMPARE(m_prompt->Opened(), QStringList{target});
        QCOMPARE(m_prompt->Messages().size(), 1);
        QCOMPARE(m_prompt->Messages().first().caption, QStringLiteral("提示"));
        const QString text = m_prompt->Messages().first().text;
        QVERIFY2(text.startsWith(start), qPrintable(text));
        QVERIFY2(text.endsWith(QDir::toNativeSeparators(target)), qPrintable(text));
    }

private:
    // Returns false at the first failed insert and leaves the check to initTestCase, because
    // QVERIFY returns without a value and so does not fit in a function returning bool.
    static bool InsertPupils() {
        for (const Pupil& p : kPupils) {
            // The four values follow the column list, with the date written into the SQL.
            // lookupCurrentRowFollowsText expects that same date for each pupil.
            if (!ExecSQL("insert into tb_Student (Grade, StudentName, Sex, InDate, FatherPhone) "
                         "values (?, ?, ?, '2023-09-01', ?)",
                         {QString::fromUtf8(p.grade), QString::fromUtf8(p.name), QString::fromUtf8(p.sex),
                          QString::fromUtf8(p.phone)}))
                return false;
        }
        return true;
    }

    // Lives from initTestCase to cleanupTestCase, across all tests, while m_prompt is replaced for
    // each run.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

// Creates the QApplication that widgets need before it runs the tests. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestComboBoxes)
#include "tst_comboboxes.moc"
