#pragma once

#include "platform/Engine.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>

// The queries over "Custom Error Numbers". Project names and numbers are always bound.
namespace tw::queries {

/// The lowest number of one project, in the column MinofCustErrNum: one row, null for a project
/// without numbered rows. Letter case of the project is ignored.
engine::Query lowestNumber(const Variant& project);
/// All fields of one project's rows, ascending by number; updatable.
engine::Query projectRows(const Variant& project);
/// All fields of the rows with one (project, number) pair; updatable.
engine::Query pairRows(const Variant& project, std::int64_t number);
/// Each stored project once, ascending, letter case ignored, read from every row; the store's
/// kept list (ProjectList.h) holds the same names.
engine::Query distinctProjects();
/// The same on the store db is on, each project in the spelling of its row with the lowest number,
/// as the file's kept list has it.
engine::Query distinctProjects(const engine::Database& db);

/// A project as it is bound: empty counts as the empty text.
Variant boundProject(const Variant& project);

} // namespace tw::queries
