/*
 * Turns a receipt template into XML and back. Loading runs from a path to bounded bytes, then to
 * one decoded string, over which a single-use reader moves forward once. A value it cannot use
 * leaves the default in place and adds a warning, while a broken structure sets an error and
 * leaves the success flag unset. Saving walks the same template in the opposite direction and
 * shares the name tables with the reader, so both sides agree on spellings. Root elements unknown
 * to the reader are carried as raw bytes and put back unchanged when the template is written.
 */
#include "report/TemplateFile.h"

#include "db/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Report {

namespace {

// Used by both the reader's root check and the writer. The check is case-sensitive, so the two
// must keep sharing this constant.
const QString kRoot = QStringLiteral("receiptTemplate");
// Larger files are refused rather than read into memory (embedded pictures of a template are small).
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
// Sane bounds: a hand-edited value outside them is a typing error, not a paper size.
constexpr double kMaxMm = 10000;
constexpr double kMaxPt = 1000;
// Applies to columns and rows separately, each with a lower limit of 1, so the largest grid a file
// can ask for is 100 × 100 cells.
constexpr int kMaxGrid = 100;

// ---- names of enumerated values -------------------------------------------------------------------

template <typename E>
struct Name {
    E value;
    const char* name;
};

// The strings in these tables are the file format itself. Changing a spelling makes the value in
// existing files invalid, and they would then fall back to the default with a warning. The first
// entry of a table is also what NameOf falls back to, so the order matters too.
const Name<PageOrientation> kOrientations[] = {{PageOrientation::Portrait, "portrait"},
                                               {PageOrientation::Landscape, "landscape"}};
const Name<LayoutMode> kLayouts[] = {{LayoutMode::OnePerPage, "onePerPage"}, {LayoutMode::Grid, "grid"}};
const Name<HAlign> kHAligns[] = {
    {HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}};
const Name<VAlign> kVAligns[] = {
    {VAlign::Top, "top"}, {VAlign::Center, "center"}, {VAlign::Bottom, "bottom"}};
const Name<ValueFormat> kFormats[] = {
    {ValueFormat::None, "none"}, {ValueFormat::Number, "number"}, {ValueFormat::Date, "date"}};
const Name<Qt::PenStyle> kPenStyles[] = {{Qt::SolidLine, "solid"},
                                         {Qt::DashLine, "dash"},
                                         {Qt::DotLine, "dot"},
                                         {Qt::DashDotLine, "dashDot"},
                                         {Qt::DashDotDotLine, "dashDotDot"},
                                         {Qt::NoPen, "none"}};
// Unlike the other tables, these are element names, not attribute values. The root loop in Read
// accepts them in exactly this case.
const Name<ItemKind> kKinds[] = {{ItemKind::Text, "text"},
                                 {ItemKind::Image, "image"},
                                 {ItemKind::Line, "line"},
                                 {ItemKind::Rectangle, "rectangle"},
                                 {ItemKind::Barcode, "barcode"}};

// Searches the table in order. A value without an entry gets the first name, so the writer still
// emits a word the reader accepts: a pen style missing from kPenStyles, such as
// Qt::CustomDashLine, is written as "solid".
template <typename E, std::size_t N>
QString NameOf(const Name<E> (&names)[N], E value) {
    for (const Name<E>& n : names) {
        if (n.value == value)
            return QString::fromLatin1(n.name);
    }
    return QString::fromLatin1(names[0].name);
}

// Ignores case, so "Center" and "center" give the same value, but does not trim: ReadEnum does
// that before calling. An empty result means that no entry matched, and the caller decides what to
// do then.
template <typename E, std::size_t N>
std::optional<E> ValueOf(const Name<E> (&names)[N], QStringView text) {
    for (const Name<E>& n : names) {
        if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.value;
    }
    return std::nullopt;
}

// Builds the list of accepted words for a warning, for example "left/center/right".
template <typename E, std::size_t N>
QString NameList(const Name<E> (&names)[N]) {
    QStringList list;
    for (const Name<E>& n : names)
        list << QString::fromLatin1(n.name);
    return list.join(QLatin1Char('/'));
}

// ---- values as text ----------------------------------------------------------------------------------

// Millimetres and points with up to three decimals, without trailing zeros: "12.5", "0.254", "-3".
QString Number(double value) {
    QString text = QString::number(value, 'f', 3);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative value such as -0.0004 rounds to "-0.000" and is trimmed to "-0", which is
    // written as plain zero.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString Bool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// #RRGGBB when opaque, #AARRGGBB otherwise.
QString Color(const QColor& color) {
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// Produces the words that ReadFrame parses, in a fixed order. A frame without sides becomes "none"
// instead of an empty attribute, which keeps the file readable.
QString Sides(const FrameSpec& frame) {
    QStringList sides;
    if (frame.left)
        sides << QStringLiteral("left");
    if (frame.top)
        sides << QStringLiteral("top");
    if (frame.right)
        sides << QStringLiteral("right");
    if (frame.bottom)
        sides << QStringLiteral("bottom");
    return sides.isEmpty() ? QStringLiteral("none") : sides.join(QLatin1Char(' '));
}

// ---- reading ---------------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(const QString& source) : m_source(source), m_xml(source) {}

    TemplateReadResult Read();

private:
    // The line number is where the parser stands now, so a warning has to be issued before reading
    // moves on to another element.
    void Warn(const QString& text) {
        m_result.warnings << QStringLiteral("第 %1 行：%2").arg(m_xml.lineNumber()).arg(text);
    }
    // The element name comes from the parser's current position. Callers pass the fallback as text
    // made from the target they have left unchanged, so the message shows the value that really
    // stays in force.
    void BadValue(const QString& attribute, const QString& value, const QString& fallback) {
        Warn(QStringLiteral("<%1> 的属性 %2 的值“%3”无效，已改用默认值 %4")
                 .arg(m_xml.name().toString(), attribute, value, fallback));
    }
    // The attributes of the current element that the caller did not ask for are reported once at its end.
    void BeginAttributes() {
        // The attribute set and the used names are shared by all elements, so BeginAttributes, the
        // Read calls and EndAttributes must be finished for one element before the next begins.
        // ReadItem therefore closes its own attributes before it looks at font or frame children.
        m_attributes = m_xml.attributes();
        m_used.clear();
    }
    void EndAttributes() {
        for (const QXmlStreamAttribute& a : std::as_const(m_attributes)) {
            if (!m_used.contains(a.qualifiedName().toString()))
                Warn(QStringLiteral("<%1> 的未知属性 %2 已忽略")
                         .arg(m_xml.name().toString(), a.qualifiedName().toString()));
        }
    }
    // The name is marked as used before its presence is checked, so an attribute with an invalid
    // value gets a bad-value warning but is not also reported as unknown. No result means the
    // attribute is absent; an empty string means it is there but empty.
    std::optional<QString> Take(const char* name) {
        const QString key = QString::fromLatin1(name);
        m_used.insert(key);
        if (!m_attributes.hasAttribute(key))
            return std::nullopt;
        return m_attributes.value(key).toString();
    }

    void ReadString(const char* name, QString* target) {
        if (const auto text = Take(name))
            *target = *text;
    }
    void ReadDouble(const char* name, double* target, double min, double max) {
        const auto text = Take(name);
        if (!text)
            return;
        bool ok = false;
        const double value = text->trimmed().toDouble(&ok);
        if (ok && std::isfinite(value) && value >= min && value <= max)
            *target = value;
        else
            BadValue(QString::fromLatin1(name), *text, Number(*target));
    }
    // Fractions are not rounded. "2.5" fails the conversion, so the target keeps its value and a
    // warning is added.
    void ReadInt(const char* name, int* target, int min, int max) {
        const auto text = Take(name);
        if (!text)
            return;
        bool ok = false;
        const int value = text->trimmed().toInt(&ok);
        if (ok && value >= min && value <= max)
            *target = value;
        else
            BadValue(QString::fromLatin1(name), *text, QString::number(*target));
    }
    // Accepts more spellings than the writer produces, which helps with files edited by hand:
    // "YES" and " 1 " both mean true. Any other word, including an empty one, leaves the target as
    // it was.
    void ReadBool(const char* name, bool* target) {
        const auto text = Take(name);
        if (!text)
            return;
        const QString t = text->trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes"))
            *target = true;
        else if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no"))
            *target = false;
        else
            BadValue(QString::fromLatin1(name), *text, Bool(*target));
    }
    void ReadColor(const char* name, QColor* target) {
        const auto text = Take(name);
        if (!text)
            return;
        // Besides the two hexadecimal forms the writer uses, this understands colour names such as
        // "red".
        const QColor color = QColor::fromString(text->trimmed());
        if (color.isValid())
            *target = color;
        else
            BadValue(QString::fromLatin1(name), *text, Color(*target));
    }
    template <typename E, std::size_t N>
    void ReadEnum(const char* name, const Name<E> (&names)[N], E* target) {
        const auto text = Take(name);
        if (!text)
            return;
        if (const auto value = ValueOf(names, text->trimmed()))
            *target = *value;
        else
            BadValue(QString::fromLatin1(name), *text,
                     NameOf(names, *target) + QStringLiteral("（可用：") + NameList(names) +
                         QStringLiteral("）"));
    }
    // Serves the template's default font and the fonts of items alike. Attributes that are absent
    // leave the given font untouched. A size of 0 is allowed, and WriteFontAttributes leaves it
    // out for an item.
    void ReadFont(FontSpec* font) {
        ReadString("family", &font->family);
        ReadDouble("size", &font->sizePt, 0, kMaxPt);
        ReadBool("bold", &font->bold);
        ReadBool("italic", &font->italic);
        ReadBool("underline", &font->underline);
    }
    void ReadFrame(FrameSpec* frame);

    // An element that holds only attributes: anything inside it is reported and skipped.
    void SkipContent();
    void ReadItem(ItemKind kind);
    void KeepUnknown();

    // A reference, not a copy: the string must outlive the reader. The parser is given the same
    // string, which lets KeepUnknown use the parser's offsets as positions in it.
    const QString& m_source;
    QXmlStreamReader m_xml;
    // Collects warnings and the partly filled template while reading. Nothing resets it and the
    // parser cannot go back, so a Reader is good for one call of Read.
    TemplateReadResult m_result;
    QXmlStreamAttributes m_attributes;
    QSet<QString> m_used;
};

// The sides are parsed into a copy, so one unknown word rejects the whole list and the frame keeps
// its earlier sides. A valid list replaces the old sides instead of adding to them. "none"
// contributes nothing, so "none left" gives just the left side, and an empty value gives no sides.
void Reader::ReadFrame(FrameSpec* frame) {
    if (const auto sides = Take("sides")) {
        FrameSpec parsed = *frame;
        parsed.left = parsed.top = parsed.right = parsed.bottom = false;
        bool ok = true;
        const QStringList words =
            sides->toLower().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        for (const QString& word : words) {
            if (word == QLatin1String("left"))
                parsed.left = true;
            else if (word == QLatin1String("top"))
                parsed.top = true;
            else if (word == QLatin1String("right"))
                parsed.right = true;
            else if (word == QLatin1String("bottom"))
                parsed.bottom = true;
            else if (word == QLatin1String("all"))
                parsed.left = parsed.top = parsed.right = parsed.bottom = true;
            else if (word != QLatin1String("none"))
                ok = false;
        }
        if (ok)
            *frame = parsed;
        else
            BadValue(QStringLiteral("sides"), *sides, Sides(*frame));
    }
    // Width and colour are read whether or not the list of sides was valid; each falls back on its
    // own.
    ReadDouble("width", &frame->widthMm, 0, 100);
    ReadColor("color", &frame->color);
}

// Expects the parser on a start tag and leaves it on the matching end tag. skipCurrentElement
// consumes a child including its end tag, so the next end tag the loop meets belongs to this
// element. Text and comments are passed over without a warning, and a parse error ends the loop.
void Reader::SkipContent() {
    const QString element = m_xml.name().toString();
    while (m_xml.readNext() != QXmlStreamReader::EndElement && !m_xml.atEnd()) {
        if (m_xml.isStartElement()) {
            Warn(QStringLiteral("<%1> 中的未知元素 <%2> 已忽略").arg(element, m_xml.name().toString()));
            m_xml.skipCurrentElement();
        }
    }
}

// Starts from a default item, so whatever the file leaves out keeps the default that WriteItem
// compared against. Bad values cost a warning, not the item: it is appended in any case, which
// keeps the drawing order of the file.
void Reader::ReadItem(ItemKind kind) {
    ReportItem item;
    item.kind = kind;
    BeginAttributes();
    ReadString("name", &item.name);
    // Position and size go through local variables because QRectF takes them together; a missing
    // one counts as 0. Negative widths and heights are let through, since a line's rectangle may
    // run backwards.
    double x = 0, y = 0, width = 0, height = 0;
    ReadDouble("x", &x, -kMaxMm, kMaxMm);
    ReadDouble("y", &y, -kMaxMm, kMaxMm);
    ReadDouble("width", &width, -kMaxMm, kMaxMm);
    ReadDouble("height", &height, -kMaxMm, kMaxMm);
    item.rectMm = QRectF(x, y, width, height);
    ReadString("group", &item.group);
    item.group = item.group.trimmed();
    ReadBool("locked", &item.locked);
    ReadBool("printable", &item.printable);
    ReadColor("color", &item.color);
    ReadEnum("align", kHAligns, &item.hAlign);
    ReadEnum("valign", kVAligns, &item.vAlign);
    ReadBool("wordWrap", &item.wordWrap);
    ReadBool("shrinkToFit", &item.shrinkToFit);
    ReadBool("hideIfEmpty", &item.hideIfEmpty);
    ReadEnum("format", kFormats, &item.format);
    ReadString("pattern", &item.formatPattern);
    ReadColor("fill", &item.fill);
    ReadDouble("lineWidth", &item.lineWidthMm, 0, 100);
    ReadColor("lineColor", &item.lineColor);
    ReadEnum("lineStyle", kPenStyles, &item.lineStyle);
    ReadBool("keepAspect", &item.keepAspect);
    // The accepted names come from BarcodeSymbologies() and not from a table here, so ReadEnum
    // cannot be used. The trimmed lower-case form is both compared and stored, so later
    // comparisons need not care how the file spelled it.
    if (const auto symbology = Take("symbology")) {
        bool known = false;
        for (const Symbology& s : BarcodeSymbologies())
            known = known || s.name == symbology->trimmed().toLower();
        if (known)
            item.symbology = symbology->trimmed().toLower();
        else
            BadValue(QStringLiteral("symbology"), *symbology, item.symbology);
    }
    ReadBool("showText", &item.showBarcodeText);
    EndAttributes();

    // Copied now because the parser's name changes with each child, while the warnings below must
    // still name the item.
    const QString element = m_xml.name().toString();
    // The loop ends at the first end tag it meets at this level. Each branch must therefore
    // consume its child up to and including the child's end tag, otherwise the remaining children
    // of the item would be missed.
    while (m_xml.readNextStartElement()) {
        const QStringView name = m_xml.name();
        if (name == QLatin1String("font")) {
            BeginAttributes();
            ReadFont(&item.font);
            EndAttributes();
            SkipContent();
        } else if (name == QLatin1String("frame")) {
            BeginAttributes();
            ReadFrame(&item.frame);
            EndAttributes();
            SkipContent();
        } else if (name == QLatin1String("content")) {
            // White space is kept, because it is part of the text to be printed. Markup nested
            // inside is dropped.
            item.text = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (name == QLatin1String("barcodeData")) {
            item.barcodeData = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (name == QLatin1String("imageField")) {
            item.imageField = m_xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == QLatin1String("imageData")) {
            const QString text = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
            // White space is removed first, so data wrapped over several indented lines is
            // accepted. Any other foreign character then makes decoding fail as a whole instead of
            // being skipped, which would yield a damaged picture.
            const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1().simplified().replace(' ', ""),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                item.imageData = *decoded;
            else
                Warn(QStringLiteral("<%1> 的 <imageData> 不是有效的 base64 数据，图片已忽略").arg(element));
        } else {
            Warn(QStringLiteral("<%1> 中的未知元素 <%2> 已忽略").arg(element, name.toString()));
            m_xml.skipCurrentElement();
        }
    }
    m_result.report.items.append(item);
}

// Keeps the current element as it stands in the file, from its '<' to the end of its closing tag.
void Reader::KeepUnknown() {
    // Right after a start tag the offset stands behind its '>'; '<' cannot occur inside the tag.
    const qint64 tagEnd = m_xml.characterOffset();
    // In "<r><new>x</new></r>" the offset after the start tag is 8, and searching back from 7
    // finds the '<' at 3. After skipping the element the offset is 15, so 12 characters from
    // position 3 are kept.
    const qint64 start = m_source.lastIndexOf(QLatin1Char('<'), tagEnd - 1);
    m_xml.skipCurrentElement();
    // After a parse error the end of the element is unknown, so nothing is kept. The error itself
    // is reported at the end of Read.
    if (m_xml.hasError() || start < 0)
        return;
    m_result.report.unknownElements.append(m_source.mid(start, m_xml.characterOffset() - start).toUtf8());
}

// Works in three stages: find the root, read its children, then run to the end of the document.
// Errors of the first stage return at once, while XML errors from any stage are reported by the
// single check at the end. The template may be partly filled when that happens, so callers must
// look at ok before using it.
TemplateReadResult Reader::Read() {
    ReportTemplate& report = m_result.report;
    // Page, fonts and other settings keep their defaults as fallbacks for what the file omits, but
    // the items must come from the file alone.
    report.items.clear();
    // Up to the root element. A template never declares a document type: one that does could define
    // entities that expand to gigabytes or name other files, so it is refused before any is expanded.
    while (!m_xml.atEnd() && m_xml.readNext() != QXmlStreamReader::StartElement) {
        if (m_xml.tokenType() == QXmlStreamReader::DTD) {
            m_result.error =
                QStringLiteral("模板文件含有文档类型声明（<!DOCTYPE>，第 %1 行）。收据模板不使用它，"
                               "为安全起见不读取这样的文件。")
                    .arg(m_xml.lineNumber());
            return m_result;
        }
    }
    if (!m_xml.isStartElement()) {
        // Empty input is a parse error too (premature end of document), so the source is tested as
        // well to give it the clearer message. Other malformed input without a root falls through
        // to the XML error below.
        if (!m_xml.hasError() || m_source.trimmed().isEmpty()) {
            m_result.error = QStringLiteral("模板文件是空的，没有任何内容。");
            return m_result;
        }
    } else if (m_xml.name() != kRoot) {
        m_result.error = QStringLiteral("这不是收据模板文件：根元素是 <%1>，应为 <%2>。")
                             .arg(m_xml.name().toString(), kRoot);
        return m_result;
    } else {
        const QString version = m_xml.attributes().value(QLatin1String("version")).toString().trimmed();
        bool ok = false;
        // Just the part before the first point decides: "1.7" gives 1. A newer minor version is
        // still read, and what it adds shows up as kept elements or as warnings about attributes.
        const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok);
        if (!ok) {
            Warn(QStringLiteral("模板没有有效的版本号（version），按第 %1 版读取")
                     .arg(ReportTemplate::CurrentVersion));
        } else if (major > ReportTemplate::CurrentVersion) {
            m_result.error =
                QStringLiteral("模板文件是第 %1 版格式，比本程序（第 %2 版）新，请升级程序后再使用。")
                    .arg(version)
                    .arg(ReportTemplate::CurrentVersion);
            return m_result;
        }

        // As in ReadItem, each branch has to leave the parser on the end tag of its child, or the
        // loop would stop too early.
        while (m_xml.readNextStartElement()) {
            const QStringView name = m_xml.name();
            if (name == QLatin1String("title")) {
                report.title = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (name == QLatin1String("page")) {
                BeginAttributes();
                // The locals start with the present dimensions, so a missing or invalid width does
                // not disturb the height, and the reverse.
                double width = report.page.paperMm.width(), height = report.page.paperMm.height();
                ReadDouble("width", &width, 1, kMaxMm);
                ReadDouble("height", &height, 1, kMaxMm);
                report.page.paperMm = QSizeF(width, height);
                ReadEnum("orientation", kOrientations, &report.page.orientation);
                ReadEnum("layout", kLayouts, &report.page.mode);
                EndAttributes();
                SkipContent();
            } else if (name == QLatin1String("grid")) {
                PageSetup& page = report.page;
                BeginAttributes();
                double ox = page.gridOriginMm.x(), oy = page.gridOriginMm.y();
                double px = page.gridPitchMm.width(), py = page.gridPitchMm.height();
                double cw = page.cellSizeMm.width(), ch = page.cellSizeMm.height();
                ReadDouble("originX", &ox, -kMaxMm, kMaxMm);
                ReadDouble("originY", &oy, -kMaxMm, kMaxMm);
                // A pitch may be 0, whereas cells must measure at least 1 mm and there must be at
                // least one row and one column.
                ReadDouble("pitchX", &px, 0, kMaxMm);
                ReadDouble("pitchY", &py, 0, kMaxMm);
                ReadInt("columns", &page.gridColumns, 1, kMaxGrid);
                ReadInt("rows", &page.gridRows, 1, kMaxGrid);
                ReadDouble("cellWidth", &cw, 1, kMaxMm);
                ReadDouble("cellHeight", &ch, 1, kMaxMm);
                page.gridOriginMm = QPointF(ox, oy);
                page.gridPitchMm = QSizeF(px, py);
                page.cellSizeMm = QSizeF(cw, ch);
                EndAttributes();
                SkipContent();
            } else if (name == QLatin1String("defaultFont")) {
                BeginAttributes();
                ReadFont(&report.defaultFont);
                EndAttributes();
                SkipContent();
            } else if (name == QLatin1String("designerBackground")) {
                BeginAttributes();
                ReadString("file", &report.background.file);
                ReadDouble("opacity", &report.background.opacity, 0, 1);
                EndAttributes();
                SkipContent();
            } else if (const auto kind = ValueOf(kKinds, name); kind && name == NameOf(kKinds, *kind)) {
                ReadItem(*kind);
            } else {
                KeepUnknown();
            }
        }
    }

    // Whatever follows the root must still be well-formed (comments, white space).
    while (!m_xml.atEnd())
        m_xml.readNext();
    // The loops above simply stop when the parser fails, so this is where a broken tag deep inside
    // an item is finally noticed.
    if (m_xml.hasError()) {
        m_result.error = QStringLiteral("模板文件的 XML 格式有误（第 %1 行，第 %2 列）：%3")
                             .arg(m_xml.lineNumber())
                             .arg(m_xml.columnNumber())
                             .arg(m_xml.errorString());
        return m_result;
    }
    m_result.ok = true;
    return m_result;
}

// ---- writing ---------------------------------------------------------------------------------------

void WriteFontAttributes(QXmlStreamWriter& xml, const FontSpec& font, bool always) {
    // With always set, family and size are written even when empty or 0, so the default font is
    // spelled out in the file. For an item's font, leaving them out means that the item has no
    // value of its own.
    if (always || !font.family.isEmpty())
        xml.writeAttribute(QStringLiteral("family"), font.family);
    if (always || font.sizePt != 0)
        xml.writeAttribute(QStringLiteral("size"), Number(font.sizePt));
    if (font.bold)
        xml.writeAttribute(QStringLiteral("bold"), Bool(true));
    if (font.italic)
        xml.writeAttribute(QStringLiteral("italic"), Bool(true));
    if (font.underline)
        xml.writeAttribute(QStringLiteral("underline"), Bool(true));
}

// Line breaks as "\n" alone: an XML reader turns "\r\n" into "\n" in any case.
QString Normalized(QString text) {
    // The pair has to be replaced first. In the other order "a\r\nb" would become "a\n\nb" and
    // gain an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void WriteItem(QXmlStreamWriter& xml, const ReportItem& item) {
    // The yardstick for leaving out properties. ReadItem starts from the same default item, so an
    // omitted attribute returns with the same value. Changing a default in ReportItem therefore
    // changes the meaning of existing files that omit it.
    const ReportItem plain;
    xml.writeStartElement(NameOf(kKinds, item.kind));
    xml.writeAttribute(QStringLiteral("name"), item.name);
    xml.writeAttribute(QStringLiteral("x"), Number(item.rectMm.x()));
    xml.writeAttribute(QStringLiteral("y"), Number(item.rectMm.y()));
    xml.writeAttribute(QStringLiteral("width"), Number(item.rectMm.width()));
    xml.writeAttribute(QStringLiteral("height"), Number(item.rectMm.height()));
    // The other properties only where they differ from their defaults, so that a file stays readable.
    auto boolean = [&](const char* name, bool value, bool byDefault) {
        if (value != byDefault)
            xml.writeAttribute(QString::fromLatin1(name), Bool(value));
    };
    auto color = [&](const char* name, const QColor& value, const QColor& byDefault) {
        if (value != byDefault)
            xml.writeAttribute(QString::fromLatin1(name), Color(value));
    };
    if (!item.group.isEmpty())
        xml.writeAttribute(QStringLiteral("group"), item.group);
    boolean("locked", item.locked, plain.locked);
    boolean("printable", item.printable, plain.printable);
    color("color", item.color, plain.color);
    if (item.hAlign != plain.hAlign)
        xml.writeAttribute(QStringLiteral("align"), NameOf(kHAligns, item.hAlign));
    if (item.vAlign != plain.vAlign)
        xml.writeAttribute(QStringLiteral("valign"), NameOf(kVAligns, item.vAlign));
    boolean("wordWrap", item.wordWrap, plain.wordWrap);
    boolean("shrinkToFit", item.shrinkToFit, plain.shrinkToFit);
    boolean("hideIfEmpty", item.hideIfEmpty, plain.hideIfEmpty);
    if (item.format != plain.format)
        xml.writeAttribute(QStringLiteral("format"), NameOf(kFormats, item.format));
    if (!item.formatPattern.isEmpty())
        xml.writeAttribute(QStringLiteral("pattern"), item.formatPattern);
    color("fill", item.fill, plain.fill);
    if (item.lineWidthMm != plain.lineWidthMm)
        xml.writeAttribute(QStringLiteral("lineWidth"), Number(item.lineWidthMm));
    color("lineColor", item.lineColor, plain.lineColor);
    if (item.lineStyle != plain.lineStyle)
        xml.writeAttribute(QStringLiteral("lineStyle"), NameOf(kPenStyles, item.lineStyle));
    boolean("keepAspect", item.keepAspect, plain.keepAspect);
    if (item.symbology != plain.symbology)
        xml.writeAttribute(QStringLiteral("symbology"), item.symbology);
    boolean("showText", item.showBarcodeText, plain.showBarcodeText);

    if (item.font != plain.font) {
        xml.writeStartElement(QStringLiteral("font"));
        WriteFontAttributes(xml, item.font, false);
        xml.writeEndElement();
    }
    // Once a frame differs at all, its three attributes are written together, including
    // sides="none" for a frame that has a width or colour but no sides.
    if (item.frame != plain.frame) {
        xml.writeStartElement(QStringLiteral("frame"));
        xml.writeAttribute(QStringLiteral("sides"), Sides(item.frame));
        xml.writeAttribute(QStringLiteral("width"), Number(item.frame.widthMm));
        xml.writeAttribute(QStringLiteral("color"), Color(item.frame.color));
        xml.writeEndElement();
    }
    if (!item.text.isEmpty())
        xml.writeTextElement(QStringLiteral("content"), Normalized(item.text));
    if (!item.barcodeData.isEmpty())
        xml.writeTextElement(QStringLiteral("barcodeData"), Normalized(item.barcodeData));
    if (!item.imageField.isEmpty())
        xml.writeTextElement(QStringLiteral("imageField"), item.imageField);
    // Base64 is pure ASCII, so the conversion through Latin-1 loses nothing.
    if (!item.imageData.isEmpty())
        xml.writeTextElement(QStringLiteral("imageData"), QString::fromLatin1(item.imageData.toBase64()));
    xml.writeEndElement();
}

} // namespace

TemplateReadResult ReadTemplate(const QByteArray& xml) {
    // The file is UTF-8 whatever its declaration says; a byte-order mark is allowed.
    QString source = QString::fromUtf8(xml);
    if (source.startsWith(QChar(0xFEFF)))
        source.remove(0, 1);
    return Reader(source).Read();
}

TemplateReadResult LoadTemplate(const QString& path) {
    TemplateReadResult result;
    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    // This check and the next serve to give clearer messages. What counts is decided further down
    // on the opened file, because the path may point to something else by then.
    if (!info.exists()) {
        result.error = QStringLiteral("找不到模板文件“%1”（%2）。").arg(name, QDir::toNativeSeparators(path));
        return result;
    }
    if (info.isDir()) {
        result.error = QStringLiteral("“%1”是文件夹，不是模板文件。").arg(QDir::toNativeSeparators(path));
        return result;
    }
    // Opened without waiting (a named pipe would wait for a writer) and judged by what is open: only a
    // regular file is read, and never past the limit, whatever its size said (a device never ends).
    const auto tooLarge = [&] {
        return QStringLiteral("模板文件“%1”太大（超过 %2 MB），不像是收据模板。")
            .arg(name)
            .arg(kMaxFileBytes / (1024 * 1024));
    };
    // O_CLOEXEC keeps the descriptor from being inherited by programs started while the file is
    // open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = QStringLiteral("无法读取模板文件“%1”：%2").arg(name, qt_error_string(errno));
        return result;
    }
    QFile file;
    // AutoCloseHandle hands the descriptor to the QFile, so the early returns below need no close
    // of their own.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        result.error = QStringLiteral("“%1”不是普通文件（而是设备、管道等特殊文件），不能作为模板读取。")
                           .arg(QDir::toNativeSeparators(path));
        return result;
    }
    if (status.st_size > kMaxFileBytes) {
        result.error = tooLarge();
        return result;
    }
    QByteArray bytes;
    // Comes after the size check, so a file cannot make this reserve more than 64 MB. The size is
    // just a hint here; the loop reads until the end of the file.
    bytes.reserve(qsizetype(status.st_size));
    char chunk[64 * 1024];
    // The comparison allows equality so that a file of exactly 67108864 bytes gets one more read,
    // which returns 0 and ends the loop. A file that grew meanwhile overshoots by at most one
    // chunk of 64 KB and is refused below.
    while (bytes.size() <= kMaxFileBytes) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) {
            result.error = QStringLiteral("无法读取模板文件“%1”：%2").arg(name, file.errorString());
            return result;
        }
        if (got == 0)
            break;
        bytes.append(chunk, qsizetype(got));
    }
    if (bytes.size() > kMaxFileBytes) {
        result.error = tooLarge();
        return result;
    }
    result = ReadTemplate(bytes);
    // Puts the file name in front of the reader's message. On success the warnings are passed on
    // unchanged.
    if (!result.ok)
        result.error = QStringLiteral("模板文件“%1”无法使用：%2").arg(name, result.error);
    return result;
}

