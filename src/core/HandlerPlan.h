#pragma once

#include "core/CustErrRecord.h"
#include "vbsource/ModuleReader.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tw {

/// A procedure of a module that cannot take a handler, and why, as the user is told.
struct SkippedProcedure {
    int headerLine = 0; // 0-based
    QString name;
    /// What follows the name: "has no lines of its own for a handler".
    QString why;
};

/// What a module's bare procedures are, before any number is given: those that get a handler, in
/// the order they stand, and those left alone.
struct BareProcedures {
    std::vector<const vbsource::Procedure*> toNumber;
    std::vector<SkippedProcedure> skipped;
};

/// The procedures of module without any On Error statement. A Property procedure is skipped (no
/// exit statement of a handler leaves it as it should), and so is one with no line of its own
/// between its header and its End line.
BareProcedures bareProcedures(const vbsource::Module& module);

/// Lines put into a module before one of its lines (0-based), in order.
struct LineInsertion {
    int beforeLine = 0;
    QStringList lines;
};

/// A procedure's new handler: its number, the row the register gets, and where its lines go.
struct PlannedHandler {
    const vbsource::Procedure* procedure = nullptr;
    QString name;
    std::int64_t number = 0;
    CustErrRecord record;
};

/// What numbering a module does, before anything is written: the handlers and the lines to insert.
struct ModulePlan {
    std::vector<PlannedHandler> handlers;
    std::vector<LineInsertion> insertions;
};

/// Plans a handler for each of the procedures of the module whose lines are given, numbered
/// downward from next (which then holds the number after the last one given; none when none is
/// left), each handler's text and row as the window would make them for project, ending in the
/// exit statement the procedure's kind needs. Fails with Failure when the project runs out of
/// numbers (noNumberLeftMessage) or when a handler cannot go into a procedure (file, line and why).
ModulePlan planModuleHandlers(const QStringList& lines, const std::vector<const vbsource::Procedure*>& procedures,
                              const QString& project, const QString& file, std::optional<std::int64_t>& next);

} // namespace tw
