#pragma once

#include "platform/Engine.h"

#include <QString>

#include <optional>
#include <vector>

// The handler templates a store keeps beside its rows: one for the store as a whole and one per
// project. They live in a table of their own, made when the first is set, so that a store without
// templates is exactly what an older program made and reads.
namespace tw::templates {

inline const QString kTable = QStringLiteral("Handler Templates");

/// A project's template when it has one, else the store's; nothing when neither is set. Projects
/// compare as the program folds their names. Fails with EngineError when the store cannot be read.
std::optional<QString> forProject(engine::Database& db, const QString& project);

/// The template set for the project, or for the store as a whole when project is nothing; no
/// fallback. Fails with EngineError.
std::optional<QString> kept(engine::Database& db, const std::optional<QString>& project);

/// Sets the template of the project (a name that is not empty), or of the store when project is
/// nothing, replacing the one there, in one transaction of its own. Fails with EngineError,
/// changing nothing.
void set(engine::Database& db, const std::optional<QString>& project, const QString& text);

/// Removes it; false when none was set. Fails with EngineError.
bool clear(engine::Database& db, const std::optional<QString>& project);

/// The table's fields, in the order the statements below name them, for copying it whole.
inline const char* const kFields[] = {"Scope", "Project", "Template"};

/// The statement that makes the table when it is missing, in the engine's own words.
QString createStatement(bool onServer);
/// A query for one row when the table exists: the name is its first value.
QString existsStatement(bool onServer);

} // namespace tw::templates
