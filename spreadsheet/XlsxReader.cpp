#include "spreadsheet/SpreadsheetFiles.h"

#include "spreadsheet/SheetTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTime>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <memory>
#include <optional>

// An .xlsx workbook is a zip container of XML parts: _rels/.rels names the workbook part, the workbook lists
// its sheets in order and names their parts through its own relationships, beside the shared strings and
// the styles (whose number formats tell dates from numbers). Each part is unpacked piece by piece into an
// XML stream reader, so that a large sheet is never held whole, and no part may unpack to more than
// kMaxPartBytes: a small file that unpacks to gigabytes (a zip bomb) is refused on the way.

namespace SpreadsheetFiles {

namespace {

using SheetTable::ReadFailure;

constexpr qint64 kMaxPartBytes = qint64(256) * 1024 * 1024;
constexpr qsizetype kMaxTextLength = 1000000; // Excel holds 32,767 characters in a cell
constexpr qint64 kChunkBytes = 64 * 1024;
constexpr int kMaxRows = 1048576; // the format's own limits
constexpr int kMaxColumns = 16384;
constexpr double kLastSerialDay = 2958466; // 10000-01-01

const QString kDamaged = SheetTable::Damaged();
const QString kNotXlsx = QStringLiteral("不是 Excel 工作簿（.xlsx）文件");
const QString kEncrypted = SheetTable::Encrypted();
const QString kTextTooLong = QStringLiteral("有单元格的文字超过 100 万个字符，不像是正常的工作簿");
const QString kUnpacksTooLarge =
    QStringLiteral("文件解压后超过 %1 MB，不像是正常的工作簿").arg(kMaxPartBytes / (1024 * 1024));

// What a cell's number format makes of its number.
enum class DateKind { None, Date, DateTime, Time };

// A failure while reading: the reason for ReadFailure.
struct Failure {
    QString reason;
};

struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

QString ZipFailure(int code) {
    switch (code) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
        return kEncrypted;
    case ZIP_ER_MEMORY:
        return QStringLiteral("表格太大或文件已损坏，内存不足");
    case ZIP_ER_NOZIP:
        return kNotXlsx;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
        return QStringLiteral("无法打开文件");
    default:
        return kDamaged;
    }
}

// One part of the container, handed to an XML stream reader a piece at a time.
class PartReader {
public:
    PartReader(zip_t* zip, zip_int64_t index) : m_zip(zip), m_index(index) {}

    // The next token; false at the end of the document or on a failure (Failed() then says which).
    bool Next() {
        if (m_failure)
            return false;
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::EndDocument)
                return false;
            if (token != QXmlStreamReader::Invalid)
                return true;
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_atEnd) {
                m_failure = Failure{kDamaged};
                return false;
            }
            if (!Refill())
                return false;
        }
    }
    QXmlStreamReader& Xml() { return m_xml; }
    const QXmlStreamReader& Xml() const { return m_xml; }
    const std::optional<Failure>& Failed() const { return m_failure; }
    // The value of the attribute of this local name (whatever its namespace) of the current element.
    QString Attribute(QStringView name) const {
        for (const QXmlStreamAttribute& attribute : m_xml.attributes()) {
            if (attribute.name() == name)
                return attribute.value().toString();
        }
        return QString();
    }

private:
    bool Refill() {
        if (!m_file) {
            m_file.reset(zip_fopen_index(m_zip, zip_uint64_t(m_index), 0));
            if (!m_file) {
                m_failure = Failure{ZipFailure(zip_error_code_zip(zip_get_error(m_zip)))};
                return false;
            }
        }
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        const zip_int64_t got = zip_fread(m_file.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0) {
            m_failure = Failure{ZipFailure(zip_error_code_zip(zip_file_get_error(m_file.get())))};
            return false;
        }
        m_unpacked += got;
        if (m_unpacked > kMaxPartBytes) {
            m_failure = Failure{kUnpacksTooLarge};
            return false;
        }
        if (got == 0)
            m_atEnd = true;
        chunk.truncate(got);
        m_xml.addData(chunk);
        return true;
    }

    zip_t* m_zip;
    zip_int64_t m_index;
    ZipFileHandle m_file;
    QXmlStreamReader m_xml;
    qint64 m_unpacked = 0;
    bool m_atEnd = false;
    std::optional<Failure> m_failure;
};

