#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

// Pictures and files for the tests of the logo and QR-code pictures, drawn in code.
namespace TestImages {

// A picture of the given size in format ("PNG", "JPEG", "BMP"): white, its top-left quarter in color, so
// that it is not one flat colour.
QByteArray Encoded(const QSize& size, const QColor& color, const char* format);
// Writes bytes as the whole file; false when it could not be written.
bool WriteFile(const QString& path, const QByteArray& bytes);

} // namespace TestImages
