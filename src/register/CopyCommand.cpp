/*
 * Copies one store's rows into another and prints how many went over. Both addresses come from the
 * command's own two arguments, since its entry declares no store argument; storeAt turns them into
 * locations and copyStore does the whole transfer. Nothing is caught here, so an error thrown on
 * the way leaves runCopy before any line of the report is written.
 */
#include "register/Commands.h"
#include "register/TextCells.h"
#include "store/StoreCopy.h"
#include "store/StoreState.h"

namespace tw::reg {

namespace {

int runCopy(const CommandLine& line, const StoreLocation&, Output& out, Output&) {
    if (line.positionals.size() != 2) {
        throw UsageError(QStringLiteral("copy needs the store to copy from and the store to copy to"));
    }
    const StoreLocation from = storeAt(line.positionals[0]);
    const StoreLocation to = storeAt(line.positionals[1]);
    const CopiedRows copied = copyStore(from, to);
    // Takes auto so that it serves whatever integer type the counts have; 1 gives "1 row", 0 and 2
    // give "0 rows" and "2 rows".
    const auto rows = [](auto n) { return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? "row" : "rows"); };
    // All six texts go into one arg call, so a store or file name that itself contains "%1" is not
    // substituted again.
    out << QStringLiteral("Copied %1 of \"%2\" and %3 of \"%4\" from '%5' to '%6'.\n")
               .arg(rows(copied.customErrors), kCustomErrorsTable, rows(copied.vbErrors), kVBErrorsTable,
                    printable(from.shown()), printable(to.shown()));
    // A line of its own, so that the first reads as it always has.
    out << QStringLiteral("Copied %1 %2.\n")
               .arg(copied.templates)
               .arg(copied.templates == 1 ? "handler template" : "handler templates");
    return status::Ok;
}

} // namespace

const CommandEntry& copyCommand() {
    static const CommandEntry kEntry{
        "copy",
        "copy FROM TO",
        "Copies every row of both tables from one store to another, each a folder holding Tallowin.mdb or\n"
        "a server, in one transaction: the target gets all of them or none. The target must hold both\n"
        "tables (make it with create) and no row; a target that holds rows is refused. The handler\n"
        "templates go with them, and a second line says how many.\n",
        {},
        StoreArgument::None,
        0,
        runCopy};
    return kEntry;
}

} // namespace tw::reg
