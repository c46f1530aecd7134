/*
 * Checks against a live server that databases opened through one workspace reuse a single server
 * session, and that nothing set or opened in a transaction stays behind in it. Sessions are told
 * apart by pg_backend_pid, which the tests read through the same database objects they check. The
 * fixture makes the server store before a test body runs. One test takes a session through reuse,
 * a running transaction and a forced end; the other follows a lock timeout and cursors across the
 * ends of their transactions.
 */
#include "core/ProjectWrite.h"
#include "platform/Engine.h"
#include "platform/pg/PgConnection.h"
#include "store/CustomErrorQueries.h"
#include "support/ServerTest.h"
#include "support/StoreRows.h"

#include <QTest>

namespace tw::test {
namespace {

class HeldConnectionTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        makeServerStore();
    }
    /// A value of the server session db's statements run in, read outside any transaction.
    static QString asked(engine::Database& db, const char* sql) {
        // Takes the first cell of the first row, so sql must yield a row; callers cast to text
        // because the answer is compared as text.
        return db.OpenRecordset(engine::Query::readOnly(QString::fromLatin1(sql))).value(0, 0).toText();
    }
    static QString backendOf(engine::Database& db) { return asked(db, "SELECT pg_backend_pid()::text AS pid"); }
};

TEST_F(HeldConnectionTest, AWorkspaceKeepsOneConnectionUntilItIsBusyOrDropped) {
    engine::DBEngine engine;
    engine::Workspace& ws = engine.Workspaces(0);
    engine::Database first = ws.OpenDatabase(database());
    const QString held = backendOf(first);
    {
        engine::Database again = ws.OpenDatabase(database());
        EXPECT_EQ(backendOf(again), held) << "a second command, the same connection";
        again.Close();
    }
    EXPECT_EQ(backendOf(first), held) << "Close lets go of a held connection without ending it";

    {
        // The transaction has to be open before the next OpenDatabase, since it is what makes the
        // held connection busy.
        engine::Transaction running(first);
        engine::Database meanwhile = ws.OpenDatabase(database());
        EXPECT_NE(backendOf(meanwhile), held) << "a transaction's connection is never shared";
    }

    const engine::pg::PgConnection admin = connect();
    // Ended from a connection outside the workspace, so that the workspace has no part in the loss
    // and finds out at its next use.
    admin.exec(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {Variant(held)});
    // pg_terminate_backend only signals the process and returns, so the test polls until the pid
    // has left pg_stat_activity, for at most ten seconds; going on sooner could still meet the old
    // session.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return admin.exec(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = $1::int"), {Variant(held)})
                       .rowCount() == 0;
        },
        10000));
    engine::Database after = ws.OpenDatabase(database());
    EXPECT_NE(backendOf(after), held) << "a connection the server ended is made afresh, with no failure";
}

// A pooler hands a session to another client between transactions: nothing the program sets or
// opens may outlive the transaction it was made in.
TEST_F(HeldConnectionTest, NoSettingOrCursorOutlivesItsTransaction) {
    engine::DBEngine engine;
    engine::Database db = engine.Workspaces(0).OpenDatabase(database());
    {
        ProjectWrite write(db, Variant(QStringLiteral("Billing")));
        EXPECT_EQ(asked(db, "SELECT current_setting('lock_timeout') AS t"), QStringLiteral("5s"))
            << "every wait for a lock ends as the file's busy timeout does";
        // More rows than a cursor fetches at once.
        for (int number = 32767; number > 31500; --number) {
            write.add(sampleRecord(QStringLiteral("Billing"), number, QStringLiteral("Proc%1").arg(number)), number);
        }
        write.commit();
    }
    {
        engine::Cursor rows = db.openCursor(queries::projectRows(Variant(QStringLiteral("Billing"))));
        EXPECT_TRUE(db.inTransaction()) << "a cursor lives in a transaction";
        int read = 0;
        while (rows.next()) {
            ++read;
        }
        // The loop above adds 32767 down to 31501, both included: 32767 - 31500 = 1267 rows.
        EXPECT_EQ(read, 1267);
        EXPECT_FALSE(db.inTransaction()) << "and ends it with its last chunk";
    }
    {
        // Of the rows stored above, only 32766 and 32767 exceed 32765, so the result is two rows
        // and needs no second fetch.
        engine::Cursor few = db.openCursor(
            engine::Query::readOnly(QStringLiteral("SELECT [CustErrNum] FROM [Custom Error Numbers] WHERE "
                                                   "[CustErrNum] > ?1"),
                                    {Variant(32765)}));
        EXPECT_FALSE(db.inTransaction()) << "rows read whole at once end their transaction at once";
        EXPECT_TRUE(few.next());
    }
    // A statement's own unnamed portal can appear in pg_cursors while it runs, so only named
    // cursors are counted.
    EXPECT_EQ(asked(db, "SELECT count(*)::text AS n FROM pg_cursors WHERE name <> ''"), QStringLiteral("0"));
}

} // namespace
} // namespace tw::test
