// The pupil import without windows: which rows become pupils, which are left out and why, cancel and a
// failing row; the register's own statements decide what counts as the same pupil.
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "receipts/ImportTable.h"
#include "reference/StudentImport.h"
#include "spreadsheet/SheetSource.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/ProgramRun.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <memory>

namespace {

const QStringList kTitle = {"班级", "姓名", "性别", "入园日期", "父亲电话", "母亲电话", "微信", "QQ", "住址"};

QStringList PupilCells(const QString& grade, const QString& name, const QString& inDate = "2025-09-01") {
    return {grade, name, "女", inDate, "13900000001", "", "wx", "10001", "幸福路 1 号"};
}

// Every pupil as stored, "class|name|entry date", in the order of id.
QStringList Stored() {
    ResultSet rows;
    if (!GetQuery(rows, "select * from tb_Student order by id"))
        return {QStringLiteral("<query failed>")};
    QStringList lines;
    for (rows.First(); !rows.Eof(); rows.Next())
        lines << QStringList{rows.AsString("Grade"), rows.AsString("StudentName"), rows.AsString("InDate")}
                     .join(QLatin1Char('|'));
    return lines;
}

QStringList NotStored(const ImportTable::Result& result) {
    QStringList lines;
    for (const ImportTable::Skipped& skipped : result.notStored)
        lines << QStringLiteral("%1 %2").arg(skipped.number).arg(skipped.reason);
    return lines;
}

// The sheet as a workbook written by our own writer: phone numbers and QQ as numbers, as a spreadsheet
// program keeps them, everything else as text.
class PupilSheet : public SheetSource {
public:
    explicit PupilSheet(const QList<QStringList>& rows) : m_rows(rows) {}
    int RowCount() const override { return int(m_rows.size()) - 1; }
    int ColumnCount() const override { return int(m_rows.first().size()); }
    QString Header(int column) const override { return m_rows.first().at(column); }
    SheetCell Cell(int row, int column) const override {
        const QString text = m_rows.at(row + 1).at(column);
        bool number = false;
        const double value = text.toDouble(&number);
        if (number && (column == 4 || column == 5 || column == 7))
            return SheetCell::Number(value);
        return text.isEmpty() ? SheetCell::Empty() : SheetCell::Text(text);
    }

private:
    QList<QStringList> m_rows;
};

} // namespace

