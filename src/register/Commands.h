#pragma once

#include "platform/Engine.h"
#include "register/CommandLine.h"
#include "register/Output.h"
#include "store/StoreLocation.h"

#include <QString>

#include <vector>

// The subcommands of the store tool. Each file of a command exports its entry: its name, usage,
// options and help, and the function that runs it. The tool's one table lists the entries.
namespace tw::reg {

namespace status {
inline constexpr int Ok = 0;       // found, or clean
inline constexpr int Problems = 1; // not found, or problems found
inline constexpr int Usage = 2;
inline constexpr int Store = 3; // the store cannot be opened or read
} // namespace status

/// Runs a command on its parsed arguments and its store (a file or a server, opened by its
/// address and named by what may be shown), writes results to out and diagnostics to err, and
/// returns the exit status. Wrong use throws UsageError before the store is opened; a store that
/// cannot be opened or read throws EngineError; a refusal or problem throws Failure.
using RunCommand = int (*)(const CommandLine& line, const StoreLocation& store, Output& out, Output& err);

/// How a command is told its store.
enum class StoreArgument {
    None,           // the command names its stores among its own arguments
    Option,         // --store STORE
    OptionOrLastDir // --store STORE, or a folder as the argument after the command's own
};

struct CommandEntry {
    const char* name;
    /// The usage after "trapwise-store", one form a line; later lines begin with "  trapwise-store ".
    const char* synopsis;
    const char* help;
    /// The command's own options; --help, and --store when it takes a store, come with every command.
    std::vector<OptionRule> options;
    StoreArgument store;
    /// With OptionOrLastDir: how many arguments the command takes before the store's folder.
    int argumentsBeforeDir;
    RunCommand run;
};

/// Options several commands share.
inline const OptionRule kProjectOption{QStringLiteral("--project"), true, QStringLiteral("-p")};
inline const OptionRule kFormatOption{QStringLiteral("--format"), true, QStringLiteral("-f")};
inline const OptionRule kSourceOption{QStringLiteral("--source"), true};
/// Writes CSV cells as stored, without neutralising what a spreadsheet would run as a formula.
inline const OptionRule kRawOption{QStringLiteral("--raw"), false};

/// Opens the store a command was given, the one way every command opens it. Fails with
/// EngineError, saying how to make a store that is not there.
engine::Database openStore(const StoreLocation& store);

const CommandEntry& createCommand();
const CommandEntry& copyCommand();
const CommandEntry& listCommand();
const CommandEntry& findCommand();
const CommandEntry& decodeCommand();
const CommandEntry& checkCommand();
const CommandEntry& numberCommand();
const CommandEntry& exportCommand();
const CommandEntry& compactCommand();
const CommandEntry& templateCommand();

} // namespace tw::reg
