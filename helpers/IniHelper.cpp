#include "helpers/IniHelper.h"

#include "helpers/AppEnvironment.h"

#include "db/AtomicFile.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file as a list of lines, without their line ends. A rewrite joins them with the line end the file
// already used, so a file edited on Windows keeps its "\r\n".
struct IniText {
    QStringList lines;
    QString newline = QStringLiteral("\n");
};

enum class Load {
    Loaded,
    Missing,  // no file, no folder, or a path through a regular file: reads as the default
    Failed,   // something is there but it cannot be read as a file
    TooLarge, // a file beyond kIniSizeLimit
};

// The file's bytes, read up to one byte past the size limit (the size found before reading may have grown).
Load ReadIniBytes(const QString& path, QByteArray* bytes) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Failed;
    if (!S_ISREG(st.st_mode))
        return Load::Failed;
    if (st.st_size > kIniSizeLimit)
        return Load::TooLarge;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Load::Failed;
    *bytes = file.read(kIniSizeLimit + 1);
    if (file.error() != QFileDevice::NoError)
        return Load::Failed;
    return bytes->size() > kIniSizeLimit ? Load::TooLarge : Load::Loaded;
}

Load LoadIni(const QString& path, IniText& text) {
    QByteArray bytes;
    const Load load = ReadIniBytes(path, &bytes);
    if (load != Load::Loaded)
        return load;

    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString content = QString::fromUtf8(bytes);
    const qsizetype firstBreak = content.indexOf(QLatin1Char('\n'));
    if (firstBreak > 0 && content.at(firstBreak - 1) == QLatin1Char('\r'))
        text.newline = QStringLiteral("\r\n");

    text.lines = content.split(QLatin1Char('\n'));
    if (content.endsWith(QLatin1Char('\n')) || content.isEmpty())
        text.lines.removeLast();
    for (QString& line : text.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return Load::Loaded;
}

bool SaveIni(const QString& path, const IniText& text) {
    QByteArray bytes;
    for (const QString& line : text.lines) {
        bytes += line.toUtf8();
        bytes += text.newline.toLatin1();
    }
    // Written to a temporary file and renamed over the old one, so a crash or a full disk leaves the old
    // file whole. In a folder we may not create files in, a writable file is written in place instead (and
    // put back as it was when that fails).
    return AtomicFile::WriteWhole(path, bytes, nullptr, true);
}

// The section named by a line "[Name]", or nothing for any other line.
std::optional<QString> SectionOf(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

// Splits a line "key=value"; comments, section lines and lines without '=' hold no key.
bool SplitKeyLine(const QString& line, QString* key, QString* value) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    if (key)
        *key = trimmed.left(equals).trimmed();
    if (value)
        *value = trimmed.mid(equals + 1).trimmed();
    return true;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The lines of the first section with the given name: the header's index and the index past its last line.
struct SectionRange {
    qsizetype header = -1;
    qsizetype end = -1;
};

std::optional<SectionRange> FindSection(const QStringList& lines, const QString& section) {
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = SectionOf(lines.at(i));
        if (!name || !SameName(*name, wanted))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !SectionOf(lines.at(end)))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

// Indexes of the lines in the section that hold the key, first one first.
QList<qsizetype> FindKeyLines(const QStringList& lines, const SectionRange& range, const QString& key) {
    const QString wanted = key.trimmed();
    QList<qsizetype> found;
    QString name;
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        if (SplitKeyLine(lines.at(i), &name, nullptr) && SameName(name, wanted))
            found.append(i);
    }
    return found;
}

struct Lookup {
    Load load = Load::Missing;
    std::optional<QString> value; // set when the key is present
};

Lookup ReadValue(const QString& section, const QString& key, const QString& fileName) {
    Lookup result;
    IniText text;
    result.load = LoadIni(IniResolvePath(fileName), text);
    if (result.load == Load::TooLarge)
        result.load = Load::Failed;
    if (result.load != Load::Loaded)
        return result;
    const std::optional<SectionRange> range = FindSection(text.lines, section);
    if (!range)
        return result;
    const QList<qsizetype> keyLines = FindKeyLines(text.lines, *range, key);
    if (keyLines.isEmpty())
        return result;
    QString value;
    SplitKeyLine(text.lines.at(keyLines.first()), nullptr, &value);
    result.value = value;
    return result;
}

std::optional<int> ParseInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype i = trimmed.startsWith(QLatin1Char('-')) || trimmed.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i == trimmed.size())
        return std::nullopt;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A name that a line of the file can hold and give back unchanged.
