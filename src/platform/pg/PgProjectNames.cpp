#include "platform/pg/PgProjectNames.h"

#include "platform/Failure.h"
#include "platform/pg/PgTransaction.h"

namespace tw::engine::pg {

namespace {

// Triggers per statement over the transition tables: a copy of a million rows refreshes each of its
// projects once. A project's entry is the spelling of its first row by number and then by key, the
// one DISTINCT ON shows; an entry that stays keeps its key, so that a list read by key while others
// write never sees a project of its own as deleted. A NULL project is one entry, as in DISTINCT ON.
// It runs as the store's maker, so that a developer's role needs no rights on the list of its own.
const char* const kFunction = R"(CREATE OR REPLACE FUNCTION tw_project_names() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
    DECLARE
        touched citext[];
    BEGIN
        IF TG_OP = 'TRUNCATE' THEN
            DELETE FROM "Project Names";
            UPDATE "Project Count" SET n = 0;
            RETURN NULL;
        ELSIF TG_OP = 'INSERT' THEN
            SELECT array_agg(DISTINCT "Project") INTO touched FROM tw_added;
        ELSIF TG_OP = 'DELETE' THEN
            SELECT array_agg(DISTINCT "Project") INTO touched FROM tw_removed;
        ELSE
            SELECT array_agg(DISTINCT p) INTO touched FROM
                (SELECT "Project" AS p FROM tw_added UNION ALL SELECT "Project" FROM tw_removed) AS both_sides;
        END IF;
        WITH projects AS (SELECT DISTINCT p FROM unnest(touched) AS p),
        firsts AS (
            SELECT p,
                CASE WHEN p IS NULL THEN EXISTS (SELECT 1 FROM "Custom Error Numbers" WHERE "Project" IS NULL)
                     ELSE EXISTS (SELECT 1 FROM "Custom Error Numbers" c WHERE c."Project" = p) END AS held,
                (SELECT c."Project" FROM "Custom Error Numbers" c WHERE c."Project" = p
                    ORDER BY c."CustErrNum", c.rowid LIMIT 1) AS spelling
            FROM projects),
        gone AS (DELETE FROM "Project Names" n USING firsts f
            WHERE NOT f.held AND n."Project" IS NOT DISTINCT FROM f.p RETURNING 1),
        -- Only an entry that changes is written, so that writers of one project wait on its entry
        -- only when its spelling changes or it is new.
        respelt AS (UPDATE "Project Names" n SET "Project" = f.spelling FROM firsts f
            WHERE f.held AND n."Project" = f.p AND n."Project"::text IS DISTINCT FROM f.spelling::text RETURNING 1),
        added AS (INSERT INTO "Project Names" ("Project") SELECT f.spelling FROM firsts f WHERE f.held AND NOT EXISTS
            (SELECT 1 FROM "Project Names" n WHERE n."Project" IS NOT DISTINCT FROM f.p)
            ON CONFLICT ("Project") DO NOTHING RETURNING 1)
        -- The count changes only with a project's first or last row, so that the writers of a
        -- project already stored never wait on it.
        UPDATE "Project Count" SET n = n + (SELECT count(*) FROM added) - (SELECT count(*) FROM gone)
            WHERE (SELECT count(*) FROM added) <> (SELECT count(*) FROM gone);
        RETURN NULL;
    END $$)";

const char* const kTriggers[] = {
    R"(CREATE TRIGGER "Project Names on insert" AFTER INSERT ON "Custom Error Numbers"
        REFERENCING NEW TABLE AS tw_added FOR EACH STATEMENT EXECUTE FUNCTION tw_project_names())",
    R"(CREATE TRIGGER "Project Names on delete" AFTER DELETE ON "Custom Error Numbers"
        REFERENCING OLD TABLE AS tw_removed FOR EACH STATEMENT EXECUTE FUNCTION tw_project_names())",
    R"(CREATE TRIGGER "Project Names on update" AFTER UPDATE ON "Custom Error Numbers"
        REFERENCING OLD TABLE AS tw_removed NEW TABLE AS tw_added FOR EACH STATEMENT
        EXECUTE FUNCTION tw_project_names())",
    R"(CREATE TRIGGER "Project Names on truncate" AFTER TRUNCATE ON "Custom Error Numbers"
        FOR EACH STATEMENT EXECUTE FUNCTION tw_project_names())",
};

