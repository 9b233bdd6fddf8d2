/*
 * Stores a query result as packed rows in memory blocks and decodes a cell only when it is read.
 * ResultSetBuilder writes the rows: BeginRow, one Add call per field in field order, EndRow, and
 * Finish after the last row. Append and Reserve place the bytes, and EndRow records the row's
 * address, which CellAt later uses to find a cell for the typed readers. Texts set with SetText
 * lie in a separate table that Text, TypeAt, Integer and Real consult first, leaving the packed
 * bytes unchanged.
 */
#include "db/ResultSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// A real as SQLite writes it as text: 15 significant digits, and always a decimal point ("5.0", "1.0e+20").
QString RealText(double value) {
    if (std::isnan(value))
        return QString();
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    // 5 gives "5" and becomes "5.0"; 1e20 gives "1e+20", and the ".0" goes in before the exponent:
    // "1.0e+20".
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    const QStringView mantissa = e < 0 ? QStringView(text) : QStringView(text).left(e);
    if (!mantissa.contains(QLatin1Char('.')))
        text.insert(e < 0 ? text.size() : e, QStringLiteral(".0"));
    return text;
}

// Tries a whole number, then a real cut towards zero, then the word "true": " 42 " gives 42, "3.9"
// gives 3, "True" gives 1 and "abc" gives 0. The 9.2e18 bound lies just below the qint64 limit, as
// casting a larger real is undefined.
qint64 TextToInteger(QByteArrayView text) {
    bool ok = false;
    const QByteArray trimmed = text.toByteArray().trimmed();
    const qint64 value = trimmed.toLongLong(&ok);
    if (ok)
        return value;
    const double real = trimmed.toDouble(&ok);
    if (ok && std::isfinite(real) && std::fabs(real) < 9.2e18)
        return static_cast<qint64>(real);
    if (trimmed.compare("true", Qt::CaseInsensitive) == 0)
        return 1;
    return 0;
}

} // namespace

