/*
 * Compacts a store file in place through CompactRepairDatabase and checks the file, the files
 * beside it and the window's data sources afterwards. The fixture stands in for the window: three
 * data sources, message boxes that record their texts and a pointer that records its values.
 * Failures arrive as box texts and not as exceptions, so each test calls run() and then reads
 * failures().
 */
#include "store/CompactRepair.h"
#include "store/CustomErrorQueries.h"
#include "support/FakeSeams.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"

#include <QFile>

namespace tw::test {
namespace {

class NoPointer : public MousePointer {
public:
    void setMousePointer(int value) override { values.push_back(value); }
    // Kept in the order they were set, so a test can check that the pointer is put back at the
    // end.
    std::vector<int> values;
};

void insertRowThrough(engine::Database& db) {
    // Goes through the caller's connection, so that the row belongs to the transaction open on it.
    db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES ('Billing', 1)"));
}

class CompactRepairTest : public TempDirTest {
protected:
    // Sets the paths and queries but makes no store; each test that needs one calls makeStore()
    // itself, and the last test relies on there being none.
    void SetUp() override {
        TempDirTest::SetUp();
        m_store.DatabasePath = path(QStringLiteral("Tallowin.mdb"));
        for (DataSource* d : {&m_d1, &m_d2, &m_d3}) {
            d->setDatabaseName(m_store.DatabasePath);
        }
        m_d1.setRecordSource(queries::projectRows(Variant(QStringLiteral("Billing"))));
        m_d2.setRecordSource(queries::distinctProjects());
        m_d3.setRecordSource(engine::Query::wholeTable(kVBErrorsTable));
    }
    void run() { CompactRepairDatabase(m_store, m_data, m_boxes, m_pointer); }
    QStringList failures() const {
        QStringList texts;
        for (const auto& b : m_boxes.shown) {
            texts << b.text;
        }
        return texts;
    }

    StoreState m_store;
    DataSource m_d1{QStringLiteral("Data1")}, m_d2{QStringLiteral("Data2")}, m_d3{QStringLiteral("Data3")};
    // Built from the three sources, so it has to be declared after them: members are initialised
    // in the order of declaration.
    DataSources m_data{m_d1, m_d2, m_d3};
    ScriptedBoxes m_boxes;
    NoPointer m_pointer;
};

TEST_F(CompactRepairTest, CompactsInPlaceWhileTheWindowsSourcesAreOpen) {
    makeStore();
    insertRows(m_store.DatabasePath, QStringLiteral("Billing"), {32767, 32766});
    // Opens all three sources first, so the compaction has to cope with the window's own
    // connections to the file.
    for (DataSource* d : {&m_d1, &m_d2, &m_d3}) {
        d->Refresh();
    }
    run();
    EXPECT_TRUE(m_boxes.shown.empty()) << failures().join(u'\n').toStdString();
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 2);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tallowin.old")))); // never made
    // Afterwards the project list is connected again, while the source of the project's rows stays
    // closed.
    EXPECT_TRUE(m_d2.isConnected());
    EXPECT_FALSE(m_d1.isConnected());
    EXPECT_EQ(m_pointer.values, (std::vector<int>{11, 0}));
}

TEST_F(CompactRepairTest, ALeftoverCopyStopsItAndALeftoverBackupIsLeftAlone) {
    makeStore();
    insertRows(m_store.DatabasePath, QStringLiteral("Billing"), {32767});
    writeFile(path(QStringLiteral("Tempowin.mdb")), "left over");
    run();
    // Nothing may be written over: the leftover copy keeps its bytes and the store its row, and
    // the message names the file in the way.
    ASSERT_EQ(failures(), QStringList{QStringLiteral("Refer to Error number 32767 The file '%1' already exists; "
                                                     "compacting needs a destination that does not exist yet.")
                                          .arg(path(QStringLiteral("Tempowin.mdb")))});
    EXPECT_EQ(readFile(path(QStringLiteral("Tempowin.mdb"))), QByteArray("left over"));
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 1);

    QFile::remove(path(QStringLiteral("Tempowin.mdb")));
    writeFile(path(QStringLiteral("Tallowin.old")), "old");
    // The boxes collect texts over all runs, so the first failure must go before the second run is
    // judged.
    m_boxes.shown.clear();
    run();
    EXPECT_EQ(failures(), QStringList());
    EXPECT_EQ(readFile(path(QStringLiteral("Tallowin.old"))), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 1);
}

TEST_F(CompactRepairTest, AnIdleConnectionElsewhereIsNoHindranceButAnOpenTransactionIs) {
    makeStore();
    engine::Database other = engine::Database::open(m_store.DatabasePath);
    run();
    EXPECT_EQ(failures(), QStringList());

    {
        engine::Transaction writing(other);
        // The write is what puts the store in use; the same connection, merely open, did not
        // hinder the run before.
        insertRowThrough(other);
        run();
        EXPECT_EQ(failures(), QStringList{QStringLiteral("Refer to Error number 32767 The store '%1' is in use by "
                                                         "another program; try again in a moment.")
                                              .arg(m_store.DatabasePath)});
        // The other program's row still goes in after the failed attempt, and the count of 1 shows
        // that it was not lost.
        writing.commit();
    }
    EXPECT_EQ(countAllRows(m_store.DatabasePath), 1);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));
    EXPECT_TRUE(m_d2.isConnected()); // set up again after the failure
}

TEST_F(CompactRepairTest, NoStoreFailsThenTheProjectListFailsToo) {
    run();
    const QString missing = QStringLiteral("Could not find file '%1'. To make an empty store in that folder, run: "
                                           "trapwise-store create '%2'")
                                .arg(m_store.DatabasePath, dir());
    // Two failures from one run, in this order: the compaction finds no file, then setting up the
    // project list again finds none either.
    EXPECT_EQ(failures(), (QStringList{QStringLiteral("Refer to Error number 32767 ") + missing,
                                       QStringLiteral("Refer to Error number 32764 ") + missing}));
    // Neither attempt may leave an empty file behind, as that would pass for a store the next
    // time.
    EXPECT_FALSE(QFile::exists(m_store.DatabasePath));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tempowin.mdb"))));
}

} // namespace
} // namespace tw::test
