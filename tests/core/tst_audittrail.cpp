/*
 * Runs each audited change of the program against a test database and compares the audit log and
 * the data tables with what the change should leave behind. The changes sit in one table of named
 * functions, and the data-driven tests pick them by name: Prepare sets up what a change needs, Run
 * makes it, Lines reads the log and Tables takes a text copy of the data. Refuse plants triggers
 * that make the database reject writes, which shows that a change and its log line stand or fall
 * together. Before every test, init builds a new session with one live receipt, A-1, and one in
 * the recycle bin, B-1; the expected texts rest on these two. The remaining tests cover the facts
 * kept on removal, the import's running line, the shown trail and the command line.
 */
#include "customisation/Pictures.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/InterfaceTexts.h"
#include "receipts/AuditTrail.h"
#include "receipts/ReceiptImport.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptRecord.h"
#include "receipts/ReceiptStore.h"
#include "receipts/RecycleBin.h"
#include "reference/UserAccounts.h"
#include "support/ProgramRun.h"
#include "support/TestSession.h"

#include <QFile>
#include <QJsonObject>
#include <QTest>

#include <limits>

#include <functional>
#include <memory>

namespace {

// The current receipt as the editor leaves it before a save: pupil, class, one item and the amounts.
void FillReceipt(const QString& number, const QString& pupil, const QString& item1) {
    // The receipt and the pupil are shared state that AddReceiptMain and UpdateReceiptMain take
    // without arguments, so this has to run just before either of them.
    TReceiptMain& r = CurrentReceipt();
    // Starting from an empty record keeps out what an earlier fill left, such as the VoidReason
    // that "new void receipt" sets after its own fill.
    r = TReceiptMain();
    r.Selected = QStringLiteral("0");
    r.Status = QStringLiteral("正常");
    r.ReceiptNo = number;
    r.ReceiptDate = QStringLiteral("2027-01-15 09:30:00");
    r.Creator = QStringLiteral("王会计");
    r.LastDataEditor = QStringLiteral("王会计");
    r.LastDataEditTime = QStringLiteral("2027-01-15 10:00:00");
    // Only item 1 carries money; the other seven are derived from "0", so the total can equal item
    // 1.
    for (int n = 1; n <= 8; ++n)
        DeriveItem(r, n, n == 1 ? item1 : QStringLiteral("0"));
    // A fully paid receipt: with item1 "1800", total, actual and prepaid are 1800, discount and
    // unpaid 0. The first entry spells out std::pair because it alone fixes the element type of
    // the braced list; the entries after it are converted to that type.
    for (const auto& [amount, text] : {std::pair{ReceiptAmount::Total, item1},
                                       {ReceiptAmount::Discount, "0"},
                                       {ReceiptAmount::Actual, item1},
                                       {ReceiptAmount::Prepay, item1},
                                       {ReceiptAmount::Unpay, "0"}})
        DeriveAmount(r, amount, text);
    r.PrintCount = r.StatusEditCount = r.DataEditCount = QStringLiteral("0");
    TStudent& s = CurrentStudent();
    s = TStudent();
    s.StudentName = pupil;
    s.Grade = QStringLiteral("小一班");
}

// Two stored receipts: A-1 live, B-1 in the recycle bin.
bool AddReceipts() {
    // These values are the old side of later expectations: "modification" looks for 张小明 → 张晓明 and
    // 1800.00 → 1900.00.
    FillReceipt(QStringLiteral("A-1"), QStringLiteral("张小明"), QStringLiteral("1800"));
    if (!AddReceiptMain())
        return false;
    // B-1 is stored live and then moved to the bin. Both steps are audited, hence the log is
    // emptied at the end and a test starts with no lines. The single decimal of 950.5 lets the
    // removal tests see it written as 950.50.
    FillReceipt(QStringLiteral("B-1"), QStringLiteral("李小红"), QStringLiteral("950.5"));
    return AddReceiptMain() &&
           (ReceiptList::DeleteReceipt(ReceiptVersion(QStringLiteral("B-1")), QStringLiteral("王会计"),
                                       AppEnvironment::Now()) == AuditTrail::Outcome::Done) &&
           ExecSQL(QStringLiteral("delete from tb_AuditLog"));
}

// One row of tb_AuditLog with its two packed columns already unpacked. Lines() fills it by
// position, so the order of the fields must match the order of the values there.
struct Line {
    QString logTime;
    QString user;
    QString action;
    QStringList numbers;
    QString details;
    QList<QJsonObject> data;
};

// The log in the order it was written, by Id. A query that fails gives an empty list, just as an
// empty log does.
QList<Line> Lines() {
    QList<Line> lines;
    ResultSet rows;
    if (!GetQuery(rows, QStringLiteral("select * from tb_AuditLog order by Id")))
        return lines;
    for (rows.First(); !rows.Eof(); rows.Next())
        lines << Line{rows.AsString(QStringLiteral("LogTime")),
                      rows.AsString(QStringLiteral("UserName")),
                      rows.AsString(QStringLiteral("Action")),
                      AuditTrail::ReadReceiptNos(rows.AsString(QStringLiteral("ReceiptNos"))),
                      rows.AsString(QStringLiteral("Details")),
                      AuditTrail::ReadReceiptData(rows.AsString(QStringLiteral("ReceiptData")))};
    return lines;
}

// Every row of the tables the audited changes write, as text: "nothing changed" is this text unchanged.
QString Tables() {
    // The audit log is left out on purpose: tests compare this text before and after a change, and
    // check the log on its own through Lines().
    QString text;
    for (const char* table : {"tb_ReceiptMain", "tb_ReceiptNO", "tb_User", "tb_Translate"}) {
        ResultSet rows;
        if (!GetQuery(rows, QStringLiteral("select * from %1").arg(QString::fromLatin1(table))))
            return QStringLiteral("(failed)");
        for (int r = 0; r < rows.RecordCount(); ++r) {
            // Cells end in a bar and rows in a line break, so a value that moves to a neighbouring
            // column or row changes the text too.
            for (int f = 0; f < rows.FieldCount(); ++f)
                text += rows.Text(r, f) + QLatin1Char('|');
            text += QLatin1Char('\n');
        }
    }
    return text;
}

// EditUser, DeleteUser and ChangePassword take the ID the database gave, which a test can't know
// beforehand; it is looked up by the user's name when the change runs.
QString UserId(const QString& name) {
    ResultSet rows;
    return GetQuery(rows, QStringLiteral("select ID from tb_User where RealName = ?"), {name})
               ? rows.Text(0, 0)
               : QString();
}

// A sheet of 31 columns as the import takes it: one heading row, then a row for each number with
// the number, a date and 300 in the first three cells and the rest empty. Two numbers thus give
// three rows.
QList<QStringList> ImportSheet(const QStringList& numbers) {
    QList<QStringList> rows{QStringList(31, QStringLiteral("标题"))};
    for (const QString& number : numbers) {
        QStringList cells(31);
        cells[0] = number;
        cells[1] = QStringLiteral("2027-01-14 08:00:00");
        cells[2] = QStringLiteral("300");
        rows << cells;
    }
    return rows;
}

// The cast is unchecked, so this may be called only while a scripted prompt is the current one, as
// it is during a test's session.
ScriptedPrompt& Prompt() {
    return static_cast<ScriptedPrompt&>(UiPrompt::Current());
}

// The user that "edit user" and "delete user" work on. The name must stay the same as the one
// these changes look up and the expected details name.
void AddUserQian() {
    UserAccounts::AddUser({QStringLiteral("钱出纳"), QString(), QString(), kRoleUser, kStatusValid});
}

// An audited change as the program makes it: what it needs first (its own lines are not the test's), and the
// change itself, true when the program says it was done.
struct Change {
    // May be empty when a change needs nothing beforehand; Prepare tests for that before the call.
    std::function<void()> prepare;
    // Must be set for each change: Run calls it without a test, and calling an empty std::function
    // throws.
    std::function<bool()> run;
};

// The changes by the names that the data rows use. The map is built once and outlives the single
// sessions, so its functions capture nothing and reach the session of the moment through the
// global accessors.
const QHash<QString, Change>& Changes() {
    static const QHash<QString, Change> changes{
        {"new receipt",
         {{},
          [] {
              FillReceipt(QStringLiteral("N-1"), QStringLiteral("王小丫"), QStringLiteral("1200.5"));
              return AddReceiptMain() > 0;
          }}},
        {"new void receipt",
         {{},
          [] {
              // The status and the reason are set after the fill, which would otherwise put the
              // status back to 正常 and clear the reason. The reason has a blank on each side, while
              // the expected detail 作废原因：写错姓名 has none.
              FillReceipt(QStringLiteral("N-2"), QStringLiteral("王小丫"), QStringLiteral("50"));
              CurrentReceipt().Status = ReceiptList::VoidStatus();
              CurrentReceipt().VoidReason = QStringLiteral(" 写错姓名 ");
              return AddReceiptMain() > 0;
          }}},
        {"modification",
         {{},
          [] {
              // Pupil, item 1 and the amounts derived from it differ from the stored A-1; date and
              // creator stay as they were.
              FillReceipt(QStringLiteral("A-1"), QStringLiteral("张晓明"), QStringLiteral("1900"));
              return UpdateReceiptMain(ReceiptVersion(QStringLiteral("A-1"))) == AuditTrail::Outcome::Done;
          }}},
        {"status",
         {{},
          [] {
              return (ReceiptList::SetReceiptStatus(
                          ReceiptVersion(QStringLiteral("A-1")), QStringLiteral("批量导入"), QString(),
                          QStringLiteral("王会计"), AppEnvironment::Now()) == AuditTrail::Outcome::Done);
          }}},
        {"void",
         {{},
          [] {
              // The same call as for "status", this time with the void status and a reason; the
              // expected action is then 作废 and not 修改状态.
              return (ReceiptList::SetReceiptStatus(ReceiptVersion(QStringLiteral("A-1")),
                                                    ReceiptList::VoidStatus(), QStringLiteral("重复开具"),
                                                    QStringLiteral("王会计"),
                                                    AppEnvironment::Now()) == AuditTrail::Outcome::Done);
          }}},
        {"to the bin",
         {{},
          [] {
              return (ReceiptList::DeleteReceipt(ReceiptVersion(QStringLiteral("A-1")),
                                                 QStringLiteral("王会计"),
                                                 AppEnvironment::Now()) == AuditTrail::Outcome::Done);
          }}},
        {"all to the bin",
         {[] {
              // A second live receipt, so that the line has to name A-1 and A-2 but not B-1, which
              // is in the bin already.
              FillReceipt(QStringLiteral("A-2"), QStringLiteral("赵小龙"), QStringLiteral("10"));
              AddReceiptMain();
          },
          [] {
              return ReceiptList::DeleteAllReceipts(QStringLiteral("王会计"), AppEnvironment::Now(),
                                                    std::numeric_limits<qint64>::max());
          }}},
        {"restore",
         {{},
          [] {
              // Two numbers are asked for, but A-1 is live; a result of 1 means that only B-1 was
              // restored.
              return RecycleBin::Restore({QStringLiteral("B-1"), QStringLiteral("A-1")}) == 1;
          }}},
        {"restore what is not in the bin",
         {[] { RecycleBin::Restore({QStringLiteral("B-1")}); },
          [] {
              // The preparation has already taken B-1 out of the bin, so neither number is found
              // there and the result is expected to be false. It serves the test of changes that
              // write no line.
              return RecycleBin::Restore({QStringLiteral("B-1"), QStringLiteral("A-1")}) > 0;
          }}},
        {"remove for good", {{}, [] { return RecycleBin::RemoveForGood({QStringLiteral("B-1")}) == 1; }}},
        {"numbering",
         {{},
          [] {
              // The prefix is given with blanks and expected in the line as plain SF. An empty
              // text returned means the settings were saved.
              return SaveNumberingSettings({QStringLiteral(" SF "), QStringLiteral("yyyyMMdd"), 5, true, 1})
                  .isEmpty();
          }}},
        {"add user",
         {{},
          [] {
              // The passwords in these changes begin with "pw-", the mark that
              // eachChangeWritesItsLine searches the details for.
              return UserAccounts::AddUser({QStringLiteral("钱出纳"), QStringLiteral("pw-123"),
                                            QStringLiteral("pw-123"), kRoleUser, kStatusValid})
                  .done;
          }}},
        {"edit user",
         {AddUserQian,
          [] {
              // Name, password and role change at once while the status stays valid, so one line
              // has to report three differences.
              return UserAccounts::EditUser(UserId(QStringLiteral("钱出纳")),
                                            {QStringLiteral("钱会计"), QStringLiteral("pw-456"),
                                             QStringLiteral("pw-456"), kRoleAdmin, kStatusValid})
                  .done;
          }}},
        {"delete user",
         {AddUserQian,
          [] {
              // DeleteUser asks for confirmation while it runs, so the answer has to be queued
              // before the call.
              Prompt().AnswerNextQuestion(true);
              return UserAccounts::DeleteUser(UserId(QStringLiteral("钱出纳"))).done;
          }}},
        {"own password",
         {{},
          [] {
              // Works on a copy: the stored user 超级管理员 changes the password, while the logged-in
              // user remains 王会计, the name expected in the line's user field.
              TUser me = CurrentUser();
              me.Id = UserId(QStringLiteral("超级管理员"));
              me.Realname = QStringLiteral("超级管理员");
              return UserAccounts::ChangePassword(
                         {QString(), QStringLiteral("pw-789"), QStringLiteral("pw-789")}, me)
                  .done;
          }}},
        {"logo",
         {{}, [] { return Pictures::Store(QStringLiteral("Logo"), QByteArray("\x89PNG\r\n\x1a\n-bytes")); }}},
        {"qr code removed",
         {[] { Pictures::Store(QStringLiteral("QRCode"), QByteArray("\xff\xd8\xff-jpeg")); },
          [] { return Pictures::Remove(QStringLiteral("QRCode")); }}},
        {"text in use",
         {{},
          [] {
              return InterfaceTexts::SaveTextInUse(QStringLiteral("Title"), QStringLiteral("阳光幼儿园收据"))
                  .isEmpty();
          }}},
        {"both texts",
         {{},
          [] {
              // The key is written in lower case here, but the expected line names the column as
              // Payee.
              return InterfaceTexts::SaveTexts(QStringLiteral("payee"), QStringLiteral("收款"),
                                               QStringLiteral("经手人"))
                  .isEmpty();
          }}},
        {"import",
         {{},
          [] {
              // A-1 is already stored, so of the five rows four are imported and one counts as a
              // duplicate. With two rows to a transaction they go as I-1 and I-2, then A-1 and
              // I-3, then I-4.
              const ImportTable::Result result =
                  ReceiptImport::Import(ImportSheet({"I-1", "I-2", "A-1", "I-3", "I-4"}), true, {}, 2);
              return result.ok && result.success == 4;
          }}},
    };
    return changes;
}

// Prepares the change and forgets the lines the preparation wrote.
bool Prepare(const QString& change) {
    // A misspelt name in a data row fails the test here, before Run would call the empty function
    // of a default Change.
    if (!Changes().contains(change))
        return false;
    const Change prepared = Changes().value(change);
    if (prepared.prepare)
        prepared.prepare();
    return ExecSQL(QStringLiteral("delete from tb_AuditLog")) || Lines().isEmpty();
}

// Call Prepare first: it checks that the name exists, and an unknown one would throw here.
bool Run(const QString& change) {
    return Changes().value(change).run();
}

// Makes the database refuse every insert, update and delete on table.
bool Refuse(const QString& table, const QString& events = QStringLiteral("insert update delete")) {
    // One trigger for each event named. Trigger names hold the event but not the table, and SQLite
    // wants them unique in a database, so a second call for another table with the same event
    // can't create its trigger and returns false.
    for (const QString& event : events.split(u' ')) {
        ExecSQL(QStringLiteral(
                    "create trigger refuse_%1 before %1 on %2 begin select raise(abort, 'refused'); end")
                    .arg(event, table));
    }
    ResultSet rows;
    // Counts the triggers that exist instead of trusting the creating statements. The count has to
    // match exactly: three for the default events, one for "insert" alone, so the table may have
    // no other trigger.
    return GetQuery(
               rows,
               QStringLiteral("select count(*) from sqlite_master where type = 'trigger' and tbl_name = ?"),
               {table}) &&
           rows.Integer(0, 0) == events.split(u' ').size();
}

} // namespace

