#pragma once

#include "platform/Variant.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tw::engine {

/// One row as read from the store. A row whose key no longer finds it (deleted, or no longer
/// meeting the recordset's condition) is read as deleted and holds no values.
struct Row {
    std::int64_t rowid = 0;
    std::vector<Variant> values;
    bool deleted = false;
};

/// Reads the rows of the given keys, in any order; keys it does not return count as deleted.
using PageReader = std::function<std::vector<Row>(const std::vector<std::int64_t>& keys)>;
/// Reads every key of the rows, in order.
using KeyReader = std::function<std::vector<std::int64_t>()>;

/// The rows of a recordset and of its clones. Either held whole (the result of a query that is
/// not one table's rows), or as the keys of its rows in order, the rows themselves read a page at
/// a time as they are asked for and kept in a bounded cache, so that memory does not grow with
/// the rows. Positions are 0-based and shift when a row is removed.
class RecordRows {
public:
    static constexpr int kPageRows = 64;
    static constexpr int kCachedRows = 1024;

    /// Rows held whole.
    RecordRows(QStringList names, std::vector<Row> rows);
    /// Rows known by key, read through reader. With allKeys, firstKeys are the first of count keys
    /// and allKeys reads them all when a later one is first needed: those already held keep their
    /// places, the others follow in order up to count, and positions left over read as deleted.
    RecordRows(QStringList names, std::vector<std::int64_t> firstKeys, PageReader reader, int count = -1,
               KeyReader allKeys = {}, int pageRows = kPageRows, int cachedRows = kCachedRows);

    const QStringList& names() const { return m_names; }
    int size() const { return m_count; }
    bool keyed() const { return static_cast<bool>(m_reader); }
    std::int64_t key(int position);
    /// Where the key lies now, looking first at hint; -1 when it is not held.
    int find(std::int64_t key, int hint);
    /// Keys held so far, for tests of what is read when.
    int keysHeld() const { return static_cast<int>(m_keys.size()); }

    /// The row at a position; reads its page when it is not cached. Fails as the reader fails.
    std::shared_ptr<const Row> row(int position);
    /// Reads the rows at these positions that are not cached, in one read of at most a page's worth
    /// of rows, wherever they lie. Fails as the reader fails.
    void readAt(const std::vector<int>& positions);
    /// The row at a position if it is cached, else nullptr; reads nothing.
    std::shared_ptr<const Row> cached(int position) const;

    /// Holds the rows a read of these keys found, as a page read holds them: keys it did not find
    /// count as deleted.
    void holdPage(const std::vector<std::int64_t>& wanted, std::vector<Row> found);

    /// A row added through a cursor, at the end.
    void append(Row row);
    /// A row changed through a cursor: what every cursor reads from now on.
    void replace(Row row);
    /// A row deleted through a cursor.
    void remove(int position);

    /// Rows read from the store since these rows were made, for tests of what is read when.
    long rowsRead() const { return m_rowsRead; }
    std::size_t cachedCount() const { return m_cache.size(); }

private:
    struct Entry {
        std::shared_ptr<const Row> row;
        std::uint64_t used = 0;
    };
    void readPageAt(int position);
    void trim();
    void completeKeys();

    QStringList m_names;
    std::vector<std::int64_t> m_keys;
    int m_count = 0;
    KeyReader m_allKeys;
    PageReader m_reader;
    int m_pageRows = kPageRows;
    std::size_t m_cachedRows = kCachedRows;
    std::unordered_map<std::int64_t, Entry> m_cache;
    std::uint64_t m_tick = 0;
    long m_rowsRead = 0;
};

} // namespace tw::engine
