#pragma once

#include "platform/pg/PgConnection.h"

#include <chrono>
#include <cstdint>

// The work on a whole store that the server does itself: making its tables, compacting them and
// telling their size. Every function fails with EngineError.
namespace tw::engine::pg {

/// Creates both tables, empty, in the server database the connection is on: the same fields and
/// rules as a store file, and one row per project and number, the project compared without regard
/// to the case of ASCII letters. Creates nothing when the database holds either table already.
void createServerStore(const PgConnection& conn);

/// True when the database holds either of the two tables.
bool serverHasStoreTables(const PgConnection& conn);

/// Compact and repair on a server: VACUUM and REINDEX of both tables, in place; no file is
/// renamed, and other clients may stay connected (the server serialises). A client holding a table
/// in a transaction is waited for up to lockWait; longer, and it fails as a busy store does rather
/// than hang.
void compactServerStore(const PgConnection& conn, std::chrono::milliseconds lockWait = std::chrono::seconds(10));

/// The bytes both tables take on the server, their indexes included.
std::int64_t serverStoreSize(const PgConnection& conn);

} // namespace tw::engine::pg
