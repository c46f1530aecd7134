/*
 * Hands out error numbers downwards from a project's lowest one and builds the texts and record
 * that a new handler starts with.
 */
#include "core/Numbering.h"

#include "store/CustomErrorQueries.h"

namespace tw {

std::optional<std::int64_t> numberBelow(const Variant& lowest) {
    if (lowest.isNull() || lowest.isEmpty()) {
        return kFirstNumber;
    }
    const std::int64_t minimum = lowest.toInteger();
    // Checked before subtracting, so the result never falls below kLowestNumber. A lowest of 40
    // gives 39 while kLowestNumber is under 40; a lowest equal to it gives nothing.
    if (minimum <= kLowestNumber) {
        return std::nullopt;
    }
    return minimum - 1;
}

std::optional<std::int64_t> nextFreeNumber(engine::Database& db, const Variant& project) {
    const engine::Recordset lowest = db.OpenRecordset(queries::lowestNumber(project));
    return numberBelow(lowest.RecordCount() > 0 ? lowest.Field(QStringLiteral("MinofCustErrNum")) : Variant());
}

// For 7 the statement is "On Error GoTo err_7" and the label "err_7:"; both must carry the same
// name for the jump to find its target. The message ends in a space that separates it from text
// appended to it.
NumberTexts numberTexts(std::int64_t number) {
    const QString digits = decimalText(number);
    return {QStringLiteral("On Error GoTo err_") + digits, QStringLiteral("err_") + digits + u':',
            QStringLiteral("Refer to Error number ") + digits + u' '};
}

CustErrRecord numberedRecord(const QString& project, const QString& procedure, std::int64_t number) {
    NumberTexts texts = numberTexts(number);
    CustErrRecord r;
    r.CustFunctionName = procedure;
    r.Project = Variant(project);
    r.CustErrNum = Variant(number);
    r.CustErrStmt = std::move(texts.statement);
    r.CustErrHandler = std::move(texts.label);
    r.CustErrMB1 = std::move(texts.message);
    r.CustErrMB3 = project;
    r.CustErrEDS = 1;
    r.CustErrEF = 1;
    return r;
}

QString noNumberLeftMessage(const Variant& project) {
    return QStringLiteral("Project \"%1\" has no error number left below its lowest one, %2.")
        .arg(queries::boundProject(project).toText(), decimalText(kLowestNumber));
}

} // namespace tw
