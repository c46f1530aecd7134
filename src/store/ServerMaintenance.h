#pragma once

#include "platform/pg/PgConnection.h"

namespace tw {

/// Compact and repair on a server: VACUUM and REINDEX of both tables, in place; no file is
/// renamed, and other clients may stay connected (the server serialises). A client holding a table
/// in a long transaction makes it fail after a bounded wait, as a busy store does, rather than
/// hang. Fails with EngineError.
void compactServerStore(const engine::pg::PgConnection& conn);

} // namespace tw
