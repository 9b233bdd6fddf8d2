#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The logo and the QR code that the receipts print: pictures a clerk chooses or makes, checked before they
// are kept, and their columns of tb_Translate. Every row of the table holds the same picture; the report
// reads row 2 as dataset "t".
namespace Pictures {

// A chosen file may not be larger than this, nor wider or higher than kMaxSide pixels.
inline constexpr qint64 kMaxBytes = 5 * 1024 * 1024;
inline constexpr int kMaxSide = 4000;

// A picture ready to be stored: the bytes as they will be kept and what they show. When refused, bytes and
// image are null and error says why, in words for the window's message line.
struct Picture {
    QByteArray bytes;
    QImage image;
    QString error;
    bool ok() const { return error.isEmpty() && !image.isNull(); }
};

// The bytes of a JPEG or PNG picture, told by their content, not by a name (a PNG named .jpg is a PNG);
// kept exactly as they are, so nothing is lost to a new encoding. Anything else, more than kMaxBytes and
// more than kMaxSide pixels either way are refused (the size is read from the header before decoding).
Picture FromBytes(const QByteArray& bytes);
// The same for a file; "图片不存在" when there is none. The file's name ends every other refusal.
Picture FromFile(const QString& path);
// A QR code of text (without the blanks around it) as PNG bytes: square modules of whole pixels in a white
// quiet zone. Refused: empty text, or text too long for a QR code (zint's reason).
Picture MakeQrCode(const QString& text);

// What the first row of tb_Translate holds in a picture column.
struct Stored {
    enum class State { Picture, None, Unreadable, NoRow, Failed };
    State state = State::Failed;
    QByteArray bytes; // the stored bytes (also when they show no picture)
    QImage image;     // decoded by content, as the report decodes them
};
// column is "Logo" or "QRCode". A failed query has been shown by GetQuery.
Stored Load(const QString& column);
// Writes bytes into column of every row; false when the statement failed (shown) or changed no row.
bool Store(const QString& column, const QByteArray& bytes);
// Empties column in every row; false as for Store.
bool Remove(const QString& column);

} // namespace Pictures