class TestStudentImport : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
    }
    void cleanup() {
        m_prompt.reset();
        m_db.reset();
    }

    // What a row becomes: every text without the blanks around it; the entry date in the register's form,
    // from every way an office writes one; an empty date stays empty.
    void aRowBecomesAPupil_data() {
        QTest::addColumn<QString>("inDate");
        QTest::addColumn<QString>("stored");
        QTest::newRow("register's form") << "2026-01-05"
                                         << "2026-01-05";
        QTest::newRow("without leading zeros") << "2026-1-5"
                                               << "2026-01-05";
        QTest::newRow("slashes") << "2026/01/05"
                                 << "2026-01-05";
        QTest::newRow("dots") << "2026.1.5"
                              << "2026-01-05";
        QTest::newRow("Chinese") << "2026年1月5日"
                                 << "2026-01-05";
        QTest::newRow("with a time") << "2026/1/5 8:30:00"
                                     << "2026-01-05";
        QTest::newRow("blanks around") << " 2026-01-05 "
                                       << "2026-01-05";
        QTest::newRow("empty") << ""
                               << "";
    }
    void aRowBecomesAPupil() {
        QFETCH(QString, inDate);
        QFETCH(QString, stored);
        const QStringList cells = {" 小一班 ", "  王小明\t", "男 ",    inDate,   " 139",
                                   "138 ",     "wx'1",       " 10001", "幸福路 "};
        const ImportTable::Row row = ImportTable::ReadRow(StudentImport::Columns(), cells, 1);
        QVERIFY2(row.problem.isEmpty(), qPrintable(row.problem));
        const TStudent pupil = StudentImport::PupilOf(row);
        const QStringList fields = {pupil.Grade,  pupil.StudentName, pupil.Sex,
                                    pupil.InDate, pupil.FatherPhone, pupil.MotherPhone,
                                    pupil.Weixin, pupil.QQ,          pupil.Address};
        QCOMPARE(fields,
                 QStringList({"小一班", "王小明", "男", stored, "139", "138", "wx'1", "10001", "幸福路"}));
        QVERIFY(pupil.Id.isEmpty());
    }

    // One sheet with every kind of row: a pupil of one name in two classes is two pupils; the same class
    // and name again (in the register or earlier in the sheet) is a duplicate; a row without a name too; a
    // date that cannot be read keeps the row out with its number and reason. The rows after each of them
    // are stored.
    void everyKindOfRowInOneSheet() {
        QVERIFY(ExecSQL("insert into tb_Student (Grade, StudentName) values ('大班', '李小华')"));
        const QList<QStringList> rows = {kTitle,
                                         PupilCells("小一班", "王小明"),
                                         PupilCells("大班", "王小明"),
                                         PupilCells("大班", "李小华"),
                                         PupilCells("小一班", " 王小明 "),
                                         PupilCells("小一班", "   "),
                                         PupilCells("小一班", "赵小乐", "明年九月"),
                                         PupilCells("", "O'Neil"),
                                         PupilCells("小一班", "钱小多", "2026年2月30日")};
        const ImportTable::Result result = StudentImport::Import(rows, true);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.total, 8);
        QCOMPARE(result.success, 3);
        QCOMPARE(result.duplicates, 3);
        QCOMPARE(result.failed, 0);
        QCOMPARE(NotStored(result), QStringList({"3 重复：已有学生“李小华”（班级：大班）",
                                                 "4 重复：已有学生“王小明”（班级：小一班）",
                                                 "5 重复：姓名为空", "6 日期无法识别：入园日期“明年九月”",
                                                 "8 日期无法识别：入园日期“2026年2月30日”"}));
        QCOMPARE(ImportTable::ResultLine(result), QStringLiteral("导入结果: 总数 8，成功 3，重复 3"));
        QCOMPARE(Stored(), QStringList({"大班|李小华|", "小一班|王小明|2025-09-01", "大班|王小明|2025-09-01",
                                        "|O'Neil|2025-09-01"}));
        QVERIFY(m_prompt->Messages().isEmpty());

        // The same file again: every row that was stored is now a duplicate.
        const ImportTable::Result again = StudentImport::Import(rows, true);
        QCOMPARE(again.success, 0);
        QCOMPARE(again.duplicates, 6);
        QCOMPARE(Stored().size(), 4);
    }

    // With "第一行是标题，不导入" unticked the first row is imported too: a title row is kept out by its
    // entry date, which is no date; a first row of data is stored.
    void theFirstRowCountsWithoutATitle() {
        const ImportTable::Result titled =
            StudentImport::Import({kTitle, PupilCells("小一班", "王小明")}, false);
        QCOMPARE(titled.total, 1);
        QCOMPARE(titled.success, 1);
        QCOMPARE(NotStored(titled), QStringList{"0 日期无法识别：入园日期“入园日期”"});

        const ImportTable::Result untitled =
            StudentImport::Import({PupilCells("中班", "孙小雨"), PupilCells("中班", "周小安")}, false);
        QCOMPARE(untitled.total, 1); // the grid's rows less one, as the window counts them
        QCOMPARE(untitled.success, 2);
        QCOMPARE(Stored(), QStringList({"小一班|王小明|2025-09-01", "中班|孙小雨|2025-09-01",
                                        "中班|周小安|2025-09-01"}));
    }

    // A row the database refuses is reported and skipped; the rows before and after it, in the same
    // transaction and in the next, are stored.
    void aRefusedRowIsSkippedAndTheOthersStored() {
        // (a statement that changes no row answers false)
        ExecSQL("create trigger refuse before insert on tb_Student when new.StudentName = '坏' "
                "begin select raise(abort, 'refused'); end");
        QVERIFY(Exists("select name from sqlite_master where name = 'refuse'"));
        QList<QStringList> rows{kTitle};
        for (const char* name : {"甲", "乙", "坏", "丙", "丁"})
            rows << PupilCells("小一班", QString::fromUtf8(name));
        const ImportTable::Result result = StudentImport::Import(rows, true, {}, 2);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.success, 4);
        QCOMPARE(result.failed, 1);
        QCOMPARE(result.notStored.size(), 1);
        QCOMPARE(result.notStored.first().number, 3);
        QVERIFY2(result.notStored.first().reason.startsWith(QStringLiteral("保存失败：")),
                 qPrintable(result.notStored.first().reason));
        QCOMPARE(Stored().size(), 4);
        QVERIFY(m_prompt->Messages().isEmpty());
    }

    // Cancelled half-way: the rows gone through stay stored, the rest are not touched.
    void cancelHalfWayKeepsWhatWasStored() {
        QList<QStringList> rows{kTitle};
        for (int i = 1; i <= 10; ++i)
            rows << PupilCells("小一班", QStringLiteral("学生%1").arg(i));
        QList<int> seen;
        const ImportTable::Result result = StudentImport::Import(
            rows, true,
            [&](int done, int total) {
                seen << done;
                return !(done == 5 && total == 10);
            },
            3);
        QVERIFY(result.cancelled);
        QCOMPARE(result.done, 5);
        QCOMPARE(result.success, 5);
        QCOMPARE(seen, QList<int>({1, 2, 3, 4, 5}));
        QCOMPARE(Stored().size(), 5);
        QCOMPARE(Stored().last(), QStringLiteral("小一班|学生5|2025-09-01"));
        QCOMPARE(ImportTable::ResultLine(result),
                 QStringLiteral("导入结果: 总数 10，成功 5，重复 0；已取消，第 6 行起未导入"));
    }

    // The same pupils in the three kinds of file LibreOffice writes: every date form the office uses becomes
    // the register's, whether the cell is a date or a text; numbers read as the phone numbers they are.
    void workbooksOfEveryKind_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "libreoffice-pupils.xls";
        QTest::newRow("xlsx") << "libreoffice-pupils.xlsx";
        QTest::newRow("csv") << "libreoffice-pupils.csv";
    }
    void workbooksOfEveryKind() {
        QFETCH(QString, file);
        const ImportTable::Sheet sheet = ImportTable::ReadSheet(QStringLiteral(TEST_DATA_DIR "/") + file);
        QVERIFY2(sheet.ok, qPrintable(sheet.error));
        const ImportTable::Result result = StudentImport::Import(sheet.rows, true);
        QCOMPARE(ImportTable::ResultLine(result), QStringLiteral("导入结果: 总数 11，成功 9，重复 1"));
        QCOMPARE(NotStored(result), QStringList({"9 重复：已有学生“王小明”（班级：小一班）",
                                                 "10 日期无法识别：入园日期“明年”"}));
        QCOMPARE(
            Stored(),
            QStringList({"小一班|王小明|2025-09-01", "大班|王小明|2024-09-01", "小一班|李小华|2026-03-01",
                         "中班|赵小乐|2025-09-01", "中班|钱小多|2025-09-01", "中班|孙小雨|2026-01-05",
                         "中班|周小安|2026-01-05", "中班|吴小宝|", "托班|O'Neil 小杰|2026-02-01"}));
        ResultSet first;
        QVERIFY(GetQuery(first, "select * from tb_Student where id = (select min(id) from tb_Student)"));
        QCOMPARE(first.AsString("FatherPhone"), QStringLiteral("13800138000"));
        QCOMPARE(first.AsString("MotherPhone"), QStringLiteral("13900139000"));
        QCOMPARE(first.AsString("QQ"), QStringLiteral("10001234"));
        ResultSet address;
        QVERIFY(GetQuery(address, "select Address from tb_Student where StudentName = '吴小宝'"));
        QCOMPARE(address.AsString("Address"), QStringLiteral("和平街12号，2单元"));
    }

    // The command line through the built program: the result line and one line per row not stored; exit 0
    // whenever the file was read, 1 when it cannot be, 2 for a wrong command line.
    void commandLine() {
        QVERIFY(ExecSQL("insert into tb_Student (Grade, StudentName) values ('大班', '李小华')"));
        QList<QStringList> rows{kTitle, PupilCells("小一班", "王小明", "2025/9/1"),
                                PupilCells("大班", "王小明"), PupilCells("大班", "李小华"),
                                PupilCells("大班", "赵小乐", "九月")};
        rows[1][4] = "13800138000";
        const QString path = m_db->Path() + "学生.xls";
        QVERIFY(SpreadsheetFiles::WriteXls(path, PupilSheet(rows), "学生").ok);
        DatabaseSession::CloseConnection();

        ProgramRun run = RunProgram({"--import-pupils", path, "--data", m_db->Path()});
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("导入结果: 总数 4，成功 2，重复 1\n"
                                         "第 3 行（工作表第 4 行）：重复：已有学生“李小华”（班级：大班）\n"
                                         "第 4 行（工作表第 5 行）：日期无法识别：入园日期“九月”\n"));
        QCOMPARE(Stored(),
                 QStringList({"大班|李小华|", "小一班|王小明|2025-09-01", "大班|王小明|2025-09-01"}));
        ResultSet phone;
        QVERIFY(GetQuery(phone, "select FatherPhone, QQ from tb_Student where Grade = '小一班'"));
        QCOMPARE(phone.AsString("FatherPhone"), QStringLiteral("13800138000"));
        QCOMPARE(phone.AsString("QQ"), QStringLiteral("10001"));
        DatabaseSession::CloseConnection();

        // Again, the title row imported too: every pupil is a duplicate, the title's date is unreadable.
        run = RunProgram({"--import-pupils=" + path, "--no-title", "--data", m_db->Path()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(
            run.out.startsWith(QStringLiteral("导入结果: 总数 4，成功 0，重复 3\n"
                                              "首行（工作表第 1 行）：日期无法识别：入园日期“入园日期”\n")),
            qPrintable(run.out));

        run = RunProgram({"--import-pupils", m_db->Path() + "无此文件.xls", "--data", m_db->Path()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(!run.err.isEmpty(), qPrintable(run.out));
        run = RunProgram({"--import-pupils", "--data", m_db->Path()});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("--import-pupils 文件 [--no-title]"), qPrintable(run.err));
        DatabaseSession::CloseConnection();
        QCOMPARE(Stored().size(), 3);
    }

private:
    static ProgramRun RunProgram(const QStringList& arguments) {
        return ::RunProgram(QStringLiteral(RECEIPTDESK_PATH), arguments, QStringLiteral("no-such-platform"));
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
};

QTEST_GUILESS_MAIN(TestStudentImport)
#include "tst_studentimport.moc"