// Payloads follow a type byte and so may be unaligned, which is why they are copied out with
// memcpy rather than read through a cast pointer. Types other than integer and real give 0.
double ResultSet::Raw::Number() const {
    if (type == Type::Integer && bytes.size() == sizeof(qint64)) {
        qint64 v;
        std::memcpy(&v, bytes.data(), sizeof v);
        return static_cast<double>(v);
    }
    if (type == Type::Real && bytes.size() == sizeof(double)) {
        double v;
        std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
    return 0.0;
}

ResultSet::ResultSet() = default;
ResultSet::~ResultSet() = default;
ResultSet::ResultSet(ResultSet&&) noexcept = default;
ResultSet& ResultSet::operator=(ResultSet&&) noexcept = default;

void ResultSet::Close() {
    *this = ResultSet();
}

int ResultSet::FieldIndex(const QString& name) const {
    // Keys are stored in lower case by the builder's constructor, so the name is lowered the same
    // way here.
    return m_fieldIndex.value(name.toLower(), -1);
}

// A cell begins where the one before it ends. For the integer 7 and the text "ab" the ends are 9
// and 12: the text's type byte is at 9 and its size is 12 - 9 - 1 = 2.
ResultSet::Cell ResultSet::CellAt(int row, int field) const {
    const int fields = FieldCount();
    // This check makes a missing field name (-1) and a cursor past the last row read as null.
    if (row < 0 || row >= m_rowCount || field < 0 || field >= fields)
        return {};
    const char* table = m_rows[row] + 1;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    const char* cells = nullptr;
    if (m_rows[row][0] == sizeof(std::uint16_t)) {
        std::uint16_t narrow = 0;
        if (field > 0) {
            std::memcpy(&narrow, table + (field - 1) * sizeof narrow, sizeof narrow);
            begin = narrow;
        }
        std::memcpy(&narrow, table + field * sizeof narrow, sizeof narrow);
        end = narrow;
        cells = table + fields * sizeof narrow;
    } else {
        if (field > 0)
            std::memcpy(&begin, table + (field - 1) * sizeof begin, sizeof begin);
        std::memcpy(&end, table + field * sizeof end, sizeof end);
        cells = table + fields * sizeof end;
    }
    // The returned pointer leads into the result's own block and is good only until the result is
    // closed, refilled or destroyed.
    const char* p = cells + begin;
    return {static_cast<Type>(*p), p + 1, static_cast<int>(end - begin - 1)};
}

// A changed cell counts as text whatever type is stored.
ResultSet::Type ResultSet::TypeAt(int row, int field) const {
    if (!m_overrides.isEmpty() && m_overrides.contains(qint64(row) * FieldCount() + field))
        return Type::Text;
    return CellAt(row, field).type;
}

QString ResultSet::Text(int row, int field) const {
    if (!m_overrides.isEmpty()) {
        const auto it = m_overrides.constFind(qint64(row) * FieldCount() + field);
        if (it != m_overrides.constEnd())
            return *it;
    }
    const Cell c = CellAt(row, field);
    switch (c.type) {
    case Type::Null:
        return QString();
    case Type::Integer: {
        qint64 v;
        std::memcpy(&v, c.data, sizeof v);
        return QString::number(v);
    }
    case Type::Real: {
        double v;
        std::memcpy(&v, c.data, sizeof v);
        return RealText(v);
    }
    case Type::Text:
    case Type::Blob:
        return QString::fromUtf8(c.data, c.size);
    }
    return QString();
}

qint64 ResultSet::Integer(int row, int field) const {
    if (!m_overrides.isEmpty() && m_overrides.contains(qint64(row) * FieldCount() + field))
        return TextToInteger(Text(row, field).toUtf8());
    const Cell c = CellAt(row, field);
    switch (c.type) {
    case Type::Integer: {
        qint64 v;
        std::memcpy(&v, c.data, sizeof v);
        return v;
    }
    case Type::Real: {
        double v;
        std::memcpy(&v, c.data, sizeof v);
        // NaN, infinities and reals too large for qint64 give 0; others are cut towards zero, so
        // -2.7 gives -2.
        return std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<qint64>(v) : 0;
    }
    case Type::Text:
        return TextToInteger(QByteArrayView(c.data, c.size));
    default:
        return 0;
    }
}

// Text that is no number gives 0, and unlike in Integer the word "true" does too.
double ResultSet::Real(int row, int field) const {
    if (!m_overrides.isEmpty() && m_overrides.contains(qint64(row) * FieldCount() + field))
        return Text(row, field).trimmed().toDouble();
    const Cell c = CellAt(row, field);
    switch (c.type) {
    case Type::Integer: {
        qint64 v;
        std::memcpy(&v, c.data, sizeof v);
        return static_cast<double>(v);
    }
    case Type::Real: {
        double v;
        std::memcpy(&v, c.data, sizeof v);
        return v;
    }
    case Type::Text:
        return QByteArray(c.data, c.size).trimmed().toDouble();
    default:
        return 0.0;
    }
}

// Numbers come back as their text, not their stored 8 bytes: the integer 42 gives the two bytes
// "42".
QByteArray ResultSet::Blob(int row, int field) const {
    const Cell c = CellAt(row, field);
    if (c.type == Type::Text || c.type == Type::Blob)
        return QByteArray(c.data, c.size);
    if (c.type == Type::Null)
        return QByteArray();
    return Text(row, field).toUtf8();
}

// A view into the block without a copy, so it must not outlive the result's data. It is empty for
// numbers and nulls, and texts set with SetText are not seen.
QByteArrayView ResultSet::Utf8(int row, int field) const {
    const Cell c = CellAt(row, field);
    if (c.type == Type::Text || c.type == Type::Blob)
        return QByteArrayView(c.data, c.size);
    return QByteArrayView();
}

void ResultSet::SetText(int row, int field, const QString& text) {
    if (row < 0 || row >= m_rowCount || field < 0 || field >= FieldCount())
        return;
    // Cells are keyed by position: with 4 fields, row 2, field 1 has key 9. Going through qint64
    // keeps the product from overflowing int.
    m_overrides.insert(qint64(row) * FieldCount() + field, text);
}

// Counts blocks at their allocated size, including unused room, but not the field names or changed
// texts.
qint64 ResultSet::MemoryBytes() const {
    return m_blockBytes + qint64(m_rows.capacity() * sizeof(const char*));
}

// Discards whatever the target held. The builder keeps a reference, so the target must outlive it.
ResultSetBuilder::ResultSetBuilder(ResultSet& target, const QStringList& fieldNames) : m_target(target) {
    m_target = ResultSet();
    m_target.m_fieldNames = fieldNames;
    for (int i = fieldNames.size() - 1; i >= 0; --i)
        m_target.m_fieldIndex.insert(fieldNames[i].toLower(), i); // the first of equal names wins
    m_ends.reserve(fieldNames.size());
}

// Only the unfinished row may move, so addresses already in m_rows stay valid. The pointer
// returned, and any other into the unfinished row, is good only until the next call.
char* ResultSetBuilder::Reserve(std::size_t more) {
    if (m_blockSize - m_used < more) {
        // Blocks grow from 16 KB to 1 MB, so that a small result takes little memory and a large one few
        // blocks; a row larger than that gets a block of its own.
        constexpr std::size_t kFirstBlock = 16 * 1024;
        constexpr std::size_t kLargestBlock = 1024 * 1024;
        // The first block is 16 KB, as m_blockSize starts at 0. Doubling the row's need leaves a
        // long row room to grow: with 1 MB so far and 2 MB more it gets 6 MB, and is not copied
        // again for each further cell.
        const std::size_t rowSoFar = m_used - m_rowStart;
        const std::size_t size =
            std::max(std::clamp(m_blockSize * 2, kFirstBlock, kLargestBlock), 2 * (rowSoFar + more));
        auto block = std::make_unique_for_overwrite<char[]>(size);
        if (rowSoFar)
            std::memcpy(block.get(), m_block + m_rowStart, rowSoFar);
        std::vector<std::unique_ptr<char[]>>& blocks = m_target.m_blocks;
        if (m_block && m_rowStart == 0) {
            // The old block holds nothing but the unfinished row.
            m_target.m_blockBytes -= qint64(m_blockSize);
            blocks.pop_back();
        }
        m_block = block.get();
        m_blockSize = size;
        // Must come before m_rowStart is cleared: a row at 16000 with cells at 16009 moves to 0
        // with cells at 9.
        m_cellsStart -= m_rowStart;
        m_used = rowSoFar;
        m_rowStart = 0;
        blocks.push_back(std::move(block));
        m_target.m_blockBytes += qint64(size);
    }
    char* at = m_block + m_used;
    m_used += more;
    return at;
}

void ResultSetBuilder::BeginRow() {
    // The width byte and a table of 16-bit ends; EndRow widens the table when the row turns out larger.
    m_rowStart = m_used;
    // A provisional value for Reserve, which subtracts m_rowStart from it if the row moves; a
    // stale one could wrap below zero. The real value is set after the table's room is taken.
    m_cellsStart = m_used;
    Reserve(1 + m_target.FieldCount() * sizeof(std::uint16_t));
    m_cellsStart = m_used;
    m_ends.clear();
}

void ResultSetBuilder::Append(ResultSet::Type type, const void* data, std::size_t size) {
    char* at = Reserve(1 + size);
    *at = static_cast<char>(type);
    // A null cell passes a null pointer with size 0, which memcpy must not be given.
    if (size)
        std::memcpy(at + 1, data, size);
    // Measured from the start of the cells, so the ends stay right when the row moves or its table
    // is widened.
    const std::size_t end = m_used - m_cellsStart;
    if (end > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("row larger than 4 GB");
    m_ends.push_back(static_cast<std::uint32_t>(end));
}

void ResultSetBuilder::AddNull() {
    Append(ResultSet::Type::Null, nullptr, 0);
}
void ResultSetBuilder::AddInteger(qint64 value) {
    Append(ResultSet::Type::Integer, &value, sizeof value);
}
void ResultSetBuilder::AddReal(double value) {
    Append(ResultSet::Type::Real, &value, sizeof value);
}
void ResultSetBuilder::AddText(const char* utf8, int size) {
    Append(ResultSet::Type::Text, utf8, static_cast<std::size_t>(size));
}
void ResultSetBuilder::AddBlob(const void* data, int size) {
    Append(ResultSet::Type::Blob, data, static_cast<std::size_t>(size));
}

// Relies on one cell having been added per field, since BeginRow sized the table by the field
// count.
void ResultSetBuilder::EndRow() {
    const std::size_t fields = m_ends.size();
    // Taken before Reserve below, which advances m_used.
    const std::size_t cellBytes = m_used - m_cellsStart;
    if (cellBytes <= std::numeric_limits<std::uint16_t>::max()) {
        char* row = m_block + m_rowStart;
        row[0] = sizeof(std::uint16_t);
        for (std::size_t f = 0; f < fields; ++f) {
            const auto end = static_cast<std::uint16_t>(m_ends[f]);
            std::memcpy(row + 1 + f * sizeof end, &end, sizeof end);
        }
    } else {
        // Three fields need 6 more bytes, their table growing from 6 to 12. The row address is
        // taken only afterwards, as this call may move the row.
        Reserve(fields * (sizeof(std::uint32_t) - sizeof(std::uint16_t)));
        char* row = m_block + m_rowStart;
        row[0] = sizeof(std::uint32_t);
        // The ranges can overlap, hence memmove. The cells must move before the wider table is
        // written, which would otherwise overwrite the first of them.
        std::memmove(row + 1 + fields * sizeof(std::uint32_t), row + 1 + fields * sizeof(std::uint16_t),
                     cellBytes);
        std::memcpy(row + 1, m_ends.data(), fields * sizeof(std::uint32_t));
    }
    // Recorded only now because the row's address is final from here on.
    m_target.m_rows.push_back(m_block + m_rowStart);
    ++m_target.m_rowCount;
}

// Until this runs the result reports itself as not open, even if rows were already added.
void ResultSetBuilder::Finish() {
    m_target.m_open = true;
    m_target.m_cursor = 0;
}
