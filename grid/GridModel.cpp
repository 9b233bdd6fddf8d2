/*
 * Turns a fetched result into the rows a view shows, flat or as a tree of groups. Column, search,
 * sort, group and result changes run inside a model reset and end in Rebuild, which filters the
 * records, sorts them into m_order, cuts m_order into nested groups and recomputes the summaries.
 * Collation keys, number detection, search text and group summaries are derived from the result
 * lazily, so a change to cells or columns has to drop the ones it affects first. View indexes
 * carry no pointers: their internal id says which group a row is or belongs to, which ties them to
 * the arrangement of the last Rebuild.
 */
#include "grid/GridModel.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// The internal id of an index takes three forms: 0 for a record in a flat list, group id + 1 for a
// record inside a leaf group, and this top bit plus the group id for a group row. For example,
// group 3 itself has kGroupFlag | 3, and the records below it have 4. The + 1 keeps records of
// group 0 apart from flat records.
constexpr quintptr kGroupFlag = quintptr(1) << (sizeof(quintptr) * 8 - 1);

// Appends utf8 to out in the case-folded form the search compares. ASCII letters and CJK characters (whose
// UTF-8 lead bytes are E3 to E9: no case) are handled byte by byte; anything else goes through Unicode case
// folding. Most cells of a receipt are digits, dates and Chinese, so folding stays cheap.
void AppendFolded(std::string& out, QByteArrayView utf8) {
    // The scan runs before anything is appended, so falling back to Unicode folding can redo the
    // whole cell without leaving half of it in out. Only lead bytes decide: "é" (C3 A9) falls back
    // at C3, while "中" starts with E4 and its continuation bytes fail the 0xC0 test.
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && (byte & 0xC0) == 0xC0 && (byte < 0xE3 || byte > 0xE9)) {
            out += QString::fromUtf8(utf8).toCaseFolded().toStdString();
            return;
        }
    }
    // Lowercasing starts at the new text, since out already holds the folded text of earlier cells
    // and records.
    const std::size_t start = out.size();
    out.append(utf8.data(), static_cast<std::size_t>(utf8.size()));
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = char(out[i] - 'A' + 'a');
    }
}

// A number as the grid shows it (see ColumnNumberText), written straight into out.
void AppendNumber(std::string& out, double value, int decimals) {
    // The branches mirror ColumnNumberText and have to change together with it, otherwise the
    // search would look for digits other than those on the screen.
    char buffer[64];
    std::to_chars_result r{};
    if (decimals >= 0)
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    else if (value == std::floor(value) && std::fabs(value) < 1e15)
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    else
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // If the digits do not fit the buffer, to_chars reports an error and the number adds nothing
    // to the search text.
    if (r.ec == std::errc())
        out.append(buffer, r.ptr);
}

// Splits the search text at white space and folds its case, so the words compare directly with the
// folded haystack. "  Li  302 " gives "li" and "302"; blank text gives no words, which Rebuild
// takes as no search.
std::vector<std::string> SearchWords(const QString& text) {
    std::vector<std::string> words;
    for (const QString& word :
         text.toCaseFolded().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.push_back(word.toStdString());
    return words;
}

} // namespace

// Negative decimals mean no fixed format: 12.0 shows as "12" and 12.5 as "12.5". With decimals 2
// they show as "12.00" and "12.50".
QString ColumnNumberText(double value, int decimals) {
    if (decimals >= 0)
        return QString::number(value, 'f', decimals);
    // Below 1e15 a whole double is exact and fits a 64-bit integer, so it can be printed without
    // an exponent.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3.
    return QString::number(value, 'g', 15);
}

// Comparable keys of one column for every record, made once and kept until the column's values change.
struct GridModel::SortCache {
    // Tells which of the two key lists is filled: numbers when true, texts when false.
    bool numeric = false;
    std::vector<double> numbers;
    std::vector<QCollatorSortKey> texts;
    // Set for Null cells of a numeric column and for empty shown texts of any other column.
    // CompareRecords looks here first, so the key stored for such a record is not compared.
    std::vector<bool> null;
};

