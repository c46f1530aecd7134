#include "register/Commands.h"
#include "register/TextCells.h"
#include "store/StoreOperations.h"
#include "store/StoreState.h"

namespace tw::reg {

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

} // namespace tw::reg