// The index of a part by its name; -1 when the container has none.
zip_int64_t PartIndex(zip_t* zip, const QString& name) {
    return zip_name_locate(zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
}

// Texts of the format carry characters XML cannot hold as _xHHHH_ ("_x000D_" a carriage return).
QString DecodeEscapes(const QString& text) {
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString decoded;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        decoded += QStringView(text).mid(last, match.capturedStart() - last);
        decoded += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        last = match.capturedEnd();
    }
    decoded += QStringView(text).mid(last);
    return decoded;
}

struct Relationship {
    QString type; // the last part of the type's address: "officeDocument", "worksheet", ...
    QString target;
};

// The path of a part named by a relationship of the part at `from`.
QString ResolveTarget(const QString& from, const QString& target) {
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = from.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : from.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

// The relationships of a part, by their ids; nothing when the part has none.
std::optional<QHash<QString, Relationship>> ReadRelationships(zip_t* zip, const QString& part,
                                                              Failure* failure) {
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString relsName =
        part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    const zip_int64_t index = PartIndex(zip, relsName);
    QHash<QString, Relationship> relationships;
    if (index < 0)
        return relationships;
    PartReader reader(zip, index);
    while (reader.Next()) {
        if (reader.Xml().isStartElement() && reader.Xml().name() == QLatin1String("Relationship") &&
            reader.Attribute(u"TargetMode") != QLatin1String("External")) {
            const QString type = reader.Attribute(u"Type");
            relationships.insert(reader.Attribute(u"Id"), {type.mid(type.lastIndexOf(u'/') + 1),
                                                           ResolveTarget(part, reader.Attribute(u"Target"))});
        }
    }
    if (reader.Failed()) {
        *failure = *reader.Failed();
        return std::nullopt;
    }
    return relationships;
}

// The kinds of Excel's built-in number formats that show dates and times (the Chinese ones included).
DateKind BuiltInKind(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 ||
        id == 58)
        return DateKind::Date;
    if (id == 22)
        return DateKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return DateKind::Time;
    return DateKind::None;
}

// The kind of a format code by its first section: d, y (and m without h or s) show a date, h and s a time;
// quoted texts, [colours and locales], escaped characters and the fill marks _x and *x do not count.
DateKind CodeKind(const QString& code) {
    QString letters;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u';')
            break;
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else {
            letters += c.toLower();
        }
    }
    letters.remove(QLatin1String("am/pm")).remove(QLatin1String("a/p"));
    const bool date = letters.contains(u'd') || letters.contains(u'y');
    const bool time = letters.contains(u'h') || letters.contains(u's');
    const bool minutesOrMonths = letters.contains(u'm');
    if (date || (minutesOrMonths && !time))
        return time ? DateKind::DateTime : DateKind::Date;
    return time ? DateKind::Time : DateKind::None;
}

// The date kind of each cell style (the index a cell's "s" gives).
std::optional<QList<DateKind>> ReadStyles(zip_t* zip, const QString& part, Failure* failure) {
    QList<DateKind> styles;
    const zip_int64_t index = PartIndex(zip, part);
    if (part.isEmpty() || index < 0)
        return styles;
    QHash<int, QString> codes;
    QList<int> formats;
    bool inCellXfs = false;
    PartReader reader(zip, index);
    while (reader.Next()) {
        QXmlStreamReader& xml = reader.Xml();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt"))
                codes.insert(reader.Attribute(u"numFmtId").toInt(), reader.Attribute(u"formatCode"));
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf"))
                formats.append(reader.Attribute(u"numFmtId").toInt());
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    if (reader.Failed()) {
        *failure = *reader.Failed();
        return std::nullopt;
    }
    for (int id : std::as_const(formats))
        styles.append(codes.contains(id) ? CodeKind(codes.value(id)) : BuiltInKind(id));
    return styles;
}

// The shared strings: rich text runs joined, phonetic guides left out.
std::optional<QStringList> ReadSharedStrings(zip_t* zip, const QString& part, Failure* failure) {
    QStringList strings;
    const zip_int64_t index = PartIndex(zip, part);
    if (part.isEmpty() || index < 0)
        return strings;
    PartReader reader(zip, index);
    QString current;
    int phonetic = 0;
    bool inText = false;
    while (reader.Next()) {
        QXmlStreamReader& xml = reader.Xml();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("si")) {
                current.clear();
                phonetic = 0;
            } else if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (xml.name() == QLatin1String("t")) {
                inText = phonetic == 0;
            }
        } else if (xml.isCharacters()) {
            if (inText)
                current += xml.text();
            if (current.size() > kMaxTextLength) {
                *failure = Failure{kTextTooLong};
                return std::nullopt;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("t")) {
                inText = false;
            } else if (xml.name() == QLatin1String("rPh")) {
                --phonetic;
            } else if (xml.name() == QLatin1String("si")) {
                if (strings.size() >= kMaxCells) {
                    *failure = Failure{SheetTable::TooManyCells()};
                    return std::nullopt;
                }
                strings.append(DecodeEscapes(current));
            }
        }
    }
    if (reader.Failed()) {
        *failure = *reader.Failed();
        return std::nullopt;
    }
    return strings;
}