GridModel::GridModel(QObject* parent) : QAbstractItemModel(parent) {
    m_haystackTimer = new QTimer(this);
    m_haystackTimer->setSingleShot(true);
    m_haystackTimer->setInterval(0);
    // A zero-interval timer fires once the event loop has handled its pending events. Each run
    // folds at most 4000 records and rearms the timer while some are left, so input is handled
    // between the portions. If a search has finished the text meanwhile, the run adds nothing and
    // the timer stops.
    connect(m_haystackTimer, &QTimer::timeout, this, [this] {
        ContinueHaystack(4000);
        if (m_haystackDone < m_result.RecordCount())
            m_haystackTimer->start();
    });
}

// Defined here because the unique_ptrs in m_sortCaches need the complete SortCache to delete it,
// and the header only declares that type.
GridModel::~GridModel() = default;

// Sort keys and grouping columns are column indexes, so they are dropped with the old columns. The
// search text does not depend on indexes and stays in force for the new ones.
void GridModel::SetColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    // Maps each column to its field in the result; a negative entry marks a column that the result
    // has no field for.
    m_fieldOfColumn.clear();
    for (const GridColumn& c : m_columns)
        m_fieldOfColumn.append(m_result.FieldIndex(c.field));
    m_sort.clear();
    m_groupColumns.clear();
    m_sortCaches.clear();
    // The per-column caches are indexed by column without a range check, so they need one entry
    // per column before Rebuild runs.
    m_sortCaches.resize(m_columns.size());
    m_numeric.assign(m_columns.size(), -1);
    InvalidateHaystack();
    m_matchedFor.clear();
    m_matched.clear();
    Rebuild();
    endResetModel();
    emit rowsRearranged();
}

int GridModel::ColumnOfField(const QString& field) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void GridModel::SetColumnCaption(int column, const QString& caption) {
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// While a search is active, showing or hiding a column can change which records match, so the rows
// are rebuilt inside a reset. Without a search the row set stays as it is, and only the search
// text is dropped to be built again.
void GridModel::SetColumnVisible(int column, bool visible) {
    if (column < 0 || column >= m_columns.size() || m_columns[column].visible == visible)
        return;
    const bool searching = !m_searchText.trimmed().isEmpty();
    if (searching)
        beginResetModel();
    m_columns[column].visible = visible;
    InvalidateHaystack();
    if (searching) {
        // Forces a full search: a newly shown column can bring in records that the previous
        // matches do not contain.
        m_matchedFor.clear();
        Rebuild();
        endResetModel();
        emit rowsRearranged();
    }
}

void GridModel::SetResult(ResultSet&& result) {
    beginResetModel();
    // The new result has to be in place before the steps below: the field indexes are looked up in
    // it, and InvalidateHaystack starts the timer according to its record count.
    m_result = std::move(result);
    m_fieldOfColumn.clear();
    for (const GridColumn& c : m_columns)
        m_fieldOfColumn.append(m_result.FieldIndex(c.field));
    m_sortCaches.clear();
    m_sortCaches.resize(m_columns.size());
    m_numeric.assign(m_columns.size(), -1);
    InvalidateHaystack();
    m_matchedFor.clear();
    m_matched.clear();
    Rebuild();
    endResetModel();
    emit rowsRearranged();
}

void GridModel::ClearRows() {
    ResultSet empty;
    // Builds a result with the same field names and no records, so the columns stay bound when
    // SetResult looks their fields up again.
    ResultSetBuilder(empty, m_result.FieldNames()).Finish();
    SetResult(std::move(empty));
}

QString GridModel::Value(int record, const QString& field) const {
    return m_result.Text(record, m_result.FieldIndex(field));
}

// A column is numeric when it has at least one non-Null cell and all such cells are Integer or
// Real. Null, 3, 2.5 is numeric; a single Text cell makes it text, and so does having nothing but
// Nulls. Tick columns and columns without a field count as text. The answer is kept in m_numeric
// until the column's values change.
bool GridModel::IsNumericColumn(int column) const {
    if (column < 0 || column >= m_columns.size())
        return false;
    signed char& known = m_numeric[column];
    if (known < 0) {
        const int field = ResultField(column);
        bool numbers = field >= 0 && !m_columns[column].checkBox;
        bool any = false;
        for (int r = 0; numbers && r < m_result.RecordCount(); ++r) {
            const ResultSet::Type type = m_result.TypeAt(r, field);
            if (type == ResultSet::Type::Null)
                continue;
            any = true;
            numbers = type == ResultSet::Type::Integer || type == ResultSet::Type::Real;
        }
        known = numbers && any ? 1 : 0;
    }
    return known == 1;
}

QString GridModel::DisplayText(int record, int column) const {
    const int field = ResultField(column);
    if (field < 0)
        return QString();
    const ResultSet::Type type = m_result.TypeAt(record, field);
    if ((type == ResultSet::Type::Real || type == ResultSet::Type::Integer) && !m_columns[column].checkBox)
        return ColumnNumberText(m_result.Real(record, field), m_columns[column].decimals);
    return m_result.Text(record, field);
}

// Several columns may be bound to the same field, so each of them gets its caches dropped and its
// cell announced. The record keeps its place in the grid: this does not filter, sort or group
// again.
void GridModel::SetValue(int record, const QString& field, const QString& value) {
    const int f = m_result.FieldIndex(field);
    if (f < 0 || record < 0 || record >= m_result.RecordCount())
        return;
    m_result.SetText(record, f, value);
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_fieldOfColumn[c] != f)
            continue;
        InvalidateColumnCaches(c);
        // A record hidden by the search has no index, so there is no cell to announce.
        const QModelIndex index = IndexOfRecord(record, c);
        if (index.isValid())
            emit dataChanged(index, index);
    }
}

