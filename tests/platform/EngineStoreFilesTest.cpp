// Stores as they are found in the wild: written by other tools, in other journal modes, on
// read-only folders, changed by other programs between a read and a write.
#include "platform/Engine.h"
#include "platform/Failure.h"
#include "store/Schema.h"
#include "support/StoreHolder.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <memory>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace tw::engine {
namespace {

using test::failureOf;

const QString kTable = QStringLiteral("Custom Error Numbers");

/// Runs statements on a file through a bare SQLite handle, as another tool would.
void rawExec(const QString& file, const char* sql) {
    // SQLite may hand back a handle even when the open fails, so the pointer starts as null and
    // the result code, not the pointer, decides whether to go on.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
    // Ownership starts here, so the handle is closed on every later way out, including the early
    // return of a failed ASSERT. The file is thus let go before the test opens it through the
    // engine.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    char* error = nullptr;
    const int rc = sqlite3_exec(db.get(), sql, nullptr, nullptr, &error);
    // The error text comes from SQLite's own allocator, so sqlite3_free must release it. The
    // message lives until the function returns, which keeps `error` readable in the assertion
    // below.
    const std::unique_ptr<char, decltype(&sqlite3_free)> message(error, &sqlite3_free);
    ASSERT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
}

class StoreFilesTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_store = makeStore();
    }
    // Counts over a connection of its own, so it sees what is committed in the file and not what
    // another connection still holds in an open transaction.
    long count() {
        Database db = Database::open(m_store);
        return db.OpenRecordset(kTable).RecordCount();
    }
    // Writes on the caller's connection, so a lock or transaction there decides the outcome.
    // Project is fixed to 'Demo'; only the number varies.
    void insert(Database& db, int number) {
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES ('Demo', ?1)"),
                   {Variant(number)});
    }
    QString inUse() const {
        return QStringLiteral("The store '%1' is in use by another program; try again in a moment.").arg(m_store);
    }

    QString m_store;
};

struct HostileCase {
    const char* name;
    const char* schema; // made in an empty file
    const char* reason; // after "The file '…' is not a Trapwise store: "
};

// GoogleTest finds this function by argument type and prints the case's name in a failure instead
// of its raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileStoreTest : public StoreFilesTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileStoreTest, IsRefusedAtOpenNamingTheFileAndWhatIsWrong) {
    const QString file = path(QStringLiteral("Hostile.mdb"));
    // SQLite creates the missing file here, so the engine meets a real database file whose tables
    // alone are wrong.
    rawExec(file, GetParam().schema);

    EXPECT_EQ(
        failureOf([&] { Database::open(file); }),
        QStringLiteral("The file '%1' is not a Trapwise store: %2.").arg(file, QString::fromUtf8(GetParam().reason)));
    // Compacting must refuse the same file in the same words, so a store of the wrong shape is
    // turned away by this path too.
    DBEngine engine;
    EXPECT_EQ(
        failureOf([&] { engine.CompactInPlace(file, path(QStringLiteral("Tempowin.mdb"))); }),
        QStringLiteral("The file '%1' is not a Trapwise store: %2.").arg(file, QString::fromUtf8(GetParam().reason)));
}

