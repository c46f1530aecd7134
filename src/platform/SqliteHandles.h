/*
 * Gives SQLite's connection and statement handles single owners that release them however a scope
 * ends.
 */
#pragma once

#include <sqlite3.h>

#include <memory>

namespace tw::engine::detail {

// sqlite3_close_v2 puts the release off until the last statement is finalized, where sqlite3_close
// would refuse.
struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

using DbHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

} // namespace tw::engine::detail