// Works in three passes: write the XML with numbered comments as place holders, turn escaped
// quotes back into plain ones, then splice in the kept elements. The splice must come last so that
// the quote pass cannot alter the bytes of those elements.
QByteArray WriteTemplate(const ReportTemplate& report) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // Indentation is added between elements but not inside those that hold text, so the content of
    // items comes back without extra white space.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(
        QStringLiteral("version"),
        QStringLiteral("%1.%2").arg(ReportTemplate::CurrentVersion).arg(ReportTemplate::CurrentMinorVersion));
    if (!report.title.isEmpty())
        xml.writeTextElement(QStringLiteral("title"), Normalized(report.title));

    const PageSetup& page = report.page;
    // Page and grid are written in full even where they equal the defaults, unlike the properties
    // of items.
    xml.writeStartElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("width"), Number(page.paperMm.width()));
    xml.writeAttribute(QStringLiteral("height"), Number(page.paperMm.height()));
    xml.writeAttribute(QStringLiteral("orientation"), NameOf(kOrientations, page.orientation));
    xml.writeAttribute(QStringLiteral("layout"), NameOf(kLayouts, page.mode));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("grid"));
    xml.writeAttribute(QStringLiteral("originX"), Number(page.gridOriginMm.x()));
    xml.writeAttribute(QStringLiteral("originY"), Number(page.gridOriginMm.y()));
    xml.writeAttribute(QStringLiteral("pitchX"), Number(page.gridPitchMm.width()));
    xml.writeAttribute(QStringLiteral("pitchY"), Number(page.gridPitchMm.height()));
    xml.writeAttribute(QStringLiteral("columns"), QString::number(page.gridColumns));
    xml.writeAttribute(QStringLiteral("rows"), QString::number(page.gridRows));
    xml.writeAttribute(QStringLiteral("cellWidth"), Number(page.cellSizeMm.width()));
    xml.writeAttribute(QStringLiteral("cellHeight"), Number(page.cellSizeMm.height()));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("defaultFont"));
    WriteFontAttributes(xml, report.defaultFont, true);
    xml.writeEndElement();

    if (report.background != DesignerBackground{}) {
        xml.writeStartElement(QStringLiteral("designerBackground"));
        xml.writeAttribute(QStringLiteral("file"), report.background.file);
        xml.writeAttribute(QStringLiteral("opacity"), Number(report.background.opacity));
        xml.writeEndElement();
    }

    for (const ReportItem& item : report.items)
        WriteItem(xml, item);
    // Elements this program does not know go back where they are sure to be found again: after the items,
    // as the root's last children. They are put in place below, as they were read.
    for (qsizetype i = 0; i < report.unknownElements.size(); ++i)
        xml.writeComment(QStringLiteral("kept-%1").arg(i));
    xml.writeEndElement();
    xml.writeEndDocument();

    // Quotes need no escaping in element text; references such as [d."Column"] stay legible.
    static const QRegularExpression textElement(
        QStringLiteral("<(content|barcodeData|imageField|title)>([^<]*)</\\1>"));
    QString text = QString::fromUtf8(bytes);
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    // A literal '<' in text is escaped, so [^<]* runs exactly to the closing tag. Attribute values
    // are not matched, and there the quotes must stay escaped. [d.&quot;Fee&quot;] becomes
    // [d."Fee"], while a literal "&quot;" typed by the user is stored as "&amp;quot;" and does not
    // match.
    for (auto it = textElement.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart(2) - last);
        out += m.captured(2).replace(QLatin1String("&quot;"), QLatin1String("\""));
        // Continues behind the text, not behind the match, so the closing tag is copied along with
        // the next unchanged stretch.
        last = m.capturedEnd(2);
    }
    out += QStringView(text).mid(last);
    bytes = out.toUtf8();

    // Each place holder once, in order, so that a kept element that happens to hold such a comment itself
    // is not touched.
    QByteArray result;
    result.reserve(bytes.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < report.unknownElements.size(); ++i) {
        const QByteArray mark = QStringLiteral("<!--kept-%1-->").arg(i).toUtf8();
        // Text typed by the user cannot imitate a mark, because its '<' is escaped. The search
        // runs over the original bytes, never over what has been inserted. Since KeepUnknown
        // stores an element without the white space around it, repeated loading and saving does
        // not pile up blank lines.
        const qsizetype at = bytes.indexOf(mark, from);
        if (at < 0)
            break;
        result += bytes.mid(from, at - from);
        result += report.unknownElements[i];
        from = at + mark.size();
    }
    result += bytes.mid(from);
    return result;
}

bool SaveTemplate(const ReportTemplate& report, const QString& path, QString* error) {
    AtomicFile file(path);
    const QByteArray bytes = WriteTemplate(report);
    // The order matters: Commit is reached only after the file was opened and all bytes were
    // written, and a short write counts as a failure. The caller may pass no error pointer and
    // rely on the return value alone.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.Commit()) {
        if (error)
            *error = QStringLiteral("无法保存模板文件“%1”：%2").arg(QFileInfo(path).fileName(), file.Error());
        return false;
    }
    return true;
}

} // namespace Report
