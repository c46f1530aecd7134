/*
 * Tests CompactRepairDatabase on a store file and on a server database. The fixture holds what the
 * command works on: the store's state, three data sources, scripted message boxes and a recording
 * pointer. A test prepares the store, calls run, and then reads the boxes shown, the pointer
 * values, the rows and the folder. The server fixture reuses all this and only moves the store and
 * the sources to another address.
 */
#include "ui/CompactRepair.h"
#include "platform/pg/PgConnection.h"
#include "store/CustomErrorQueries.h"
#include "support/FakeSeams.h"
#include "support/StoreOfKind.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <optional>
#include <thread>

namespace tw::test {
namespace {

// Records each pointer value in order, so a test can check both that it changed and that it was
// set back.
class NoPointer : public MousePointer {
public:
    void setMousePointer(int value) override { values.push_back(value); }
    std::vector<int> values;
};

void insertRowThrough(engine::Database& db) {
    db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES ('Billing', 1)"));
}

class CompactRepairTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Only the path is set here; a test that needs the file calls makeStore, which creates it
        // under this same name.
        m_store.DatabasePath = path(QStringLiteral("Tallowin.mdb"));
        for (DataSource* d : {&m_d1, &m_d2, &m_d3}) {
            d->setDatabaseName(m_store.DatabasePath);
        }
        m_d1.setRecordSource(queries::projectRows(Variant(QStringLiteral("Billing"))));
        m_d2.setRecordSource(queries::distinctProjects());
        m_d3.setRecordSource(engine::Query::wholeTable(kVBErrorsTable));
    }
    void run() { CompactRepairDatabase(m_store, m_data, m_boxes, m_pointer); }
    // The texts of the boxes in the order shown; an empty list means the command reported nothing.
    QStringList failures() const {
        QStringList texts;
        for (const auto& b : m_boxes.shown) {
            texts << b.text;
        }
        return texts;
    }

    /// Points the store and the data sources at the store in use, as the window's load does.
    void useStore(const QString& address) {
        m_store.DatabasePath = address;
        for (DataSource* d : {&m_d1, &m_d2, &m_d3}) {
            d->setDatabaseName(address);
        }
    }

    StoreState m_store;
    DataSource m_d1{QStringLiteral("Data1")}, m_d2{QStringLiteral("Data2")}, m_d3{QStringLiteral("Data3")};
    // Declared after the three sources it is built from, because members are initialised in order
    // of declaration.
    DataSources m_data{m_d1, m_d2, m_d3};
    ScriptedBoxes m_boxes;
    NoPointer m_pointer;
};

TEST_F(CompactRepairTest, CompactsInPlaceWhileTheWindowsSourcesAreOpen) {
    makeStore();
    insertRows(m_store.DatabasePath, QStringLiteral("Billing"), {32767, 32766});
    for (DataSource* d : {&m_d1, &m_d2, &m_d3}) {
        // Opens all three sources first, so the command has to cope with the window's own
        // connections to the file.
        d->Refresh();
    }
    run();
    EXPECT_TRUE(m_boxes.shown.empty()) << failures().join(u'\n').toStdString();
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 2);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tallowin.old")))); // never made
    // Of the three sources only the project list is open again afterwards; the rows of a project
    // stay closed.
    EXPECT_TRUE(m_d2.isConnected());
    EXPECT_FALSE(m_d1.isConnected());
    // Exactly two changes: 11 at the start and 0 at the end.
    EXPECT_EQ(m_pointer.values, (std::vector<int>{11, 0}));
}

TEST_F(CompactRepairTest, ALeftoverCopyStopsItAndALeftoverBackupIsLeftAlone) {
    makeStore();
    insertRows(m_store.DatabasePath, QStringLiteral("Billing"), {32767});
    writeFile(path(QStringLiteral("Tempowin.mdb")), "left over");
    run();
    ASSERT_EQ(failures(), QStringList{QStringLiteral("Refer to Error number 32767 The file '%1' is left over from an "
                                                     "interrupted compact; it may be deleted, and the compact run "
                                                     "again.")
                                          .arg(path(QStringLiteral("Tempowin.mdb")))});
    // The leftover file may be someone's only copy, so its bytes must be unchanged after the
    // refusal.
    EXPECT_EQ(readFile(path(QStringLiteral("Tempowin.mdb"))), QByteArray("left over"));
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 1);

    // With the copy gone the same command succeeds, which shows that the copy alone stopped it and
    // that Tallowin.old does not.
    QFile::remove(path(QStringLiteral("Tempowin.mdb")));
    writeFile(path(QStringLiteral("Tallowin.old")), "old");
    // Otherwise the box of the first run would be counted against the second.
    m_boxes.shown.clear();
    run();
    EXPECT_EQ(failures(), QStringList());
    EXPECT_EQ(readFile(path(QStringLiteral("Tallowin.old"))), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 1);
}

