#pragma once

#include "register/CommandLine.h"
#include "register/Output.h"
#include "store/StoreLocation.h"

#include <QString>

// The subcommands of the store tool. Each gets its parsed arguments and the store (a file or a
// server, opened by its address and named by what may be shown), writes results to out and
// diagnostics to err, and returns the exit status. Wrong use throws
// UsageError; a store that cannot be opened or read throws EngineError.
namespace tw::reg {

namespace status {
inline constexpr int Ok = 0;       // found, or clean
inline constexpr int Problems = 1; // not found, or problems found
inline constexpr int Usage = 2;
inline constexpr int Store = 3; // the store cannot be opened or read
} // namespace status

int runFind(const CommandLine& line, const StoreLocation& store, Output& out, Output& err);
int runDecode(const CommandLine& line, const StoreLocation& store, Output& out, Output& err);
int runList(const CommandLine& line, const StoreLocation& store, Output& out, Output& err);
int runExport(const CommandLine& line, const StoreLocation& store, Output& out, Output& err);
int runCheck(const CommandLine& line, const StoreLocation& store, Output& out, Output& err);
int runNumber(const CommandLine& line, const StoreLocation& store, Output& out, Output& err);
int runCompact(const CommandLine& line, const StoreLocation& store, Output& out, Output& err);
int runTemplate(const CommandLine& line, const StoreLocation& store, Output& out, Output& err);

} // namespace tw::reg
