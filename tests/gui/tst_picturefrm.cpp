/*
 * Drives the logo and QR code windows as a clerk would, with clicks and keys, and checks three
 * things after the steps: the window's message, its preview and the bytes stored in tb_Translate.
 * Answers to file dialogs and questions are queued in the session's prompt before the click that
 * asks for them. Every test gets a fresh session, while one temporary folder of sample pictures
 * lasts for the whole run and is refilled before each test. The last test goes further: it starts
 * the real program as a separate process and looks for the saved pictures in the PDF it prints.
 */
#include "app/MainFrm.h"
#include "customisation/LogoFrm.h"
#include "customisation/Pictures.h"
#include "customisation/QRCodeFrm.h"
#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "report/DefaultTemplates.h"
#include "support/ClerkActions.h"
#include "support/PdfProbe.h"
#include "support/ProgramRun.h"
#include "support/TestImages.h"
#include "support/TestSession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace TestImages;

namespace {

// The time is part of the message, so this matches only while the session's clock stands at
// 10:00:00; a test that moves the clock has to spell out its own text.
const QString kSaved = QStringLiteral("提示: 保存成功 10:00:00");

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The column in every row of tb_Translate, by id; "null" for a row without a picture.
QList<QByteArray> Stored(const QString& column) {
    // The column name is put into the SQL text itself, so pass only fixed names such as Logo or
    // QRCode.
    ResultSet rs;
    QList<QByteArray> rows;
    // A failed query gives one marker row. That equals neither the two rows of BothRows nor the
    // empty list expected from an emptied table, so it cannot pass for a result.
    if (!GetQuery(rs, QStringLiteral("select %1 from tb_Translate order by id").arg(column)))
        return {"<query failed>"};
    // NULL is told apart by its type, not by its length: a stored blob of zero bytes comes back as
    // an empty entry, not as "null".
    for (int row = 0; row < rs.RecordCount(); ++row)
        rows << (rs.TypeAt(row, 0) == ResultSet::Type::Null ? QByteArray("null") : rs.Blob(row, 0));
    return rows;
}

// The tests count on tb_Translate starting with two rows and on a save or delete changing both.
QList<QByteArray> BothRows(const QByteArray& bytes) {
    return {bytes, bytes};
}

bool PreviewEmpty(const TfrmPicture& form) {
    return form.Image1->pixmap().isNull();
}

} // namespace

