/*
 * Checks compacting a server store while other clients are connected: it rewrites the index and
 * vacuums the table without losing rows, gives up when a table stays locked, and names the table
 * when the store is absent. Rows are written over one connection and compacting runs on another,
 * so the two can get in each other's way. What remains is then read through the engine layer, as
 * the program would read it.
 */
#include "platform/Engine.h"
#include "platform/pg/PgMaintenance.h"
#include "store/CustomErrorQueries.h"
#include "support/ServerTest.h"

namespace tw::test {
namespace {

class ServerMaintenanceTest : public ServerTest {
protected:
    Variant lowestNumber(const Variant& project) const {
        // Opens the database anew for each call, so it sees only what other connections have
        // committed.
        engine::Database db = engine::Database::open(database());
        return db.OpenRecordset(queries::lowestNumber(project)).value(0, 0);
    }
};

TEST_F(ServerMaintenanceTest, CompactsInPlaceWhileAnotherClientIsConnected) {
    makeServerStore();
    const engine::pg::PgConnection other = connect();
    // For n from 0 to 999, n % 10 picks P0 to P9 and n / 10 is a whole number from 0 to 99, so
    // each project holds 32767 down to 32668.
    other.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\") "
                              "SELECT 'P' || (n % 10), 32767 - n / 10 FROM generate_series(0, 999) n"));
    // Leaves the 100 rows of P3 and 900 dead ones for the vacuum.
    other.exec(QStringLiteral("DELETE FROM \"Custom Error Numbers\" WHERE \"Project\" <> 'P3'"));
    const engine::pg::PgConnection conn = connect();
    // REINDEX writes the index anew, into a file of its own.
    const QString indexFile = QStringLiteral("SELECT pg_relation_filenode('\"Project and number\"')");
    const Variant before = conn.exec(indexFile).value(0, 0);
    compactServerStore(conn);
    EXPECT_NE(conn.exec(indexFile).value(0, 0), before);
    // last_vacuum records manual runs only; autovacuum has a column of its own and cannot make
    // this pass.
    EXPECT_EQ(conn.exec(QStringLiteral("SELECT last_vacuum IS NOT NULL FROM pg_stat_user_tables WHERE relname = $1"),
                        {Variant(QStringLiteral("Custom Error Numbers"))})
                  .value(0, 0),
              Variant(QStringLiteral("t")));
    // n = 993 gives P3 the number 32767 - 99 = 32668; asking for "p3" also shows that case does
    // not matter.
    EXPECT_EQ(lowestNumber(Variant("p3")), Variant(32767 - 99)) << "the rows stay";
}

TEST_F(ServerMaintenanceTest, AClientThatHoldsATableBeyondTheWaitMakesItFailAsBusyAndKeepsItsWork) {
    makeServerStore();
    const engine::pg::PgConnection holder = connect();
    holder.exec(QStringLiteral("BEGIN"));
    // Left uncommitted, the INSERT keeps its lock on the table, which conflicts with the locks of
    // VACUUM and REINDEX.
    holder.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\") VALUES ('P', 1)"));
    const engine::pg::PgConnection conn = connect();
    // A wait of 200 milliseconds keeps the test short, as the holder does not let go until after
    // the failure.
    const QString message = failureOf([&] { compactServerStore(conn, std::chrono::milliseconds(200)); });
    EXPECT_EQ(message,
              QStringLiteral("The store '%1' is in use by another program; try again in a moment.").arg(conn.shown()));
    holder.exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(lowestNumber(Variant("p")), Variant(1)) << "the other client's row stays";
    // With the holder's transaction over, the same connection must be able to compact; a failure
    // thrown here fails the test.
    compactServerStore(conn);
}

TEST_F(ServerMaintenanceTest, ADatabaseWithoutTheStoreFailsNamingTheTable) {
    // makeServerStore is not called in this test, so the database has no store tables.
    const engine::pg::PgConnection conn = connect();
    const QString message = failureOf([&] { compactServerStore(conn); });
    EXPECT_EQ(message, QStringLiteral("The store '%1' has no table 'Custom Error Numbers'.").arg(conn.shown()));
}

} // namespace
} // namespace tw::test
