// Template files of every bad kind, as a clerk might copy them into the template folder or a hand edit might
// leave them: each is refused with a message or prints without crashing, and none makes the program wait
// for ever. Each case is read by the engine in a child process with a time limit, then printed to PDF by the
// built program (which also goes through the template catalogue), so a crash or a hang fails the case
// instead of taking the test down.

#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "report/TemplateFile.h"
#include "support/FaultRun.h"
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"
#include "support/TestTemplates.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <optional>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Report;

namespace {

// How the file under the template's name is made.
enum class Make { Content, DeviceLink, Fifo, Sparse };

QByteArray Repeat(const QByteArray& piece, int times) {
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

QByteArray Template(const QByteArray& body, const QByteArray& prologue = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prologue + "<receiptTemplate version=\"1.1\">\n" +
           body + "\n</receiptTemplate>\n";
}

QByteArray BillionLaughs() {
    QByteArray dtd = "<!DOCTYPE receiptTemplate [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i)
        dtd += QStringLiteral("<!ENTITY lol%1 \"%2\">\n")
                   .arg(i)
                   .arg(QString::fromLatin1(Repeat(QStringLiteral("&lol%1;").arg(i - 1).toLatin1(), 10)))
                   .toLatin1();
    return Template("<title>&lol9;</title>", dtd + "]>\n");
}

// One entity just under any per-entity limit, used many times: hundreds of megabytes from a small file.
QByteArray QuadraticBlowup() {
    const QByteArray dtd = "<!DOCTYPE receiptTemplate [\n<!ENTITY a \"" + QByteArray(4000, 'a') + "\">\n]>\n";
    return Template("<title>" + Repeat("&a;", 100000) + "</title>", dtd);
}

// Runs LoadTemplate(path) in a child process. Returns "" when the template was read, its error message when
// it was refused, or nothing when the child crashed or had not finished after timeoutMs (it is then killed).
std::optional<QString> LoadInChild(const QString& path, int timeoutMs) {
    return RunInChild(
        [&path] {
            const TemplateReadResult read = LoadTemplate(path);
            return read.ok ? QString() : read.error;
        },
        {}, timeoutMs);
}

} // namespace

class TestFaultTemplates : public QObject {
    Q_OBJECT

private slots:
    void hostileTemplate_data() {
        QTest::addColumn<int>("make");
        QTest::addColumn<QByteArray>("content");
        // Part of the message when the engine refuses the file; empty: it reads it.
        QTest::addColumn<QString>("loadError");
        // Part of the program's message when it refuses to print; empty: it prints.
        QTest::addColumn<QString>("printError");
        const auto content = [](const char* name, const QByteArray& bytes, const QString& loadError,
                                const QString& printError) {
            QTest::newRow(name) << int(Make::Content) << bytes << loadError << printError;
        };

        content("malformed XML", Template("<page width=\"210\">\n<text name=\"T\"></page>"),
                QStringLiteral("XML 格式有误"), QStringLiteral("XML 格式有误"));
        // 200,000 levels of elements this program does not know: kept as they stand, never recursed into.
        content("deeply nested",
                Template(Repeat("<x>", 200000) + Repeat("</x>", 200000) +
                         "<text name=\"T\" x=\"5\" y=\"5\" "
                         "width=\"50\" height=\"8\"/>"),
                QString(), QString());
        content("deeply nested inside an item",
                Template("<text name=\"T\" x=\"5\" y=\"5\" width=\"50\" height=\"8\"><content>" +
                         Repeat("<b>", 200000) + Repeat("</b>", 200000) + "</content></text>"),
                QString(), QString());
        // Templates never carry a document type declaration, so entities (internal or external) are refused
        // before anything is expanded or fetched.
        content("billion laughs", BillionLaughs(), QStringLiteral("DOCTYPE"), QStringLiteral("DOCTYPE"));
        content("quadratic blowup", QuadraticBlowup(), QStringLiteral("DOCTYPE"), QStringLiteral("DOCTYPE"));
        content("external entity",
                Template("<title>&secret;</title>",
                         "<!DOCTYPE receiptTemplate [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"),
                QStringLiteral("DOCTYPE"), QStringLiteral("DOCTYPE"));
        content("undeclared entity", Template("<title>&secret;</title>"), QStringLiteral("XML 格式有误"),
                QStringLiteral("XML 格式有误"));
        // Numbers no paper has: each falls back to its default with a warning, and the receipt still prints.
        content("NaN, infinite, negative and huge sizes and positions",
                Template(R"(<page width="nan" height="inf" orientation="landscape"/>
<grid originX="-inf" originY="1e400" pitchX="NaN" pitchY="-0" columns="2147483648" rows="-1" cellWidth="1e-300" cellHeight="0"/>
<defaultFont family="" size="nan"/>
<text name="T1" x="nan" y="-1e308" width="inf" height="-inf" lineWidth="1e308" shrinkToFit="true" wordWrap="true">
  <font size="1e309"/><frame sides="all" width="nan"/><content>[d."ReceiptNo"]</content>
</text>
<line name="L1" x="0" y="0" width="1e308" height="-1e308" lineWidth="nan"/>
<rectangle name="R1" x="-99999999999999999999" y="0" width="-5" height="-5"/>
<image name="P1" x="1" y="1" width="0" height="0"><imageData>AAAA</imageData></image>)"),
                QString(), QString());
        // At the edges of what is accepted: a page ten metres wide, a 1000-point font shrunk into a box of
        // a hundredth of a millimetre, a grid of 100 x 100 cells with no pitch.
        content("largest accepted values", Template(R"(<page width="10000" height="10000" layout="grid"/>
<grid originX="-10000" originY="10000" pitchX="0" pitchY="0" columns="100" rows="100" cellWidth="10000" cellHeight="10000"/>
<text name="T1" x="-10000" y="-10000" width="0.01" height="0.01" shrinkToFit="true" wordWrap="true">
  <font size="1000"/><content>[d."ReceiptNo"][d."StudentName"]</content>
</text>
<text name="T2" x="9999" y="9999" width="10000" height="10000"><font size="1000" bold="true"/><content>大</content></text>)"),
                QString(), QString());
        // Barcodes that cannot be encoded are left off the printed receipt; nothing crashes.
        content(
            "unencodable barcodes",
            Template(
                R"(<barcode name="B1" x="10" y="10" width="40" height="15" symbology="ean13"><barcodeData>ABCDEFGHIJKLM</barcodeData></barcode>
<barcode name="B2" x="10" y="30" width="40" height="15" symbology="itf14"><barcodeData>[d."StudentName"]</barcodeData></barcode>
<barcode name="B3" x="60" y="10" width="20" height="20" symbology="qr"><barcodeData>)" +
                Repeat("收据", 5000) + R"(</barcodeData></barcode>
<barcode name="B4" x="60" y="40" width="0" height="0" symbology="datamatrix"><barcodeData>x</barcodeData></barcode>)"),
            QString(), QString());