// Qt Test calls init and cleanup around each test function, and for data-driven ones around each
// data row. Rows can therefore run in any order or alone.
class TestAuditTrail : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
        QVERIFY(AddReceipts());
        // Forgets what the set-up asked or reported, so that the later count of error messages
        // covers the tested change only.
        m_session->Prompt().Clear();
    }
    // Ends the old session before the next init. Without this, make_unique would build the new
    // session while the old one still lived, since assignment frees the old object last.
    void cleanup() { m_session.reset(); }

    // Every audited change writes exactly its one line: the clock's time, the logged-in user, the action, the
    // receipts it touched and the old and new values. A password is never written, nor its hash.
    void eachChangeWritesItsLine_data() {
        // The key into Changes(). The row's own name is only a label and may say more, as in "all
        // to the bin: the live ones only".
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("action");
        // Compared as a whole and in order, so a receipt too many fails as well; changes that
        // touch no receipt expect an empty list.
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("fragments"); // in the details, in this order
        // Amounts are expected with two decimals: the 1200.5 typed in appears as 1200.50.
        QTest::newRow("new receipt") << "new receipt"
                                     << "新增收据" << QStringList{"N-1"}
                                     << QStringList{"制单日期：2027-01-15 09:30:00",
                                                    "状态：正常",
                                                    "姓名：王小丫",
                                                    "应收：1200.50",
                                                    "实收：1200.50",
                                                    "未收：0.00"};
        QTest::newRow("new void receipt")
            << "new void receipt"
            << "新增收据" << QStringList{"N-2"} << QStringList{"状态：作废", "作废原因：写错姓名"};
        QTest::newRow("modification")
            << "modification"
            << "修改收据" << QStringList{"A-1"}
            << QStringList{"姓名：张小明 → 张晓明", "保教费：1800.00 → 1900.00", "应收：1800.00 → 1900.00"};
        QTest::newRow("status") << "status"
                                << "修改状态" << QStringList{"A-1"} << QStringList{"状态：正常 → 批量导入"};
        // An empty old value is written as （空）: A-1 had no void reason before.
        QTest::newRow("void") << "void"
                              << "作废" << QStringList{"A-1"}
                              << QStringList{"状态：正常 → 作废", "作废原因：（空） → 重复开具"};
        QTest::newRow("to the bin") << "to the bin"
                                    << "删除到回收站" << QStringList{"A-1"}
                                    << QStringList{"1 张收据移入回收站"};
        QTest::newRow("all to the bin: the live ones only")
            << "all to the bin"
            << "删除到回收站" << QStringList{"A-1", "A-2"} << QStringList{"2 张收据"};
        QTest::newRow("restore: what is in the bin")
            << "restore"
            << "从回收站恢复" << QStringList{"B-1"} << QStringList{"1 张收据"};
        QTest::newRow("remove for good")
            << "remove for good"
            << "彻底删除" << QStringList{"B-1"}
            << QStringList{"单据编号：B-1，制单日期：2027-01-15 09:30:00", "姓名：李小红", "应收：950.50"};
        // The old values are a new database's settings: no prefix, yyMMdd and length 4.
        // unchangedSettingsWriteNoLine saves these same values back.
        QTest::newRow("numbering") << "numbering"
                                   << "修改编号规则" << QStringList{}
                                   << QStringList{"文本前缀：（空） → SF", "日期格式：yyMMdd → yyyyMMdd",
                                                  "递增数长度：4 → 5"};
        QTest::newRow("add user") << "add user"
                                  << "用户变更" << QStringList{}
                                  << QStringList{"增加用户：钱出纳（权限：普通用户，状态：有效）"};
        // A changed password is told only by 密码已更改, without an old or new value.
        QTest::newRow("edit user") << "edit user"
                                   << "用户变更" << QStringList{}
                                   << QStringList{"修改用户：钱出纳", "用户名：钱出纳 → 钱会计",
                                                  "权限：普通用户 → 管理员", "密码已更改"};
        // The fragment stops inside the bracket because only the beginning of the description
        // matters here.
        QTest::newRow("delete user") << "delete user"
                                     << "用户变更" << QStringList{}
                                     << QStringList{"删除用户：钱出纳（权限：普通用户"};
        QTest::newRow("own password")
            << "own password"
            << "用户变更" << QStringList{} << QStringList{"超级管理员 修改了自己的密码"};
        QTest::newRow("logo") << "logo"
                              << "修改图片" << QStringList{} << QStringList{"设置Logo图片（PNG"};
        QTest::newRow("qr code removed") << "qr code removed"
                                         << "修改图片" << QStringList{} << QStringList{"删除二维码图片"};
        QTest::newRow("text in use") << "text in use"
                                     << "修改界面文字" << QStringList{}
                                     << QStringList{"文字列 Title",
                                                    "新文字：晓舟幼儿园专用收据 → 阳光幼儿园收据"};
        QTest::newRow("both texts") << "both texts"
                                    << "修改界面文字" << QStringList{}
                                    << QStringList{"文字列 Payee", "原文字：收款人 → 收款",
                                                   "新文字：收款人 → 经手人"};
        // All five rows count as processed, the duplicate A-1 among them, but the numbers list
        // holds just the four receipts that were stored.
        QTest::newRow("import in three transactions: one line")
            << "import"
            << "导入收据" << QStringList{"I-1", "I-2", "I-3", "I-4"}
            << QStringList{"要导入 5 行，已处理 5 行：导入 4 张，重复 1 行"};
    }
    void eachChangeWritesItsLine() {
        QFETCH(QString, change);
        QFETCH(QString, action);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, fragments);
        QVERIFY(Prepare(change));
        QVERIFY(Run(change));
        const QList<Line> lines = Lines();
        // One line exactly: an import in several transactions must not leave one for each, nor may
        // a change log its inner steps apart.
        QCOMPARE(lines.size(), 1);
        const Line& line = lines.first();
        QCOMPARE(line.logTime, QStringLiteral("2027-01-15 10:00:00"));
        QCOMPARE(line.user, QStringLiteral("王会计"));
        QCOMPARE(line.action, action);
        QCOMPARE(line.numbers, numbers);
        // Each search begins where the last fragment was found, which enforces the order. A
        // fragment that is present but stands before the previous one is reported as missing.
        qsizetype from = 0;
        for (const QString& fragment : fragments) {
            from = line.details.indexOf(fragment, from);
            QVERIFY2(from >= 0, qPrintable(fragment + QStringLiteral(" not in: ") + line.details));
        }
        // "pw-" would reveal a password typed by one of the changes, "$argon2" the start of an
        // Argon2 hash in its usual encoded form.
        for (const char* secret : {"pw-", "$argon2"})
            QVERIFY2(!line.details.contains(QLatin1String(secret)), qPrintable(line.details));
        QCOMPARE(m_session->Prompt().Count(UiPrompt::Kind::Error), 0);
    }

    // A removal for good keeps, in the line, what each removed receipt held: the number report reads it back.
    void removalKeepsWhatTheReceiptHeld() {
        QVERIFY(Prepare("remove for good") && Run("remove for good"));
        const QList<Line> lines = Lines();
        QCOMPARE(lines.size(), 1);
        // One object for each removed receipt, and B-1 was the only one.
        QCOMPARE(lines.first().data.size(), 1);
        const QJsonObject facts = lines.first().data.first();
        QCOMPARE(facts.value("ReceiptNO").toString(), QStringLiteral("B-1"));
        QCOMPARE(facts.value("ReceiptDate").toString(), QStringLiteral("2027-01-15 09:30:00"));
        QCOMPARE(facts.value("StudentName").toString(), QStringLiteral("李小红"));
        // Stored from the text 950.5 and kept with two decimals, as in the line's details.
        QCOMPARE(facts.value("Actual").toString(), QStringLiteral("950.50"));
    }

    // A change the database refuses writes no line and changes nothing; so does a change that finds nothing
    // to change.
    void aFailingChangeWritesNoLine_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("table"); // refuses every insert, update and delete
        QTest::newRow("new receipt") << "new receipt"
                                     << "tb_ReceiptMain";
        QTest::newRow("modification") << "modification"
                                      << "tb_ReceiptMain";
        QTest::newRow("void") << "void"
                              << "tb_ReceiptMain";
        QTest::newRow("to the bin") << "to the bin"
                                    << "tb_ReceiptMain";
        QTest::newRow("remove for good") << "remove for good"
                                         << "tb_ReceiptMain";
        QTest::newRow("numbering") << "numbering"
                                   << "tb_ReceiptNO";
        QTest::newRow("add user") << "add user"
                                  << "tb_User";
        QTest::newRow("own password") << "own password"
                                      << "tb_User";
        QTest::newRow("logo") << "logo"
                              << "tb_Translate";
        QTest::newRow("text in use") << "text in use"
                                     << "tb_Translate";
        // An empty table name means that no trigger is planted: this change has to fail by itself,
        // because it finds nothing to restore.
        QTest::newRow("nothing to change: receipts not in the bin")
            << "restore what is not in the bin" << QString();
    }
    void aFailingChangeWritesNoLine() {
        QFETCH(QString, change);
        QFETCH(QString, table);
        QVERIFY(Prepare(change));
        // Only after Prepare, whose own writes may go to the very table that is now closed.
        if (!table.isEmpty())
            QVERIFY(Refuse(table));
        // Taken after the preparation and the triggers, so that any difference comes from the
        // change itself.
        const QString before = Tables();
        QVERIFY(!Run(change));
        QCOMPARE(Tables(), before);
        // The log accepts writes in this test, so a line recorded for a failed change would show
        // up here.
        QCOMPARE(Lines().size(), 0);
    }

    // A line that cannot be written undoes its change, which then counts as failed.
    void aLineThatCannotBeWrittenUndoesTheChange_data() {
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"new receipt", "modification", "status", "void", "to the bin", "all to the bin", "restore",
              "remove for good", "numbering", "add user", "edit user", "delete user", "own password", "logo",
              "text in use", "both texts", "import"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void aLineThatCannotBeWrittenUndoesTheChange() {
        QFETCH(QString, change);
        QVERIFY(Prepare(change));
        // Here the data tables accept writes and only the log refuses new rows. It has to follow
        // Prepare, since adding the user for "edit user" or "delete user" is itself an audited
        // change and would be undone.
        QVERIFY(Refuse(QStringLiteral("tb_AuditLog"), QStringLiteral("insert")));
        const QString before = Tables();
        QVERIFY(!Run(change));
        // Unchanged tables show that the change was rolled back with its line: the data write
        // alone would have succeeded.
        QCOMPARE(Tables(), before);
        QCOMPARE(Lines().size(), 0);
    }

    // The import's one line always tells what the committed transactions stored: an import stopped in its
    // second transaction by a line that cannot be brought up to date keeps the first one, line and all.
    void importLineFollowsTheCommittedTransactions() {
        // Inserts stay allowed, so the first transaction can store I-1 and I-2 and write the line.
        // The second has to update that line, is refused, and takes I-3 and I-4 back with it.
        QVERIFY(Refuse(QStringLiteral("tb_AuditLog"), QStringLiteral("update")));
        const ImportTable::Result result =
            ReceiptImport::Import(ImportSheet({"I-1", "I-2", "I-3", "I-4"}), true, {}, 2);
        QVERIFY(!result.ok);
        // Rows are counted without the heading: row 3 is I-3, the first of the second transaction.
        QVERIFY2(result.error.contains(QStringLiteral("第 3 行起未导入")), qPrintable(result.error));
        QCOMPARE(result.success, 2);
        const QList<Line> lines = Lines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().numbers, QStringList({"I-1", "I-2"}));
        QVERIFY2(lines.first().details.contains(QStringLiteral("已处理 2 行：导入 2 张")),
                 qPrintable(lines.first().details));
        // Counts the stored receipts themselves, to check that the line and the table agree on
        // two.
        ResultSet rows;
        QVERIFY(GetQuery(rows, "select count(*) from tb_ReceiptMain where ReceiptNO like 'I-%'"));
        QCOMPARE(rows.Integer(0, 0), 2);
    }

    // Settings saved as they were, and a status change of a receipt that is in the bin, change nothing worth
    // a line.
    void unchangedSettingsWriteNoLine() {
        QVERIFY(SaveNumberingSettings({QString(), QStringLiteral("yyMMdd"), 4, true, 1}).isEmpty());
        // B-1 was moved to the bin by the set-up, so the status change must not report Done.
        QVERIFY(!(ReceiptList::SetReceiptStatus(ReceiptVersion(QStringLiteral("B-1")), QStringLiteral("正常"),
                                                QString(), QStringLiteral("王会计"),
                                                AppEnvironment::Now()) == AuditTrail::Outcome::Done));
        QCOMPARE(Lines().size(), 0);
    }

    // The window reads the trail back newest first, by day and action, the numbers of a long line shortened.
    void shownLines() {
        QStringList many;
        // More than the 100 numbers that the shown list holds, so that shortening sets in.
        for (int i = 1; i <= 150; ++i)
            many << QStringLiteral("M-%1").arg(i);
        // Writes a log line with no change of data behind it: the function given to
        // AuditTrail::Run only fills in the entry, and Done lets it be stored.
        const auto record = [](const QString& action, const QStringList& numbers, const QString& details) {
            SqlError error;
            return AuditTrail::Run(
                       [&](SqlConnection&, AuditTrail::Entry* entry, SqlError*) {
                           *entry = {action, numbers, details, {}};
                           return AuditTrail::Outcome::Done;
                       },
                       &error) == AuditTrail::Outcome::Done;
        };
        // The last second of the 14th and, below, the first of the 15th: the two sides of
        // midnight, where a wrong day limit would show.
        m_session->SetNow(QDateTime(QDate(2027, 1, 14), QTime(23, 59, 59)));
        QVERIFY(record(AuditTrail::kVoid, {"O'1,2"}, QStringLiteral("昨天")));
        m_session->SetNow(QDateTime(QDate(2027, 1, 15), QTime(0, 0, 0)));
        QVERIFY(record(AuditTrail::kMoveToBin, many, QStringLiteral("第一行\n第二行")));
        // Has the same clock time as the line before it, so the time alone can't order the two;
        // the check that row 0 is 今天 expects the later written one first.
        QVERIFY(record(AuditTrail::kVoid, {"V-1"}, QStringLiteral("今天")));

        const QDate today(2027, 1, 15);
        // First and last day are both included, and an empty action stands for no filter: a void
        // and a move to the bin come back, while the line of the 14th is left out.
        ResultSet shown = AuditTrail::ShownLines(today, today, QString());
        QCOMPARE(shown.RecordCount(), 2);
        QCOMPARE(shown.Text(0, shown.FieldIndex("Details")), QStringLiteral("今天"));
        const QString numbers = shown.Text(1, shown.FieldIndex("ReceiptNos"));
        QVERIFY(numbers.startsWith(QStringLiteral("M-1、M-2、")));
        // The first 100 numbers, then the full count.
        QVERIFY(numbers.endsWith(QStringLiteral("M-100…等 150 张")));
        // A line break in the details is shown as ； so that the entry stays on one line.
        QCOMPARE(shown.Text(1, shown.FieldIndex("Details")), QStringLiteral("第一行；第二行"));
        // The full list stays available beside the shortened one, for readers that need all 150
        // numbers.
        QCOMPARE(AuditTrail::ReadReceiptNos(shown.Text(1, shown.FieldIndex("AllReceiptNos"))), many);

        // Two days but voids only: V-1 comes first, then yesterday's O'1,2, and the move to the
        // bin is filtered out.
        shown = AuditTrail::ShownLines(today.addDays(-1), today, AuditTrail::kVoid);
        QCOMPARE(shown.RecordCount(), 2);
        // A number holding a quote and a comma reads back as it was written.
        QCOMPARE(shown.Text(1, shown.FieldIndex("ReceiptNos")), QStringLiteral("O'1,2"));
    }

    // Nobody logs in to a command-line mode: its lines name the mode's own name.
    void commandLineWritesUnderItsOwnName() {
        QStringList csv;
        // Cells are joined without quoting, which works because the sheet's values hold no comma,
        // quote or line break.
        for (const QStringList& row : ImportSheet({"C-1", "C-2"}))
            csv << row.join(u',');
        QFile file(m_session->Path() + QStringLiteral("receipts.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(csv.join(u'\n').toUtf8());
        file.close();
        // The program started next works on the same data folder as a separate process, so this
        // one gives up its connection first.
        DatabaseSession::CloseConnection();
        const ProgramRun run = RunProgram(QStringLiteral(RECEIPTDESK_PATH),
                                          {"--import-receipts", file.fileName(), "--data", m_session->Path()},
                                          "no-such-platform");
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.out + run.err));
        const QList<Line> lines = Lines();
        QCOMPARE(lines.size(), 1);
        // Differs from 王会计, the user the lines of the other tests carry.
        QCOMPARE(lines.first().user, QStringLiteral("命令行"));
        QCOMPARE(lines.first().action, QStringLiteral("导入收据"));
        QCOMPARE(lines.first().numbers, QStringList({"C-1", "C-2"}));
    }

private:
    // Owned here and rebuilt by init; empty between cleanup and the next init.
    std::unique_ptr<TestSession> m_session;
};

QTEST_MAIN(TestAuditTrail)
#include "tst_audittrail.moc"
