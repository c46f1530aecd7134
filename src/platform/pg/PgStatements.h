#pragma once

// The server driver's statements, as the engine's objects read them.
#include "platform/Driver.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/SqlDialect.h"

#include <QString>

#include <memory>
#include <vector>

namespace tw::engine::pg {

/// The key column every table of a server store has, hidden from "*" as a file's rowid is.
inline constexpr const char* kKeyColumn = "rowid";

/// Fails, in the file's words, unless params give the statement as many values as it binds.
void requireValueCount(const ServerStatement& statement, const std::vector<Variant>& params);

/// A statement run once it has its values and is first read; its rows are then read from the
/// server's whole answer. Its columns, asked for before it has its values, are described by the
/// server without running it.
std::unique_ptr<DriverStatement> makeStatement(const PgConnection& conn, ServerStatement statement);

/// A statement whose rows wait on the server in a cursor of that name, declared when it is given
/// its values and fetched a chunk at a time; the connection runs other statements between chunks.
std::unique_ptr<DriverStatement> makeChunkedStatement(const PgConnection& conn, ServerStatement statement,
                                                      QString name);

} // namespace tw::engine::pg