// Has to run after a cell of the column changed, or later sorting and number formatting would work
// from the old values.
void GridModel::InvalidateColumnCaches(int column) {
    m_sortCaches[column].reset();
    m_numeric[column] = -1;
    // Group summaries are kept per group for all columns together, so one changed column drops
    // them all.
    m_groupSummaries.clear();
    // Hidden and tick columns are not part of the search text, so a change in them leaves it
    // valid.
    if (m_columns[column].visible && !m_columns[column].checkBox) {
        InvalidateHaystack();
        // The new value may make a record match that did not before, so the next search must not
        // start from the previous matches.
        m_matchedFor.clear();
    }
}

void GridModel::SetSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    beginResetModel(); // the view still reads the old arrangement while it is told
    m_searchText = text;
    Rebuild();
    endResetModel();
    emit rowsRearranged();
}

void GridModel::SetSort(const QList<SortKey>& keys) {
    if (keys == m_sort)
        return;
    beginResetModel(); // the view still reads the old arrangement while it is told
    m_sort = keys;
    Rebuild();
    endResetModel();
    emit rowsRearranged();
}

void GridModel::SetGroups(const QList<int>& columns) {
    if (columns == m_groupColumns)
        return;
    beginResetModel(); // the view still reads the old arrangement while it is told
    m_groupColumns = columns;
    Rebuild();
    endResetModel();
    emit rowsRearranged();
}

// Row order and groups do not depend on summaries, so recomputing them is enough and no model
// reset is needed.
void GridModel::SetSummary(int column, SummaryKind kind) {
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].summary = kind;
    RebuildSummaries();
}

QString GridModel::SummaryText(int column) const {
    return m_summaryTexts.value(column);
}

void GridModel::InvalidateHaystack() {
    m_haystackValid = false;
    m_haystack.clear();
    m_haystackStart.clear();
    // Starts building the new text in the background. A search that comes earlier finishes the
    // work itself through EnsureHaystack.
    if (m_result.RecordCount() > 0)
        m_haystackTimer->start();
}

void GridModel::EnsureHaystack() const {
    ContinueHaystack(std::numeric_limits<int>::max());
}

