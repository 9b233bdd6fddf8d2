#include "app/CurrentUser.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "helpers/GridHelper.h"
#include "receipts/ListFrm.h"
#include "receipts/ReceiptList.h"
#include "receipts/ReceiptMain.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "widgets/DataGridView.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

QDateTime g_now(QDate(2027, 1, 15), QTime(10, 0, 0));

void AddReceipt(const QString& number, const QString& date, const QString& status,
                const QVariant& deleted = {}) {
    QVERIFY(ExecSQL(
        "insert into tb_ReceiptMain (Selected, ReceiptNO, ReceiptDate, Status, StudentName, Total, "
        "IsDeleted, DeleteTime, Deleter) values (0, ?, ?, ?, '学生', 100, ?, ?, ?)",
        {number, date, status, deleted, deleted.isValid() ? QVariant("2026-01-01 08:00:00") : QVariant(),
         deleted.isValid() ? QVariant("原删除人") : QVariant()}));
}

QStringList Shown(const TfrmList& list) {
    QStringList numbers;
    for (int r : list.tvList->Model()->ShownRecords())
        numbers << list.tvList->Value(r, "ReceiptNo");
    return numbers;
}

QString Stored(const QString& sql) {
    ResultSet rs;
    return GetQuery(rs, sql) && rs.RecordCount() > 0 ? rs.Text(0, 0) : QStringLiteral("<none>");
}

} // namespace

