#pragma once

#include <QStringList>
#include <QTextStream>

namespace tw {

/// Exit statuses of the store tool.
namespace storetool {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1; // a store failure, or find found no row
inline constexpr int kUsage = 2;
} // namespace storetool

/// Runs the store tool on its arguments (the program name excluded): "create [DIR]", "list [DIR]"
/// or "find PROJECT NUMBER [DIR]", on the store "Tallowin.mdb" in DIR (default: the current
/// directory). Writes results to out and failures to err; returns the exit status.
int runStoreTool(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace tw