// Adds the text of up to maxRecords further records, starting over when the text was invalidated.
// The timer calls it with small portions and EnsureHaystack with no practical limit; both continue
// at m_haystackDone, so either can finish what the other began.
void GridModel::ContinueHaystack(int maxRecords) const {
    const int records = m_result.RecordCount();
    if (!m_haystackValid) {
        m_haystack.clear();
        // The leading 0 is the start of record 0. Each finished record appends its end, which is
        // also the start of the next, so n records need n + 1 entries and Matches can read the
        // entry after its record.
        m_haystackStart.assign(1, 0);
        m_haystackStart.reserve(records + 1);
        m_haystackColumns.clear();
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns[c].visible && !m_columns[c].checkBox && ResultField(c) >= 0)
                m_haystackColumns.push_back(c);
        }
        m_haystackDone = 0;
        m_haystackValid = true;
    }
    // Added in 64 bits because EnsureHaystack passes the largest int, which would overflow as soon
    // as one record is done.
    const int end = int(std::min<qint64>(records, qint64(m_haystackDone) + maxRecords));
    if (m_haystackDone == 0 && end > 0)
        m_haystack.reserve(std::size_t(m_result.MemoryBytes() / 4));
    // Once cells were changed, the text is taken from DisplayText, which reads through the
    // result's accessors. Otherwise the raw cells are used, which saves making a QString for each
    // cell. Both ways have to yield the same text for the same value.
    const bool changed = m_result.HasChangedCells();
    for (int r = m_haystackDone; r < end; ++r) {
        for (int c : m_haystackColumns) {
            const int field = ResultField(c);
            if (changed) {
                AppendFolded(m_haystack, DisplayText(r, c).toUtf8());
            } else {
                const ResultSet::Raw cell = m_result.RawCell(r, field);
                switch (cell.type) {
                case ResultSet::Type::Integer:
                case ResultSet::Type::Real:
                    AppendNumber(m_haystack, cell.Number(), m_columns[c].decimals);
                    break;
                case ResultSet::Type::Text:
                case ResultSet::Type::Blob:
                    AppendFolded(m_haystack, cell.bytes);
                    break;
                case ResultSet::Type::Null:
                    break;
                }
            }
            m_haystack += '\x1f'; // no word runs from one column into the next
        }
        m_haystackStart.push_back(m_haystack.size());
    }
    m_haystackDone = end;
}

// A record matches when each word occurs somewhere in its text, in any order and in any column.
// The record's text must already be built, which Rebuild ensures by calling EnsureHaystack first.
bool GridModel::Matches(int record, const std::vector<std::string>& words) const {
    const std::string_view text(m_haystack.data() + m_haystackStart[record],
                                m_haystackStart[record + 1] - m_haystackStart[record]);
    for (const std::string& word : words) {
        if (text.find(word) == std::string_view::npos)
            return false;
    }
    return true;
}

// Makes the column's keys on first use and returns the kept ones afterwards. The column must be
// within range. The entry is reset when a cell of the column changes, and all entries when the
// columns or the result do.
const GridModel::SortCache& GridModel::SortCacheFor(int column) const {
    std::unique_ptr<SortCache>& cache = m_sortCaches[column];
    if (cache)
        return *cache;
    cache = std::make_unique<SortCache>();
    const int records = m_result.RecordCount();
    const int field = ResultField(column);
    cache->numeric = IsNumericColumn(column);
    cache->null.resize(records);
    if (cache->numeric) {
        cache->numbers.resize(records);
        for (int r = 0; r < records; ++r) {
            cache->null[r] = m_result.TypeAt(r, field) == ResultSet::Type::Null;
            cache->numbers[r] = m_result.Real(r, field);
        }
    } else {
        // Chinese texts in pinyin order, as a clerk expects a list of names to be sorted.
        QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
        // Compares runs of digits by their value, so "2班" comes before "10班".
        collator.setNumericMode(true);
        cache->texts.reserve(records);
        for (int r = 0; r < records; ++r) {
            const QString text = field < 0 ? QString() : DisplayText(r, column);
            cache->null[r] = text.isEmpty();
            // QCollatorSortKey has no default constructor, so the list is reserved and appended to
            // rather than resized and filled.
            cache->texts.push_back(collator.sortKey(text));
        }
    }
    return *cache;
}

