#include "register/StoreTool.h"

#include "platform/Failure.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/ServerAddress.h"
#include "register/Commands.h"
#include "register/TextCells.h"
#include "store/Schema.h"
#include "store/ServerSchema.h"
#include "store/StoreCopy.h"
#include "store/StoreLocation.h"
#include "store/StoreState.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <vector>

namespace tw {

using namespace reg;

namespace {

struct Subcommand {
    const char* name;
    const char* synopsis;
    const char* help;
    std::vector<OptionRule> options;
    /// How many arguments may stand before an old-style trailing store folder; -1: none may follow.
    int positionalsBeforeDir;
    std::function<int(const CommandLine&, const StoreLocation&, Output&, Output&)> run;
};

const OptionRule kStore{QStringLiteral("--store"), true};
const OptionRule kHelp{QStringLiteral("--help"), false, QStringLiteral("-h")};
const OptionRule kProject{QStringLiteral("--project"), true, QStringLiteral("-p")};
const OptionRule kFormat{QStringLiteral("--format"), true, QStringLiteral("-f")};

// The window's own choice, so that the tool and the window work on the same store.
constexpr const char* kStoreByDefault =
    "Without a store given, the store is the one the window uses: the folder or server that\n"
    "TRAPWISE_STORE names, else the server under [Store] Server= in Trapwise.ini of the Windows\n"
    "directory, else Tallowin.mdb in the current folder.";

int createOnServer(const QString& address, Output& out, Output& err) {
    const engine::pg::PgConnection conn = engine::pg::PgConnection::open(address);
    if (serverHasStoreTables(conn)) {
        err << QStringLiteral("The server store '%1' holds the tables already; a new store is never made over them.\n")
                   .arg(conn.shown());
        return status::Problems;
    }
    createServerStore(conn);
    out << QStringLiteral("Created the empty store on the server '%1'.\n").arg(conn.shown());
    return status::Ok;
}

int runCreate(const CommandLine& line, const StoreLocation& at, Output& out, Output& err) {
    if (!line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("create takes no other arguments"));
    }
    if (at.kind == StoreLocation::Kind::Server) {
        return createOnServer(at.address, out, err);
    }
    const QString& store = at.address;
    const QString dir = QFileInfo(store).path();
    if (!QFileInfo(dir).isDir()) {
        err << QStringLiteral("The folder '%1' does not exist.\n").arg(dir);
        return status::Problems;
    }
    try {
        createStore(store);
    } catch (const EngineError& e) {
        // Nothing was opened: the store that is there, or the folder, is the problem.
        err << e.text() << '\n';
        return status::Problems;
    }
    out << QStringLiteral("Created the empty store '%1'.\n").arg(store);
    return status::Ok;
}

int runCopy(const CommandLine& line, const StoreLocation&, Output& out, Output&) {
    if (line.positionals.size() != 2) {
        throw UsageError(QStringLiteral("copy needs the store to copy from and the store to copy to"));
    }
    const StoreLocation from = storeAt(line.positionals[0]);
    const StoreLocation to = storeAt(line.positionals[1]);
    const CopiedRows copied = copyStore(from, to);
    const auto rows = [](auto n) { return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? "row" : "rows"); };
    out << QStringLiteral("Copied %1 of \"%2\" and %3 of \"%4\" from '%5' to '%6'.\n")
               .arg(rows(copied.customErrors), kCustomErrorsTable, rows(copied.vbErrors), kVBErrorsTable,
                    printable(from.shown()), printable(to.shown()));
    return status::Ok;
}

