/*
 * Turns a working record into the column names and values of its table row. The project and number
 * come from the arguments, so a caller can store the record under another pair without changing it
 * first.
 */
#include "core/CustErrRecord.h"

namespace tw {

std::vector<std::pair<QString, Variant>> storedFields(const CustErrRecord& r, const Variant& project,
                                                      const Variant& number) {
    // The record's own Project and CustErrNum are not read here. A field added to CustErrRecord
    // needs an entry in this list to be stored.
    return {{QStringLiteral("CustFunctionName"), Variant(r.CustFunctionName)},
            {QStringLiteral("CustErrNum"), number},
            {QStringLiteral("Project"), project},
            {QStringLiteral("CustErrStmt"), Variant(r.CustErrStmt)},
            {QStringLiteral("CustErrHandler"), Variant(r.CustErrHandler)},
            {QStringLiteral("CustErrMB1"), Variant(r.CustErrMB1)},
            {QStringLiteral("CustErrMB2"), Variant(r.CustErrMB2)},
            {QStringLiteral("CustErrMB3"), Variant(r.CustErrMB3)},
            {QStringLiteral("MB21"), Variant(r.MB21)},
            {QStringLiteral("MB22"), Variant(r.MB22)},
            {QStringLiteral("MB23"), Variant(r.MB23)},
            {QStringLiteral("MB24"), Variant(r.MB24)},
            {QStringLiteral("CustErrEDS"), Variant(r.CustErrEDS)},
            {QStringLiteral("CustErrEF"), Variant(r.CustErrEF)}};
}

} // namespace tw
