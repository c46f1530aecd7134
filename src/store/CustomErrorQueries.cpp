#include "store/CustomErrorQueries.h"

#include "store/StoreState.h"

namespace tw::queries {

Variant boundProject(const Variant& project) {
    return project.isEmpty() ? Variant(QString()) : project;
}

dao::Query lowestNumber(const Variant& project) {
    return dao::Query::readOnly(
        QStringLiteral("SELECT MIN([CustErrNum]) AS [MinofCustErrNum] FROM [Custom Error Numbers] "
                       "WHERE [Project] = ?1 GROUP BY [Project]"),
        {boundProject(project)});
}

dao::Query projectRows(const Variant& project) {
    return dao::Query::tableRows(kCustomErrorsTable, QStringLiteral("WHERE [Project] = ?1 ORDER BY [CustErrNum]"),
                                 {boundProject(project)});
}

dao::Query pairRows(const Variant& project, std::int64_t number) {
    return dao::Query::tableRows(kCustomErrorsTable, QStringLiteral("WHERE [Project] = ?1 AND [CustErrNum] = ?2"),
                                 {boundProject(project), Variant(number)});
}

dao::Query distinctProjects() {
    return dao::Query::readOnly(
        QStringLiteral("select distinct [project] from [Custom Error Numbers] order by project"));
}

} // namespace tw::queries
