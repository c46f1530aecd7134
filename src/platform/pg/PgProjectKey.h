#pragma once

#include "platform/pg/PgConnection.h"

namespace tw::engine::pg {

/// The hidden field of "Custom Error Numbers" that holds each row's project as the program folds it,
/// hidden from "*" as the key column is.
inline constexpr const char* kProjectKeyColumn = "project_key";

/// Within a transaction on conn that holds the table: gives "Custom Error Numbers" its project key.
/// Each row's key is then the name its writer locked (lockProjectName); a row written without that
/// lock, by another program, keeps the key of its project, or takes its project with ASCII letters
/// lowered when the project is new or changed. Existing rows are keyed as the program folds their
/// names. One row per key and number is then the rule, unless rows that break it are held already:
/// the store still opens, and the program's own writers keep them from growing.
void addProjectKey(const PgConnection& conn);

} // namespace tw::engine::pg
