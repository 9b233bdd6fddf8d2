// Draws the program's pictures: banner.png (login banner, 400 x 179) and receiptdesk.png (icon, 256 x 256).
// Not part of the build; see README.md in this folder for how to run it.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>

namespace {

const QString kFontFamily = QStringLiteral("WenQuanYi Micro Hei");

QFont MakeFont(int pixelSize, bool bold = false, qreal letterSpacing = 0) {
    QFont font(kFontFamily);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// The largest font of at most pixelSize pixels in which text fits into width pixels: a name drawn beside
// the boat must end inside the picture, whatever the font's widths.
QFont FitFont(const QString& text, int pixelSize, bool bold, qreal letterSpacing, qreal width) {
    QFont font = MakeFont(pixelSize, bold, letterSpacing);
    while (pixelSize > 8 && QFontMetricsF(font).horizontalAdvance(text) > width) {
        --pixelSize;
        font = MakeFont(pixelSize, bold, letterSpacing);
    }
    return font;
}

// A slip of paper from left to right, top to bottom, with rounded top corners and a torn (zigzag) bottom
// edge.
QPainterPath MakeSlipPath(qreal left, qreal top, qreal right, qreal bottom, qreal radius, int teeth,
                          qreal toothDepth) {
    QPainterPath path;
    path.moveTo(left, bottom);
    path.lineTo(left, top + radius);
    path.quadTo(left, top, left + radius, top);
    path.lineTo(right - radius, top);
    path.quadTo(right, top, right, top + radius);
    path.lineTo(right, bottom);
    const qreal step = (right - left) / teeth;
    for (int i = teeth - 1; i >= 0; --i) {
        path.lineTo(left + step * (i + 0.5), bottom - toothDepth);
        path.lineTo(left + step * i, bottom);
    }
    path.closeSubpath();
    return path;
}

// A band of water: a sine wave along the top, filled down to the bottom of the picture.
QPainterPath MakeWavePath(int width, int height, qreal level, qreal amplitude, qreal wavelength,
                          qreal phase) {
    QPainterPath path;
    path.moveTo(0, height);
    for (int x = 0; x <= width; x += 2)
        path.lineTo(x, level + amplitude * std::sin((x / wavelength) * 2 * M_PI + phase));
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

void DrawBanner(const QString& fileName) {
    const int width = 400;
    const int height = 179;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Sky: pale blue to almost white.
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(0xD9, 0xEC, 0xF8));
    sky.setColorAt(0.75, QColor(0xF6, 0xFA, 0xFD));
    p.fillRect(image.rect(), sky);

    // Morning sun behind the boat.
    QRadialGradient sunGlow(QPointF(96, 62), 70);
    sunGlow.setColorAt(0.0, QColor(255, 226, 160, 150));
    sunGlow.setColorAt(1.0, QColor(255, 226, 160, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sunGlow);
    p.drawEllipse(QPointF(96, 62), 70, 70);
    p.setBrush(QColor(0xFF, 0xD8, 0x8A));
    p.drawEllipse(QPointF(96, 62), 30, 30);

    // Two small clouds.
    auto drawCloud = [&p](qreal x, qreal y, qreal s) {
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawEllipse(QPointF(x, y), 14 * s, 9 * s);
        p.drawEllipse(QPointF(x + 14 * s, y - 5 * s), 13 * s, 11 * s);
        p.drawEllipse(QPointF(x + 28 * s, y), 14 * s, 9 * s);
        p.drawRoundedRect(QRectF(x, y - 2 * s, 28 * s, 11 * s), 4 * s, 4 * s);
    };
    drawCloud(318, 30, 1.0);
    drawCloud(176, 22, 0.7);

    // Back water.
    p.setBrush(QColor(0xBF, 0xDF, 0xEF));
    p.drawPath(MakeWavePath(width, height, 146, 3.5, 95, 0.8));

    // The boat: a coral hull, a mast with a small flag and a receipt slip as the sail.
    const qreal mastX = 68;
    p.setBrush(QColor(0x3C, 0x5A, 0x73));
    p.drawRect(QRectF(mastX - 1.5, 38, 3, 112));
    QPainterPath flag;
    flag.moveTo(mastX + 1.5, 38);
    flag.lineTo(mastX + 20, 44);
    flag.lineTo(mastX + 1.5, 50);
    flag.closeSubpath();
    p.setBrush(QColor(0xF0, 0x8A, 0x5D));
    p.drawPath(flag);

    const QPainterPath sail = MakeSlipPath(mastX + 5, 56, mastX + 61, 134, 4, 7, 5);
    p.setBrush(QColor(0, 0, 0, 22));
    p.drawPath(sail.translated(3, 3));
    p.setBrush(QColor(0xFF, 0xFE, 0xFA));
    p.setPen(QPen(QColor(0x3C, 0x5A, 0x73), 1.5));
    p.drawPath(sail);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A, 0x8D, 0xC1));
    p.drawRect(QRectF(mastX + 5.75, 56.75, 54.5, 3.5));
    p.setPen(QColor(0x2E, 0x7D, 0xB2));
    p.setFont(MakeFont(26, true));
    p.drawText(QRectF(mastX + 5, 62, 56, 32), Qt::AlignCenter, QStringLiteral("¥"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC5, 0xD3, 0xDE));
    p.drawRoundedRect(QRectF(mastX + 14, 100, 38, 3), 1.5, 1.5);
    p.drawRoundedRect(QRectF(mastX + 14, 109, 30, 3), 1.5, 1.5);
    p.drawRoundedRect(QRectF(mastX + 14, 118, 34, 3), 1.5, 1.5);

    QPainterPath hull;
    hull.moveTo(22, 136);
    hull.lineTo(138, 136);
    hull.quadTo(128, 156, 112, 158);
    hull.lineTo(46, 158);
    hull.quadTo(30, 156, 22, 136);
    hull.closeSubpath();
    p.setBrush(QColor(0xF2, 0x9E, 0x6B));
    p.drawPath(hull);
    p.setBrush(QColor(0xE0, 0x7E, 0x4E));
    p.drawRect(QRectF(24, 136, 112, 4));

    // Front water, over the bottom of the hull.
    p.setBrush(QColor(0x8F, 0xC8, 0xE2));
    p.drawPath(MakeWavePath(width, height, 157, 3, 80, 2.2));
    p.setBrush(QColor(0x6F, 0xB3, 0xD4));
    p.drawPath(MakeWavePath(width, height, 168, 2.5, 110, 4.0));

    // Product name and subtitle, each scaled down where it would not end a margin's width before the right
    // edge.
    const qreal textLeft = 160;
    const qreal textWidth = width - 20 - textLeft;
    const QString name = QStringLiteral("晓舟收费宝");
    p.setPen(QColor(0x1F, 0x4E, 0x79));
    p.setFont(FitFont(name, 44, true, 1, textWidth));
    p.drawText(QPointF(textLeft, 84), name);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0x8A, 0x5D));
    p.drawRoundedRect(QRectF(textLeft + 2, 98, 34, 4), 2, 2);
    p.setBrush(QColor(0x8F, 0xC8, 0xE2));
    p.drawRoundedRect(QRectF(textLeft + 40, 98, 12, 4), 2, 2);
    p.setPen(QColor(0x45, 0x66, 0x7E));
    const QString subtitle = QStringLiteral("幼儿园收费收据管理");
    p.setFont(FitFont(subtitle, 17, false, 2, textWidth - 1));
    p.drawText(QPointF(textLeft + 1, 127), subtitle);
    p.end();

    image.convertToFormat(QImage::Format_RGB888).save(fileName, "PNG");
}