const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> kCommands = {
        {"create",
         "create [DIR]\n"
         "  trapwise-store create --store SERVER",
         "Creates an empty store, Tallowin.mdb with both tables, in DIR; or both tables in the empty\n"
         "database of a server, named by a connection string or URI (\"service=trapwise\",\n"
         "\"postgresql://host/dbname\"). Refuses a store or database that holds them already.\n",
         {kStore, kHelp},
         0,
         runCreate},
        {"copy",
         "copy FROM TO",
         "Copies every row of both tables from one store to another, each a folder holding Tallowin.mdb or\n"
         "a server, in one transaction: the target gets all of them or none. The target must hold both\n"
         "tables (make it with create) and no row.\n",
         {kHelp},
         -1,
         runCopy},
        {"list",
         "list [DIR] [--project P] [--format tsv|csv|json]",
         "Prints the register as it reads it: a table of number, project, procedure, message-box style and\n"
         "exit statement that fits 100 columns, or with --format every field under its stored name.\n",
         {kStore, kHelp, kProject, kFormat},
         0,
         runList},
        {"find",
         "find PROJECT NUMBER [DIR]\n"
         "  trapwise-store find NUMBER [--format F]\n"
         "  trapwise-store find --procedure NAME [--project P] [--format F]",
         "Prints the rows of an error number: of one project, or of every project when none is given.\n"
         "With --procedure, the rows of the procedures whose names match NAME, letter case ignored;\n"
         "'*' stands for any characters and '?' for one.\n",
         {kStore, kHelp, kProject, kFormat, OptionRule{QStringLiteral("--procedure"), true}},
         2,
         runFind},
        {"decode",
         "decode [--project P] \"MESSAGE\"",
         "Reads the text of a message box that a running program showed, such as\n"
         "\"Refer to Error number 32761 Type mismatch\": names the project, procedure and handler of the\n"
         "number and the run-time error that the rest of the message is.\n",
         {kStore, kHelp, kProject},
         -1,
         runDecode},
        {"check",
         "check --project P [--all-files] [--uncovered] [--format json] FILE_OR_DIR...",
         "Reads the .bas, .cls, .frm and .ctl files given (a folder at any depth, a .vbp its members) and\n"
         "reports each problem as FILE:LINE: KIND: MESSAGE. Kinds: unregistered (a number without a row),\n"
         "duplicate (a number in two procedures, or twice in one), orphan (a row whose number is in no file;\n"
         "only with a .vbp or --all-files), renamed (the row names another procedure), mismatch (the parts\n"
         "of a handler name different numbers), uncovered (a procedure without a handler; with --uncovered).\n"
         "Reads the store and never writes it.\n",
         {kStore, kHelp, kProject, kFormat, OptionRule{QStringLiteral("--all-files"), false},
          OptionRule{QStringLiteral("--uncovered"), false}},
         -1,
         runCheck},
        {"number",
         "number --project P [--dry-run] FILE...",
         "Gives every Sub and Function without an On Error statement its own handler, as the window does\n"
         "with its defaults: the next number of the project, its row in the register, the handler's lines\n"
         "in the procedure. Property procedures are reported and left alone. All rows are stored in one\n"
         "transaction and every file is rewritten whole or not at all, keeping its line ends and bytes.\n"
         "With --dry-run, prints the change as a unified diff and writes nothing.\n",
         {kStore, kHelp, kProject, OptionRule{QStringLiteral("--dry-run"), false}},
         -1,
         runNumber},
        {"export",
         "export --format csv|json|html|md [--project P] [-o FILE]",
         "Writes the register as a document: CSV, JSON, Markdown, or one HTML page with a sortable table\n"
         "per project that needs no server.\n",
         {kStore, kHelp, kProject, kFormat, OptionRule{QStringLiteral("--output"), true, QStringLiteral("-o")}},
         -1,
         runExport},
        {"compact",
         "compact",
         "Checks and compacts the store where it lies, as the window's Compact / Repair does, and prints\n"
         "its size before and after.\n",
         {kStore, kHelp},
         -1,
         runCompact},
        {"template",
         "template show|set|clear [--project P] [FILE]",
         "Shows, sets or clears the handler template the register keeps for the store, or with --project for\n"
         "one project (a project's own wins). set reads FILE or standard input, checks it and prints the\n"
         "handler it gives a sample function. Tokens: {Number} {Label} {Procedure} {Module} {Project}\n"
         "{Kind} {Exit} {Message} {Title} {Style}; a line holding {Body} divides what follows the header\n"
         "from what precedes the End line, and must have \"On Error GoTo {Label}\" above and \"{Label}:\"\n"
         "below.\n",
         {kStore, kHelp, kProject},
         -1,
         runTemplate},
    };
    return kCommands;
}