// A serial day number of the workbook's date system as text of the given kind; empty when out of range.
QString SerialText(double serial, DateKind kind, bool date1904) {
    if (!(serial >= 0 && serial < kLastSerialDay))
        return QString();
    const qint64 seconds = std::llround(serial * 86400.0);
    const qint64 days = seconds / 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    if (kind == DateKind::Time)
        return time.toString(QStringLiteral("HH:mm:ss"));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60) // before the 29th of February 1900, which the 1900 system counts though it never was
        date = QDate(1899, 12, 31).addDays(days);
    else if (days > 60)
        date = QDate(1899, 12, 30).addDays(days);
    else
        return QString();
    const QString dateText = date.toString(QStringLiteral("yyyy-MM-dd"));
    return kind == DateKind::Date ? dateText : dateText + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

// The column (0 …) and row (0 …) of a reference such as "AB12"; false when it is none.
bool ParseReference(QStringView reference, int* column, int* row) {
    qsizetype i = 0;
    qint64 col = 0;
    while (i < reference.size() && reference[i] >= u'A' && reference[i] <= u'Z' && col <= kMaxColumns)
        col = col * 26 + (reference[i++].unicode() - u'A' + 1);
    if (col < 1 || col > kMaxColumns || i == reference.size())
        return false;
    bool ok = false;
    const qint64 number = reference.mid(i).toLongLong(&ok);
    if (!ok || number < 1 || number > kMaxRows)
        return false;
    *column = int(col - 1);
    *row = int(number - 1);
    return true;
}

struct Workbook {
    QStringList sheetNames; // worksheets only, in the workbook's order
    QString firstSheet;     // the part of the first of them
    QString sharedStrings;
    QString styles;
    bool date1904 = false;
};

std::optional<Workbook> ReadWorkbookPart(zip_t* zip, Failure* failure) {
    const auto packageRels = ReadRelationships(zip, QString(), failure);
    if (!packageRels)
        return std::nullopt;
    QString part = QStringLiteral("xl/workbook.xml");
    for (const Relationship& relationship : *packageRels) {
        if (relationship.type == QLatin1String("officeDocument"))
            part = relationship.target;
    }
    const zip_int64_t index = PartIndex(zip, part);
    if (index < 0) {
        failure->reason = kNotXlsx;
        return std::nullopt;
    }
    const auto relationships = ReadRelationships(zip, part, failure);
    if (!relationships)
        return std::nullopt;

    Workbook workbook;
    for (const Relationship& relationship : *relationships) {
        if (relationship.type == QLatin1String("sharedStrings"))
            workbook.sharedStrings = relationship.target;
        else if (relationship.type == QLatin1String("styles"))
            workbook.styles = relationship.target;
    }
    PartReader reader(zip, index);
    while (reader.Next()) {
        QXmlStreamReader& xml = reader.Xml();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const QString value = reader.Attribute(u"date1904");
            workbook.date1904 = value == QLatin1String("1") || value == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            const Relationship sheet = relationships->value(reader.Attribute(u"id"));
            if (sheet.type != QLatin1String("worksheet"))
                continue; // a chart sheet
            if (workbook.firstSheet.isEmpty())
                workbook.firstSheet = sheet.target;
            workbook.sheetNames.append(reader.Attribute(u"name"));
        }
    }
    if (reader.Failed()) {
        *failure = *reader.Failed();
        return std::nullopt;
    }
    return workbook;
}

