#include "customisation/Pictures.h"

#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "receipts/AuditTrail.h"
#include "report/ReportPainter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace Pictures {

namespace {

// A QR module of 10 pixels and the standard quiet zone of 4 modules: a code of 25 modules is 330 pixels,
// sharp at any size the receipt prints it.
constexpr int kQrModulePixels = 10;
constexpr int kQrQuietModules = 4;

Picture Refused(const QString& error) {
    Picture refused;
    refused.error = error;
    return refused;
}

// "5.1 MB": rounded up, so that a file just over the limit never reads as the limit itself.
QString Megabytes(qint64 bytes) {
    return QString::number(std::ceil(double(bytes) * 10 / (1024 * 1024)) / 10, 'f', 1) +
           QStringLiteral(" MB");
}

QString TooLarge(qint64 bytes) {
    return QStringLiteral("图片文件太大（%1），不能超过 %2").arg(Megabytes(bytes), Megabytes(kMaxBytes));
}

bool TooManyPixels(const QSize& size) {
    return size.width() > kMaxSide || size.height() > kMaxSide;
}

QString TooManyPixelsText(const QSize& size) {
    return QStringLiteral("图片太大（%1 × %2 像素），宽和高都不能超过 %3 像素")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxSide);
}

} // namespace

Picture FromBytes(const QByteArray& bytes) {
    if (bytes.size() > kMaxBytes)
        return Refused(TooLarge(bytes.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer); // no name and no format given: the content decides
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "png")
        return Refused(QStringLiteral("不是 JPEG 或 PNG 图片"));
    // The header's size first: a small file can unpack into a huge picture.
    const QSize size = reader.size();
    if (size.isValid() && TooManyPixels(size))
        return Refused(TooManyPixelsText(size));
    QImage image = reader.read();
    if (image.isNull())
        return Refused(QStringLiteral("图片已损坏，无法读取"));
    if (TooManyPixels(image.size()))
        return Refused(TooManyPixelsText(image.size()));
    Picture picture;
    picture.bytes = bytes;
    picture.image = std::move(image);
    return picture;
}

Picture FromFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return Refused(QStringLiteral("图片不存在"));
    const QString name = QStringLiteral("：") + info.fileName();
    if (info.size() > kMaxBytes)
        return Refused(TooLarge(info.size()) + name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refused(QStringLiteral("无法读取图片文件（%1）").arg(file.errorString()) + name);
    // One byte more than allowed tells a file that grew since it was looked at.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Refused(QStringLiteral("无法读取图片文件（%1）").arg(file.errorString()) + name);
    Picture picture = FromBytes(bytes);
    if (!picture.ok())
        picture.error += name;
    return picture;
}

Picture MakeQrCode(const QString& text) {
    const QString data = text.trimmed();
    if (data.isEmpty())
        return Refused(QStringLiteral("请先输入二维码的内容（付款链接、电话号码等）"));
    QString error;
    const QImage image =
        Report::BarcodeImage(QStringLiteral("qr"), data, kQrModulePixels, kQrQuietModules, &error);
    if (image.isNull())
        return Refused(QStringLiteral("内容太长，无法生成二维码（%1 个字符）").arg(data.size()));
    Picture picture;
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return Refused(QStringLiteral("无法生成二维码图片"));
    picture.image = image;
    return picture;
}

Stored Load(const QString& column) {
    Stored stored;
    ResultSet rs;
    if (!GetQuery(
            rs,
            QStringLiteral("select %1 from tb_Translate order by id limit 1").arg(QuoteIdentifier(column))))
        return stored;
    if (rs.RecordCount() == 0) {
        stored.state = Stored::State::NoRow;
        return stored;
    }
    stored.bytes = rs.Blob(0, 0);
    if (rs.TypeAt(0, 0) == ResultSet::Type::Null || stored.bytes.isEmpty()) {
        stored.state = Stored::State::None;
        return stored;
    }
    stored.image = QImage::fromData(stored.bytes);
    stored.state = stored.image.isNull() ? Stored::State::Unreadable : Stored::State::Picture;
    return stored;
}

namespace {

// How the audit trail names a picture column.
QString PictureCaption(const QString& column) {
    return column.compare(QLatin1String("QRCode"), Qt::CaseInsensitive) == 0 ? QStringLiteral("二维码图片")
                                                                             : QStringLiteral("Logo图片");
}

// Runs the update of column with its line "修改图片" in the audit trail, in one transaction; bytes null
// empties the column. False when the statement failed (shown) or changed no row.
bool WriteColumn(const QString& column, const QByteArray& bytes) {
    const bool removing = bytes.isNull();
    qint64 changes = 0;
    const AuditTrail::Outcome outcome = AuditTrail::RunShown(
        QStringLiteral("ExecSQL"), [&](SqlConnection& connection, AuditTrail::Entry* entry, SqlError* error) {
            ResultSet before;
            if (!connection.Query(QStringLiteral("select count(*) from tb_Translate where %1 is not null")
                                      .arg(QuoteIdentifier(column)),
                                  {}, &before, error))
                return AuditTrail::Outcome::Failed;
            const bool hadPicture = before.Integer(0, 0) > 0;
            // No WHERE: both rows carry the picture.
            const bool done =
                removing
                    ? connection.Execute(
                          QStringLiteral("update tb_Translate set %1 = null").arg(QuoteIdentifier(column)),
                          {}, &changes, error)
                    : connection.Execute(
                          QStringLiteral("update tb_Translate set %1 = ?").arg(QuoteIdentifier(column)),
                          {bytes}, &changes, error);
            if (!done)
                return AuditTrail::Outcome::Failed;
            // Removing a picture that is not there changes nothing worth a line.
            if (changes == 0 || (removing && !hadPicture))
                return AuditTrail::Outcome::Unchanged;
            QString details;
            if (removing) {
                details = QStringLiteral("删除%1").arg(PictureCaption(column));
            } else {
                const QString kind =
                    bytes.startsWith("\x89PNG") ? QStringLiteral("PNG") : QStringLiteral("JPEG");
                details = QStringLiteral("设置%1（%2，%3 字节%4）")
                              .arg(PictureCaption(column), kind)
                              .arg(bytes.size())
                              .arg(hadPicture ? QStringLiteral("，替换原来的图片") : QString());
            }
            *entry = {AuditTrail::kPictures, {}, details, {}};
            return AuditTrail::Outcome::Done;
        });
    return outcome != AuditTrail::Outcome::Failed && changes > 0;
}

} // namespace

bool Store(const QString& column, const QByteArray& bytes) {
    if (bytes.isNull())
        return false;
    return WriteColumn(column, bytes);
}

bool Remove(const QString& column) {
    return WriteColumn(column, QByteArray());
}

} // namespace Pictures
