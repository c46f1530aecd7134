/*
 * Hands out error numbers downward from a project's lowest one, and words the message for when
 * none remain.
 */
#include "builder/Numbering.h"

#include "store/CustomErrorQueries.h"

namespace tw {

std::optional<std::int64_t> numberBelow(const Variant& lowest) {
    if (lowest.isNull() || lowest.isEmpty()) {
        return kFirstNumber;
    }
    const std::int64_t minimum = lowest.toInteger();
    // A lowest number of -32767 still gives -32768; at -32768 the range is used up.
    if (minimum <= kLowestNumber) {
        return std::nullopt;
    }
    return minimum - 1;
}

std::optional<std::int64_t> nextFreeNumber(engine::Database& db, const Variant& project) {
    const engine::Recordset lowest = db.OpenRecordset(queries::lowestNumber(project));
    // Without a row the empty Variant takes numberBelow's first branch and gives 32767.
    return numberBelow(lowest.RecordCount() > 0 ? lowest.Field(QStringLiteral("MinofCustErrNum")) : Variant());
}

QString noNumberLeftMessage(const Variant& project) {
    return QStringLiteral("Project \"%1\" has no error number left below its lowest one, %2.")
        .arg(queries::boundProject(project).toText(), decimalText(kLowestNumber));
}

} // namespace tw
