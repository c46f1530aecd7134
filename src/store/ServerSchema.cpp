#include "store/ServerSchema.h"

#include "platform/Failure.h"
#include "platform/pg/PgTransaction.h"
#include "store/StoreState.h"

namespace tw {

namespace {

// The rules of a store file, in the server's words. citext compares, groups and orders texts
// without regard to case, and under "C" byte by byte, as the file's NOCASE does on ASCII. The
// checks carry the names the file's do, so that a refusal names its field.
const char* const kSchema[] = {
    R"(CREATE EXTENSION IF NOT EXISTS citext)",
    R"(CREATE TABLE "Custom Error Numbers" (
        "Project" citext COLLATE "C",
        "CustFunctionName" citext COLLATE "C",
        "CustErrNum" bigint CONSTRAINT "CustErrNum range" CHECK ("CustErrNum" BETWEEN -32768 AND 32767),
        "CustErrStmt" citext COLLATE "C",
        "CustErrHandler" citext COLLATE "C",
        "CustErrMB1" citext COLLATE "C",
        "CustErrMB2" bigint CONSTRAINT "CustErrMB2 range" CHECK ("CustErrMB2" BETWEEN -2147483648 AND 2147483647),
        "CustErrMB3" citext COLLATE "C",
        "MB21" bigint CONSTRAINT "MB21 range" CHECK ("MB21" BETWEEN -2147483648 AND 2147483647),
        "MB22" bigint CONSTRAINT "MB22 range" CHECK ("MB22" BETWEEN -2147483648 AND 2147483647),
        "MB23" bigint CONSTRAINT "MB23 range" CHECK ("MB23" BETWEEN -2147483648 AND 2147483647),
        "MB24" bigint CONSTRAINT "MB24 range" CHECK ("MB24" BETWEEN -2147483648 AND 2147483647),
        "CustErrEDS" bigint CONSTRAINT "CustErrEDS range" CHECK ("CustErrEDS" BETWEEN -2147483648 AND 2147483647),
        "CustErrEF" bigint CONSTRAINT "CustErrEF range" CHECK ("CustErrEF" BETWEEN -2147483648 AND 2147483647)
    ))",
    R"(CREATE UNIQUE INDEX "Project and number" ON "Custom Error Numbers" ("Project", "CustErrNum"))",
    R"(CREATE TABLE "VB Error Codes" (
        "VBErrorCode" bigint CONSTRAINT "VBErrorCode range" CHECK ("VBErrorCode" BETWEEN -2147483648 AND 2147483647),
        "VBErrorText" citext COLLATE "C"
    ))",
};

} // namespace

bool serverHasStoreTables(const engine::pg::PgConnection& conn) {
    const engine::pg::PgResult found =
        conn.exec(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                                 "AND table_name IN ($1, $2)"),
                  {Variant(kCustomErrorsTable), Variant(kVBErrorsTable)});
    return found.rowCount() > 0;
}

void createServerStore(const engine::pg::PgConnection& conn) {
    engine::pg::PgTransaction transaction(conn);
    if (serverHasStoreTables(conn)) {
        throw EngineError(QStringLiteral("The server store '%1' holds the tables already; a new store is never "
                                         "made over them.")
                              .arg(conn.shown()));
    }
    for (const char* statement : kSchema) {
        conn.exec(QString::fromUtf8(statement));
    }
    transaction.commit();
}

} // namespace tw
