/*
 * Runs the store program as a child process in a temporary directory and judges it by its exit
 * code, its two output streams and what it leaves in the store. Rows are put in directly through
 * the engine, so reading is tested apart from any writing by the program. The exit codes keep
 * causes apart: 0 for done, 1 for a refusal or no match, 2 for bad usage and 3 for a store that
 * isn't there. Listing and finding run on both kinds of store, creating on files alone.
 */
#include "platform/Engine.h"
#include "platform/Failure.h"
#include "store/Schema.h"
#include "support/CaseNames.h"
#include "support/ProgramRun.h"
#include "support/StoreOfKind.h"
#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <ostream>

namespace tw {
namespace {

using test::readFile;
using test::writeFile;

using ToolRun = test::ProgramRun;

class StoreToolTest : public test::TempDirTest {
protected:
    ToolRun runTool(const QStringList& args) {
        return test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 30000);
    }

    // The values are bound as parameters, so quotation marks and control characters need no
    // escaping. The connection is local and is gone on return, before a test starts the tool or
    // reads the file's bytes.
    void insert(const QString& store, const Variant& project, int number, const Variant& function) {
        engine::Database db = engine::Database::open(store);
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName]) "
                                  "VALUES (?1, ?2, ?3)"),
                   {project, Variant(number), function});
    }

private:
    // A store the user running the tests has chosen is never reached.
    test::StoreChoice m_noChoice;
};

/// A case run on a store file and on a server store, each the store the tool finds by itself.
class StoreToolOnBothTest : public StoreToolTest, public ::testing::WithParamInterface<test::StoreKind> {
protected:
    // The base goes first because the store is built in dir(); TearDown takes the reverse order,
    // so the store is released while the directory is still there.
    void SetUp() override {
        StoreToolTest::SetUp();
        m_store = std::make_unique<test::StoreOfKind>(GetParam(), dir());
    }
    void TearDown() override {
        m_store.reset();
        StoreToolTest::TearDown();
    }
    const QString& store() const { return m_store->address(); }

private:
    std::unique_ptr<test::StoreOfKind> m_store;
};

INSTANTIATE_TEST_SUITE_P(Engines, StoreToolOnBothTest, test::kBothStores, test::storeKindName);

TEST_F(StoreToolTest, CreateMakesAnEmptyStoreWithBothTablesAndTheFoldersOnTheWay) {
    // Neither data nor new team exists yet, so both levels have to be made; the blank shows that
    // the path stays one argument.
    const QString store = path(QStringLiteral("data/new team/Tallowin.mdb"));

    const ToolRun run = runTool({QStringLiteral("create"), path(QStringLiteral("data/new team"))});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    engine::Database db = engine::Database::open(store);
    EXPECT_EQ(db.OpenRecordset(QStringLiteral("Custom Error Numbers")).RecordCount(), 0);
    EXPECT_EQ(db.OpenRecordset(QStringLiteral("VB Error Codes")).fieldNames(),
              (QStringList{QStringLiteral("VBErrorCode"), QStringLiteral("VBErrorText")}));
}

TEST_F(StoreToolTest, CreateWithoutAFolderUsesTheCurrentOne) {
    const ToolRun run = runTool({QStringLiteral("create")});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Tallowin.mdb"))));
}

TEST_F(StoreToolTest, CreateRefusesToWriteOverAnExistingStore) {
    const QString store = makeStore();
    insert(store, "Demo", 32767, "Keep");
    // Taken after the insert, so the comparison would also catch a store replaced by an empty one.
    const QByteArray before = readFile(store);

    const ToolRun run = runTool({QStringLiteral("create"), dir()});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("already exists"))) << run.err.toStdString();
    EXPECT_EQ(readFile(store), before);
}

TEST_F(StoreToolTest, CreateStoreRefusesAnExistingFileAndLeavesIt) {
    const QString store = path(QStringLiteral("Tallowin.mdb"));
    // The content is no store at all: the refusal has to come from the file being there, not from
    // what it holds.
    writeFile(store, "not mine");

    EXPECT_THROW(createStore(store), EngineError);
    EXPECT_EQ(readFile(store), QByteArray("not mine"));
}

