/*
 * Guards a caller's store step so that a changed number is checked for duplicates and stored
 * within one project transaction.
 */
#include "core/NumberOnce.h"

#include "core/ProjectWrite.h"
#include "platform/Failure.h"

#include <cstdint>
#include <optional>

namespace tw {

namespace {

std::optional<std::int64_t> wholeNumber(const Variant& v) {
    std::int64_t n = 0;
    if (v.isInteger()) {
        return v.toInteger();
    }
    if (v.isText() && parseWholeNumber(v.toText(), n)) {
        return n;
    }
    return std::nullopt;
}

} // namespace

void storeHoldingNumberOnce(engine::Database& db, const Variant& project, const Variant& number, const Variant& before,
                            const std::function<void()>& store) {
    const std::optional<std::int64_t> n = wholeNumber(number);
    // An unchanged number skips the duplicate check, which would otherwise find the edited row
    // itself.
    if (!n || wholeNumber(before) == n) {
        store();
        return;
    }
    ProjectWrite write(db, project);
    if (write.rowsHolding(*n).RecordCount() > 0) {
        throw EngineError(
            QStringLiteral("The project %1 holds the number %2 already; a number belongs to one procedure only.")
                .arg(write.project().isNull() ? QString() : write.project().toText(), decimalText(*n)));
    }
    // Runs inside the open transaction, after the check; if it throws, commit() is not reached.
    store();
    write.commit();
}

} // namespace tw