// Qt Test calls the private slots one by one on a single object. A slot whose name ends in _data
// supplies the rows for the slot of the same name, which then runs once per row and reads its
// values with QFETCH.
class TestPictureForm : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and before every data row. Writing the pictures again matters because
    // m_files outlives a test and savesThePictureShown overwrites logo.png.
    void init() {
        m_session = std::make_unique<TestSession>();
        QVERIFY2(m_session->IsValid(), qPrintable(m_session->Error()));
        QVERIFY(m_files.isValid());
        QVERIFY(WriteFile(Path("logo.png"), Encoded(QSize(240, 100), Qt::blue, "PNG")));
        QVERIFY(WriteFile(Path("photo.jpg"), Encoded(QSize(300, 120), Qt::darkGreen, "JPEG")));
        QVERIFY(WriteFile(Path("other.png"), Encoded(QSize(50, 50), Qt::red, "PNG")));
        QVERIFY(WriteFile(Path("drawing.jpg"), Encoded(QSize(90, 60), Qt::magenta, "PNG"))); // a PNG
        QVERIFY(WriteFile(Path("fake.jpg"), "收据不是图片"));
        // One pixel over the limit of 4000 in width, with a small height, so the width alone
        // causes the refusal.
        QVERIFY(WriteFile(Path("wide.png"), Encoded(QSize(4001, 10), Qt::black, "PNG")));
        QFile big(Path("big.png"));
        // The size is set without writing any picture: 6 × 1024 × 1024 bytes, which the message
        // reports as 6.0 MB against a limit of 5.0 MB.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(6 * 1024 * 1024));
    }
    // Ends the old session before init makes the next. Without this, make_unique in init would
    // build the new session while the old one still existed.
    void cleanup() { m_session.reset(); }

    // Both menu items open their window, made once, without modality, with an empty preview while no picture
    // is stored; Esc closes it.
    void menuItemsOpenTheWindows() {
        TfrmMain main;
        main.N11->trigger();
        // Existing looks a window up by its class name; the cast and the null check come before
        // any use of the pointer.
        auto* logo = qobject_cast<TfrmLogo*>(main.Windows().Existing(QStringLiteral("TfrmLogo")));
        QVERIFY(logo && logo->isVisible() && !logo->isModal());
        QCOMPARE(logo->windowTitle(), QStringLiteral("设置 Logo"));
        QVERIFY(PreviewEmpty(*logo));
        QCOMPARE(logo->lblMsg->text(), QStringLiteral("提示"));
        // The default button is what lets Enter save from anywhere in the window; chooseAndSave
        // relies on it.
        QVERIFY(logo->btnSave->isDefault());
        main.N24->trigger();
        auto* code = qobject_cast<TfrmQRCode*>(main.Windows().Existing(QStringLiteral("TfrmQRCode")));
        QVERIFY(code && code->isVisible() && !code->isModal());
        QCOMPARE(code->windowTitle(), QStringLiteral("设置二维码"));
        QTest::keyClick(code, Qt::Key_Escape);
        QVERIFY(!code->isVisible());

        // Chosen and saved in the window the menu opened.
        Choose(*logo, "logo.png");
        QTest::mouseClick(logo->btnSave, Qt::LeftButton);
        QCOMPARE(logo->lblMsg->text(), kSaved);
        QCOMPARE(Stored("Logo"), BothRows(ReadFile(Path("logo.png"))));
        // Saving the logo must not touch the column of the other window.
        QCOMPARE(Stored("QRCode"), BothRows("null"));
        main.N11->trigger();
        // The same pointer after a second trigger shows that the menu reuses the window instead of
        // making another.
        QCOMPARE(main.Windows().Existing(QStringLiteral("TfrmLogo")), logo);
    }

    void chooseAndSave_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("clickPicture"); // the preview opens the file dialog as "选择" does
        QTest::addColumn<bool>("enter");        // Enter presses "保存"
        QTest::newRow("png, 选择") << "logo.png" << false << false;
        QTest::newRow("jpeg, a click on the preview") << "photo.jpg" << true << false;
        QTest::newRow("a png named .jpg, Enter") << "drawing.jpg" << false << true;
    }
    // The file's bytes go into both rows unchanged; saving again writes them again with a new time.
    void chooseAndSave() {
        QFETCH(QString, file);
        QFETCH(bool, clickPicture);
        QFETCH(bool, enter);
        TfrmLogo form;
        form.show();
        // The answer has to be queued first, because the file dialog is asked for while the click
        // is being handled.
        m_session->Prompt().AnswerNextFile(Path(file));
        // The cast gives both branches of the conditional the common type QWidget*, which two
        // different widget classes would not have by themselves.
        QTest::mouseClick(clickPicture ? static_cast<QWidget*>(form.Image1) : form.btnSelect, Qt::LeftButton);
        QCOMPARE(m_session->Prompt().LastFileDialog().filter,
                 QStringLiteral("图像文件 (*.jpg *.jpeg *.png)"));
        QCOMPARE(form.edtPic->text(), QDir::toNativeSeparators(Path(file)));
        QVERIFY(!PreviewEmpty(form));
        // Only the start is compared, since the message goes on after the file name.
        QVERIFY2(form.lblMsg->text().startsWith(QStringLiteral("提示: 已选择 ") + file),
                 qPrintable(form.lblMsg->text()));
        QCOMPARE(Stored("Logo"), BothRows("null")); // nothing stored before "保存"
        if (enter)
            QTest::keyClick(&form, Qt::Key_Return);
        else
            QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), kSaved);
        QCOMPARE(Stored("Logo"), BothRows(ReadFile(Path(file))));

        // 65 seconds after 10:00:00 is 10:01:05, so the new message proves that the second click
        // really saved again; the stored bytes alone would look the same.
        m_session->SetNow(m_session->Now().addSecs(65));
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 保存成功 10:01:05"));
        QCOMPARE(Stored("Logo"), BothRows(ReadFile(Path(file))));
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    void refused_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a picture, named .jpg") << "fake.jpg"
                                                   << "提示: 不是 JPEG 或 PNG 图片：fake.jpg";
        QTest::newRow("too wide") << "wide.png"
                                  << "提示: 图片太大（4001 × 10 像素），宽和高都不能超过 4000 像素：wide.png";
        // big.png holds no picture either, yet the message expected is the one about size, so the
        // size has to be judged before the content.
        QTest::newRow("too big") << "big.png"
                                 << "提示: 图片文件太大（6.0 MB），不能超过 5.0 MB：big.png";
        QTest::newRow("missing") << "gone.png"
                                 << "提示: 图片不存在";
    }
    // A refused file says why and leaves the preview, the file field and the database as they were.
    void refused() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        TfrmLogo form;
        form.show();
        Choose(form, "logo.png");
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        // The cache key identifies the pixmap itself. An equal key afterwards means the preview
        // was not replaced, which comparing sizes could miss.
        const qint64 shown = form.Image1->pixmap().cacheKey();
        Choose(form, file);
        QCOMPARE(form.lblMsg->text(), message);
        QCOMPARE(form.Image1->pixmap().cacheKey(), shown);
        QCOMPARE(form.edtPic->text(), QDir::toNativeSeparators(Path("logo.png")));
        QCOMPARE(Stored("Logo"), BothRows(ReadFile(Path("logo.png"))));
        QTest::mouseClick(form.btnSave, Qt::LeftButton); // stores what the preview shows
        QCOMPARE(Stored("Logo"), BothRows(ReadFile(Path("logo.png"))));
        QVERIFY(m_session->Prompt().Messages().isEmpty());
    }

    // "保存" stores the picture in the preview, not what the file named in the field holds by then; the
    // field cannot be typed into.
    void savesThePictureShown() {
        TfrmLogo form;
        form.show();
        Choose(form, "logo.png");
        // Read before the file is overwritten, as these bytes can no longer be had from the disk
        // afterwards.
        const QByteArray chosen = ReadFile(Path("logo.png"));
        QVERIFY(WriteFile(Path("logo.png"), ReadFile(Path("other.png"))));
        QVERIFY(form.edtPic->isReadOnly());
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(Stored("Logo"), BothRows(chosen));
    }

    // Nothing to save, and an empty table: the clerk is told, nothing is written.
    void nothingToSaveAndNoRow() {
        TfrmLogo form;
        form.show();
        QVERIFY(PreviewEmpty(form));
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 请选择图片"));
        m_session->Prompt().AnswerNextFile(QString()); // the file dialog cancelled
        QTest::mouseClick(form.btnSelect, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 请选择图片"));
        QCOMPARE(Stored("Logo"), BothRows("null"));

        // With no row to update, saving and deleting have nothing to change, and the window must
        // report that as a failure rather than a success.
        QVERIFY(ExecSQL("delete from tb_Translate"));
        Choose(form, "logo.png");
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 保存失败 10:00:00"));
        m_session->Prompt().AnswerNextQuestion(true);
        QTest::mouseClick(form.btnDelete, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 删除失败"));
        // An empty list means the query ran and found no rows; a failed query would give the
        // marker entry instead.
        QCOMPARE(Stored("Logo"), QList<QByteArray>());
        // Shown again over the empty table, the preview keeps what it showed.
        form.hide();
        form.show();
        QVERIFY(!PreviewEmpty(form));
        // The one dialog of the whole test is the question before the delete. Missing pictures and
        // failures are told in the label, without a message box.
        QCOMPARE(m_session->Prompt().Count(UiPrompt::Kind::Confirm), 1);
        QCOMPARE(m_session->Prompt().Messages().size(), 1);
    }

    // "删除" asks first (the answer "no" keeps everything), then empties both rows and the preview.
    void deleteAsksThenEmptiesBothRows() {
        TfrmLogo form;
        form.show();
        Choose(form, "logo.png");
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QTest::mouseClick(form.btnDelete, Qt::LeftButton); // no answer prepared: "no"
        QCOMPARE(
            m_session->Prompt().OnlyMessage(),
            QStringLiteral(
                "确定要删除Logo吗？\n\n删除后收据上不再印出Logo，不能恢复。\n\n选【是】继续删除，选【否】"
                "取消操作"));
        QCOMPARE(Stored("Logo"), BothRows(ReadFile(Path("logo.png"))));
        QVERIFY(!PreviewEmpty(form));
        QCOMPARE(form.lblMsg->text(), kSaved);

        // The queued "yes" is needed because an unanswered question counts as "no", as the first
        // click has just shown.
        m_session->Prompt().AnswerNextQuestion(true);
        QTest::mouseClick(form.btnDelete, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 删除成功"));
        QVERIFY(PreviewEmpty(form));
        QVERIFY(form.edtPic->text().isEmpty());
        QCOMPARE(Stored("Logo"), BothRows("null"));
        // After a delete the window holds no picture any more, so "保存" cannot put the deleted one
        // back.
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 请选择图片"));
    }

    // Each showing reads the stored picture again; bytes that show no picture leave the preview empty and
    // say so.
    void showingReadsTheStoredPicture() {
        TfrmLogo form;
        const QByteArray other = ReadFile(Path("other.png"));
        // There is no where clause, so both rows get the bytes. They are stored before the first
        // show because the window reads the picture when it is shown.
        QVERIFY(ExecSQLWithBlob("update tb_Translate set Logo = :Logo", "Logo", other));
        form.show();
        QVERIFY(!PreviewEmpty(form));
        QCOMPARE(form.PictureBytes(), other);
        Choose(form, "logo.png"); // chosen, not saved, then closed
        // Esc only hides the window, and the form object lives on with the unsaved choice. The
        // next show must drop that choice, the file name and the old message.
        QTest::keyClick(&form, Qt::Key_Escape);
        form.show();
        QCOMPARE(form.PictureBytes(), other);
        QVERIFY(form.edtPic->text().isEmpty());
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示"));

        // Hidden first, since show() on a window already visible does nothing and the damaged
        // bytes would not be read.
        form.hide();
        QVERIFY(ExecSQLWithBlob("update tb_Translate set Logo = :Logo", "Logo", QByteArray("damaged")));
        form.show();
        QVERIFY(PreviewEmpty(form));
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 已保存的Logo无法显示，请重新选择图片"));
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 请选择图片"));
        // Refusing to save leaves even the damaged bytes as they were; they are not cleared in
        // passing.
        QCOMPARE(Stored("Logo"), BothRows("damaged"));
    }

    // The QR code made from a text shows before it is stored; "保存" stores it as PNG; the logo is left
    // alone.
    void qrCodeFromText() {
        TfrmQRCode form;
        form.show();
        const QString link = QStringLiteral("https://pay.example.com/kg/8812");
        QTest::mouseClick(form.btnMake, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 请先输入二维码的内容（付款链接、电话号码等）"));
        QVERIFY(PreviewEmpty(form));
        form.edtText->setFocus();
        ClerkActions::TypeText(form.edtText, link);
        // In this field Enter makes the code, unlike in the logo window, where Enter saves. The
        // check below that QRCode is still null guards the difference.
        QTest::keyClick(form.edtText, Qt::Key_Return); // makes the code; it does not save
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 二维码已生成，按“保存”存入"));
        QVERIFY(!PreviewEmpty(form));
        QCOMPARE(Stored("QRCode"), BothRows("null"));
        // The expected bytes come from a second call with the same text, so the test needs
        // MakeQrCode to give identical PNG bytes each time.
        const QByteArray code = Pictures::MakeQrCode(link).bytes;
        QCOMPARE(form.PictureBytes(), code);
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(form.lblMsg->text(), kSaved);
        QCOMPARE(Stored("QRCode"), BothRows(code));
        QCOMPARE(Stored("Logo"), BothRows("null"));

        // A file still serves; Tab runs from button to button by way of the text (the file field is only
        // shown).
        Choose(form, "other.png");
        QTest::mouseClick(form.btnSave, Qt::LeftButton);
        QCOMPARE(Stored("QRCode"), BothRows(ReadFile(Path("other.png"))));
        form.activateWindow();
        // Without an active window QApplication::focusWidget() can be null, and the Tab keys below
        // would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.edtText->setFocus();
        QStringList order;
        // Five Tabs make a full circle: from the text through the four buttons and back to the
        // text. The file field must not turn up among them.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, QStringList({"btnMake", "btnSave", "btnDelete", "btnSelect", "edtText"}));
    }

    void printedReceipt_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("png logo") << "logo.png" << QSize(240, 100);
        QTest::newRow("jpeg logo") << "photo.jpg" << QSize(300, 120);
    }
    // The receipt printed by the program shows the logo and the QR code saved in the windows; after "删除"
    // it shows neither.
    void printedReceipt() {
        QFETCH(QString, file);
        QFETCH(QSize, pixels);
        // The program started by Print takes its template from this data folder, so the templates
        // must be installed before the first print.
        QVERIFY(
            Report::InstallDefaultTemplates(m_session->Database().DataPath("Data/Template")).error.isEmpty());
        QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, StudentName, Total) "
                        "values ('SJ-001', '2027-01-15 09:00:00', '张小明', 100)"));
        TfrmLogo logo;
        logo.show();
        Choose(logo, file);
        QTest::mouseClick(logo.btnSave, Qt::LeftButton);
        TfrmQRCode code;
        code.show();
        ClerkActions::TypeText(code.edtText, QStringLiteral("0571-88886666"));
        QTest::mouseClick(code.btnMake, Qt::LeftButton);
        QTest::mouseClick(code.btnSave, Qt::LeftButton);
        QCOMPARE(code.lblMsg->text(), kSaved);
        // The size of a QR code depends on its content, so it is read from the picture made here
        // instead of being written down as a number.
        const QSize codePixels = QImage::fromData(code.PictureBytes()).size();

        QList<PdfImage> images = Print();
        // This check has to come before the indexing below: QCOMPARE leaves the test on a
        // mismatch, so images[0] and images[1] are reached only when both exist.
        QCOMPARE(images.size(), 2);
        QCOMPARE(images[0].type, QStringLiteral("image"));
        // The order of the pictures in the PDF is left open; each expected size only has to occur.
        QList<QSize> sizes{images[0].pixels, images[1].pixels};
        QVERIFY2(sizes.contains(pixels) && sizes.contains(codePixels), qPrintable(Describe(images)));

        m_session->Prompt().AnswerNextQuestion(true);
        QTest::mouseClick(logo.btnDelete, Qt::LeftButton);
        m_session->Prompt().AnswerNextQuestion(true);
        QTest::mouseClick(code.btnDelete, Qt::LeftButton);
        images = Print();
        QVERIFY2(images.isEmpty(), qPrintable(Describe(images)));
    }