bool IsWritableName(const QString& section, const QString& key) {
    const auto hasBreak = [](const QString& s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    const QString trimmedKey = key.trimmed();
    return !hasBreak(section) && !section.contains(QLatin1Char(']')) && !hasBreak(key) &&
           !key.contains(QLatin1Char('=')) && !trimmedKey.startsWith(QLatin1Char(';')) &&
           !trimmedKey.startsWith(QLatin1Char('['));
}

// A file that exists must be writable before it is replaced, as renaming the new file over it would succeed
// for a read-only file too. QSaveFile happens to refuse such a file itself, but does not document it.
bool MayReplace(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return true;
    return ::access(native.constData(), W_OK) == 0;
}

bool WriteValue(const QString& section, const QString& key, QString value, const QString& fileName) {
    if (!IsWritableName(section, key))
        return false;
    // One value is one line of the file.
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));

    const QString path = IniResolvePath(fileName);
    IniText text;
    const Load load = LoadIni(path, text);
    if ((load != Load::Loaded && load != Load::Missing) || !MayReplace(path))
        return false;

    const std::optional<SectionRange> range = FindSection(text.lines, section);
    if (!range) {
        text.lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        text.lines.append(key.trimmed() + QLatin1Char('=') + value);
        return SaveIni(path, text);
    }
    const QList<qsizetype> keyLines = FindKeyLines(text.lines, *range, key);
    if (!keyLines.isEmpty()) {
        // The key keeps its spelling and spacing; only what follows the '=' changes.
        QString& line = text.lines[keyLines.first()];
        line = line.left(line.indexOf(QLatin1Char('=')) + 1) + value;
        return SaveIni(path, text);
    }
    qsizetype insertAt = range->end;
    while (insertAt > range->header + 1 && text.lines.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    text.lines.insert(insertAt, key.trimmed() + QLatin1Char('=') + value);
    return SaveIni(path, text);
}

} // namespace

QString IniFileProblem(const QString& fileName) {
    const QString path = IniResolvePath(fileName);
    QByteArray bytes;
    switch (ReadIniBytes(path, &bytes)) {
    case Load::Loaded:
    case Load::Missing:
        return QString();
    case Load::TooLarge:
        return QStringLiteral("设置文件 %1 超过 1 "
                              "MB，不是本程序写的设置文件，程序不读取它。请换回原来的设置文件（其中有打开"
                              "数据库所需的密钥）。")
            .arg(path);
    case Load::Failed:
        break;
    }
    return QStringLiteral("无法读取设置文件 %1：它不是普通文件，或没有读取的权限。").arg(path);
}

QString IniResolvePath(const QString& fileName) {
    if (fileName == kConfigFile)
        return AppEnvironment::ProgramFolder() + kConfigFile;
    return fileName;
}

QString IniReadString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName) {
    const Lookup found = ReadValue(section, key, fileName);
    if (found.load == Load::Failed)
        return QString();
    return found.value.value_or(defaultValue);
}

int IniReadInteger(const QString& section, const QString& key, int defaultValue, const QString& fileName) {
    const Lookup found = ReadValue(section, key, fileName);
    if (found.load == Load::Failed)
        return -1;
    if (!found.value)
        return defaultValue;
    return ParseInteger(*found.value).value_or(defaultValue);
}

bool IniReadBool(const QString& section, const QString& key, bool defaultValue, const QString& fileName) {
    const Lookup found = ReadValue(section, key, fileName);
    if (found.load == Load::Failed)
        return false;
    if (!found.value)
        return defaultValue;
    const std::optional<int> number = ParseInteger(*found.value);
    return number ? *number != 0 : defaultValue;
}

bool IniWriteString(const QString& section, const QString& key, const QString& value,
                    const QString& fileName) {
    return WriteValue(section, key, value, fileName);
}

bool IniWriteInteger(const QString& section, const QString& key, int value, const QString& fileName) {
    return WriteValue(section, key, QString::number(value), fileName);
}

bool IniWriteBool(const QString& section, const QString& key, bool value, const QString& fileName) {
    return WriteValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), fileName);
}

bool IniDeleteKey(const QString& section, const QString& key, const QString& fileName) {
    const QString path = IniResolvePath(fileName);
    IniText text;
    switch (LoadIni(path, text)) {
    case Load::Missing:
        return true;
    case Load::Failed:
    case Load::TooLarge:
        return false;
    case Load::Loaded:
        break;
    }
    const std::optional<SectionRange> range = FindSection(text.lines, section);
    if (!range)
        return true;
    const QList<qsizetype> keyLines = FindKeyLines(text.lines, *range, key);
    if (keyLines.isEmpty())
        return true;
    if (!MayReplace(path))
        return false;
    // Every copy of the key goes, so that a later duplicate does not come to light in its place.
    for (qsizetype i = keyLines.size() - 1; i >= 0; --i)
        text.lines.removeAt(keyLines.at(i));
    return SaveIni(path, text);
}
