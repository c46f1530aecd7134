/*
 * Builds the queries that callers open to read or edit the custom error rows. Lookups by project
 * pass it through boundProject first, so an empty value and the empty text find the same rows.
 */
#include "store/CustomErrorQueries.h"

#include "store/StoreState.h"

namespace tw::queries {

Variant boundProject(const Variant& project) {
    return project.isEmpty() ? Variant(QString()) : project;
}

engine::Query lowestNumber(const Variant& project) {
    // No grouping: SQLite then answers MIN from the first entry of the project's index range
    // instead of walking the whole range.
    return engine::Query::readOnly(QStringLiteral("SELECT MIN([CustErrNum]) AS [MinofCustErrNum] "
                                                  "FROM [Custom Error Numbers] WHERE [Project] = ?1"),
                                   {boundProject(project)});
}

engine::Query projectRows(const Variant& project) {
    return engine::Query::tableRows(kCustomErrorsTable, QStringLiteral("WHERE [Project] = ?1 ORDER BY [CustErrNum]"),
                                    {boundProject(project)});
}

engine::Query pairRows(const Variant& project, std::int64_t number) {
    // The index over this pair is not unique in the schema, so more than one row can come back.
    return engine::Query::tableRows(kCustomErrorsTable, QStringLiteral("WHERE [Project] = ?1 AND [CustErrNum] = ?2"),
                                    {boundProject(project), Variant(number)});
}

engine::Query distinctProjects() {
    // The column's NOCASE collation governs both DISTINCT and the order, so "Abc" and "ABC" give
    // one row.
    return engine::Query::readOnly(
        QStringLiteral("select distinct [project] from [Custom Error Numbers] order by project"));
}

engine::Query distinctProjects(const engine::Database& db) {
    return db.distinctFirst(kCustomErrorsTable, QStringLiteral("Project"), QStringLiteral("CustErrNum"));
}

} // namespace tw::queries