// The cells of a worksheet part as texts, row by row (not yet padded).
class SheetParser {
public:
    SheetParser(const Workbook& workbook, const QStringList& strings, const QList<DateKind>& styles)
        : m_workbook(workbook), m_strings(strings), m_styles(styles) {}

    std::optional<QList<QStringList>> Parse(zip_t* zip, zip_int64_t index, Failure* failure) {
        PartReader reader(zip, index);
        while (reader.Next()) {
            QXmlStreamReader& xml = reader.Xml();
            if (xml.isStartElement())
                Start(reader);
            else if (xml.isCharacters() && (m_inValue || m_inText) &&
                     (m_value += xml.text()).size() > kMaxTextLength)
                m_problem = kTextTooLong;
            else if (xml.isEndElement() && !End(xml.name()))
                break;
            if (!m_problem.isEmpty()) {
                failure->reason = m_problem;
                return std::nullopt;
            }
        }
        if (reader.Failed()) {
            *failure = *reader.Failed();
            return std::nullopt;
        }
        return std::move(m_rows);
    }

private:
    void Start(const PartReader& reader) {
        const QStringView name = reader.Xml().name();
        if (name == QLatin1String("row")) {
            const QString number = reader.Attribute(u"r");
            bool ok = true;
            m_row = number.isEmpty() ? m_row + 1 : number.toInt(&ok) - 1;
            if (!ok || m_row < 0 || m_row >= kMaxRows)
                m_problem = kDamaged;
            m_column = 0;
        } else if (name == QLatin1String("c")) {
            const QString reference = reader.Attribute(u"r");
            if (!reference.isEmpty() && !ParseReference(reference, &m_column, &m_row))
                m_problem = kDamaged;
            if (m_column >= kMaxColumns)
                m_problem = kDamaged;
            m_type = reader.Attribute(u"t");
            m_style = reader.Attribute(u"s").toInt();
            m_value.clear();
            m_phonetic = 0;
        } else if (name == QLatin1String("v")) {
            m_inValue = true;
        } else if (name == QLatin1String("rPh")) {
            ++m_phonetic;
        } else if (name == QLatin1String("t")) {
            m_inText = m_phonetic == 0; // the text of an inline string
        }
    }

    // False when the sheet's cells are over.
    bool End(QStringView name) {
        if (name == QLatin1String("v")) {
            m_inValue = false;
        } else if (name == QLatin1String("t")) {
            m_inText = false;
        } else if (name == QLatin1String("rPh")) {
            --m_phonetic;
        } else if (name == QLatin1String("c")) {
            Store(CellText());
            ++m_column;
        } else if (name == QLatin1String("sheetData")) {
            return false;
        }
        return true;
    }

    QString CellText() {
        const QString value = m_value.trimmed();
        if (m_type == QLatin1String("s")) {
            if (value.isEmpty())
                return QString();
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= m_strings.size()) {
                m_problem = kDamaged;
                return QString();
            }
            return m_strings[index];
        }
        if (m_type == QLatin1String("inlineStr") || m_type == QLatin1String("str"))
            return DecodeEscapes(m_value);
        if (m_type == QLatin1String("b"))
            return value.isEmpty()                                                 ? QString()
                   : value == QLatin1String("1") || value == QLatin1String("true") ? QStringLiteral("TRUE")
                                                                                   : QStringLiteral("FALSE");
        if (m_type == QLatin1String("e") || value.isEmpty())
            return QString();
        const DateKind kind = m_style >= 0 && m_style < m_styles.size() ? m_styles[m_style] : DateKind::None;
        if (m_type == QLatin1String("d"))
            return IsoDateText(value, kind);
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value;
        if (kind != DateKind::None) {
            const QString date = SerialText(number, kind, m_workbook.date1904);
            if (!date.isEmpty())
                return date;
        }
        return SheetTable::PlainNumber(number);
    }

    // A cell holding an ISO 8601 date (as a strict workbook writes it).
    static QString IsoDateText(const QString& value, DateKind kind) {
        QDateTime dateTime = QDateTime::fromString(value, Qt::ISODateWithMs);
        if (!dateTime.isValid())
            dateTime = QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0));
        if (!dateTime.isValid())
            return value;
        if (kind == DateKind::Time)
            return dateTime.time().toString(QStringLiteral("HH:mm:ss"));
        if (kind == DateKind::Date || (kind == DateKind::None && dateTime.time() == QTime(0, 0)))
            return dateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    void Store(const QString& text) {
        if (text.isEmpty() || !m_problem.isEmpty())
            return;
        if (m_row < 0) { // a cell before any row
            m_problem = kDamaged;
            return;
        }
        if (++m_cells > kMaxCells) {
            m_problem = SheetTable::TooManyCells();
            return;
        }
        if (m_row >= m_rows.size())
            m_rows.resize(m_row + 1);
        QStringList& row = m_rows[m_row];
        if (m_column >= row.size())
            row.resize(m_column + 1);
        row[m_column] = text;
        m_usedColumns = std::max(m_usedColumns, m_column + 1);
        if (qint64(m_rows.size()) * m_usedColumns > kMaxCells)
            m_problem = SheetTable::TooManyCells();
    }

    const Workbook& m_workbook;
    const QStringList& m_strings;
    const QList<DateKind>& m_styles;
    QList<QStringList> m_rows;
    int m_row = -1;
    int m_column = 0;
    int m_usedColumns = 0;
    qint64 m_cells = 0;
    QString m_type;
    int m_style = 0;
    QString m_value;
    bool m_inValue = false;
    bool m_inText = false;
    int m_phonetic = 0;
    QString m_problem;
};

