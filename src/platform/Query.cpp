/*
 * Builds the SQL and the other parts of a query. The table queries select the rowid first, as
 * columnNames and readRows expect when asked for rowids, and keep the table name and condition
 * apart so that pageSql can read pages by key.
 */
#include "platform/Engine.h"

#include "platform/Driver.h"
#include "platform/Failure.h"
#include "platform/RecordsetImpl.h"

#include <QRegularExpression>

namespace tw::engine {

Query Query::wholeTable(const QString& tableName) {
    return Query{QStringLiteral("SELECT rowid, * FROM ") + bracketed(tableName), {}, tableName, QString(), QString()};
}

/// True for a clause of only an optional WHERE and an optional ORDER BY; condition takes the WHERE's
/// condition (empty without one).
bool plainClause(const QString& clause, QString* condition) {
    static const QRegularExpression parts(QStringLiteral(R"(^\s*(?:WHERE\s+(.*?))?\s*(?:ORDER\s+BY\s+.*)?$)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    // "WHERE a > 1 ORDER BY b" gives the condition "a > 1": the lazy group ends as soon as the
    // rest matches as an ORDER BY.
    const QRegularExpressionMatch m = parts.match(clause);
    if (condition != nullptr) {
        *condition = m.hasMatch() ? m.captured(1).trimmed() : QString();
    }
    return m.hasMatch();
}

Query Query::tableRows(const QString& tableName, const QString& clause, std::vector<Variant> params) {
    QString condition;
    plainClause(clause, &condition);
    return Query{QStringLiteral("SELECT rowid, * FROM ") + bracketed(tableName) + QLatin1Char(' ') + clause,
                 std::move(params), tableName, clause, condition};
}

// The empty table name marks rows that belong to no single table.
Query Query::readOnly(const QString& sql, std::vector<Variant> params) {
    return Query{sql, std::move(params), QString(), QString(), QString()};
}

} // namespace tw::engine
