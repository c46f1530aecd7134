/*
 * Checks that a store has an index on the error number alone, regains it after losing it, and
 * keeps it through compacting. The test runs once for each kind of store: it drops the index
 * directly, lets the project list query put it back, then compacts. hasNumberIndex reads the
 * database's own catalogue at each stage.
 */
#include "platform/Engine.h"
#include "platform/pg/PgConnection.h"
#include "store/ProjectList.h"
#include "store/StoreOperations.h"
#include "support/RawSqlite.h"
#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

namespace tw::test {
namespace {

/// Whether the store holds an index on the error number alone.
bool hasNumberIndex(const StoreOfKind& store) {
    // The pattern has no wildcard at its end, so the definition must finish with the number as its
    // sole column; an index ending in ("Project", "CustErrNum") does not match.
    if (store.onServer()) {
        const engine::pg::PgConnection conn = engine::pg::PgConnection::open(store.address());
        return conn.exec(QStringLiteral("SELECT 1 FROM pg_catalog.pg_indexes WHERE tablename = 'Custom Error Numbers' "
                                        "AND indexdef LIKE '%(\"CustErrNum\")'"))
                   .rowCount() > 0;
    }
    const RawDb db = openRaw(store.address());
    // The column names of each index are joined, so the text equals 'CustErrNum' only for an index
    // on that one column.
    return !columnRaw(db.get(), QStringLiteral("SELECT [name] FROM pragma_index_list('Custom Error Numbers') AS l "
                                               "WHERE (SELECT group_concat([name]) FROM pragma_index_info(l.[name])) "
                                               "= 'CustErrNum'"))
                .empty();
}

class NumberIndexTest : public TempDirTest, public ::testing::WithParamInterface<StoreKind> {};

// `find NUMBER` over every project reads the index; a store made before it gains it when the window
// loads its list, and compact keeps it.
TEST_P(NumberIndexTest, EveryStoreGainsTheIndexOnTheNumberAndCompactKeepsIt) {
    const StoreOfKind store(GetParam(), dir());
    EXPECT_TRUE(hasNumberIndex(store)) << "a new store";
    if (store.onServer()) {
        const engine::pg::PgConnection conn = engine::pg::PgConnection::open(store.address());
        conn.exec(QStringLiteral("DROP INDEX \"Error number\""));
        // CASCADE also drops what depends on the function, such as triggers.
        conn.exec(QStringLiteral("DROP FUNCTION tw_project_names() CASCADE"));
    } else {
        const RawDb db = openRaw(store.address());
        execRaw(db.get(), QStringLiteral("DROP INDEX [Error number]"));
    }
    // Without this check, an index that had survived the drop would let the next expectation pass
    // for nothing.
    ASSERT_FALSE(hasNumberIndex(store));
    {
        // The block closes this connection before the store is compacted.
        engine::Database db = engine::Database::open(store.address());
        projectlist::ensuredListQuery(db);
    }
    EXPECT_TRUE(hasNumberIndex(store)) << "an older store, once opened";
    compactStore(
        StoreLocation{store.onServer() ? StoreLocation::Kind::Server : StoreLocation::Kind::File, store.address()});
    EXPECT_TRUE(hasNumberIndex(store)) << "after compact";
}

INSTANTIATE_TEST_SUITE_P(Engines, NumberIndexTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