// Returns a negative, zero or positive number for ascending order. Empty cells equal each other
// and come before all values, so they form one group and move to the end when a key is descending.
// Rebuild uses it for sorting and for finding group borders, which is why equal records are sure
// to lie side by side.
int GridModel::CompareRecords(int a, int b, int column) const {
    const SortCache& cache = SortCacheFor(column);
    const bool nullA = cache.null[a];
    const bool nullB = cache.null[b];
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    if (cache.numeric) {
        const double x = cache.numbers[a];
        const double y = cache.numbers[b];
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return cache.texts[a].compare(cache.texts[b]);
}

// Every step builds on the one before: matches, order, positions, groups, summaries. Callers put
// it between beginResetModel and endResetModel, because it replaces the data that existing indexes
// refer to.
void GridModel::Rebuild() {
    const int records = m_result.RecordCount();

    // The records that match the search, in delivery order. Typing on narrows the previous matches.
    const std::vector<std::string> words = SearchWords(m_searchText);
    if (words.empty()) {
        m_matched.resize(records);
        for (int r = 0; r < records; ++r)
            m_matched[r] = r;
        m_matchedFor.clear();
    } else {
        EnsureHaystack();
        const QString folded = m_searchText.toCaseFolded();
        // Longer text can only drop records: after "li", typing "li 3" needs to test just the
        // records that matched "li". Any other edit, such as deleting a letter, tests all records
        // again. An empty m_matchedFor means that the previous matches cannot be relied on.
        const bool narrowing = !m_matchedFor.isEmpty() && folded.startsWith(m_matchedFor);
        std::vector<int> matched;
        if (narrowing) {
            for (int r : m_matched) {
                if (Matches(r, words))
                    matched.push_back(r);
            }
        } else {
            for (int r = 0; r < records; ++r) {
                if (Matches(r, words))
                    matched.push_back(r);
            }
        }
        m_matched = std::move(matched);
        m_matchedFor = folded;
    }
    // A copy is sorted, so that m_matched stays in delivery order for the next narrowing.
    m_order = m_matched;

    // Order: the grouping columns first, then the sort keys; equal records keep the delivery order.
    struct Key {
        int column;
        bool descending;
    };
    std::vector<Key> keys;
    // A grouping column that is also a sort key takes its direction from there; it is then left
    // out of the remaining keys below, as its place is already fixed.
    for (int column : m_groupColumns) {
        bool descending = false;
        for (const SortKey& s : m_sort) {
            if (s.column == column)
                descending = s.order == Qt::DescendingOrder;
        }
        keys.push_back({column, descending});
    }
    for (const SortKey& s : m_sort) {
        if (!m_groupColumns.contains(s.column))
            keys.push_back({s.column, s.order == Qt::DescendingOrder});
    }
    // Sort keys and grouping columns are stored unchecked by their setters, and the caches are
    // indexed by column, so indexes outside the columns are removed here.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [this](const Key& k) { return k.column < 0 || k.column >= m_columns.size(); }),
               keys.end());
    // Makes all keys before sorting, so the comparisons only look them up.
    for (const Key& k : keys)
        SortCacheFor(k.column);
    if (!keys.empty()) {
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            for (const Key& k : keys) {
                const int c = CompareRecords(a, b, k.column);
                // Descending turns the comparison round instead of reversing the sorted list, so
                // equal records keep their delivery order either way.
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // The inverse of m_order. If the records 0, 1, 2 hold B, A, B and are sorted by that column,
    // m_order is 1, 0, 2 and record 0 gets position 1.
    m_positionOf.assign(records, -1);
    for (std::size_t i = 0; i < m_order.size(); ++i)
        m_positionOf[m_order[i]] = int(i);

    // Groups: runs of equal values of each grouping column, nested.
    m_groups.clear();
    m_topGroups.clear();
    m_leafGroups.clear();
    // One grouping column out of range turns grouping off altogether, since the levels index
    // m_groupColumns directly. The model is then a flat list.
    const int levels = int(std::count_if(m_groupColumns.begin(), m_groupColumns.end(),
                                         [this](int c) { return c >= 0 && c < m_columns.size(); }));
    if (levels == m_groupColumns.size() && levels > 0) {
        // Splits m_order[first, first + count) into runs of equal values at one level and calls
        // itself for each run at the next level. With m_order holding A, B, B it makes one group
        // with first 0 and count 1, and one with first 1 and count 2. A parent gets its id before
        // its subgroups, and leaf groups are added in ascending order of first, which
        // LeafGroupOfPosition needs.
        std::function<void(int, int, int, int)> build = [&](int level, int first, int count, int parent) {
            const int column = m_groupColumns[level];
            int start = first;
            const int end = first + count;
            while (start < end) {
                int stop = start + 1;
                while (stop < end && CompareRecords(m_order[start], m_order[stop], column) == 0)
                    ++stop;
                const int id = int(m_groups.size());
                Group g;
                g.parent = parent;
                g.level = level;
                g.first = start;
                g.count = stop - start;
                std::vector<int>& siblings = parent < 0 ? m_topGroups : m_groups[parent].subgroups;
                g.rowInParent = int(siblings.size());
                // This may move m_groups to new memory and leave siblings dangling, so the list is
                // looked up again for adding the id.
                m_groups.push_back(g);
                (parent < 0 ? m_topGroups : m_groups[parent].subgroups).push_back(id);
                if (level + 1 < levels)
                    build(level + 1, start, stop - start, id);
                else
                    m_leafGroups.push_back(id);
                start = stop;
            }
        };
        build(0, 0, int(m_order.size()), -1);
    }
    RebuildSummaries();
}

void GridModel::RebuildSummaries() {
    // Both kinds of summary are dropped together; the footer texts are made at once over all shown
    // records, those of the groups when they are asked for.
    m_summaryTexts.clear();
    m_groupSummaries.clear();
    for (int c = 0; c < m_columns.size(); ++c)
        m_summaryTexts.append(SummaryOver(c, 0, int(m_order.size())).text);
    emit summariesChanged();
}

// Null cells are skipped for every kind. Sum and Average also skip text that is not a number, so
// it does not count in the divisor: 10.00, Null, "x" and 5.00 average 15.00 / 2 = 7.50. Min and
// Max remember a record rather than a value, so the result can be shown as that cell is.
GridModel::SummaryCell GridModel::SummaryOver(int c, int first, int count) const {
    const SummaryKind kind = m_columns[c].summary;
    const int field = ResultField(c);
    if (kind == SummaryKind::None || field < 0)
        return {};
    const int decimals = m_columns[c].decimals;
    // Decides whether values are read directly as numbers or parsed from their text.
    const bool numeric = IsNumericColumn(c);
    qint64 counted = 0;
    qint64 cents = 0;
    long double sum = 0;
    int best = -1;
    for (int position = first; position < first + count; ++position) {
        const int r = m_order[position];
        const ResultSet::Type type = m_result.TypeAt(r, field);
        if (type == ResultSet::Type::Null)
            continue;
        if (kind == SummaryKind::Count) {
            // Count takes cells with text in them, so an empty string is left out just like Null.
            counted += m_result.Text(r, field).isEmpty() ? 0 : 1;
            continue;
        }
        if (kind == SummaryKind::Min || kind == SummaryKind::Max) {
            if (best < 0) {
                best = r;
            } else {
                const int cmp = CompareRecords(r, best, c);
                // The strict comparison keeps the first of equal records in display order.
                if ((kind == SummaryKind::Min && cmp < 0) || (kind == SummaryKind::Max && cmp > 0))
                    best = r;
            }
            continue;
        }
        bool ok = true;
        const double value =
            numeric ? m_result.Real(r, field) : m_result.Text(r, field).trimmed().toDouble(&ok);
        if (!ok)
            continue;
        ++counted;
        // Amounts add up in whole 分, so a column of amounts sums exactly to the cent.
        if (decimals == 2)
            cents += std::llround(value * 100.0);
        else
            sum += value;
    }
    // Brings the whole cents back to the unit of the column: 0.10 and 0.20 were added as 10 + 20 =
    // 30 and give 0.30.
    const long double total = decimals == 2 ? cents / 100.0L : sum;
    SummaryCell cell;
    switch (kind) {
    case SummaryKind::Sum:
        cell.text = QStringLiteral("合计：") + ColumnNumberText(double(total), decimals);
        cell.value = double(total);
        break;
    case SummaryKind::Count:
        cell.text = QStringLiteral("计数：") + QString::number(counted);
        cell.value = double(counted);
        break;
    case SummaryKind::Average:
        cell.text = QStringLiteral("平均：");
        // Without any counted value only the label is shown and the value stays empty, which also
        // avoids dividing by zero.
        if (counted) {
            const double average = double(total / counted);
            // Averages seldom come out even, so a column without fixed decimals shows two here.
            // The cell's value keeps the unrounded average.
            cell.text += ColumnNumberText(average, decimals < 0 ? 2 : decimals);
            cell.value = average;
        }
        break;
    case SummaryKind::Min:
    case SummaryKind::Max:
        cell.text = kind == SummaryKind::Min ? QStringLiteral("最小：") : QStringLiteral("最大：");
        if (best >= 0) {
            cell.text += DisplayText(best, c);
            cell.value = numeric ? QVariant(m_result.Real(best, field)) : QVariant(DisplayText(best, c));
        }
        break;
    case SummaryKind::None:
        break;
    }
    return cell;
}

GridModel::SummaryCell GridModel::GroupSummary(const QModelIndex& group, int column) const {
    if (!IsGroupIndex(group) || column < 0 || column >= m_columns.size())
        return {};
    const int id = int(group.internalId() & ~kGroupFlag);
    // Worked out when a group row is first drawn or exported, then kept until the rows or summaries change.
    if (m_groupSummaries.size() != m_groups.size())
        m_groupSummaries.assign(m_groups.size(), {});
    std::vector<SummaryCell>& cells = m_groupSummaries[id];
    // An empty list means not worked out yet. The check above guarantees at least one column, so a
    // filled list is not empty. All columns are done in one go, since a drawn group row asks for
    // them one after another.
    if (cells.empty()) {
        const Group& g = m_groups[id];
        cells.reserve(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c)
            cells.push_back(SummaryOver(c, g.first, g.count));
    }
    return cells[column];
}

// Finds the last leaf group that starts at or before position. With groups starting at 0, 3 and 7,
// position 4 makes upper_bound stop at 7, and the one before it starts at 3.
int GridModel::LeafGroupOfPosition(int position) const {
    auto it = std::upper_bound(m_leafGroups.begin(), m_leafGroups.end(), position,
                               [this](int pos, int group) { return pos < m_groups[group].first; });
    if (it == m_leafGroups.begin())
        return -1;
    return *(it - 1);
}

// Returns -1 for a group row, an invalid index or a row beyond the end. Inside a leaf group the
// row counts from the group's first record, so it is added to g.first to get the place in m_order.
int GridModel::RecordOfIndex(const QModelIndex& index) const {
    if (!index.isValid() || (index.internalId() & kGroupFlag))
        return -1;
    const quintptr parent = index.internalId();
    if (parent == 0)
        return m_groups.empty() && index.row() < int(m_order.size()) ? m_order[index.row()] : -1;
    const Group& g = m_groups[parent - 1];
    return index.row() < g.count ? m_order[g.first + index.row()] : -1;
}

// The reverse of RecordOfIndex; gives an invalid index for a record that the search hides or that
// does not exist.
QModelIndex GridModel::IndexOfRecord(int record, int column) const {
    if (record < 0 || record >= int(m_positionOf.size()) || m_positionOf[record] < 0)
        return QModelIndex();
    const int position = m_positionOf[record];
    if (m_groups.empty())
        return createIndex(position, column, quintptr(0));
    const int group = LeafGroupOfPosition(position);
    if (group < 0)
        return QModelIndex();
    return createIndex(position - m_groups[group].first, column, quintptr(group + 1));
}

bool GridModel::IsGroupIndex(const QModelIndex& index) const {
    return index.isValid() && (index.internalId() & kGroupFlag);
}

QString GridModel::GroupText(const QModelIndex& index) const {
    if (!IsGroupIndex(index))
        return QString();
    // The group's value is read from its first record, as all records of a group compare equal in
    // its column.
    const Group& g = m_groups[index.internalId() & ~kGroupFlag];
    const int column = m_groupColumns[g.level];
    return QStringLiteral("%1: %2 (%3)")
        .arg(m_columns[column].caption, DisplayText(m_order[g.first], column))
        .arg(g.count);
}

// Climbs from the group to the outermost one and puts each "field=value" in front, so the path
// reads from the outside in. It uses field names and shown values rather than ids or rows, because
// Rebuild hands those out anew.
QString GridModel::GroupPath(const QModelIndex& index) const {
    if (!IsGroupIndex(index))
        return QString();
    QStringList parts;
    for (int id = int(index.internalId() & ~kGroupFlag); id >= 0; id = m_groups[id].parent) {
        const Group& g = m_groups[id];
        parts.prepend(m_columns[m_groupColumns[g.level]].field + QLatin1Char('=') +
                      DisplayText(m_order[g.first], m_groupColumns[g.level]));
    }
    return parts.join(QChar(0x1f));
}

// Walks down from the top groups, matching one part per level. If some part has no group any more,
// the whole path is not found. An empty path gives one empty part, which matches nothing because
// each group's part contains "=".
QModelIndex GridModel::IndexOfGroupPath(const QString& path) const {
    const QStringList parts = path.split(QChar(0x1f));
    const std::vector<int>* level = &m_topGroups;
    QModelIndex found;
    for (const QString& part : parts) {
        const int id = [&] {
            for (int candidate : *level) {
                const Group& g = m_groups[candidate];
                const int column = m_groupColumns[g.level];
                if (m_columns[column].field + QLatin1Char('=') + DisplayText(m_order[g.first], column) ==
                    part)
                    return candidate;
            }
            return -1;
        }();
        if (id < 0)
            return QModelIndex();
        // The index is in column 0, the column under which the tree hangs its children.
        found = createIndex(m_groups[id].rowInParent, 0, kGroupFlag | quintptr(id));
        level = &m_groups[id].subgroups;
    }
    return found;
}

// Top level rows are records when there are no groups, otherwise the outermost groups. Below a
// group come its subgroups, or its records if it is a leaf group. Records have no children.
QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= m_columns.size())
        return QModelIndex();
    if (!parent.isValid()) {
        if (m_groups.empty())
            return row < int(m_order.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
        return row < int(m_topGroups.size())
                   ? createIndex(row, column, kGroupFlag | quintptr(m_topGroups[row]))
                   : QModelIndex();
    }
    if (!IsGroupIndex(parent))
        return QModelIndex();
    const int id = int(parent.internalId() & ~kGroupFlag);
    const Group& g = m_groups[id];
    if (!g.subgroups.empty())
        return row < int(g.subgroups.size())
                   ? createIndex(row, column, kGroupFlag | quintptr(g.subgroups[row]))
                   : QModelIndex();
    return row < g.count ? createIndex(row, column, quintptr(id + 1)) : QModelIndex();
}

// The id alone tells the parent: a group row looks it up in m_groups, and a record in a leaf group
// subtracts the 1 that index() added. Flat records and top groups have none. The result is in
// column 0, so siblings in all columns report the same parent.
QModelIndex GridModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return QModelIndex();
    int parentGroup = -1;
    if (child.internalId() & kGroupFlag)
        parentGroup = m_groups[child.internalId() & ~kGroupFlag].parent;
    else if (child.internalId() != 0)
        parentGroup = int(child.internalId()) - 1;
    if (parentGroup < 0)
        return QModelIndex();
    return createIndex(m_groups[parentGroup].rowInParent, 0, kGroupFlag | quintptr(parentGroup));
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return m_groups.empty() ? int(m_order.size()) : int(m_topGroups.size());
    // Only column 0 has children, by the usual convention of Qt item models.
    if (!IsGroupIndex(parent) || parent.column() != 0)
        return 0;
    const Group& g = m_groups[parent.internalId() & ~kGroupFlag];
    return g.subgroups.empty() ? g.count : int(g.subgroups.size());
}

