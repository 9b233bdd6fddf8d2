#include "spreadsheet/SpreadsheetFiles.h"

#include <QTest>

using namespace SpreadsheetFiles;

class tst_Workbooks : public QObject {
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_GUILESS_MAIN(tst_Workbooks)
#include "tst_workbooks.moc"
