#include "support/ProgramRun.h"
#include "support/ServerTest.h"
#include "support/StoreRows.h"

namespace tw::test {
namespace {

using ToolRun = ProgramRun;

class StoreToolServerTest : public ServerTest {
protected:
    ToolRun tool(const QStringList& args) { return runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000); }
};

TEST_F(StoreToolServerTest, CreateMakesTheTablesOnceAndNamesTheServerWithoutItsPassword) {
    const QString address = database() + QStringLiteral(" password=s3cr3t");
    const ToolRun first = tool({QStringLiteral("create"), QStringLiteral("--store"), address});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith(QStringLiteral("Created the empty store on the server '")))
        << first.out.toStdString();
    const ToolRun second = tool({QStringLiteral("create"), QStringLiteral("--store"), address});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("holds the tables already"))) << second.err.toStdString();
    for (const ToolRun& run : {first, second}) {
        EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t")));
    }
}

TEST_F(StoreToolServerTest, CopyMovesAStoreToTheServerAndBackWithEveryRow) {
    const QString file = makeStore();
    insertRows(file, QStringLiteral("Billing"), {32767, 32766, 32760});
    insertRows(file, QStringLiteral("Shipping"), {32767});
    ASSERT_EQ(tool({QStringLiteral("create"), QStringLiteral("--store"), database()}).exitCode, 0);

    const ToolRun there = tool({QStringLiteral("copy"), dir(), database()});
    EXPECT_EQ(there.exitCode, 0) << there.err.toStdString();
    EXPECT_TRUE(there.out.startsWith(QStringLiteral("Copied 4 rows of \"Custom Error Numbers\" and 0 rows")))
        << there.out.toStdString();

    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("back"))));
    ASSERT_EQ(tool({QStringLiteral("create"), path(QStringLiteral("back"))}).exitCode, 0);
    const ToolRun back = tool({QStringLiteral("copy"), database(), path(QStringLiteral("back"))});
    EXPECT_EQ(back.exitCode, 0) << back.err.toStdString();

    const QStringList listing{QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("tsv")};
    const ToolRun before = tool(listing);
    const ToolRun after = tool(listing + QStringList{QStringLiteral("--store"), path(QStringLiteral("back"))});
    EXPECT_EQ(after.out, before.out);
    EXPECT_EQ(before.out.count(QLatin1Char('\n')), 5) << before.out.toStdString();

    const ToolRun again = tool({QStringLiteral("copy"), dir(), database()});
    EXPECT_EQ(again.exitCode, 3);
    EXPECT_TRUE(again.err.contains(QStringLiteral("holds rows already"))) << again.err.toStdString();
}

} // namespace
} // namespace tw::test