int GridModel::columnCount(const QModelIndex&) const {
    return int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    if (IsGroupIndex(index)) {
        if (role == IsGroupRole)
            return true;
        if (role == RecordRole)
            return -1;
        // Column 0 of a group row is taken by the group's text, so the summary of that column does
        // not appear there.
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? GroupText(index) : GroupSummary(index, index.column()).text;
        return QVariant();
    }
    const int record = RecordOfIndex(index);
    if (record < 0)
        return QVariant();
    const int column = index.column();
    const GridColumn& c = m_columns[column];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // A tick column gives no text, so the raw value is not shown beside the box.
        return c.checkBox ? QVariant() : QVariant(DisplayText(record, column));
    case Qt::CheckStateRole:
        if (!c.checkBox)
            return QVariant();
        return m_result.Text(record, ResultField(column)) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        // An alignment configured for the column goes before the defaults: ticks centred, numbers
        // right, text left.
        if (c.alignment)
            return QVariant::fromValue(c.alignment);
        if (c.checkBox)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant::fromValue(IsNumericColumn(column) ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                                           : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case RecordRole:
        return record;
    case IsGroupRole:
        return false;
    case NumberRole:
        return m_result.Real(record, ResultField(column));
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].caption;
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (IsGroupIndex(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells views that a record needs no query for children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
