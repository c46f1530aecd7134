#pragma once

#include "platform/pg/PgConnection.h"

namespace tw::engine::pg {

/// The server's table of project names, each project once in the spelling of its first row by
/// number and then by key, as a file's "Project Names" holds them, kept true by triggers of ours
/// within every writer's transaction, so that the list is read by key at any number of rows.

/// Within a transaction on conn that holds "Custom Error Numbers": makes the table and its
/// triggers and fills it from the rows. Fails with EngineError.
void addProjectNames(const PgConnection& conn);

/// What a server store keeps of its project list: the names, and their count (read by the list's
/// first page, where counting the names on the server would cost more than reading them).
struct KeptNames {
    bool names = false;
    bool count = false;
};

/// What the store keeps; a store made before it kept either gains it here, in a transaction of its
/// own that keeps other writers out meanwhile. Never fails: a role that may not change the store
/// leaves it as it is, and the answer says what it holds already.
KeptNames ensureProjectNames(const PgConnection& conn);

} // namespace tw::engine::pg
