#include "core/FailureNumbers.h"
#include "platform/Engine.h"
#include "platform/Failure.h"
#include "platform/MessageBoxes.h"
#include "register/Commands.h"
#include "store/StoreOperations.h"

#include <QDir>

namespace tw::reg {

namespace {

QString sizeText(qint64 bytes) {
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

int runCompact(const CommandLine& line, const StoreLocation& store, Output& out, Output& err) {
    if (!line.positionals.isEmpty()) {
        throw UsageError(QStringLiteral("compact takes no other arguments"));
    }
    // Opened first, so that a store that is not there or no store fails as every command does.
    engine::Database::open(store.address).Close();
    const qint64 before = storeSize(store);
    try {
        compactStore(store);
    } catch (const EngineError& e) {
        // Worded as the window's Compact / Repair words it, so that both name a failure alike.
        err << failureMessage(failure::CompactRepairDatabase, e.text()) << '\n';
        return status::Problems;
    }
    const QString shown =
        store.kind == StoreLocation::Kind::File ? QDir::toNativeSeparators(store.address) : store.shown();
    out << QStringLiteral("Compacted '%1': %2 before, %3 after.\n")
               .arg(shown, sizeText(before), sizeText(storeSize(store)));
    return status::Ok;
}

const CommandEntry& compactCommand() {
    static const CommandEntry kEntry{
        "compact",
        "compact",
        "Checks and compacts the store where it lies, as the window's Compact / Repair does, and prints\n"
        "its size before and after.\n",
        {},
        StoreArgument::Option,
        0,
        runCompact};
    return kEntry;
}

} // namespace tw::reg