        // Not a regular file: the catalogue does not list it, and the engine refuses it without reading.
        QTest::newRow("device (link to /dev/zero)")
            << int(Make::DeviceLink) << QByteArray() << QStringLiteral("不是普通文件")
            << QStringLiteral("找不到模板");
        QTest::newRow("named pipe") << int(Make::Fifo) << QByteArray() << QStringLiteral("不是普通文件")
                                    << QStringLiteral("找不到模板");
        // Over the size limit (a sparse file: nothing is written to the disk).
        QTest::newRow("huge") << int(Make::Sparse) << Template("<title>") << QStringLiteral("太大")
                              << QStringLiteral("太大");
    }

    void hostileTemplate() {
        QFETCH(int, make);
        QFETCH(QByteArray, content);
        QFETCH(QString, loadError);
        QFETCH(QString, printError);

        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, Total) "
                        "values ('A-001', '2024-03-01 09:00:00', '张小明', 100)"));
        DatabaseSession::CloseConnection();
        // A good template beside the bad one, so that the catalogue is not empty.
        const QString good = TestTemplates::Install(TestTemplates::Receipt(), QStringLiteral("收据"));
        QVERIFY(!good.isEmpty());
        const QString path = QFileInfo(good).path() + QStringLiteral("/坏模板.fr3");
        switch (Make(make)) {
        case Make::Content:
        case Make::Sparse: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
            if (Make(make) == Make::Sparse)
                QVERIFY(file.resize(65 * 1024 * 1024));
            break;
        }
        case Make::DeviceLink:
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
            break;
        case Make::Fifo:
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        }

        const std::optional<QString> loaded = LoadInChild(path, 20000);
        QVERIFY2(loaded.has_value(), "reading the template crashed or did not finish");
        if (loadError.isEmpty())
            QVERIFY2(loaded->isEmpty(), qPrintable(*loaded));
        else
            QVERIFY2(loaded->contains(loadError) && loaded->contains(QStringLiteral("坏模板")),
                     qPrintable(*loaded));

        const QString pdf = db.Path() + QStringLiteral("out.pdf");
        const ProgramRun run =
            RunProgram(QStringLiteral(RECEIPTDESK_PATH), {"--print-pdf", pdf, "--receipt", "A-001",
                                                          "--template", "坏模板", "--data", db.Path()});
        QVERIFY2(run.finished, qPrintable(QStringLiteral("crashed or did not finish: ") + run.err));
        if (printError.isEmpty()) {
            QCOMPARE(run.exitCode, 0);
            QFile written(pdf);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QVERIFY(written.read(5) == "%PDF-");
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(printError), qPrintable(run.err));
            QVERIFY(!QFileInfo::exists(pdf));
        }
    }
};

QTEST_GUILESS_MAIN(TestFaultTemplates)
#include "tst_faulttemplates.moc"
