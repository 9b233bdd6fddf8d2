/*
 * Draws test pictures in memory, encodes them through a buffer, and writes bytes to files.
 */
#include "support/TestImages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace TestImages {

QByteArray Encoded(const QSize& size, const QColor& color, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Halving a QSize rounds: 101 x 40 gives a 51 x 20 patch.
    painter.fillRect(QRect(QPoint(0, 0), size / 2), color);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Flushing brings a late write error into the answer.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace TestImages