class TestList : public QObject {
    Q_OBJECT

private slots:
    void quickChoicesCoverTheirDays_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        const QDateTime jan(QDate(2027, 1, 15), QTime(10, 0));
        const QDateTime leap(QDate(2028, 2, 10), QTime(0, 30));
        QTest::newRow("today") << jan << 1 << QDate(2027, 1, 15) << QDate(2027, 1, 15);
        QTest::newRow("last 7 days") << jan << 2 << QDate(2027, 1, 9) << QDate(2027, 1, 15);
        QTest::newRow("last 30 days") << jan << 3 << QDate(2026, 12, 17) << QDate(2027, 1, 15);
        QTest::newRow("this month") << jan << 4 << QDate(2027, 1, 1) << QDate(2027, 1, 31);
        QTest::newRow("last month in January") << jan << 5 << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        QTest::newRow("this year") << jan << 6 << QDate(2027, 1, 1) << QDate(2027, 12, 31);
        QTest::newRow("February of a leap year") << leap << 4 << QDate(2028, 2, 1) << QDate(2028, 2, 29);
        QTest::newRow("last month in March")
            << QDateTime(QDate(2027, 3, 31), QTime(9, 0)) << 5 << QDate(2027, 2, 1) << QDate(2027, 2, 28);
    }
    void quickChoicesCoverTheirDays() {
        QFETCH(QDateTime, now);
        QFETCH(int, choice);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        const ReceiptList::DateRange range =
            ReceiptList::QuickChoiceRange(static_cast<ReceiptList::QuickChoice>(choice), now, {});
        QCOMPARE(range.begin.date(), begin);
        QCOMPARE(range.end.date(), end);
    }

    void init() {
        if (QTest::currentTestFunction() == QByteArray("quickChoicesCoverTheirDays"))
            return;
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->IsValid(), qPrintable(m_db->Error()));
        m_prompt = std::make_unique<ScriptedPrompt>();
        g_now = QDateTime(QDate(2027, 1, 15), QTime(10, 0, 0));
        AppEnvironment::SetClock([] { return g_now; });
        CurrentUser() = TUser{"1", "王会计", QString(), kRoleAdmin, kStatusValid};
        CurrentReceipt() = TReceiptMain();
        AddReceipt("A1", "2026-12-31 23:59:59", "正常");
        AddReceipt("A2", "2027-01-01 00:00:00", "作废");
        AddReceipt("A3", "2027-01-15 08:00:00", "正常");
        AddReceipt("A4", "2027-01-15 09:00:00", "正常", 0); // IsDeleted 0 is live
        AddReceipt("D1", "2027-01-15 09:30:00", "正常", 1); // in the recycle bin
        m_list = std::make_unique<TfrmList>();
        m_list->resize(1200, 600);
        m_list->show();
    }
    void cleanup() {
        m_list.reset();
        AppEnvironment::SetClock({});
        m_prompt.reset();
        m_db.reset();
    }

    void startsWithEveryLiveReceiptNewestFirst() {
        TfrmList& l = *m_list;
        QCOMPARE(Shown(l), QStringList({"A4", "A3", "A2", "A1"}));
        QVERIFY(!l.dtpBegin->isEnabled() && !l.dtpEnd->isEnabled());
        QCOMPARE(l.dtpBegin->dateTime(), QDateTime(QDate(2027, 1, 15), QTime(0, 0)));
        QCOMPARE(l.dtpEnd->dateTime(), QDateTime(QDate(2027, 1, 15), QTime(23, 59, 59)));
        QCOMPARE(l.cbbStatus->itemText(0), QStringLiteral("全部状态"));
        QCOMPARE(l.cbbStatus->count(), 4);
        QCOMPARE(l.tvList->Model()->Column(1).caption, QStringLiteral("序号"));
        QVERIFY(!l.tvList->IsColumnVisible(1));
        QCOMPARE(l.tvList->Model()->columnCount(), 43);
        QVERIFY(l.btnPrint->isEnabled() && !l.btnImport->isEnabled() && l.btnExport->isEnabled());
        QStringList statuses;
        for (QAction* item : l.mniStatus->actions())
            statuses << item->text();
        QCOMPARE(statuses, QStringList({"正常", "作废", "批量导入"}));
    }

    void filtersCombine() {
        TfrmList& l = *m_list;
        l.cbbQuick->setCurrentIndex(1); // today
        QVERIFY(l.dtpBegin->isEnabled());
        QCOMPARE(Shown(l), QStringList({"A4", "A3"}));
        QCOMPARE(CurrentReceipt().BeginDate, QStringLiteral("'2027-01-15 00:00:00'"));
        QCOMPARE(CurrentReceipt().EndDate, QStringLiteral("'2027-01-15 23:59:59'"));
        l.cbbQuick->setCurrentIndex(5); // last month
        QCOMPARE(Shown(l), QStringList({"A1"}));
        l.cbbQuick->setCurrentIndex(4); // this month, and only void receipts
        l.cbbStatus->setCurrentIndex(2);
        QCOMPARE(Shown(l), QStringList({"A2"}));
        // A picker changed by hand reloads with its day; the quick choice keeps its item.
        l.dtpBegin->setDate(QDate(2026, 12, 1));
        l.cbbStatus->setCurrentIndex(0);
        QCOMPARE(Shown(l), QStringList({"A4", "A3", "A2", "A1"}));
        QCOMPARE(l.cbbQuick->currentIndex(), 4);
        // Back to every receipt: pickers disabled and left as they were.
        l.cbbQuick->setCurrentIndex(0);
        QVERIFY(!l.dtpBegin->isEnabled());
        QCOMPARE(l.dtpBegin->date(), QDate(2026, 12, 1));
        QCOMPARE(Shown(l).size(), 4);
    }

    void statusChangesAreCountedAndStamped() {
        TfrmList& l = *m_list;
        QVERIFY(ExecSQL("insert into tb_Status (Name) values ('暂''停')"));
        l.InitPopupStatus();
        l.StatusMenuItemClick(QStringLiteral("作废"));
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("请先选择单据"));

        // An ordinary user may change a status.
        CurrentUser().Power = kRoleUser;
        const int a3 = l.tvList->Model()->ShownRecords()[1];
        l.tvList->SetFocusedRecord(a3);
        UpdateGridSelection(l.tvList, GridCell{a3, l.tvList->ColumnOfField("Status")});
        QCOMPARE(CurrentReceipt().ReceiptNo, QStringLiteral("A3"));
        QAction* paused = l.mniStatus->actions().last();
        QCOMPARE(paused->text(), QStringLiteral("暂'停"));
        paused->trigger();
        QCOMPARE(Stored("select Status || '|' || StatusEditCount || '|' || LastStatusEditor || '|' || "
                        "LastStatusEditTime from tb_ReceiptMain where ReceiptNO = 'A3'"),
                 QStringLiteral("暂'停|1|王会计|2027-01-15 10:00:00"));
        QCOMPARE(l.tvList->Value(l.tvList->FocusedRecord(), "Status"), QStringLiteral("暂'停")); // reloaded
    }

    void ordinaryUsersMayNotDeleteOrModify() {
        TfrmList& l = *m_list;
        int opened = 0;
        l.SetHooks({[&] { ++opened; }, {}, {}});
        CurrentUser().Power = kRoleUser;
        CurrentReceipt().ReceiptNo = QStringLiteral("A3");
        l.OpenCurrentReceipt();
        l.DeleteCurrentReceipt();
        l.DeleteAllReceipts();
        QCOMPARE(opened, 0);
        QCOMPARE(m_prompt->Messages().size(), 3);
        QCOMPARE(m_prompt->Messages()[0].text, QStringLiteral("只有管理员权限才能修改单据"));
        QCOMPARE(m_prompt->Messages()[1].text, QStringLiteral("只有管理员权限才能删除单据"));
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain where IfNull(IsDeleted,0) <> 1"),
                 QStringLiteral("4"));
        CurrentUser().Power = kRoleAdmin;
        l.OpenCurrentReceipt();
        QCOMPARE(opened, 1);
    }

    void deletingMovesReceiptsToTheBin() {
        TfrmList& l = *m_list;
        CurrentReceipt().ReceiptNo = QStringLiteral("A3");
        l.DeleteCurrentReceipt(); // answered "no"
        QCOMPARE(Shown(l).size(), 4);
        QCOMPARE(m_prompt->OnlyMessage(),
                 QStringLiteral("确定要删除吗？\n\n选【是】继续删除，选【否】取消操作"));
        m_prompt->AnswerNextQuestion(true);
        l.DeleteCurrentReceipt();
        QCOMPARE(Shown(l), QStringList({"A4", "A2", "A1"}));
        QCOMPARE(Stored("select IsDeleted || '|' || DeleteTime || '|' || Deleter from tb_ReceiptMain where "
                        "ReceiptNO = 'A3'"),
                 QStringLiteral("1|2027-01-15 10:00:00|王会计"));

        // Everything: the grid empties at once; receipts already in the bin keep who deleted them and when.
        m_prompt->AnswerNextQuestion(true);
        l.DeleteAllReceipts();
        QCOMPARE(l.tvList->RecordCount(), 0);
        QCOMPARE(Stored("select count(*) from tb_ReceiptMain where IfNull(IsDeleted,0) <> 1"),
                 QStringLiteral("0"));
        QCOMPARE(Stored("select DeleteTime || '|' || Deleter from tb_ReceiptMain where ReceiptNO = 'D1'"),
                 QStringLiteral("2026-01-01 08:00:00|原删除人"));
    }

    void ticksAreForgottenByAReload() {
        TfrmList& l = *m_list;
        l.TickAll();
        QCOMPARE(CurrentReceipt().ReceiptNos, QStringLiteral("'A4','A3','A2','A1'")); // as delivered
        l.InvertTicks();
        QVERIFY(CurrentReceipt().ReceiptNos.isEmpty());
        l.TickAll();
        l.btnRefresh->click();
        QVERIFY(CurrentReceipt().ReceiptNos.isEmpty());
        QCOMPARE(l.tvList->Value(0, "Selected"), QStringLiteral("0"));
    }

    void voidReceiptsAreRed() {
        TfrmList& l = *m_list;
        for (int r = 0; r < l.tvList->RecordCount(); ++r) {
            QStyleOptionViewItem option;
            option.palette.setColor(QPalette::Text, Qt::black);
            HighlightVoidReceipt(l.tvList, r, option);
            const bool isVoid = l.tvList->Value(r, "Status") == QStringLiteral("作废");
            QCOMPARE(option.palette.color(QPalette::Text), isVoid ? QColor(Qt::red) : QColor(Qt::black));
        }
    }

    void exportProposesTheListsCaption() {
        m_list->btnExport->click(); // cancelled
        QVERIFY(
            m_prompt->LastFileDialog().path.endsWith(QStringLiteral("历史记录（导出日期2027-01-15）.xls")));
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<TfrmList> m_list;
};

QTEST_MAIN(TestList)
#include "tst_list.moc"
