/*
 * Keeps an ordered list of row keys and a cache from key to row, which the cursors over the same
 * rows share. A read by position turns the position into a key, looks in the cache and, on a miss,
 * asks the reader for that page; holdPage stores the answer and trim bounds the cache. When only
 * the first keys are known, completeKeys fetches the others once a later one is needed or the
 * order is about to change. key, row and remove count on the caller to pass a position from 0 to
 * below size().
 */
#include "platform/RecordRows.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

namespace tw::engine {

namespace {
// No row has it: SQLite gives out positive rowids, and a page read finds nothing for it.
constexpr std::int64_t kNoRowKey = std::numeric_limits<std::int64_t>::min();
} // namespace

RecordRows::RecordRows(QStringList names, std::vector<Row> rows) : m_names(std::move(names)) {
    m_keys.reserve(rows.size());
    m_cache.reserve(rows.size());
    std::int64_t position = 0;
    for (Row& row : rows) {
        // The starting position serves as the key, so three rows get the keys 0, 1 and 2.
        m_keys.push_back(position);
        m_cache.emplace(position, Entry{std::make_shared<const Row>(std::move(row)), 0});
        ++position;
    }
    m_count = static_cast<int>(m_keys.size());
}

RecordRows::RecordRows(QStringList names, std::vector<std::int64_t> firstKeys, PageReader reader, int count,
                       KeyReader allKeys, int pageRows, int cachedRows)
    : m_names(std::move(names)), m_keys(std::move(firstKeys)), m_allKeys(std::move(allKeys)),
      m_reader(std::move(reader)), m_pageRows(std::max(1, pageRows)),
      m_cachedRows(static_cast<std::size_t>(std::max(cachedRows, 2 * m_pageRows))) {
    // Without allKeys the count is ignored, and the keys given are all there are.
    m_count = m_allKeys ? std::max(count, static_cast<int>(m_keys.size())) : static_cast<int>(m_keys.size());
    if (static_cast<int>(m_keys.size()) == m_count) {
        m_allKeys = nullptr;
    }
}

std::int64_t RecordRows::key(int position) {
    if (position >= static_cast<int>(m_keys.size())) {
        completeKeys();
    }
    return m_keys[static_cast<std::size_t>(position)];
}

void RecordRows::completeKeys() {
    if (!m_allKeys) {
        return;
    }
    const std::vector<std::int64_t> all = m_allKeys();
    const std::unordered_set<std::int64_t> held(m_keys.begin(), m_keys.end());
    // With 5 and 9 held, a count of 4 and 5, 7, 9, 12 read, the keys become 5, 9, 7, 12: positions
    // already in use do not move.
    for (const std::int64_t k : all) {
        if (static_cast<int>(m_keys.size()) == m_count) {
            break;
        }
        if (held.count(k) == 0) {
            m_keys.push_back(k);
        }
    }
    // Rows deleted meanwhile leave their places to keys that find no row.
    m_keys.resize(static_cast<std::size_t>(m_count), kNoRowKey);
    m_allKeys = nullptr;
}

int RecordRows::find(std::int64_t key, int hint) {
    // A right hint saves both the fetch of the remaining keys and the linear search.
    if (hint >= 0 && hint < static_cast<int>(m_keys.size()) && m_keys[static_cast<std::size_t>(hint)] == key) {
        return hint;
    }
    completeKeys();
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? -1 : static_cast<int>(it - m_keys.begin());
}

std::shared_ptr<const Row> RecordRows::cached(int position) const {
    // A key not fetched yet counts as not cached, since fetching it would read the store.
    if (position >= static_cast<int>(m_keys.size())) {
        return nullptr;
    }
    const auto it = m_cache.find(m_keys[static_cast<std::size_t>(position)]);
    return it == m_cache.end() ? nullptr : it->second.row;
}

std::shared_ptr<const Row> RecordRows::row(int position) {
    auto it = m_cache.find(key(position));
    if (it == m_cache.end()) {
        readPageAt(position);
        // This finds an entry even for a row that has gone, because holdPage stores one for each
        // key asked for.
        it = m_cache.find(key(position));
    }
    it->second.used = ++m_tick;
    return it->second.row;
}

void RecordRows::readAt(const std::vector<int>& positions) {
    std::vector<std::int64_t> wanted;
    for (const int position : positions) {
        if (static_cast<int>(wanted.size()) == m_pageRows) {
            break;
        }
        if (position >= 0 && position < size() && m_cache.find(key(position)) == m_cache.end()) {
            wanted.push_back(key(position));
        }
    }
    if (!wanted.empty()) {
        holdPage(wanted, m_reader(wanted));
    }
}

void RecordRows::readPageAt(int position) {
    // Pages start at multiples of the page size, so that scrolling back and forth rereads nothing.
    const int first = position - position % m_pageRows;
    // With pages of 64 and 150 rows, position 130 reads positions 128 to 149.
    const int last = std::min(size(), first + m_pageRows);
    std::vector<std::int64_t> wanted;
    wanted.reserve(static_cast<std::size_t>(last - first));
    for (int i = first; i < last; ++i) {
        if (m_cache.find(key(i)) == m_cache.end()) {
            wanted.push_back(key(i));
        }
    }
    holdPage(wanted, m_reader(wanted));
}

void RecordRows::holdPage(const std::vector<std::int64_t>& wanted, std::vector<Row> found) {
    m_rowsRead += static_cast<long>(found.size());
    std::unordered_map<std::int64_t, Row> byKey;
    byKey.reserve(found.size());
    for (Row& r : found) {
        const std::int64_t k = r.rowid;
        byKey.emplace(k, std::move(r));
    }
    for (const std::int64_t k : wanted) {
        auto hit = byKey.find(k);
        Row r;
        if (hit == byKey.end()) {
            r.rowid = k;
            r.deleted = true;
        } else {
            r = std::move(hit->second);
        }
        m_cache[k] = Entry{std::make_shared<const Row>(std::move(r)), ++m_tick};
    }
    trim();
}

void RecordRows::trim() {
    // Rows held whole have no reader to bring them back, so they must stay.
    if (!keyed() || m_cache.size() <= m_cachedRows) {
        return;
    }
    // Drop the older half at once, so that trimming costs little per row read.
    std::vector<std::uint64_t> ticks;
    ticks.reserve(m_cache.size());
    for (const auto& [k, e] : m_cache) {
        ticks.push_back(e.used);
    }
    // The constructor makes room for at least two pages, so the half kept includes a page just
    // read, which row() looks up right afterwards.
    const auto keep = m_cachedRows / 2;
    // With ticks 1 to 6 and two to keep, the tick at this place is 5, so the rows of 5 and 6 stay.
    std::nth_element(ticks.begin(), ticks.end() - static_cast<std::ptrdiff_t>(keep), ticks.end());
    const std::uint64_t oldestKept = *(ticks.end() - static_cast<std::ptrdiff_t>(keep));
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        it = it->second.used < oldestKept ? m_cache.erase(it) : std::next(it);
    }
}

void RecordRows::append(Row row) {
    // With keys still to fetch, the new one would land in the middle instead of at the end.
    completeKeys();
    const std::int64_t k = keyed() ? row.rowid : static_cast<std::int64_t>(size());
    m_keys.push_back(k);
    ++m_count;
    m_cache[k] = Entry{std::make_shared<const Row>(std::move(row)), ++m_tick};
    trim();
}

void RecordRows::replace(Row row) {
    const std::int64_t k = row.rowid;
    // Only the cache entry changes: the row keeps its position even if its new values would sort
    // elsewhere, and pointers handed out earlier still show the old values.
    m_cache[k] = Entry{std::make_shared<const Row>(std::move(row)), ++m_tick};
    trim();
}

void RecordRows::remove(int position) {
    completeKeys();
    m_cache.erase(key(position));
    m_keys.erase(m_keys.begin() + position);
    --m_count;
}

} // namespace tw::engine
