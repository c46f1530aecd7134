#pragma once

#include "core/CustErrRecord.h"
#include "core/HandlerTemplate.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/TextEdit.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tw {

/// A procedure of a module that cannot take a handler, and why, as the user is told.
struct SkippedProcedure {
    int headerLine = 0; // 0-based
    /// The sentence that says why, naming the procedure: "Log is written on one line; …".
    QString why;
};

/// What a module's bare procedures are, before any number is given: those that get a handler, in
/// the order they stand, and those left alone.
struct BareProcedures {
    std::vector<const vbsource::Procedure*> toNumber;
    std::vector<SkippedProcedure> skipped;
};

/// The procedures of module (whose lines are given) that handle no errors, as the handler
/// insertion decides: one with handling of its own is left alone without a word; one that cannot take a handler (the
/// skip directive, a stale label, a one-line procedure, one without End) is skipped with the reason; skip names further
/// procedures to leave alone without a word (--skip patterns).
BareProcedures bareProcedures(const vbsource::Module& module, const QStringList& lines,
                              const std::function<bool(const QString&)>& skip = {});

/// A procedure's new handler: its number, the row the register gets, and where its lines go.
struct PlannedHandler {
    const vbsource::Procedure* procedure = nullptr;
    QString name;
    std::int64_t number = 0;
    CustErrRecord record;
};

/// What numbering a module does, before anything is written: the handlers and the edits of its
/// lines, in the order of the lines.
struct ModulePlan {
    std::vector<PlannedHandler> handlers;
    std::vector<vbsource::TextEdit> edits;
};

/// Plans a handler for each of the procedures of the module whose lines are given, numbered
/// downward from next (which then holds the number after the last one given; none when none is
/// left), each handler's text and row as the window would make them for project, ending in the
/// exit statement the procedure's kind needs. Fails with Failure when the project runs out of
/// numbers (noNumberLeftMessage) or when a handler cannot go into a procedure (file, line and why).
/// With a template, each handler takes its shape (and module names the module's VB_Name for it);
/// the rows are the same.
ModulePlan planModuleHandlers(const QStringList& lines, const std::vector<const vbsource::Procedure*>& procedures,
                              const QString& project, const QString& file, std::optional<std::int64_t>& next,
                              const HandlerTemplate* shape = nullptr, const QString& module = {});

} // namespace tw
