// The receipt import window worked as a clerk does: opened with the list's "导入", a workbook chosen, a cell
// corrected, "开始导入" pressed, the rows not stored read and exported; then what was stored.
#include "app/MainFrm.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "receipts/ImportReceiptFrm.h"
#include "receipts/ImportSheetModel.h"
#include "receipts/ImportSheetPanel.h"
#include "receipts/ListFrm.h"
#include "receipts/ReceiptImport.h"
#include "spreadsheet/SheetSource.h"
#include "spreadsheet/SpreadsheetFiles.h"
#include "support/ClerkActions.h"
#include "support/TestSession.h"
#include "widgets/DataGridView.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A workbook of text cells, its first row the title row.
class TextSheet : public SheetSource {
public:
    explicit TextSheet(const QList<QStringList>& rows) : m_rows(rows) {}
    int RowCount() const override { return int(m_rows.size()) - 1; }
    int ColumnCount() const override { return int(m_rows.first().size()); }
    QString Header(int column) const override { return m_rows.first().at(column); }
    SheetCell Cell(int row, int column) const override {
        const QString& text = m_rows.at(row + 1).at(column);
        return text.isEmpty() ? SheetCell::Empty() : SheetCell::Text(text);
    }

private:
    QList<QStringList> m_rows;
};

QStringList Row(const QString& number, const QString& date, const QString& total) {
    QStringList cells;
    for (const ImportTable::Column& column : ReceiptImport::Columns()) {
        if (column.field == "ReceiptNo")
            cells << number;
        else if (column.field == "ReceiptDate")
            cells << date;
        else if (column.field == "Total" || column.field == "Actual" || column.field == "Item1")
            cells << total;
        else if (column.field == "StudentName")
            cells << "张小明";
        else
            cells << QString();
    }
    return cells;
}

QStringList Captions() {
    QStringList cells;
    for (const ImportTable::Column& column : ReceiptImport::Columns())
        cells << column.caption;
    return cells;
}

} // namespace