TEST_P(StoreToolOnBothTest, ListPrintsEveryRowByProjectThenNumber) {
    insert(store(), "beta", 32767, "BetaTop");
    insert(store(), "Alpha", 32767, "AlphaTop");
    insert(store(), "Alpha", 32766, "AlphaNext");
    insert(store(), "Alpha", 32765, QStringLiteral("Bad\r\x1b[2J"));

    const ToolRun run = runTool({QStringLiteral("list")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Heading, rule and four rows; numbers come back ascending within a project though they went
    // in descending.
    ASSERT_EQ(lines.size(), 6) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Number  Project   "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("------  ------")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral(" 32765  Alpha                   Bad\\r\\u001b[2J")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(" 32766  Alpha                   AlphaNext")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral(" 32767  Alpha                   AlphaTop")));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral(" 32767  beta                    BetaTop")));
    for (const QString& l : lines) {
        EXPECT_LE(l.size(), 100) << l.toStdString();
    }
}

TEST_P(StoreToolOnBothTest, FindPrintsTheRowOfAReportedNumberIgnoringCase) {
    insert(store(), "Demo", 32767, "Wanted");
    // One row shares only the project and one only the number; both hold the text Other, so a
    // single check below rules out both.
    insert(store(), "Demo", 32766, "Other");
    insert(store(), "Other", 32767, "OtherProject");

    const ToolRun run = runTool({QStringLiteral("find"), QStringLiteral("dEMO"), QStringLiteral("32767")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Wanted")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("Other")));
}

TEST_P(StoreToolOnBothTest, FindMatchesNonAsciiLettersAcrossCase) {
    insert(store(), "Ärger", 32767, "Wanted");
    // Case is ignored but the umlaut is not: Arger is another project.
    insert(store(), "Arger", 32767, "Other");

    for (const char* typed : {"Ärger", "ärger", "ÄRGER"}) {
        const ToolRun run = runTool({QStringLiteral("find"), QString::fromUtf8(typed), QStringLiteral("32767")});

        ASSERT_EQ(run.exitCode, 0) << typed << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("Wanted"))) << typed;
        EXPECT_FALSE(run.out.contains(QStringLiteral("Other"))) << typed;
    }
}

TEST_P(StoreToolOnBothTest, FindSaysSoWhenNoRowHasTheNumber) {
    insert(store(), "Demo", 32767, "Wanted");

    // Pasted into the SQL text, this name would let the Demo row through. Taken as a plain value
    // it matches nothing, and the message repeats it whole.
    const ToolRun run = runTool({QStringLiteral("find"), QStringLiteral("Demo' OR '1'='1"), QStringLiteral("32767")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QStringLiteral("No row of project 'Demo' OR '1'='1' has the error number 32767.\n"));
}

TEST_F(StoreToolTest, ListOfAMissingStoreFailsNamingItAndHowToMakeOne) {
    const ToolRun run = runTool({QStringLiteral("list"), dir()});

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Could not find file"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("trapwise-store create"))) << run.err.toStdString();
    // Looking for a store must not make one.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Tallowin.mdb"))));
}

struct UsageCase {
    QStringList args;
    const char* says;
};

// GoogleTest finds this by its parameter type and shows the arguments in a failure instead of the
// raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << '[' << c.args.join(QLatin1Char(' ')).toStdString() << ']';
}

class StoreToolUsageTest : public StoreToolTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(StoreToolUsageTest, BadUsageExitsWithTwo) {
    // With a store in place, a missing one (exit code 3) can't be the reason for the failure.
    makeStore();
    const ToolRun run = runTool(GetParam().args);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().says))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

// Wrong counts of arguments and unknown commands get the usage text, while a bad number is named:
// 12x and 1.5 must not be cut to 12 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreToolUsageTest,
    ::testing::Values(UsageCase{{}, "Usage:"}, UsageCase{{QStringLiteral("frobnicate")}, "Usage:"},
                      UsageCase{{QStringLiteral("find"), QStringLiteral("Demo")}, "Usage:"},
                      UsageCase{{QStringLiteral("list"), QStringLiteral("a"), QStringLiteral("b")}, "Usage:"},
                      UsageCase{{QStringLiteral("find"), QStringLiteral("Demo"), QStringLiteral("12x")},
                                "'12x' is not a whole number"},
                      UsageCase{{QStringLiteral("find"), QStringLiteral("Demo"), QStringLiteral("1.5")},
                                "'1.5' is not a whole number"}),
    [](const auto& info) {
        // A case name can't be empty, so the run without arguments gets a fixed one. The others
        // join their arguments with underscores, none leading, since name is still empty at the
        // first.
        std::string name = info.param.args.isEmpty() ? std::string("NoArguments") : std::string();
        for (const QString& arg : info.param.args) {
            name += (name.empty() ? "" : "_") + test::caseName(arg.toStdString());
        }
        return name;
    });

} // namespace
} // namespace tw
