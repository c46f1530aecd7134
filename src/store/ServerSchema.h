#pragma once

#include "platform/pg/PgConnection.h"

#include <QString>

namespace tw {

/// Creates both tables, empty, in the server database the connection is on: the same fields and
/// rules as a store file, and one row per project and number, the project compared without regard
/// to the case of ASCII letters. Fails with EngineError, creating nothing, when the database holds
/// either table already.
void createServerStore(const engine::pg::PgConnection& conn);

/// True when the database holds either of the two tables.
bool serverHasStoreTables(const engine::pg::PgConnection& conn);

} // namespace tw