// An OpenDocument spreadsheet (.ods) is a zip container too; it says so in its part "mimetype".
bool IsOpenDocument(zip_t* zip) {
    const zip_int64_t index = PartIndex(zip, QStringLiteral("mimetype"));
    if (index < 0)
        return false;
    ZipFileHandle file(zip_fopen_index(zip, zip_uint64_t(index), 0));
    if (!file)
        return false;
    char type[128] = {};
    const zip_int64_t got = zip_fread(file.get(), type, sizeof type - 1);
    return got > 0 && QByteArray(type, int(got)).contains("opendocument.spreadsheet");
}

} // namespace

ReadResult ReadXlsx(const QString& path) {
    ReadResult result;
    if (!QFileInfo::exists(path)) {
        result.error = ReadFailure(path, QStringLiteral("文件不存在"));
        return result;
    }
    int openError = 0;
    ZipHandle zip(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!zip) {
        // A file that begins as a zip container but is not one has lost its end (the directory of parts).
        QFile file(path);
        const bool zipStart = file.open(QIODevice::ReadOnly) && file.read(2) == "PK";
        result.error =
            ReadFailure(path, zipStart && openError == ZIP_ER_NOZIP ? kDamaged : ZipFailure(openError));
        return result;
    }
    Failure failure;
    const std::optional<Workbook> workbook = ReadWorkbookPart(zip.get(), &failure);
    if (!workbook) {
        result.error =
            ReadFailure(path, failure.reason == kNotXlsx && IsOpenDocument(zip.get())
                                  ? QStringLiteral("这是 OpenDocument 表格（.ods）文件，请在表格程序中另存为 "
                                                   ".xlsx 或 .xls 后再读取")
                                  : failure.reason);
        return result;
    }
    const zip_int64_t sheetIndex = PartIndex(zip.get(), workbook->firstSheet);
    if (workbook->firstSheet.isEmpty() || sheetIndex < 0) {
        result.error = ReadFailure(path, workbook->firstSheet.isEmpty() ? QStringLiteral("工作簿中没有工作表")
                                                                        : kDamaged);
        return result;
    }
    const auto styles = ReadStyles(zip.get(), workbook->styles, &failure);
    const auto strings = styles ? ReadSharedStrings(zip.get(), workbook->sharedStrings, &failure)
                                : std::optional<QStringList>();
    if (!strings) {
        result.error = ReadFailure(path, failure.reason);
        return result;
    }
    SheetParser parser(*workbook, *strings, *styles);
    std::optional<QList<QStringList>> rows = parser.Parse(zip.get(), sheetIndex, &failure);
    if (!rows) {
        result.error = ReadFailure(path, failure.reason);
        return result;
    }
    SheetTable::Trim(*rows);
    result.rows = std::move(*rows);
    result.sheetNames = workbook->sheetNames;
    result.ok = true;
    return result;
}

} // namespace SpreadsheetFiles
