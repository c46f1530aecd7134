#pragma once

#include "platform/Variant.h"
#include "platform/pg/PgConnection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Reading and writing "Custom Error Numbers" on a server store. Project names compare as the store
// file compares them (ASCII letters without regard to case) and are always bound.
namespace tw::serverrows {

/// The lowest number of a project, or null when it has none.
Variant lowestNumber(const engine::pg::PgConnection& conn, const Variant& project);

/// Each stored project once, ascending as the store file orders them, in the spelling of the
/// project's row with the lowest number.
QStringList projectList(const engine::pg::PgConnection& conn);

/// The spelling under which the store holds a typed project; the typed name when none matches.
Variant storedSpelling(const engine::pg::PgConnection& conn, const Variant& project);

/// A row as it is saved: every field by name. "Project" and "CustErrNum" identify it.
using RowValues = std::vector<std::pair<QString, Variant>>;

struct SaveResult {
    enum class Outcome { Saved, NumberTaken };
    Outcome outcome = Outcome::Saved;
    /// For NumberTaken: the procedure that holds the number, and the project's next free one.
    QString holder;
    std::optional<std::int64_t> next;
};

/// Saves a handler's row: adds it, or changes the row of the same project and number. For a new
/// handler, a row of another procedure on that number is left alone and reported instead. The
/// look-up and the write run in one transaction under the project's lock, so two programs on any
/// machines never both take one number. Fails with EngineError, writing nothing.
/// betweenLookUpAndWrite, when given, runs inside the transaction after the look-up (for tests).
SaveResult saveRow(const engine::pg::PgConnection& conn, const RowValues& row, bool newHandler,
                   const std::function<void()>& betweenLookUpAndWrite = {});

} // namespace tw::serverrows
