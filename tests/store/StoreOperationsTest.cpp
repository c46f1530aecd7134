/*
 * Tests creating and compacting a store, on files and on the test server. The fixture makes the
 * starting states: a filled store in a subfolder, or a server database stripped of its tables. One
 * table of cases pairs a state that compactStore refuses with the exact message, and its test also
 * compares the folder's listing before and after. The other tests check where the scratch copy of
 * a file lies, and that a store can be created only once.
 */
#include "store/StoreOperations.h"
#include "platform/Engine.h"
#include "platform/pg/PgConnection.h"
#include "store/Schema.h"
#include "support/StoreOfKind.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace tw::test {
namespace {

/// A store that compactStore refuses, and the sentence it refuses with.
struct Refusal {
    StoreLocation at;
    QString message;
};

// Declared ahead because the function pointer in RefusalCase names the fixture before its
// definition.
class StoreOperationsTest;

struct RefusalCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table capture nothing and get the fixture as
    // an argument. They run inside the test body, when the temporary folder exists.
    Refusal (*make)(StoreOperationsTest& test);
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class StoreOperationsTest : public TempDirTest {
public:
    using TempDirTest::dir;

    /// A store file with one row in a folder of its own, apart from the current directory.
    StoreLocation storeElsewhere() {
        QDir(dir()).mkdir(QStringLiteral("shared"));
        const StoreLocation at = storeAt(path(QStringLiteral("shared")));
        createStore(at);
        insertRows(at.address, QStringLiteral("Billing"), {32767});
        return at;
    }
    /// A database of its own on the test server, without the store's tables.
    StoreLocation emptyServerDatabase() {
        // Held in a member so that it outlives this call, while the test still uses the address
        // returned.
        m_server.emplace(StoreKind::Server, dir());
        // A new StoreOfKind comes with both tables, so they are dropped to leave the database
        // bare.
        engine::pg::PgConnection::open(m_server->address())
            .exec(QStringLiteral("DROP TABLE \"Custom Error Numbers\", \"VB Error Codes\""));
        return {StoreLocation::Kind::Server, m_server->address()};
    }

private:
    std::optional<StoreOfKind> m_server;
};

const RefusalCase kRefusals[] = {
    {"NoFile",
     [](StoreOperationsTest& t) {
         // Both values go into one arg() call, which fills the places in a single pass: a "%1" or
         // "%2" inside a path would not be replaced in turn.
         const StoreLocation at = storeAt(t.dir());
         return Refusal{at, QStringLiteral("Could not find file '%1'. To make an empty store in that folder, run: "
                                           "trapwise-store create '%2'")
                                .arg(at.address, t.dir())};
     }},
    {"LeftoverCopyBesideTheStore",
     [](StoreOperationsTest& t) {
         const StoreLocation at = t.storeElsewhere();
         const QString copy = t.dir() + QStringLiteral("/shared/Tempowin.mdb");
         writeFile(copy, "left over");
         return Refusal{at, QStringLiteral("The file '%1' is left over from an interrupted compact; it may be "
                                           "deleted, and the compact run again.")
                                .arg(copy)};
     }},
    {"ServerDatabaseWithoutTheTables",
     [](StoreOperationsTest& t) {
         const StoreLocation at = t.emptyServerDatabase();
         return Refusal{at, QStringLiteral("The store '%1' has no table 'Custom Error Numbers'.").arg(at.shown())};
     }},
};

class CompactRefusalTest : public StoreOperationsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CompactRefusalTest, RefusesWithItsMessageAndMakesNoFile) {
    const Refusal refusal = GetParam().make(*this);
    // Listed after the case has laid down its own files, so that only what compactStore adds or
    // removes can make a difference.
    const QStringList before = QDir(dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // failureOf gives "<no failure>" when nothing is thrown, so a compaction that goes through
    // fails here as well.
    EXPECT_EQ(failureOf([&] { compactStore(refusal.at); }), refusal.message);
    EXPECT_EQ(QDir(dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

INSTANTIATE_TEST_SUITE_P(Stores, CompactRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StoreOperationsTest, TheScratchCopyOfAFileLiesBesideTheStoreNotInTheCurrentDirectory) {
    const StoreLocation at = storeElsewhere();
    // A copy left over in the folder the program was started in is no business of a store elsewhere.
    writeFile(path(QStringLiteral("Tempowin.mdb")), "left over");

    compactStore(at);

    EXPECT_EQ(countAllRows(at.address), 1);
    // Comparing the content shows that the stray file was neither deleted nor overwritten.
    EXPECT_EQ(readFile(path(QStringLiteral("Tempowin.mdb"))), QByteArray("left over"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("shared/Tempowin.mdb"))));
}

class StoreOnBothTest : public StoreOperationsTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(StoreOnBothTest, CreateMakesAStoreOnceAndRefusesASecond) {
    // Both starting points lack a store: the server database has no tables, and the folder has no
    // file.
    const StoreLocation at = GetParam() == StoreKind::Server ? emptyServerDatabase() : storeAt(dir());
    EXPECT_FALSE(storeExists(at));

    createStore(at);

    EXPECT_TRUE(storeExists(at));
    EXPECT_EQ(countAllRows(at.address), 0);
    // Even with no rows the store takes up space, on either engine.
    EXPECT_GT(storeSize(at), 0);
    // Any failure text passes, so the wording of the refusal is left open here.
    EXPECT_NE(failureOf([&] { createStore(at); }), QStringLiteral("<no failure>"));
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreOnBothTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
