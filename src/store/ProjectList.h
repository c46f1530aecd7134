#pragma once

#include "platform/Engine.h"
#include "platform/Variant.h"

// The project list kept by the store itself: a small table holding each project once, in the
// spelling the plain DISTINCT over all rows gives, maintained by triggers (on a server, the
// driver's), so that reading the list costs the same at any number of rows and writes by other
// programs keep it true.
namespace tw::projectlist {

/// Creates the table and its triggers and fills the table from the rows. Runs inside the caller's
/// write transaction; fails with EngineError.
void create(engine::Database& db);

/// True when the store holds the table and its triggers exactly as create() makes them; on a
/// server, when the connection found or made the server's own (see the server driver).
/// Fails with EngineError when the store's schema cannot be read.
bool isCurrent(engine::Database& db);

/// Makes the store hold a current list, (re)creating it in a write transaction of its own when it
/// is missing or altered. Never fails: a store that cannot be written (read-only, busy, damaged)
/// is left as it is, and the answer is false.
bool ensure(engine::Database& db);

/// Each project once, ascending, letter case ignored, in the column Project: from the kept table
/// (kept: isCurrent() held) or from the rows themselves, in the store's engine's words.
engine::Query listQuery(engine::Database& db, bool kept);
/// The kept table's rows, by key, ascending.
engine::Query keptListQuery();

/// The list's entry for a project, compared as the store compares text: no row or one.
engine::Query entryQuery(bool kept, const Variant& project);

/// The kept table's entries whose name holds a character beyond ASCII, ascending, read through an
/// index of their own.
engine::Query beyondAsciiQuery(const engine::Database& db);

/// The list as LoadProjectList gives it to the project box: the store first gains the kept list
/// where it can. Fails with EngineError when the store cannot be read.
engine::Query ensuredListQuery(engine::Database& db);

} // namespace tw::projectlist