QString usageText() {
    QString text = QStringLiteral("Usage:\n");
    for (const Subcommand& c : subcommands()) {
        text += QStringLiteral("  trapwise-store %1\n").arg(QLatin1String(c.synopsis));
    }
    text += QStringLiteral("Every command but copy takes --store STORE: the folder holding Tallowin.mdb, or a server\n"
                           "named by a connection string or URI. create, list and find also take DIR as their last\n"
                           "argument.\n%1\n"
                           "Run 'trapwise-store COMMAND --help' for one command.\n")
                .arg(QLatin1String(kStoreByDefault));
    return text;
}

QString helpText() {
    return usageText() +
           QStringLiteral("\nThe register of error numbers from the terminal: look up a reported message, check\n"
                          "source files against the register, number whole modules, export it.\n"
                          "\nExit status: 0 found or clean, 1 not found or problems found, 2 wrong use,\n"
                          "3 the store cannot be opened or read.\n");
}

/// What is wrong, with every server address among the arguments, given in the wrong place, shown
/// without its password.
QString withoutPasswords(QString what, const QStringList& args) {
    for (const QString& arg : args) {
        if (engine::pg::isServerAddress(arg)) {
            what.replace(arg, engine::pg::shownAddress(arg));
        }
    }
    return what;
}

int wrongUse(Output& err, const QString& what, const QStringList& args, const Subcommand* command) {
    err << QStringLiteral("trapwise-store: %1\n").arg(printable(withoutPasswords(what, args)));
    if (command != nullptr) {
        err << QStringLiteral("Usage: trapwise-store %1\n").arg(QLatin1String(command->synopsis));
    } else {
        err << usageText();
    }
    return status::Usage;
}

} // namespace

int runStoreTool(const QStringList& args, Output& out, Output& err) {
    const QString name = args.value(0);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        if (args.size() == 2) {
            return runStoreTool({args[1], QStringLiteral("--help")}, out, err);
        }
        out << helpText();
        return status::Ok;
    }
    const auto& commands = subcommands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const Subcommand& c) { return name == QLatin1String(c.name); });
    if (command == commands.end()) {
        return wrongUse(err,
                        name.isEmpty() ? QStringLiteral("a command is needed")
                                       : QStringLiteral("'%1' is no command").arg(name),
                        args, nullptr);
    }
    try {
        CommandLine line = parseCommandLine(args.mid(1), command->options);
        if (line.has(QStringLiteral("--help"))) {
            out << QStringLiteral("Usage: trapwise-store %1\n\n%2\nThe store is Tallowin.mdb in DIR, or a server "
                                  "(--store DIR or --store SERVER).\n%3\n")
                       .arg(QLatin1String(command->synopsis), QLatin1String(command->help),
                            QLatin1String(kStoreByDefault));
            return status::Ok;
        }
        QString dir = line.value(QStringLiteral("--store"));
        if (command->positionalsBeforeDir >= 0 && line.positionals.size() > command->positionalsBeforeDir) {
            if (!dir.isEmpty()) {
                throw UsageError(QStringLiteral("the store's folder is given twice"));
            }
            dir = line.positionals.takeLast();
        }
        if (command->positionalsBeforeDir >= 0 && line.positionals.size() > command->positionalsBeforeDir) {
            throw UsageError(QStringLiteral("too many arguments"));
        }
        if (line.has(QStringLiteral("--store")) && dir.isEmpty()) {
            throw UsageError(QStringLiteral("--store needs a folder or a server"));
        }
        // Without a store given, the one the window would use.
        const StoreLocation at = dir.isEmpty() ? chosenStore() : storeAt(dir);
        return command->run(line, at, out, err);
    } catch (const UsageError& e) {
        return wrongUse(err, e.text(), args, &*command);
    } catch (const EngineError& e) {
        err << e.text() << '\n';
        return status::Store;
    } catch (const Failure& f) {
        err << f.text() << '\n';
        return status::Problems;
    }
}

} // namespace tw
