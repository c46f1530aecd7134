/*
 * Exercises the PostgreSQL driver directly, without the engine layer: values bound to statements,
 * the wording of failures, transactions, lock waits and the project lock. The tests get
 * connections from the fixture, run SQL on them, and use failureOf to turn an expected failure
 * into its message. PgTransaction is the thread through the later tests: it ends with its scope,
 * and its work stays only after a commit that succeeds. Statements sent ahead travel with the next
 * one executed, so their effects and failures show up there.
 */
#include "platform/Failure.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgTransaction.h"
#include "support/ServerTest.h"

namespace tw::test {
namespace {

using engine::pg::lockProjectName;
using engine::pg::PgConnection;
using engine::pg::PgResult;
using engine::pg::PgTransaction;

class PgDriverTest : public ServerTest {};

TEST_F(PgDriverTest, BoundValuesComeBackAsTheyWent) {
    const PgConnection conn = connect();
    // The values cover a negative number, the largest int4, quotes with SQL inside, text beyond
    // ASCII, empty text and null.
    const std::vector<Variant> values{Variant(std::int64_t{-32768}),
                                      Variant(std::int64_t{2147483647}),
                                      Variant(QStringLiteral("O'Brien \"quoted\"; DROP TABLE x; --")),
                                      Variant(QString::fromUtf8("Émile ß ✓")),
                                      Variant(QString()),
                                      Variant::null()};
    // The casts give the parameters their types. Columns 0 and 1 come back as bigint and int4, yet
    // both must equal a Variant made from std::int64_t.
    const PgResult r =
        conn.exec(QStringLiteral("SELECT $1::bigint, $2::int4, $3::text, $4::text, $5::text, $6::text"), values);
    ASSERT_EQ(r.rowCount(), 1);
    for (int c = 0; c < static_cast<int>(values.size()); ++c) {
        EXPECT_EQ(r.value(0, c), values[static_cast<std::size_t>(c)]) << "column " << c;
    }
    EXPECT_TRUE(r.value(0, 4).isText()) << "the empty text must stay apart from null";
}

TEST_F(PgDriverTest, AValueIsNeverReadAsPartOfTheStatement) {
    const PgConnection conn = connect();
    conn.exec(QStringLiteral("CREATE TABLE t (v text)"));
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    // The text is bound to $1 and travels apart from the statement. Pasted into the SQL instead,
    // its quote would close the literal and DROP TABLE would run, and the SELECT below would then
    // find no table.
    conn.exec(QStringLiteral("INSERT INTO t (v) VALUES ($1)"), {Variant(hostile)});
    const PgResult r = conn.exec(QStringLiteral("SELECT v FROM t"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0), Variant(hostile));
}

TEST_F(PgDriverTest, AServerThatCannotBeReachedIsNamedWithoutItsPassword) {
    // libpq takes a host that starts with a slash as a directory of Unix sockets, so a path below
    // the test's directory needs no network to fail.
    const QString address = QStringLiteral("host=%1/no-server user=ann password=s3cr3t dbname=team").arg(dir());
    const QString message = failureOf([&] { PgConnection::open(address); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("The server store '"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("could not be reached"))) << message.toStdString();
    // The address stays recognisable by its database name; only the password has to be left out.
    EXPECT_TRUE(message.contains(QStringLiteral("dbname=team"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("s3cr3t"))) << message.toStdString();
}

TEST_F(PgDriverTest, AMissingDatabaseIsSaidInASentenceOfOurs) {
    const QString message =
        failureOf([&] { PgConnection::open(addressOfDatabase(testServerAddress(), QStringLiteral("nowhere"))); });
    EXPECT_TRUE(message.contains(QStringLiteral("database \"nowhere\" does not exist"))) << message.toStdString();
    // The server labels this error with the severity FATAL; its sentence is kept, the label is
    // not.
    EXPECT_FALSE(message.contains(QStringLiteral("FATAL"))) << message.toStdString();
}

struct FailureCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores,
    // and must differ from case to case.
    const char* name;
    const char* sql;
    // The whole message, with %1 where the connection's shown address belongs.
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent look-up and prints the statement for a
// case, not the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.sql;
}

// Mixes in WithParamInterface rather than TestWithParam, because the fixture already derives from
// testing::Test and a second such base would be ambiguous.
class PgFailureTest : public PgDriverTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PgFailureTest, SaysWhatWentWrongInWords) {
    const PgConnection conn = connect();
    // One table serves the cases: N takes only values below 10 and K no duplicates. For a broken
    // check PostgreSQL reports the constraint's name, here "N range", and not a column, while the
    // expected message speaks of field 'N'.
    conn.exec(QStringLiteral("CREATE TABLE \"T\" (\"N\" bigint CONSTRAINT \"N range\" CHECK (\"N\" < 10), "
                             "\"K\" int UNIQUE)"));
    const QString message = failureOf([&] { conn.exec(QString::fromUtf8(GetParam().sql)); });
    // Only the NoTable text has a %1 to fill; QString::arg leaves the other texts as they are.
    EXPECT_EQ(message.toStdString(), QString::fromUtf8(GetParam().expected).arg(conn.shown()).toStdString());
}

// In the case Twice the two rows of a single INSERT collide with each other, so no earlier row is
// needed.
INSTANTIATE_TEST_SUITE_P(
    Statements, PgFailureTest,
    ::testing::Values(FailureCase{"NoTable", "SELECT * FROM \"Missing\"", "The store '%1' has no table 'Missing'."},
                      FailureCase{"NoField", "SELECT \"Nope\" FROM \"T\"",
                                  "Item not found in this collection: there is no field named 'Nope'."},
                      FailureCase{"OutOfRange", "INSERT INTO \"T\" (\"N\") VALUES (11)",
                                  "A value for field 'N' is outside the range the store allows."},
                      FailureCase{"Twice", "INSERT INTO \"T\" (\"K\") VALUES (1), (1)",
                                  "Another row of the project already holds that error number."},
                      FailureCase{"Other", "SELECT 1/0", "The database engine reported: division by zero."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PgDriverTest, ATransactionNotCommittedLeavesNothing) {
    const PgConnection conn = connect();
    conn.exec(QStringLiteral("CREATE TABLE t (v int)"));
    {
        // Leaves its scope without commit, so the destructor rolls back and row 1 is gone; the
        // second block commits row 2, the one row read at the end.
        PgTransaction transaction(conn);
        conn.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        EXPECT_TRUE(conn.inTransaction());
    }
    EXPECT_FALSE(conn.inTransaction());
    {
        PgTransaction transaction(conn);
        conn.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        transaction.commit();
    }
    const PgResult r = conn.exec(QStringLiteral("SELECT v FROM t"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0), Variant(2));
}

// A pooler hands a session to another client between transactions: the bound on lock waits is
// each transaction's own, and nothing the program sets stays with the session.
TEST_F(PgDriverTest, TheLockWaitIsBoundedPerTransactionAndLeavesTheSessionAsItWas) {
    const PgConnection conn = connect();
    // Goes through exec, which opens no transaction of its own, so outside a PgTransaction it
    // shows the session's setting; 0 means no limit.
    const auto shown = [&] { return conn.exec(QStringLiteral("SHOW lock_timeout")).value(0, 0).toText(); };
    EXPECT_EQ(shown(), QStringLiteral("0")) << "opened";
    // Unlike exec, run wraps the statement in a transaction, and the statement sees that
    // transaction's limit of five seconds.
    EXPECT_EQ(conn.run(QStringLiteral("SELECT current_setting('lock_timeout')")).value(0, 0).toText(),
              QStringLiteral("5s"))
        << "a statement run alone has a transaction of its own";
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(shown(), QStringLiteral("0"));
    {
        PgTransaction transaction(conn);
        // Only queues the lock; the SHOW in the next line carries it to the server.
        lockProjectNameAhead(conn, QStringLiteral("billing"));
        EXPECT_EQ(shown(), QStringLiteral("5s"));
        transaction.commit();
    }
    EXPECT_EQ(shown(), QStringLiteral("0")) << "committed";
    // The second argument, true, makes current_setting answer null for a setting the session never
    // had, where it would otherwise fail.
    EXPECT_EQ(conn.exec(QStringLiteral("SELECT current_setting('trapwise.project_key', true)")).value(0, 0).toText(),
              QString());
}

TEST_F(PgDriverTest, AStatementSentAheadFailsWithTheNextOneAndTheTransactionRollsBack) {
    const PgConnection conn = connect();
    conn.exec(QStringLiteral("CREATE TABLE t (v int)"));
    {
        PgTransaction transaction(conn);
        // Neither call reports a failure here. The missing function comes to light in the exec
        // below, although that INSERT is itself valid.
        conn.sendAhead(QStringLiteral("INSERT INTO t VALUES ($1)"), {Variant(1)});
        conn.sendAhead(QStringLiteral("SELECT no_such_function()"));
        EXPECT_TRUE(failureOf([&] {
                        conn.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
                    }).contains(QStringLiteral("no_such_function")));
    }
    EXPECT_FALSE(conn.inTransaction());
    // Row 1 was sent ahead before the failing statement and goes with it, and row 2 is never
    // stored, so the table is empty.
    EXPECT_EQ(conn.exec(QStringLiteral("SELECT v FROM t")).rowCount(), 0);
    {
        // No exec follows in this scope, so the queued lock request has nothing to travel with.
        PgTransaction unsent(conn);
        lockProjectNameAhead(conn, QStringLiteral("billing"));
    }
    EXPECT_FALSE(conn.inTransaction()) << "a transaction that sent nothing ends without a word to the server";
}

TEST_F(PgDriverTest, ATransactionWhoseStatementFailedIsNeverReportedCommitted) {
    const PgConnection conn = connect();
    conn.exec(QStringLiteral("CREATE TABLE t (v int)"));
    {
        PgTransaction transaction(conn);
        conn.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        // Any failure will do here, as the wording of this one is covered by the case Other above.
        EXPECT_NE(failureOf([&] { conn.exec(QStringLiteral("SELECT 1/0")); }).toStdString(), "<no failure>");
        // PostgreSQL answers COMMIT in a failed transaction with a rollback and raises no error,
        // so commit has to notice this itself; otherwise the caller would believe row 1 was
        // stored.
        EXPECT_EQ(failureOf([&] { transaction.commit(); }).toStdString(),
                  "The transaction was rolled back, not committed: one of its statements had failed, and nothing of "
                  "it was stored.");
    }
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(conn.exec(QStringLiteral("SELECT v FROM t")).rowCount(), 0);
}

TEST_F(PgDriverTest, ASecondTransactionOnOneConnectionIsRefused) {
    const PgConnection conn = connect();
    PgTransaction first(conn);
    // The constructor of second throws, so its destructor never runs and cannot roll back the
    // transaction of first.
    EXPECT_EQ(failureOf([&] { PgTransaction second(conn); }).toStdString(),
              "A transaction is already running on this database.");
    EXPECT_TRUE(conn.inTransaction()) << "the refusal must not end the first";
}

/// Whether another connection could take the lock of project now, without waiting.
bool lockFree(const PgConnection& other, const QString& project) {
    // A transaction-level advisory lock lasts until its transaction ends. The probe's rollback on
    // return gives back a lock it managed to take, so one probe does not disturb the next.
    PgTransaction probe(other);
    // The try form answers at once instead of waiting. Its two keys have to be the ones
    // lockProjectName uses, or the probe would look at another lock.
    const PgResult r = other.exec(QStringLiteral("SELECT pg_try_advisory_xact_lock($1::int4, hashtext($2::text))"),
                                  {Variant(0x54575053), Variant(project)});
    // A boolean arrives from the driver as the text "t" or "f".
    return r.value(0, 0) == Variant(QStringLiteral("t"));
}

TEST_F(PgDriverTest, AProjectLockHoldsItsKeyAsGivenUntilTheTransactionEnds) {
    const PgConnection conn = connect();
    // A second session is needed because advisory locks are re-entrant: the session that holds one
    // would be granted it again.
    const PgConnection other = connect();
    {
        // The key is the caller's folding; the server folds nothing of its own, "ß" included.
        PgTransaction transaction(conn);
        // The lock is taken for exactly this spelling, so the capitalised and the "SS" forms below
        // count as other projects and stay free.
        lockProjectName(transaction.connection(), QString::fromUtf8("straße"));
        EXPECT_FALSE(lockFree(other, QString::fromUtf8("straße")));
        EXPECT_TRUE(lockFree(other, QString::fromUtf8("STRASSE")));
        EXPECT_TRUE(lockFree(other, QString::fromUtf8("Straße")));
    }
    EXPECT_TRUE(lockFree(other, QString::fromUtf8("straße"))) << "a rolled-back transaction must let the lock go";
}

} // namespace
} // namespace tw::test
