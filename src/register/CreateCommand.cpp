#include "platform/Failure.h"
#include "platform/pg/PgConnection.h"
#include "register/Commands.h"
#include "store/Schema.h"
#include "store/ServerSchema.h"

#include <QFileInfo>

namespace tw::reg {

namespace {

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
