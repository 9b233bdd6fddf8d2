#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class ResultSetBuilder;

// A query result fetched whole. Values are kept compactly in one byte arena in their stored type (integer,
// real, UTF-8 text, blob, null) and converted only when read, so a large result costs little more memory
// than its data. Offers a cursor (First/Next/Eof) as well as random access by row; fields are found by
// name without regard to letter case. A grid may change cell texts in memory with SetText; the database
// never sees such changes.
class ResultSet {
public:
    enum class Type : std::uint8_t { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

    ResultSet();
    ~ResultSet();
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    // A result is open once a query filled it; a failed query leaves it closed and empty.
    bool IsOpen() const { return m_open; }
    void Close();

    int RecordCount() const { return m_rowCount; }
    int FieldCount() const { return static_cast<int>(m_fieldNames.size()); }
    QString FieldName(int field) const { return m_fieldNames.value(field); }
    const QStringList& FieldNames() const { return m_fieldNames; }
    // The position of the field of that name (letter case ignored), or -1.
    int FieldIndex(const QString& name) const;

    // Cursor.
    void First() { m_cursor = 0; }
    void Next() {
        if (m_cursor < m_rowCount)
            ++m_cursor;
    }
    bool Eof() const { return m_cursor >= m_rowCount; }
    int RecNo() const { return m_cursor; }
    void MoveTo(int row) { m_cursor = row < 0 ? 0 : (row > m_rowCount ? m_rowCount : row); }

    // Values of the current row, by field name (a missing name reads as null) or position.
    QString AsString(const QString& field) const { return Text(m_cursor, FieldIndex(field)); }
    qint64 AsInteger(const QString& field) const { return Integer(m_cursor, FieldIndex(field)); }
    bool AsBool(const QString& field) const { return Integer(m_cursor, FieldIndex(field)) != 0; }
    double AsFloat(const QString& field) const { return Real(m_cursor, FieldIndex(field)); }
    QByteArray AsBlob(const QString& field) const { return Blob(m_cursor, FieldIndex(field)); }
    bool IsNull(const QString& field) const { return TypeAt(m_cursor, FieldIndex(field)) == Type::Null; }
    QString AsString(int field) const { return Text(m_cursor, field); }

    // Random access. Out-of-range rows or fields read as null.
    Type TypeAt(int row, int field) const;
    QString Text(int row, int field) const;
    qint64 Integer(int row, int field) const;
    double Real(int row, int field) const;
    QByteArray Blob(int row, int field) const;
    // Compares without converting to QString (for sorting and searching in grids).
    QByteArrayView Utf8(int row, int field) const;

    // One cell as stored, in a single look-up: its type and its bytes (UTF-8 text, blob bytes, or the 8 bytes
    // of an integer or a real). Cells changed with SetText are not seen here (see HasChangedCells).
    struct Raw {
        Type type = Type::Null;
        QByteArrayView bytes;
        double Number() const;
    };
    Raw RawCell(int row, int field) const {
        const Cell c = CellAt(row, field);
        return {c.type, QByteArrayView(c.data, c.size)};
    }
    bool HasChangedCells() const { return !m_overrides.isEmpty(); }

    // Changes the text of one cell in memory only.
    void SetText(int row, int field, const QString& text);

    // Bytes held by the values (for the benchmark and the curious).
    qint64 MemoryBytes() const;

private:
    friend class ResultSetBuilder;
    struct Cell {
        Type type = Type::Null;
        const char* data = nullptr;
        int size = 0;
    };
    Cell CellAt(int row, int field) const;

    bool m_open = false;
    int m_rowCount = 0;
    int m_cursor = 0;
    QStringList m_fieldNames;
    QHash<QString, int> m_fieldIndex;
    // Rows are stored in blocks, each row whole in one block, so that storing a row never moves the rows
    // before it. A row is a byte giving the width of its table (2 or 4), a table with the end of each cell
    // counted from the end of the table (16-bit, or 32-bit for a row whose cells take more than 64 KB), then
    // the cells, each a type byte followed by its payload.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qint64 m_blockBytes = 0;
    std::vector<const char*> m_rows;
    QHash<qint64, QString> m_overrides;
};

// Fills a ResultSet row by row (used by SqlConnection while it steps through a statement).
class ResultSetBuilder {
public:
    ResultSetBuilder(ResultSet& target, const QStringList& fieldNames);
    void BeginRow();
    void AddNull();
    void AddInteger(qint64 value);
    void AddReal(double value);
    void AddText(const char* utf8, int size);
    void AddBlob(const void* data, int size);
    void EndRow();
    void Finish();

private:
    void Append(ResultSet::Type type, const void* data, std::size_t size);
    // Room for more bytes of the row being added, which moves to a new block when the current one is full.
    char* Reserve(std::size_t more);
    ResultSet& m_target;
    char* m_block = nullptr;
    std::size_t m_blockSize = 0;
    std::size_t m_used = 0;
    std::size_t m_rowStart = 0;        // in the current block
    std::size_t m_cellsStart = 0;      // in the current block
    std::vector<std::uint32_t> m_ends; // of the cells of the row being added
};
