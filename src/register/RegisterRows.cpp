/*
 * Builds the read-only SELECT that reads the register's rows: registerRowsChosen turns the command
 * line into an optional project, registerRows turns that into a WHERE clause with its bound value,
 * and registerRowsWhere joins field list, clause and order into one statement.
 */
#include "register/RegisterRows.h"

#include "core/HandlerSnippet.h"

#include "store/ProjectSpelling.h"
#include "store/StoreState.h"

namespace tw::reg {

const QStringList& registerFields() {
    // A cursor's columns come in this order, so the positions in namespace field and
    // kButtonsColumn in the row writers must change along with it.
    static const QStringList kFields = {
        QStringLiteral("Project"),     QStringLiteral("CustErrNum"),     QStringLiteral("CustFunctionName"),
        QStringLiteral("CustErrStmt"), QStringLiteral("CustErrHandler"), QStringLiteral("CustErrMB1"),
        QStringLiteral("CustErrMB2"),  QStringLiteral("CustErrMB3"),     QStringLiteral("MB21"),
        QStringLiteral("MB22"),        QStringLiteral("MB23"),           QStringLiteral("MB24"),
        QStringLiteral("CustErrEDS"),  QStringLiteral("CustErrEF")};
    return kFields;
}

engine::Query registerRowsWhere(const QString& clause, std::vector<Variant> params) {
    QStringList bracketed;
    for (const QString& f : registerFields()) {
        bracketed << QLatin1Char('[') + f + QLatin1Char(']');
    }
    // The clause enters the SQL text as it stands, so values belong in params. The single arg()
    // call fills all three places in one pass, which leaves a %1 inside the clause untouched.
    return engine::Query::readOnly(QStringLiteral("SELECT %1 FROM [%2] %3 ORDER BY [Project], [CustErrNum]")
                                       .arg(bracketed.join(QStringLiteral(", ")), kCustomErrorsTable, clause),
                                   std::move(params));
}

engine::Query registerRows(const std::optional<Variant>& project) {
    if (project) {
        return registerRowsWhere(QStringLiteral("WHERE [Project] = ?1"), {*project});
    }
    return registerRowsWhere(QString(), {});
}

std::string_view exitStatementText(std::int64_t exitField) {
    return exitStatementOfChoice(exitField);
}

engine::Query registerRowsChosen(engine::Database& db, const CommandLine& line) {
    std::optional<Variant> project;
    if (line.has(QStringLiteral("--project"))) {
        project = storedProjectSpelling(db, Variant(line.value(QStringLiteral("--project"))));
    }
    return registerRows(project);
}

} // namespace tw::reg
