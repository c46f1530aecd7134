/*
 * Makes an empty store, either on a server or as a file, and reports what it made. The kind of the
 * address picks the path: a server is asked first whether it holds the tables, while for a file
 * the folders are made and createStore itself does any refusing.
 */
#include "platform/Failure.h"
#include "register/Commands.h"
#include "store/StoreOperations.h"

#include <QDir>
#include <QFileInfo>

namespace tw::reg {

namespace {

int runCreate(const CommandLine& line, const StoreLocation& at, Output& out, Output& err) {
    if (!line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("create takes no other arguments"));
    }
    if (at.kind == StoreLocation::Kind::Server) {
        // Asked before createStore, so that the refusal gets its own wording and status Problems.
        // An EngineError from either call in this branch is not caught and goes to the caller.
        if (storeExists(at)) {
            err << QStringLiteral(
                       "The server store '%1' holds the tables already; a new store is never made over them.\n")
                       .arg(at.shown());
            return status::Problems;
        }
        createStore(at);
        out << QStringLiteral("Created the empty store on the server '%1'.\n").arg(at.shown());
        return status::Ok;
    }
    // For "/data/new/Tallowin.mdb" this is "/data/new"; a bare file name gives ".", which mkpath
    // finds in place.
    const QString dir = QFileInfo(at.address).path();
    // As mkdir -p: the folders on the way are made, one that is there is used.
    if (!QDir().mkpath(dir)) {
        err << QStringLiteral("The folder '%1' cannot be made.\n").arg(dir);
        return status::Problems;
    }
    try {
        createStore(at);
    } catch (const EngineError& e) {
        // Nothing was opened: the store that is there, or the folder, is the problem.
        err << e.text() << '\n';
        return status::Problems;
    }
    out << QStringLiteral("Created the empty store '%1'.\n").arg(at.address);
    return status::Ok;
}

} // namespace

const CommandEntry& createCommand() {
    static const CommandEntry kEntry{
        "create",
        "create [DIR]\n"
        "  trapwise-store create --store SERVER",
        "Creates an empty store, Tallowin.mdb with both tables, in DIR; or both tables in the empty\n"
        "database of a server, named by a connection string or URI (\"service=trapwise\",\n"
        "\"postgresql://host/dbname\"). Refuses a store or database that holds them already.\n",
        {},
        StoreArgument::OptionOrLastDir,
        0,
        runCreate};
    return kEntry;
}

} // namespace tw::reg
