/*
 * Runs the store program with several commands, giving each a name that contains carriage returns,
 * and expects the name to be refused. The cases hold the argument lists with a placeholder, and
 * the one test body puts the name in, so every command meets the same checks. After the run the
 * source file must have its old bytes and the store no rows.
 */
#include "support/ProgramRun.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"

#include <ostream>

namespace tw {
namespace {

using test::readFile;
using test::writeFile;

// Put into Basic source as it is, the text after the first carriage return would stand there as a
// statement of its own.
const QString kInjected = QStringLiteral("Pay\rKill CurDir & Chr$(92) & Chr$(42)\r");

struct CommandCase {
    const char* name;
    QStringList args; // %P stands for the name
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class NameRefusalTest : public test::TempDirTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(NameRefusalTest, ANameWithALineBreakIsAWrongUseAndChangesNothing) {
    makeStore();
    const QByteArray module = readFile(QStringLiteral(TRAPWISE_FIXTURES "/register/Billing.bas"));
    writeFile(path(QStringLiteral("Billing.bas")), module);
    QStringList args = GetParam().args;
    // Replaces inside an argument as well, so "--project=%P" stays one argument with the breaks in
    // it.
    args.replaceInStrings(QStringLiteral("%P"), kInjected);
    const test::ProgramRun run = test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("\"Pay\\rKill CurDir & Chr$(92) & Chr$(42)\\r\" holds a line break")))
        << run.err.toStdString();
    // The message must show each break as a backslash and an r; a raw carriage return would move
    // the cursor back over the line on a terminal.
    EXPECT_FALSE(run.err.contains(QLatin1Char('\r')));
    EXPECT_EQ(readFile(path(QStringLiteral("Billing.bas"))), module);
    EXPECT_EQ(test::countAllRows(path(QStringLiteral("Tallowin.mdb"))), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NameRefusalTest,
    ::testing::Values(
        CommandCase{"Number",
                    {QStringLiteral("number"), QStringLiteral("--project=%P"), QStringLiteral("Billing.bas")}},
        CommandCase{"Check",
                    {QStringLiteral("check"), QStringLiteral("--project"), QStringLiteral("%P"),
                     QStringLiteral("Billing.bas")}},
        CommandCase{"List", {QStringLiteral("list"), QStringLiteral("-p"), QStringLiteral("%P")}},
        CommandCase{"Export",
                    {QStringLiteral("export"), QStringLiteral("--format=csv"), QStringLiteral("--project=%P")}},
        CommandCase{"Decode",
                    {QStringLiteral("decode"), QStringLiteral("--project=%P"),
                     QStringLiteral("Refer to Error number 32767 x")}},
        CommandCase{"FindByProject", {QStringLiteral("find"), QStringLiteral("%P"), QStringLiteral("32767")}},
        CommandCase{"FindProcedure", {QStringLiteral("find"), QStringLiteral("--procedure=%P")}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