/// What the store keeps of the list, asked in one statement.
KeptNames keptNames(const PgConnection& conn) {
    const PgResult r = conn.exec(QStringLiteral(
        "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid WHERE "
        "c.relnamespace = current_schema()::regnamespace AND c.relname = 'Custom Error Numbers' AND t.tgname = "
        "'Project Names on truncate')::int, EXISTS (SELECT 1 FROM pg_catalog.pg_class c WHERE c.relnamespace = "
        "current_schema()::regnamespace AND c.relname = 'Project Count' AND has_table_privilege(c.oid, "
        "'SELECT'))::int"));
    return {r.value(0, 0).toInteger() != 0, r.value(0, 1).toInteger() != 0};
}

/// The count of the list's names, kept by the list's triggers from now on.
void addProjectCount(const PgConnection& conn) {
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS \"Project Count\""));
    conn.exec(QStringLiteral("CREATE TABLE \"Project Count\" (n bigint NOT NULL)"));
    conn.exec(QStringLiteral("INSERT INTO \"Project Count\" (n) SELECT count(*) FROM \"Project Names\""));
    conn.exec(QString::fromUtf8(kFunction));
}

} // namespace

void addProjectNames(const PgConnection& conn) {
    // The list is made from the rows alone; one left without its triggers is made again.
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS \"Project Names\""));
    // The key comes last, so that "*" shows the name first, as the file's table does.
    conn.exec(QStringLiteral("CREATE TABLE \"Project Names\" (\"Project\" citext COLLATE \"C\" UNIQUE NULLS NOT "
                             "DISTINCT, rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY)"));
    // The names beyond ASCII are the few a name folded in full is compared with one by one.
    conn.exec(QStringLiteral("CREATE INDEX \"Project Names beyond ASCII\" ON \"Project Names\" (\"Project\") WHERE "
                             "octet_length(\"Project\"::text) > char_length(\"Project\"::text)"));
    conn.exec(QStringLiteral("INSERT INTO \"Project Names\" (\"Project\") SELECT DISTINCT ON (\"Project\") "
                             "\"Project\" FROM \"Custom Error Numbers\" ORDER BY \"Project\", \"CustErrNum\", rowid"));
    // `find NUMBER` over every project looks the number up here; older programs never notice it.
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"Error number\" ON \"Custom Error Numbers\" "
                             "(\"CustErrNum\")"));
    addProjectCount(conn);
    for (const char* trigger : kTriggers) {
        conn.exec(QString::fromUtf8(trigger));
    }
}

KeptNames ensureProjectNames(const PgConnection& conn) {
    try {
        const KeptNames kept = keptNames(conn);
        if (kept.names && kept.count) {
            return kept;
        }
        PgTransaction transaction(conn);
        // Writers wait meanwhile, so that the list is filled from the rows as they then stand.
        conn.exec(QStringLiteral("LOCK TABLE \"Custom Error Numbers\" IN SHARE ROW EXCLUSIVE MODE"));
        const KeptNames locked = keptNames(conn);
        if (!locked.names) {
            addProjectNames(conn);
        } else if (!locked.count) {
            addProjectCount(conn);
        }
        transaction.commit();
        return keptNames(conn);
    } catch (const Failure&) {
        // A role that may not change the store: what is kept already is used, the rest is counted.
        try {
            return keptNames(conn);
        } catch (const Failure&) {
            return {};
        }
    }
}

} // namespace tw::engine::pg