void DrawIcon(const QString& fileName) {
    const int size = 256;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const qreal left = 38;
    const qreal top = 16;
    const qreal right = 206;
    const qreal bottom = 238;
    const QPainterPath slip = MakeSlipPath(left, top, right, bottom, 18, 6, 14);

    // Soft shadow, then the paper with a dark outline.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawPath(slip.translated(4 + i, 6 + i));
    }
    p.setBrush(QColor(0xFF, 0xFD, 0xF7));
    p.drawPath(slip);

    // Header band.
    QPainterPath band;
    band.addRect(QRectF(left, top, right - left, 58));
    p.setBrush(QColor(0x3A, 0x8D, 0xC1));
    p.drawPath(band.intersected(slip));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(left + 22, top + 18, 80, 10), 5, 5);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRoundedRect(QRectF(left + 22, top + 36, 52, 8), 4, 4);

    // Lines of the receipt.
    p.setBrush(QColor(0xBF, 0xCF, 0xDB));
    p.drawRoundedRect(QRectF(left + 22, 100, 124, 11), 5.5, 5.5);
    p.drawRoundedRect(QRectF(left + 22, 126, 96, 11), 5.5, 5.5);
    p.drawRoundedRect(QRectF(left + 22, 152, 56, 11), 5.5, 5.5);
    p.drawRoundedRect(QRectF(left + 22, 178, 44, 11), 5.5, 5.5);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x2C, 0x55, 0x73), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(slip);

    // The red seal with "收".
    const QPointF sealCentre(180, 176);
    const qreal sealRadius = 63;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(sealCentre + QPointF(3, 4), sealRadius, sealRadius);
    p.setBrush(QColor(0xD8, 0x43, 0x3A));
    p.drawEllipse(sealCentre, sealRadius, sealRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 220), 4));
    p.drawEllipse(sealCentre, sealRadius - 10, sealRadius - 10);
    p.setPen(Qt::white);
    p.setFont(MakeFont(74, true));
    p.drawText(
        QRectF(sealCentre.x() - sealRadius, sealCentre.y() - sealRadius - 3, 2 * sealRadius, 2 * sealRadius),
        Qt::AlignCenter, QStringLiteral("收"));
    p.end();

    image.save(fileName, "PNG");
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    if (!QFontDatabase::families().contains(kFontFamily)) {
        QTextStream(stderr) << "Font not found: " << kFontFamily << " (apt-get install fonts-wqy-microhei)\n";
        return 1;
    }
    DrawBanner(folder + QStringLiteral("/banner.png"));
    DrawIcon(folder + QStringLiteral("/receiptdesk.png"));
    return 0;
}