private:
    // Gives the full path inside the temporary folder and does not ask whether the file exists,
    // which is how "gone.png" can stand for a missing one.
    QString Path(const QString& name) const { return m_files.filePath(name); }

    // A file chosen in the file dialog through "选择".
    void Choose(TfrmPicture& form, const QString& name) {
        m_session->Prompt().AnswerNextFile(Path(name));
        QTest::mouseClick(form.btnSelect, Qt::LeftButton);
    }

    // The receipt SJ-001 printed with "01 标准收据 A4" by the program; the pictures in the PDF.
    QList<PdfImage> Print() {
        // Closes this process's connection before another process opens the same data. The tests
        // query again afterwards without reopening it by hand.
        DatabaseSession::CloseConnection();
        const QString pdf = m_files.filePath(QStringLiteral("receipt.pdf"));
        // Print runs twice in one test. If the old PDF stayed, a second run that wrote nothing
        // would be judged by the pictures of the first.
        QFile::remove(pdf);
        const ProgramRun run = RunProgram(QStringLiteral(RECEIPTDESK_PATH),
                                          {"--print-pdf", pdf, "--receipt", "SJ-001", "--template",
                                           QStringLiteral("01 标准收据 A4"), "--data", m_session->Path()});
        // A failed run comes back as one made-up entry. The callers expect two pictures or none,
        // so one entry fails either check, and Describe shows its text in the message of the
        // second.
        if (!run.finished || run.exitCode != 0) {
            qWarning("receiptdesk --print-pdf: %s", qPrintable(run.err));
            return {PdfImage{0, QStringLiteral("print failed"), {}, {}}};
        }
        QString error;
        const QList<PdfImage> images = PdfImages(pdf, &error);
        if (!error.isEmpty())
            return {PdfImage{0, error, {}, {}}};
        return images;
    }

    // One line per picture for failure messages, beginning for instance with "image 240×100" and
    // ending with the encoding.
    static QString Describe(const QList<PdfImage>& images) {
        QStringList lines;
        for (const PdfImage& image : images)
            lines << QStringLiteral("%1 %2×%3 %4")
                         .arg(image.type)
                         .arg(image.pixels.width())
                         .arg(image.pixels.height())
                         .arg(image.encoding);
        return lines.join(QLatin1Char('\n'));
    }

    std::unique_ptr<TestSession> m_session;
    // Belongs to the test object, not to the session, so the folder stays in place while sessions
    // come and go.
    QTemporaryDir m_files;
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included after it
// because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestPictureForm)
#include "tst_picturefrm.moc"
