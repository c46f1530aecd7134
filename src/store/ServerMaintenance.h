#pragma once

#include "platform/pg/PgConnection.h"

#include <chrono>

namespace tw {

/// Compact and repair on a server: VACUUM and REINDEX of both tables, in place; no file is
/// renamed, and other clients may stay connected (the server serialises). A client holding a table
/// in a transaction is waited for up to lockWait; longer, and it fails as a busy store does rather
/// than hang. Fails with EngineError.
void compactServerStore(const engine::pg::PgConnection& conn,
                        std::chrono::milliseconds lockWait = std::chrono::seconds(10));

} // namespace tw