TEST_F(CompactRepairTest, AFailedCompactIsOneFailureBoxAndThePointerComesBack) {
    makeStore();
    writeFile(path(QStringLiteral("Tempowin.mdb")), "left over");
    run();
    ASSERT_EQ(m_boxes.shown.size(), 1u) << failures().join(u'\n').toStdString();
    EXPECT_TRUE(m_boxes.shown[0].text.startsWith(QStringLiteral("Refer to Error number 32767 The file ")));
    EXPECT_EQ(m_boxes.shown[0].buttons, 0);
    EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("VB32Trapwise"));
    // The pointer is set back on the failing path as well.
    EXPECT_EQ(m_pointer.values, (std::vector<int>{11, 0}));
    EXPECT_TRUE(m_d2.isConnected()) << "the project list is set up again";
}

TEST_F(CompactRepairTest, AnIdleConnectionElsewhereIsNoHindranceButAnOpenTransactionIs) {
    makeStore();
    // Stays open through both runs: idle in the first, inside a transaction in the second.
    engine::Database other = engine::Database::open(m_store.DatabasePath);
    run();
    EXPECT_EQ(failures(), QStringList());

    {
        engine::Transaction writing(other);
        // The uncommitted insert keeps the store in use, so the command must give up with a
        // message and leave this work alone.
        insertRowThrough(other);
        run();
        EXPECT_EQ(failures(), QStringList{QStringLiteral("Refer to Error number 32767 The store '%1' is in use by "
                                                         "another program; try again in a moment.")
                                              .arg(m_store.DatabasePath)});
        writing.commit();
    }
    // The store began empty, so the single row is the one committed after the failed compact.
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 1);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));
    EXPECT_TRUE(m_d2.isConnected()); // set up again after the failure
}

TEST_F(CompactRepairTest, NoStoreFailsThenTheProjectListFailsToo) {
    // No makeStore here, so the path names a missing file. Compacting fails first, then setting up
    // the project list fails under its own number, giving two boxes.
    run();
    const QString missing = QStringLiteral("Could not find file '%1'. To make an empty store in that folder, run: "
                                           "trapwise-store create '%2'")
                                .arg(m_store.DatabasePath, dir());
    EXPECT_EQ(failures(), (QStringList{QStringLiteral("Refer to Error number 32767 ") + missing,
                                       QStringLiteral("Refer to Error number 32764 ") + missing}));
    // Neither attempt to open the store may create it.
    EXPECT_FALSE(QFile::exists(m_store.DatabasePath));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));
}