class TestImportReceipt : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY_TEST_DATABASE(*m_session);
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, Total) values "
                        "('R-0002', '2026-01-01 08:00:00', '李四', 100)"));
        m_sheet = m_session->Path() + "旧收据.xls";
        const QList<QStringList> rows{Captions(),
                                      Row("R-0001", "2026/3/1", "1200"),
                                      Row("R-0002", "2026-03-01", "100"),
                                      Row("R-0003", "三月五日", "80"),
                                      Row("R-0004", "2026年3月6日", "12.5"),
                                      Row("R-0005", "下周", "50")};
        QVERIFY(SpreadsheetFiles::WriteXls(m_sheet, TextSheet(rows), "收据").ok);
    }
    void cleanup() { m_session.reset(); }

    void importsAsAClerk() {
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TfrmList* list = main.List();
        QCOMPARE(list->tvList->RecordCount(), 1);

        // "导入" opens the window, made once, without modality.
        QVERIFY(list->btnImport->isEnabled());
        QTest::mouseClick(list->btnImport, Qt::LeftButton);
        auto* window = qobject_cast<TfrmImportReceipt*>(main.Windows().Existing("TfrmImportReceipt"));
        QVERIFY(window && window->isVisible() && !window->isModal());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("批量导入收据"));
        ImportSheetPanel* panel = window->pnlImport;
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("导入结果: 总数: 0"));
        QVERIFY(panel->chkFirstTitle->isChecked());
        QCOMPARE(panel->gbGrid->title(), QStringLiteral("待导入"));

        // The workbook into the grid: its first row in the fixed row, the rows numbered.
        m_session->Prompt().AnswerNextFile(m_sheet);
        QTest::mouseClick(panel->btnSelect, Qt::LeftButton);
        QTableView* grid = panel->sg;
        QCOMPARE(panel->edtExcel->text(), m_sheet);
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("总数：5"));
        QCOMPARE(grid->model()->rowCount(), 5);
        QCOMPARE(grid->model()->columnCount(), 31);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("单据编号"));
        QCOMPARE(grid->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("5"));
        QCOMPARE(grid->horizontalHeader()->sectionSize(3), 100);
        QCOMPARE(grid->verticalHeader()->sectionSize(0), 30);

        // Enter in the grid starts nothing.
        grid->setFocus();
        QTest::keyClick(grid->viewport(), Qt::Key_Return);
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("总数：5"));

        // The clerk corrects the date of row 3 in the grid before importing.
        const QModelIndex date = grid->model()->index(2, 1);
        grid->scrollTo(date);
        const QPoint cell = grid->visualRect(date).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        ClerkActions::TypeText(editor, "2026-3-5");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the grid takes the text once the key is through
        QCOMPARE(grid->model()->index(2, 1).data().toString(), QStringLiteral("2026-3-5"));

        QTest::mouseClick(panel->btnImport, Qt::LeftButton);
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("导入结果: 总数 5，成功 3，重复 1"));
        QCOMPARE(ClerkActions::RowTexts(panel->sgNotStored),
                 QStringList({"2|重复：单据编号“R-0002”已存在", "5|日期无法识别：制单日期“下周”"}));
        QCOMPARE(panel->gbNotStored->title(), QStringLiteral("未导入的行（2 行）"));
        QCOMPARE(m_session->Prompt().Messages().size(), 0);

        // Stored as the editor stores them; the list shows them at once.
        ResultSet rows;
        QVERIFY(GetQuery(rows, "select ReceiptNO, ReceiptDate, Total, TotalBig, Status from tb_ReceiptMain "
                               "where Status = '批量导入' order by Id"));
        QStringList stored;
        for (rows.First(); !rows.Eof(); rows.Next())
            stored << rows.AsString("ReceiptNO") + " " + rows.AsString("ReceiptDate") + " " +
                          rows.AsString("TotalBig");
        QCOMPARE(stored, QStringList({"R-0001 2026-03-01 00:00:00 壹仟贰佰元整",
                                      "R-0003 2026-03-05 00:00:00 捌拾元整",
                                      "R-0004 2026-03-06 00:00:00 壹拾贰元伍角"}));
        QCOMPARE(list->tvList->RecordCount(), 4);

        // The rows not stored go out as a workbook.
        const QString exported = m_session->Path() + "未导入.xls";
        m_session->Prompt().AnswerNextFile(exported);
        QTest::mouseClick(panel->btnExportNotStored, Qt::LeftButton);
        const SpreadsheetFiles::ReadResult read = SpreadsheetFiles::ReadXls(exported);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.rows, (QList<QStringList>{{"行号", "原因"},
                                                {"2", "重复：单据编号“R-0002”已存在"},
                                                {"5", "日期无法识别：制单日期“下周”"}}));
        QCOMPARE(m_session->Prompt().Notes().size(), 1);
        QCOMPARE(m_session->Prompt().Opened(), QStringList{exported});

        // The same grid again with the title row as data: every receipt is a duplicate, the title's date and
        // row 5's cannot be read.
        QTest::mouseClick(panel->chkFirstTitle, Qt::LeftButton, {},
                          QPoint(5, panel->chkFirstTitle->height() / 2));
        QVERIFY(!panel->chkFirstTitle->isChecked());
        QTest::mouseClick(panel->btnImport, Qt::LeftButton);
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("导入结果: 总数 5，成功 0，重复 4"));
        QCOMPARE(panel->sgNotStored->rowCount(), 6);
        QCOMPARE(panel->sgNotStored->Text(0, 1), QStringLiteral("首行"));
        QCOMPARE(list->tvList->RecordCount(), 4);
        // The exported rows name the title row as the list does.
        const QString withTitle = m_session->Path() + "未导入（含首行）.xls";
        m_session->Prompt().AnswerNextFile(withTitle);
        QTest::mouseClick(panel->btnExportNotStored, Qt::LeftButton);
        const SpreadsheetFiles::ReadResult titled = SpreadsheetFiles::ReadXls(withTitle);
        QVERIFY2(titled.ok, qPrintable(titled.error));
        QCOMPARE(titled.rows.size(), 7);
        QCOMPARE(titled.rows[1], (QStringList{"首行", "日期无法识别：制单日期“制单日期”"}));
        QCOMPARE(titled.rows[2].first(), QStringLiteral("1"));

        // The template folder is the program folder.
        QTest::mouseClick(panel->btnOpenPath, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().Opened(), (QStringList{exported, withTitle, m_session->Path()}));

        // Esc closes the window; "导入" shows it again as it was left.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QTest::mouseClick(list->btnImport, Qt::LeftButton);
        QVERIFY(window->isVisible());
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("导入结果: 总数 5，成功 0，重复 4"));
        QCOMPARE(grid->model()->rowCount(), 5);
    }

    // "取消" in the progress window half-way: the rows done stay stored, the others are not touched, and the
    // next import brings in the rest.
    void cancelHalfWay() {
        QList<QStringList> rows{Captions()};
        for (int i = 1; i <= 1200; ++i)
            rows << Row(QStringLiteral("C-%1").arg(i, 4, 10, QLatin1Char('0')), "2026-03-01", "100");
        const QString path = m_session->Path() + "大表.xls";
        QVERIFY(SpreadsheetFiles::WriteXls(path, TextSheet(rows), "收据").ok);

        TfrmImportReceipt window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ImportSheetPanel* panel = window.pnlImport;
        m_session->Prompt().AnswerNextFile(path);
        QTest::mouseClick(panel->btnSelect, Qt::LeftButton);
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("总数：1200"));

        // The clerk presses "取消" once the progress window has counted a third of the rows.
        ImportSheetPanel::SetProgressDelay(0);
        bool pressed = false;
        bool unavailable = false; // the window showed no "取消" that could be pressed
        QTimer clerk;
        connect(&clerk, &QTimer::timeout, this, [&] {
            auto* progress = window.findChild<QProgressDialog*>("dlgImportProgress");
            if (pressed || unavailable || !progress || !progress->isVisible() || progress->value() < 333)
                return;
            auto* cancel = progress->findChild<QPushButton*>();
            if (!cancel || !cancel->isEnabled()) {
                unavailable = true;
                return;
            }
            QTest::mouseClick(cancel, Qt::LeftButton);
            pressed = true;
        });
        clerk.start(0);
        QTest::mouseClick(panel->btnImport, Qt::LeftButton);
        clerk.stop();
        ImportSheetPanel::SetProgressDelay(400);
        QVERIFY(!unavailable);
        QVERIFY(pressed);
        QVERIFY(panel->isEnabled());

        const ImportTable::Result result = panel->LastResult();
        QVERIFY(result.cancelled);
        QVERIFY2(result.done > 0 && result.done < 1200, qPrintable(QString::number(result.done)));
        QCOMPARE(panel->lblMsg->text(),
                 QStringLiteral("导入结果: 总数 1200，成功 %1，重复 0；已取消，第 %2 行起未导入")
                     .arg(result.done)
                     .arg(result.done + 1));
        ResultSet count;
        QVERIFY(GetQuery(count,
                         "select count(*), max(ReceiptNO) from tb_ReceiptMain where ReceiptNO like 'C-%'"));
        QCOMPARE(count.Text(0, 0).toInt(), result.done);
        QCOMPARE(count.Text(0, 1), QStringLiteral("C-%1").arg(result.done, 4, 10, QLatin1Char('0')));

        QTest::mouseClick(panel->btnImport, Qt::LeftButton);
        QCOMPARE(
            panel->lblMsg->text(),
            QStringLiteral("导入结果: 总数 1200，成功 %1，重复 %2").arg(1200 - result.done).arg(result.done));
    }

    // A file that is no workbook: the clerk is told, and the grid keeps what it held.
    void unreadableFileLeavesTheGrid() {
        TfrmImportReceipt window;
        window.show();
        ImportSheetPanel* panel = window.pnlImport;
        m_session->Prompt().AnswerNextFile(m_sheet);
        QTest::mouseClick(panel->btnSelect, Qt::LeftButton);
        QCOMPARE(panel->sg->model()->rowCount(), 5);
        // The first dialog opens in the program folder, beside the sample workbooks.
        QCOMPARE(m_session->Prompt().LastFileDialog().path, AppEnvironment::ProgramFolder());

        const QString damaged = m_session->Path() + "坏.xls";
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        m_session->Prompt().AnswerNextFile(damaged);
        QTest::mouseClick(panel->btnSelect, Qt::LeftButton);
        QVERIFY(m_session->Prompt().OnlyMessage().startsWith(QStringLiteral("无法读取文件")));
        QCOMPARE(panel->edtExcel->text(), m_sheet);
        QCOMPARE(panel->sg->model()->rowCount(), 5);
        QCOMPARE(panel->lblMsg->text(), QStringLiteral("总数：5"));

        // A dialog closed without a choice changes nothing either.
        m_session->Prompt().Clear();
        m_session->Prompt().AnswerNextFile(QString());
        QTest::mouseClick(panel->btnSelect, Qt::LeftButton);
        QCOMPARE(panel->edtExcel->text(), m_sheet);
        QCOMPARE(m_session->Prompt().Messages().size(), 0);
        // Later dialogs open where the workbook shown came from.
        QCOMPARE(m_session->Prompt().LastFileDialog().path, QFileInfo(m_sheet).absolutePath());
    }

private:
    std::unique_ptr<TestSession> m_session;
    QString m_sheet;
};

QTEST_MAIN(TestImportReceipt)
#include "tst_importreceipt.moc"