// Each shape is right up to the point its reason names, so one check at a time is tried.
// MissingField has the first two fields, and the complaint is about the next, CustErrNum.
// NoCodesTable has the whole first table, so the check reaches the second. CodesAsView spells its
// view in lower case and is still recognised. NoTables sets user_version so that SQLite writes a
// database header and the file does not stay empty.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HostileStoreTest,
    ::testing::Values(
        // A view that never ends and sorts into temporary files, were it ever read.
        HostileCase{"EndlessView",
                    "CREATE VIEW [Custom Error Numbers] AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                    "FROM n) SELECT i AS Project FROM n ORDER BY random();"
                    "CREATE TABLE [VB Error Codes] ([VBErrorCode] INTEGER, [VBErrorText] TEXT);",
                    "'Custom Error Numbers' is a view, not a table"},
        HostileCase{"CodesAsView",
                    "CREATE TABLE [Custom Error Numbers] ([Project], [CustFunctionName], [CustErrNum], "
                    "[CustErrStmt], [CustErrHandler], [CustErrMB1], [CustErrMB2], [CustErrMB3], [MB21], "
                    "[MB22], [MB23], [MB24], [CustErrEDS], [CustErrEF]);"
                    "CREATE VIEW [vb error codes] AS SELECT 1 AS VBErrorCode, 'x' AS VBErrorText;",
                    "'VB Error Codes' is a view, not a table"},
        HostileCase{"NoTables", "PRAGMA user_version = 1;", "it has no table 'Custom Error Numbers'"},
        HostileCase{"MissingField",
                    "CREATE TABLE [Custom Error Numbers] ([Project], [CustFunctionName]);"
                    "CREATE TABLE [VB Error Codes] ([VBErrorCode] INTEGER, [VBErrorText] TEXT);",
                    "the table 'Custom Error Numbers' has no field 'CustErrNum'"},
        HostileCase{"NoCodesTable",
                    "CREATE TABLE [Custom Error Numbers] ([Project], [CustFunctionName], [CustErrNum], "
                    "[CustErrStmt], [CustErrHandler], [CustErrMB1], [CustErrMB2], [CustErrMB3], [MB21], "
                    "[MB22], [MB23], [MB24], [CustErrEDS], [CustErrEF]);",
                    "it has no table 'VB Error Codes'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFilesTest, AStoreMadeByAnotherToolWithTheSameFieldsOpens) {
    const QString file = path(QStringLiteral("Plain.mdb"));
    // Names differ in case from the engine's own, the fields of the first table have no declared
    // types and there is an extra field, Note. None of this may make the store unfit.
    rawExec(file, "CREATE TABLE [custom error numbers] ([project], [custfunctionname], [custerrnum], [custerrstmt], "
                  "[custerrhandler], [custerrmb1], [custerrmb2], [custerrmb3], [mb21], [mb22], [mb23], [mb24], "
                  "[custerreds], [custerref], [Note]);"
                  "CREATE TABLE [VB Error Codes] ([VBErrorCode] INTEGER, [VBErrorText] TEXT);");
    // failureOf gives this text when the action throws nothing.
    EXPECT_EQ(failureOf([&] { Database::open(file); }), QStringLiteral("<no failure>"));
}

TEST_F(StoreFilesTest, AStoreInWalModeOpensKeepsItsModeAndTakesWrites) {
    // WAL mode is recorded in the file itself, so it outlasts the connection that rawExec closes
    // and the engine finds it at open.
    rawExec(m_store, "PRAGMA journal_mode=WAL;");

    Database db = Database::open(m_store);
    insert(db, 1);
    // Asks the engine's own connection after its write, which shows that neither opening nor
    // inserting switched the mode back.
    Recordset mode = db.OpenRecordset(Query::readOnly(QStringLiteral("PRAGMA journal_mode")));
    EXPECT_EQ(mode.value(0, 0), Variant("wal"));
    EXPECT_EQ(count(), 1);
}

TEST_F(StoreFilesTest, AConnectionWaitsForABusyStoreRatherThanFailingAtOnce) {
    Database db = Database::open(m_store);
    // The timeout belongs to a connection, not to the file, so it has to be asked of the one the
    // engine opened. The value is in milliseconds: at least one second of waiting.
    Recordset timeout = db.OpenRecordset(Query::readOnly(QStringLiteral("PRAGMA busy_timeout")));
    EXPECT_GE(timeout.value(0, 0).toInteger(), 1000);
}

TEST_F(StoreFilesTest, AWriteWhileAnotherProgramWritesFailsAsInUseAndLaterSucceeds) {
    // The other writer is a separate program driven by one request and one answer at a time, so
    // each step is known to be done before the next begins.
    test::StoreHolder other(QStringLiteral(TRAPWISE_HOLD_STORE_EXE), m_store);
    ASSERT_EQ(other.greeting(), QStringLiteral("ready"));
    ASSERT_EQ(other.ask(QStringLiteral("begin")), QStringLiteral("ok"));
    // The insert inside the open transaction takes SQLite's write lock, which is held until the
    // commit below.
    ASSERT_EQ(other.ask(QStringLiteral("insert Other 5")), QStringLiteral("ok"));
    Database db = Database::open(m_store);

    // Opening succeeded despite the lock; only the write fails, once the connection's wait has run
    // out.
    EXPECT_EQ(failureOf([&] { insert(db, 1); }), inUse());

    ASSERT_EQ(other.ask(QStringLiteral("commit")), QStringLiteral("ok"));
    // The same connection repeats the same insert, so the earlier failure must have left it
    // usable. The count of 2 is this row plus the other program's row 5.
    insert(db, 1);
    EXPECT_EQ(count(), 2);
}