/// Whether some connection of the server's database waits for a lock another holds, asked until it
/// does, within a generous bound.
bool someoneWaits(const engine::pg::PgConnection& conn) {
    for (int asked = 0; asked < 20000; ++asked) {
        // Looks only at the current database, since others on the same server may have waits of
        // their own. The bound is a number of queries, not a time: there is no pause between them.
        if (conn.exec(QStringLiteral("SELECT 1 FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                     "WHERE NOT l.granted AND a.datname = current_database()"))
                .rowCount() > 0) {
            return true;
        }
    }
    return false;
}

/// A store on the test server, the one SetDatabasePaths finds again after the command.
class ServerCompactRepairTest : public CompactRepairTest {
protected:
    void SetUp() override {
        CompactRepairTest::SetUp();
        // Must follow the base SetUp, which clears the store variable; made earlier, this store's
        // address would be wiped and the command could not find the server again.
        m_server.emplace(StoreKind::Server, dir());
        useStore(m_server->address());
    }
    void TearDown() override {
        // Closes the sources before their database is dropped with FORCE, which would cut their
        // connections.
        for (DataSource* d : {&m_d1, &m_d2, &m_d3}) {
            d->closeDatabase();
        }
        // Goes before the base TearDown, so that the store variable is restored in reverse order
        // of the changes to it.
        m_server.reset();
        CompactRepairTest::TearDown();
    }
    engine::pg::PgConnection connect() const { return engine::pg::PgConnection::open(m_server->address()); }
    /// The file the server keeps the index of project and number in: REINDEX writes a new one.
    Variant indexFile() const {
        return connect().exec(QStringLiteral("SELECT pg_relation_filenode('\"Project and number\"')")).value(0, 0);
    }
    int vacuumedTables() const {
        // PostgreSQL sets last_vacuum for a plain manual VACUUM, not for autovacuum or VACUUM
        // FULL. It is null in a fresh database, so 2 means that the command vacuumed both tables.
        return static_cast<int>(
            connect()
                .exec(QStringLiteral("SELECT count(*) FROM pg_stat_user_tables WHERE last_vacuum IS NOT NULL "
                                     "AND relname IN ($1, $2)"),
                      {Variant(kCustomErrorsTable), Variant(kVBErrorsTable)})
                .value(0, 0)
                .toInteger());
    }
    QStringList filesInFolder() const {
        return QDir(dir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::optional<StoreOfKind> m_server;
};

TEST_F(ServerCompactRepairTest, VacuumsAndReindexesInPlaceWithAnotherClientConnected) {
    insertRows(m_store.DatabasePath, QStringLiteral("Billing"), {32767, 32766});
    for (DataSource* d : {&m_d1, &m_d2, &m_d3}) {
        d->Refresh();
    }
    // An idle client that is connected before the command and must still be usable after it.
    engine::Database other = engine::Database::open(m_store.DatabasePath);
    // A copy left over beside the window by a file store's compact is no business of the server's.
    writeFile(path(QStringLiteral("Tempowin.mdb")), "left over");
    // Taken before the run, as only a change of this number shows that the index was rebuilt.
    const Variant before = indexFile();

    run();

    EXPECT_EQ(failures(), QStringList());
    EXPECT_NE(indexFile(), before) << "the index was rebuilt";
    EXPECT_EQ(vacuumedTables(), 2);
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 2);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("Tempowin.mdb")}) << "no file is made or renamed";
    EXPECT_EQ(readFile(path(QStringLiteral("Tempowin.mdb"))), QByteArray("left over"));
    EXPECT_EQ(m_pointer.values, (std::vector<int>{11, 0}));
    // The paths and the project list are set up again, on the same store.
    EXPECT_EQ(m_store.DatabasePath, m_server->address());
    EXPECT_TRUE(m_d2.isConnected());
    ASSERT_NE(m_d2.Recordset(), nullptr);
    // Both rows belong to Billing, so the list of distinct projects has one entry.
    EXPECT_EQ(m_d2.Recordset()->rowCount(), 1);
    EXPECT_FALSE(m_d1.isConnected());
    EXPECT_FALSE(m_d3.isConnected());
    EXPECT_EQ(other.OpenRecordset(kCustomErrorsTable).RecordCount(), 2) << "the other client carries on";
}

TEST_F(ServerCompactRepairTest, AClientInsideATransactionIsWaitedForAndItsWorkKept) {
    insertRows(m_store.DatabasePath, QStringLiteral("Billing"), {32767});
    const engine::pg::PgConnection holder = connect();
    holder.exec(QStringLiteral("BEGIN"));
    // Until it commits, this insert holds a lock on the table that REINDEX has to wait for, unlike
    // a plain VACUUM.
    holder.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\") VALUES ($1, $2)"),
                {Variant(QStringLiteral("Billing")), Variant(32766)});
    std::atomic<bool> waited = false;
    {
        // The other client ends its transaction once the command waits for it.
        const std::jthread other([&] {
            // Watches over a connection of its own, because holder is busy with the open
            // transaction. If no wait is seen within the bound, the commit still follows, so run
            // cannot hang and the check on waited fails instead.
            waited = someoneWaits(connect());
            holder.exec(QStringLiteral("COMMIT"));
        });
        // Blocks in this thread until the other one commits; the jthread is joined at the end of
        // the block, so waited is final when it is read.
        run();
    }
    EXPECT_TRUE(waited) << "the command had to wait for the open transaction";
    EXPECT_EQ(failures(), QStringList());
    // One row was seeded and one came from the transaction that the command waited for.
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 2);
    EXPECT_EQ(vacuumedTables(), 2);
    EXPECT_TRUE(m_d2.isConnected());
}

TEST_F(ServerCompactRepairTest, ADatabaseWithoutTheTablesFailsAndTheListFailsToo) {
    // Dropped first, so that the next store saves the variable as it was before either of them;
    // the reset in TearDown then has nothing to do.
    m_server.reset();
    // An empty database of the test server, named by the same setting.
    StoreOfKind empty(StoreKind::Server, dir());
    // Leaves a database that can be reached but lacks both tables, so the failure comes from the
    // missing table and not from connecting.
    engine::pg::PgConnection::open(empty.address())
        .exec(QStringLiteral("DROP TABLE \"Custom Error Numbers\", \"VB Error Codes\""));
    useStore(empty.address());
    run();
    const QStringList shown = failures();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Refer to Error number 32767 "))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("no table 'Custom Error Numbers'"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Refer to Error number 32764 "))) << shown[1].toStdString();
    EXPECT_EQ(m_pointer.values, (std::vector<int>{11, 0}));
    EXPECT_TRUE(filesInFolder().isEmpty());
    // The local store goes at the end of this test, before TearDown runs, so the sources have to
    // be closed here.
    for (DataSource* d : {&m_d1, &m_d2, &m_d3}) {
        d->closeDatabase();
    }
}

} // namespace
} // namespace tw::test
