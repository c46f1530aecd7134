#include "platform/pg/PgProjectKey.h"

#include "platform/CaseFolding.h"
#include "platform/pg/PgResult.h"

namespace tw::engine::pg {

namespace {

// The writer's key is the name it locked, set for its transaction alone; a session that never
// locked sees nothing, one that did sees the empty text after its transaction.
const char* const kKeyTrigger[] = {
    R"(CREATE OR REPLACE FUNCTION tw_project_key() RETURNS trigger LANGUAGE plpgsql AS $$
    DECLARE
        held text := current_setting('trapwise.project_key', true);
    BEGIN
        IF held IS NOT NULL AND held <> '' THEN
            NEW.project_key := held;
        ELSIF TG_OP = 'INSERT' OR NEW."Project" IS DISTINCT FROM OLD."Project" THEN
            NEW.project_key := lower(NEW."Project"::text COLLATE "C");
        END IF;
        RETURN NEW;
    END $$)",
    R"(CREATE TRIGGER "Project key" BEFORE INSERT OR UPDATE ON "Custom Error Numbers"
        FOR EACH ROW EXECUTE FUNCTION tw_project_key())",
};

} // namespace

void addProjectKey(const PgConnection& conn) {
    conn.exec(QStringLiteral("ALTER TABLE \"Custom Error Numbers\" ADD COLUMN project_key text"));
    conn.exec(
        QStringLiteral("UPDATE \"Custom Error Numbers\" SET project_key = lower(\"Project\"::text COLLATE \"C\")"));
    // Names beyond ASCII fold as the program folds them; they are few, each keyed once.
    const PgResult wide = conn.exec(QStringLiteral(
        "SELECT DISTINCT \"Project\"::text FROM \"Custom Error Numbers\" WHERE \"Project\"::text ~ '[^[:ascii:]]'"));
    for (int i = 0; i < wide.rowCount(); ++i) {
        const QString name = wide.value(i, 0).toText();
        conn.exec(QStringLiteral("UPDATE \"Custom Error Numbers\" SET project_key = $1 WHERE \"Project\"::text = $2"),
                  {Variant(fullyCaseFolded(name)), Variant(name)});
    }
    for (const char* statement : kKeyTrigger) {
        conn.exec(QString::fromUtf8(statement));
    }
    const bool clashes =
        conn.exec(QStringLiteral("SELECT 1 FROM \"Custom Error Numbers\" GROUP BY project_key, "
                                 "\"CustErrNum\" HAVING count(*) > 1 AND project_key IS NOT NULL LIMIT 1"))
            .rowCount() > 0;
    if (!clashes) {
        conn.exec(QStringLiteral("CREATE UNIQUE INDEX \"Project key and number\" ON \"Custom Error Numbers\" "
                                 "(project_key, \"CustErrNum\")"));
    }
}

} // namespace tw::engine::pg