/// A store where only reading is allowed, tried by a program that file permissions apply to
/// (the test's own user, or nobody when the tests run as root).
class ReadOnlyStoreTest : public StoreFilesTest {
protected:
    void SetUp() override {
        StoreFilesTest::SetUp();
        // The reading program may run as another user, who needs permission to enter the test's
        // folder before reaching any store in it.
        ASSERT_EQ(::chmod(QFile::encodeName(dir()).constData(), 0755), 0);
    }
    void TearDown() override {
        // Nothing can be removed from a folder with mode 0555, so write permission is given back
        // before the base class tears down.
        for (const QString& folder : m_folders) {
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        }
        StoreFilesTest::TearDown();
    }
    /// A store with one row in a folder of its own, with the given permissions.
    QString storeIn(const QString& name, mode_t folderMode, mode_t fileMode) {
        const QString folder = path(name);
        QDir().mkpath(folder);
        const QString store = folder + QStringLiteral("/Tallowin.mdb");
        createStore(store);
        {
            // The row is written and the connection dropped in this block, while folder and file
            // are still writable. Permissions are narrowed only afterwards.
            Database db = Database::open(store);
            insert(db, 1);
        }
        m_folders << folder;
        // These are EXPECT and not ASSERT because the function returns a value, and a fatal
        // assertion needs a void function.
        EXPECT_EQ(::chmod(QFile::encodeName(store).constData(), fileMode), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);
        return store;
    }

    QStringList m_folders;
};

TEST_F(ReadOnlyStoreTest, AStoreInAReadOnlyFolderIsReadAndAWriteSaysWhy) {
    // The file itself is writable (0666) but its folder is not (0555). SQLite needs to create a
    // journal beside the file for a write, so the folder alone stands in the way.
    const QString store = storeIn(QStringLiteral("readonly"), 0555, 0666);
    test::StoreHolder reader(QStringLiteral(TRAPWISE_HOLD_STORE_EXE), store, {QStringLiteral("--unprivileged")});

    ASSERT_EQ(reader.greeting(), QStringLiteral("ready"));
    EXPECT_EQ(reader.ask(QStringLiteral("count")), QStringLiteral("1"));
    EXPECT_EQ(reader.ask(QStringLiteral("insert Demo 2")),
              QStringLiteral("error The store '%1' cannot be changed: its folder '%2' is read-only.")
                  .arg(store, path(QStringLiteral("readonly"))));
    // The refused insert stored nothing, and the connection still reads.
    EXPECT_EQ(reader.ask(QStringLiteral("count")), QStringLiteral("1"));
    EXPECT_TRUE(reader.release());
    // Looked at after the reader has let go: no journal or other side file may remain next to the
    // store.
    EXPECT_EQ(QDir(path(QStringLiteral("readonly"))).entryList(QDir::Files), QStringList{"Tallowin.mdb"});
}

TEST_F(ReadOnlyStoreTest, AReadOnlyStoreFileIsReadAndAWriteSaysWhy) {
    // The reverse of the test above: the folder takes new files (0777) but the store is read-only
    // (0444), so the message must blame the file and not the folder.
    const QString store = storeIn(QStringLiteral("shared"), 0777, 0444);
    test::StoreHolder reader(QStringLiteral(TRAPWISE_HOLD_STORE_EXE), store, {QStringLiteral("--unprivileged")});

    ASSERT_EQ(reader.greeting(), QStringLiteral("ready"));
    EXPECT_EQ(reader.ask(QStringLiteral("count")), QStringLiteral("1"));
    EXPECT_EQ(reader.ask(QStringLiteral("insert Demo 2")),
              QStringLiteral("error The store '%1' cannot be changed: the file is read-only.").arg(store));
    EXPECT_TRUE(reader.release());
}

} // namespace
} // namespace tw::engine
