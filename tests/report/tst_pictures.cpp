/*
 * Checks how pictures are accepted, refused and made: raw bytes, files on disk and generated QR
 * codes all come back as a Pictures::Picture, which holds either an error or the bytes with their
 * decoded image. Table slots supply inputs with the exact message expected, so a change of wording
 * in Pictures breaks these tests. Generated codes are checked pixel by pixel, and are also decoded
 * again when HAVE_ZXING is defined.
 */
#include "customisation/Pictures.h"
#include "support/TestImages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef HAVE_ZXING
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#endif

using namespace TestImages;

namespace {

// The size must be at least bytes.size(); a smaller one appends nothing and does not shorten the
// bytes.
QByteArray Padded(QByteArray bytes, qint64 size) {
    // Bytes after a PNG's end are ignored by its readers: a picture of any file size.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after, which then runs once per row.
class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void fromBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty: accepted, shown with the bytes kept as they are
        const QByteArray png = Encoded(QSize(120, 50), Qt::red, "PNG");
        QTest::newRow("png") << png << QString();
        QTest::newRow("jpeg") << Encoded(QSize(120, 50), Qt::red, "JPEG") << QString();
        QTest::newRow("4000 pixels wide") << Encoded(QSize(4000, 8), Qt::red, "PNG") << QString();
        QTest::newRow("exactly 5 MB") << Padded(png, Pictures::kMaxBytes) << QString();
        // One byte too many is reported as 5.1 MB, while exactly 6 MB reads 6.0 in fromFile: the
        // figure is rounded up, so a refused size never reads as the limit itself.
        QTest::newRow("a byte over 5 MB") << Padded(png, Pictures::kMaxBytes + 1)
                                          << QStringLiteral("图片文件太大（5.1 MB），不能超过 5.0 MB");
        QTest::newRow("4001 pixels wide")
            << Encoded(QSize(4001, 8), Qt::red, "PNG")
            << QStringLiteral("图片太大（4001 × 8 像素），宽和高都不能超过 4000 像素");
        QTest::newRow("4001 pixels high")
            << Encoded(QSize(8, 4001), Qt::red, "JPEG")
            << QStringLiteral("图片太大（8 × 4001 像素），宽和高都不能超过 4000 像素");
        QTest::newRow("text") << QByteArray("收据 not a picture") << QStringLiteral("不是 JPEG 或 PNG 图片");
        QTest::newRow("bmp") << Encoded(QSize(20, 20), Qt::red, "BMP")
                             << QStringLiteral("不是 JPEG 或 PNG 图片");
        QTest::newRow("nothing") << QByteArray() << QStringLiteral("不是 JPEG 或 PNG 图片");
        // A PNG signature (8 bytes) and header chunk (25) end at byte 33, so 40 bytes are still
        // recognised as PNG but hold no complete pixel data. Hence "damaged" rather than "not a
        // picture".
        QTest::newRow("png cut short") << png.left(40) << QStringLiteral("图片已损坏，无法读取");
    }
    void fromBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const Pictures::Picture picture = Pictures::FromBytes(bytes);
        QCOMPARE(picture.error, error);
        QCOMPARE(picture.ok(), error.isEmpty());
        if (picture.ok()) {
            QCOMPARE(picture.bytes, bytes);
            QCOMPARE(picture.image.size(), QImage::fromData(bytes).size());
        } else {
            // isNull is stricter than isEmpty: a refusal must leave both members unset.
            QVERIFY(picture.bytes.isNull() && picture.image.isNull());
        }
    }

    // Files are told by their content, not by their name; a refusal names the file.
    void fromFile() {
        QTemporaryDir dir;
        const QByteArray png = Encoded(QSize(64, 32), Qt::red, "PNG");
        QVERIFY(WriteFile(dir.filePath("logo.jpg"), png));
        const Pictures::Picture named = Pictures::FromFile(dir.filePath("logo.jpg"));
        QVERIFY2(named.ok(), qPrintable(named.error));
        QCOMPARE(named.bytes, png);
        QCOMPARE(named.image.size(), QSize(64, 32));

        QVERIFY(WriteFile(dir.filePath("fake.jpg"), "JFIF? no"));
        QCOMPARE(Pictures::FromFile(dir.filePath("fake.jpg")).error,
                 QStringLiteral("不是 JPEG 或 PNG 图片：fake.jpg"));
        // A missing path and a directory give the same message, and this one carries no file name.
        QCOMPARE(Pictures::FromFile(dir.filePath("gone.png")).error, QStringLiteral("图片不存在"));
        QCOMPARE(Pictures::FromFile(dir.path()).error, QStringLiteral("图片不存在"));

        QFile huge(dir.filePath("huge.png"));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.write(png) == png.size());
        // Growing the file keeps the valid PNG at its start, so only the size can cause the
        // refusal.
        QVERIFY(huge.resize(6 * 1024 * 1024));
        huge.close();
        QCOMPARE(Pictures::FromFile(huge.fileName()).error,
                 QStringLiteral("图片文件太大（6.0 MB），不能超过 5.0 MB：huge.png"));
    }

    void qrCode_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("payment link") << QStringLiteral("https://pay.example.com/kg/8812?amount=1200.50");
        QTest::newRow("phone number, blanks around") << QStringLiteral("  0571-88886666 ");
        QTest::newRow("Chinese") << QStringLiteral("晓舟幼儿园 收费处 电话 88886666");
    }
    // A code made from a text is a PNG of sharp square modules in a white quiet zone, and reads back.
    void qrCode() {
        QFETCH(QString, text);
        const Pictures::Picture code = Pictures::MakeQrCode(text);
        QVERIFY2(code.ok(), qPrintable(code.error));
        QVERIFY(code.bytes.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage image = QImage::fromData(code.bytes).convertToFormat(QImage::Format_Grayscale8);
        // The stored bytes and the in-memory image must show the same pixels; both become grey
        // first because their formats may differ.
        QCOMPARE(image, code.image.convertToFormat(QImage::Format_Grayscale8));
        QCOMPARE(image.width(), image.height());
        // The smallest QR code has 21 modules a side; with 4 quiet ones on both edges that is 29
        // modules, or 290 pixels.
        QVERIFY(image.width() >= 250 && image.width() <= Pictures::kMaxSide);
        QCOMPARE(image.width() % 10, 0); // whole modules of 10 pixels
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Rows are fetched one at a time because QImage pads them to 4 bytes: 290 grey pixels
            // take 292.
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                QVERIFY2(line[x] == 0 || line[x] == 255, "a grey pixel: modules are not sharp");
                // Four modules of 10 pixels on every side; at a width of 290 the ink may only lie
                // in columns 40 to 249.
                const bool quiet = x < 40 || y < 40 || x >= image.width() - 40 || y >= image.height() - 40;
                if (line[x] == 0) {
                    QVERIFY2(!quiet, "ink in the quiet zone");
                    ++dark;
                }
            }
        }
        // Guards against a blank or nearly blank image, which would pass the checks above.
        QVERIFY(dark > image.width() * image.height() / 8);
#ifdef HAVE_ZXING
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        // The row stride is passed explicitly because of the padding; without it, rows would be
        // read shifted.
        const ZXing::Result result = ZXing::ReadBarcode(
            ZXing::ImageView(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                             static_cast<int>(image.bytesPerLine())),
            hints);
        QVERIFY2(result.isValid(), "no QR code found");
        // Blanks around the text are not encoded: "  0571-88886666 " reads back as
        // "0571-88886666".
        QCOMPARE(QString::fromStdString(result.text()), text.trimmed());
#endif
    }

    void qrCodeRefused() {
        QCOMPARE(Pictures::MakeQrCode(QStringLiteral("   ")).error,
                 QStringLiteral("请先输入二维码的内容（付款链接、电话号码等）"));
        // The largest QR code holds 7089 digits, so 8000 cannot fit even in the compact
        // digits-only mode.
        const Pictures::Picture tooLong = Pictures::MakeQrCode(QString(8000, QLatin1Char('7')));
        QCOMPARE(tooLong.error, QStringLiteral("内容太长，无法生成二维码（8000 个字符）"));
        QVERIFY(tooLong.bytes.isNull());
    }
};

// The moc output has to be included below because the Q_OBJECT class is declared in a .cpp, not a
// header.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
