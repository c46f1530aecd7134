#pragma once

#include "store/StoreCopy.h"
#include "store/StoreLocation.h"

#include <QString>

#include <cstdint>

// The work on a whole store, as plain functions for every front end: each fails with EngineError
// carrying a sentence the user can act on, and shows nothing itself.
namespace tw {

inline const QString kTemporaryStoreName = QStringLiteral("Tempowin.mdb");

/// Checks the store and compacts it where it lies. A file goes through the temporary copy
/// "Tempowin.mdb" beside it, which must not exist yet; a server compacts its tables itself, with
/// other clients connected, and no file is made. Fails with EngineError, the rows as they were.
void compactStore(const StoreLocation& location);

/// Makes a new, empty store: the file with both tables, or both tables in the database on a server.
/// Fails with EngineError, making nothing, when the file exists or the database holds a table.
void createStore(const StoreLocation& location);

/// True when the location holds a store already: the file exists, or the database on the server
/// holds either table.
bool storeExists(const StoreLocation& location);

/// The bytes the store takes: the file, or both tables with their indexes on a server.
std::int64_t storeSize(const StoreLocation& location);

} // namespace tw
