// The server store reached through a connection pooler in transaction mode, whose server
// connections are reset after every transaction: each transaction of a client may run on another
// server connection, so nothing a client leaves in its session lasts until its next transaction.
#include "platform/Engine.h"
#include "platform/pg/PgHandles.h"
#include "store/ProjectSpelling.h"
#include "support/LineProcess.h"
#include "support/ProgramRun.h"
#include "support/SaveRace.h"
#include "support/ServerTest.h"
#include "support/StoreOfKind.h"
#include "support/StoreRows.h"

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <ostream>

namespace tw::test {
namespace {

/// The database of an address.
QString databaseOf(const QString& address) {
    char* error = nullptr;
    const engine::pg::detail::ConninfoHandle options(PQconninfoParse(address.toUtf8().constData(), &error));
    if (error != nullptr) {
        PQfreemem(error);
    }
    for (const PQconninfoOption* o = options ? options.get() : nullptr; o != nullptr && o->keyword != nullptr; ++o) {
        if (o->val != nullptr && qstrcmp(o->keyword, "dbname") == 0) {
            return QString::fromUtf8(o->val);
        }
    }
    return {};
}

/// One user's window in a process of its own (tests/helpers/save_pair), driven line by line; it
/// finds the store as the window does.
class Window : public LineProcess {
public:
    Window(const QString& project, const QString& procedure, const QStringList& options = {})
        : LineProcess(QStringLiteral(TRAPWISE_SAVE_PAIR_EXE), QStringList{project, procedure} + options,
                      {30000, 30000, 30000}) {}
};

/// A fresh database of its own on the test server, with both tables; the program reaches it only
/// through the pooler (TRAPWISE_STORE names the pooler's address of it), the test also directly.
class ThroughPoolerTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_pooled = addressOfDatabase(QStringLiteral(TRAPWISE_TEST_POOLER_ADDRESS), databaseOf(database()));
        m_choice.choose(m_pooled);
    }
    /// The store's address through the pooler.
    const QString& pooled() const { return m_pooled; }
    ProgramRun tool(const QStringList& args) {
        return runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);
    }

private:
    QString m_pooled;
    StoreChoice m_choice;
};

TEST_F(ThroughPoolerTest, TheStoreToolMakesAStoreThatTheWindowOpensAndSavesTo) {
    const ProgramRun create = tool({QStringLiteral("create"), QStringLiteral("--store"), pooled()});
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();

    Window window(QStringLiteral("Billing"), QStringLiteral("CalcTotal"));
    ASSERT_EQ(window.next(), QStringLiteral("ready")) << window.errors().toStdString();
    window.send("enter");
    EXPECT_EQ(window.next(), QStringLiteral("numbered 32767")) << window.errors().toStdString();
    window.send("save");
    EXPECT_EQ(window.next(), QStringLiteral("saved 32767")) << window.errors().toStdString();
    EXPECT_EQ(countRows(database(), QStringLiteral("Billing"), 32767), 1);
}

// Each user is told the same number at Enter and saves at once; the pooler hands their
// transactions to few server connections.
TEST_F(ThroughPoolerTest, SixteenWindowsSavingOneProjectLeaveSixteenRowsUnderSixteenNumbers) {
    constexpr int kUsers = 16;
    makeServerStore();
    const std::map<std::int64_t, QString> told =
        saveAllAtOnce(QStringLiteral(TRAPWISE_SAVE_PAIR_EXE), QStringLiteral("Billing"), kUsers, 30000);
    std::map<std::int64_t, QString> held;
    const engine::pg::PgResult rows =
        connect().exec(QStringLiteral("SELECT \"CustErrNum\", \"CustFunctionName\" FROM \"Custom Error Numbers\""));
    for (int r = 0; r < rows.rowCount(); ++r) {
        EXPECT_TRUE(held.emplace(rows.value(r, 0).toInteger(), rows.value(r, 1).toText()).second)
            << "number " << rows.value(r, 0).toInteger() << " is held twice";
    }
    EXPECT_EQ(held, told);
}

// A window's save that meets the project held by another client ends as the busy timeout ends it,
// whichever server connection its transaction runs on.
TEST_F(ThroughPoolerTest, ASaveThatMeetsAHeldProjectEndsInUseWithNothingChanged) {
    makeServerStore();
    Window window(QStringLiteral("Billing"), QStringLiteral("Saved"));
    ASSERT_EQ(window.next(), QStringLiteral("ready")) << window.errors().toStdString();
    window.send("enter");
    ASSERT_EQ(window.next(), QStringLiteral("numbered 32767")) << window.errors().toStdString();
    // Held after the window, so that it is let go first when the test ends early.
    engine::Database holder = engine::Database::open(database());
    engine::Transaction held(holder);
    lockProject(holder, Variant(QStringLiteral("Billing")));
    storedProjectSpelling(holder, Variant(QStringLiteral("Billing"))); // the lock rides with the next statement

    window.send("save");
    // The failure's box, then the outcome; a save that waits on without end says neither in time.
    ASSERT_EQ(window.next(), QStringLiteral("asked")) << "the save waited beyond the busy timeout";
    EXPECT_EQ(window.next(), QStringLiteral("failed"));
    EXPECT_TRUE(window.errors().contains(QStringLiteral("is in use by another program")))
        << window.errors().toStdString();
    EXPECT_EQ(countAllRows(database()), 0);
}

/// A command of the store tool, run on a module the tool has just numbered through the pooler.
struct ToolCase {
    const char* name;
    QStringList args;    // before the module's name
    const char* printed; // a part of what it prints, if anything
    friend void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }
};

class StoreToolThroughPoolerTest : public ThroughPoolerTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(StoreToolThroughPoolerTest, RunsOnAModuleNumberedThroughThePooler) {
    makeServerStore();
    writeFile(path(QStringLiteral("Lf.bas")),
              "Function A() As Long\n    A = 1\nEnd Function\nSub B()\n    Beep\nEnd Sub\n");
    const ProgramRun number =
        tool({QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("Lf.bas")});
    ASSERT_EQ(number.exitCode, 0) << number.err.toStdString();
    ASSERT_TRUE(readFile(path(QStringLiteral("Lf.bas"))).contains("On Error GoTo err_32766\n"))
        << number.out.toStdString();
    ASSERT_EQ(countRows(database(), QStringLiteral("Demo"), 32767), 1);
    ASSERT_EQ(countRows(database(), QStringLiteral("Demo"), 32766), 1);

    const ProgramRun run = tool(GetParam().args);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String(GetParam().printed))) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StoreToolThroughPoolerTest,
    ::testing::Values(
        ToolCase{"NumberAgainFindsNothingNew",
                 {QStringLiteral("number"), QStringLiteral("--project=Demo"), QStringLiteral("Lf.bas")},
                 "nothing was changed"},
        ToolCase{"Check", {QStringLiteral("check"), QStringLiteral("--project=Demo"), QStringLiteral("Lf.bas")}, ""},
        ToolCase{"FindNumber", {QStringLiteral("find"), QStringLiteral("32766")}, "Demo"},
        ToolCase{"List", {QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("tsv")}, "Demo"}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
