#pragma once

#include "register/Output.h"

#include <QStringList>

namespace tw {

/// Runs the store tool on its arguments (the program name excluded): a subcommand and its
/// arguments, on the store "Tallowin.mdb" in the folder given by --store (or, for create, list
/// and find, as a last argument; by default the current folder). Writes results to out and
/// diagnostics to err. Returns 0 when found or clean, 1 when not found or problems were found,
/// 2 for a wrong use (after a short usage on err), 3 when the store cannot be opened or read.
int runStoreTool(const QStringList& args, reg::Output& out, reg::Output& err);

} // namespace tw
