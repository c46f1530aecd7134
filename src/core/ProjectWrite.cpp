/*
 * Carries out a project's row changes inside one transaction, using the spelling read under the
 * project's lock for its look-ups, writes and deletions.
 */
#include "core/ProjectWrite.h"

#include "core/Numbering.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectSpelling.h"
#include "store/StoreState.h"

namespace tw {

namespace {

Variant lockedSpelling(engine::Database& db, const Variant& typed) {
    lockProject(db, typed);
    return storedProjectSpelling(db, typed);
}

} // namespace

// Members initialise in declaration order, so the transaction is open before lockedSpelling()
// takes the lock; moving m_project above m_transaction would break that.
ProjectWrite::ProjectWrite(engine::Database& db, const Variant& typed)
    : m_db(db), m_transaction(db), m_project(lockedSpelling(db, typed)) {}

std::optional<std::int64_t> ProjectWrite::nextFreeNumber() {
    return tw::nextFreeNumber(m_db, m_project);
}

engine::Recordset ProjectWrite::rowsHolding(std::int64_t number) {
    return m_db.OpenRecordset(queries::pairRows(m_project, number));
}

void ProjectWrite::write(engine::Recordset& rs, const CustErrRecord& r, std::int64_t number) {
    for (const auto& [field, value] : storedFields(r, m_project, Variant(number))) {
        rs.SetField(field, value);
    }
    rs.Update();
}

void ProjectWrite::add(const CustErrRecord& r, std::int64_t number) {
    // The recordset only serves to append to: rows already holding the number do not stop the
    // addition, so callers check first.
    engine::Recordset rs = rowsHolding(number);
    rs.AddNew();
    write(rs, r, number);
    rs.Close();
}

void ProjectWrite::remove(std::int64_t number) {
    m_db.Execute(QStringLiteral("DELETE FROM [%1] WHERE [Project] = ?1 AND [CustErrNum] = ?2").arg(kCustomErrorsTable),
                 {m_project, Variant(number)});
}

} // namespace tw
