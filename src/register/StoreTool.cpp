/*
 * Runs one subcommand of the store tool: looks its name up in a table, parses its options, works
 * out which store is meant and calls the command's run function. Usage and help texts are built
 * from the same table, so they follow the entries. Problems travel as exceptions up to
 * runStoreTool, which turns them into a message on err and an exit status. The store is only
 * located on this path, and the command itself opens it.
 */
#include "register/StoreTool.h"

#include "platform/Failure.h"
#include "platform/pg/ServerAddress.h"
#include "register/Commands.h"
#include "register/TextCells.h"
#include "store/NameRules.h"
#include "store/StoreLocation.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tw {

using namespace reg;

namespace {

// The tool's one table of commands, in the order its usage lists them.
const std::vector<std::reference_wrapper<const CommandEntry>>& commands() {
    // The table holds references, so each entry has to outlive it. Being a local static, it is
    // built on the first call and does not depend on the order in which globals of other source
    // files are set up.
    static const std::vector<std::reference_wrapper<const CommandEntry>> kCommands = {
        createCommand(), copyCommand(),   listCommand(),   findCommand(),    decodeCommand(),
        checkCommand(),  numberCommand(), exportCommand(), compactCommand(), templateCommand()};
    return kCommands;
}

const OptionRule kStore{QStringLiteral("--store"), true};
const OptionRule kHelp{QStringLiteral("--help"), false, QStringLiteral("-h")};

// The window's own choice, so that the tool and the window work on the same store.
constexpr const char* kStoreByDefault =
    "Without a store given, the store is the one the window uses: the folder or server that\n"
    "TRAPWISE_STORE names, else the server under [Store] Server= in Trapwise.ini of the Windows\n"
    "directory, else Tallowin.mdb in the current folder.";

/// "a", "a and b", "a, b and c".
QString listed(const QStringList& names) {
    // No names give an empty string and one name stands alone, so last() below is reached only
    // with two or more.
    if (names.size() < 2) {
        return names.join(QString());
    }
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

/// A name with a line break or another control character is never looked up, stored or written
/// into code.
void refuseControlCharacters(const CommandLine& line) {
    // Runs after parsing and before the command, so a refused name stops the run while no store
    // has been opened.
    for (const auto& [option, what] : {std::pair{QStringLiteral("--project"), QStringLiteral("project")},
                                       std::pair{QStringLiteral("--procedure"), QStringLiteral("procedure")}}) {
        // wrongUse shows the sentence escaped, the name with it.
        if (!isAllowedName(line.value(option))) {
            throw UsageError(refusedNameMessage(what, line.value(option)));
        }
    }
}

QString usageText() {
    QString text = QStringLiteral("Usage:\n");
    QStringList withoutStore;
    QStringList withDir;
    // One pass writes the synopses and sorts the names by how each command takes its store; a new
    // entry thus finds its place in the closing sentences through its store value alone.
    for (const CommandEntry& c : commands()) {
        text += QStringLiteral("  trapwise-store %1\n").arg(QLatin1String(c.synopsis));
        if (c.store == StoreArgument::None) {
            withoutStore << QLatin1String(c.name);
        } else if (c.store == StoreArgument::OptionOrLastDir) {
            withDir << QLatin1String(c.name);
        }
    }
    text += QStringLiteral("Every command but %1 takes --store STORE: the folder holding Tallowin.mdb, or a server\n"
                           "named by a connection string or URI. %2 also take DIR as their last argument.\n%3\n"
                           "Run 'trapwise-store COMMAND --help' for one command.\n")
                .arg(listed(withoutStore), listed(withDir), QLatin1String(kStoreByDefault));
    return text;
}

QString helpText() {
    return usageText() +
           QStringLiteral("\nThe register of error numbers from the terminal: look up a reported message, check\n"
                          "source files against the register, number whole modules, export it.\n"
                          "\nExit status: 0 found or clean, 1 not found or problems found, 2 wrong use,\n"
                          "3 the store cannot be opened or read.\n");
}

QString commandHelp(const CommandEntry& c) {
    QString text =
        QStringLiteral("Usage: trapwise-store %1\n\n%2").arg(QLatin1String(c.synopsis), QLatin1String(c.help));
    if (c.store != StoreArgument::None) {
        text += QStringLiteral("\nThe store is Tallowin.mdb in DIR, or a server (--store DIR or --store SERVER).\n%1\n")
                    .arg(QLatin1String(kStoreByDefault));
    }
    return text;
}

/// The command's options with those every command has.
std::vector<OptionRule> optionsOf(const CommandEntry& c) {
    // Works on a copy, since the entry is shared and must not grow with each call. A command
    // without a store is not given --store.
    std::vector<OptionRule> options = c.options;
    options.push_back(kHelp);
    if (c.store != StoreArgument::None) {
        options.push_back(kStore);
    }
    return options;
}

/// Where the command's store is: --store, the old trailing folder, or the window's choice. Only
/// says where; opening is the command's, after it has checked its arguments.
StoreLocation storeOf(const CommandEntry& c, CommandLine& line) {
    if (c.store == StoreArgument::None) {
        return {};
    }
    QString dir = line.value(QStringLiteral("--store"));
    // With argumentsBeforeDir 1 and two positionals, the last is taken as the folder and one is
    // left. With three, two are left after the taking, which is one too many. DIR is removed from
    // line, so that the command does not see it among its own arguments.
    if (c.store == StoreArgument::OptionOrLastDir && line.positionals.size() > c.argumentsBeforeDir) {
        if (!dir.isEmpty()) {
            throw UsageError(QStringLiteral("the store's folder is given twice"));
        }
        dir = line.positionals.takeLast();
        if (line.positionals.size() > c.argumentsBeforeDir) {
            throw UsageError(QStringLiteral("too many arguments"));
        }
    }
    // An empty value after --store is refused here; otherwise it would fall through to
    // chosenStore, and the command would work on a store the user did not name.
    if (line.has(QStringLiteral("--store")) && dir.isEmpty()) {
        throw UsageError(QStringLiteral("--store needs a folder or a server"));
    }
    return dir.isEmpty() ? chosenStore() : storeAt(dir);
}

/// What is wrong, with every server address among the arguments, given in the wrong place, shown
/// without its password.
QString withoutPasswords(QString what, const QStringList& args) {
    // A message may quote an argument as it was typed, so the address is searched for by its full
    // text and replaced wherever it occurs.
    for (const QString& arg : args) {
        if (engine::pg::isServerAddress(arg)) {
            what.replace(arg, engine::pg::shownAddress(arg));
        }
    }
    return what;
}

// command is null when no entry was found: then the whole usage is shown, otherwise only the
// synopsis of the command that was misused.
int wrongUse(Output& err, const QString& what, const QStringList& args, const CommandEntry* command) {
    // Passwords are taken out before printable runs, because escaping could change the text of an
    // address so that it no longer matches the argument.
    err << QStringLiteral("trapwise-store: %1\n").arg(printable(withoutPasswords(what, args)));
    if (command != nullptr) {
        err << QStringLiteral("Usage: trapwise-store %1\n").arg(QLatin1String(command->synopsis));
    } else {
        err << usageText();
    }
    return status::Usage;
}

} // namespace

namespace reg {

engine::Database openStore(const StoreLocation& store) {
    return engine::Database::open(store.address);
}

} // namespace reg

int runStoreTool(const QStringList& args, Output& out, Output& err) {
    // value(0) gives an empty string for an empty list, where indexing would be out of range; that
    // case ends below as "a command is needed".
    const QString name = args.value(0);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        if (args.size() == 2) {
            return runStoreTool({args[1], QStringLiteral("--help")}, out, err);
        }
        out << helpText();
        return status::Ok;
    }
    const auto& table = commands();
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const CommandEntry& c) { return name == QLatin1String(c.name); });
    if (found == table.end()) {
        return wrongUse(err,
                        name.isEmpty() ? QStringLiteral("a command is needed")
                                       : QStringLiteral("'%1' is no command").arg(name),
                        args, nullptr);
    }
    const CommandEntry& command = *found;
    // The type of the exception picks the exit status: UsageError is a wrong use, EngineError a
    // store that cannot be opened or read, and another Failure a problem found. Exceptions of
    // other types pass through to the caller.
    try {
        CommandLine line = parseCommandLine(args.mid(1), optionsOf(command));
        // Help is answered before names are checked or a store is located, so it can be had with
        // no store at hand.
        if (line.has(QStringLiteral("--help"))) {
            out << commandHelp(command);
            return status::Ok;
        }
        refuseControlCharacters(line);
        // Must come before run: storeOf may take the trailing DIR off the positionals that run is
        // about to read.
        const StoreLocation at = storeOf(command, line);
        return command.run(line, at, out, err);
    } catch (const UsageError& e) {
        return wrongUse(err, e.text(), args, &command);
    } catch (const EngineError& e) {
        err << e.text() << '\n';
        return status::Store;
    } catch (const Failure& f) {
        err << f.text() << '\n';
        return status::Problems;
    }
}

} // namespace tw
