/*
 * Runs check and decode as separate processes against a register holding two rows of project Demo,
 * and compares what they print at the edges of their rules. The shared fixture fills the store by
 * plain SQL before each test. The check cases then write a module and expect the complete output,
 * while the decode cases pass a message and look for one part of the answer.
 */
#include "support/ProgramRun.h"
#include "support/RawSqlite.h"
#include "support/TempDirTest.h"

#include <ostream>

namespace tw {
namespace {

using test::writeFile;

class CheckDecodeBoundaryTest : public test::TempDirTest {
protected:
    // The base goes first, since makeStore needs the test's folder. The raw connection is local to
    // this function and so is gone before the tool opens the store.
    void SetUp() override {
        TempDirTest::SetUp();
        const test::RawDb db = test::openRaw(makeStore());
        test::execRaw(db.get(), QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], "
                                               "[CustFunctionName]) VALUES ('Demo', 32767, 'First'), "
                                               "('Demo', -5, 'Negative')"));
    }
    // The tool runs in the test's folder, where it finds the store and the module by relative
    // name.
    test::ProgramRun tool(const QStringList& args) {
        return test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);
    }
};

struct CheckCase {
    const char* name;
    const char* module;  // lines joined by \n; written with CRLF
    const char* finding; // the text output; empty when clean
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

// The -5 row has no handler in these modules, and the expected outputs do not mention it: check
// starts from the module's handlers, not from the register's rows.
class CheckBoundaryTest : public CheckDecodeBoundaryTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckBoundaryTest, ReportsOnlyWhatIsWrong) {
    QByteArray text(GetParam().module);
    // The module texts must hold bare line feeds; one already written as CRLF would end up with
    // two carriage returns.
    text.replace("\n", "\r\n");
    writeFile(path(QStringLiteral("M.bas")), text);
    const test::ProgramRun run = tool({QStringLiteral("check"), QStringLiteral("--project=Demo"),
                                       QStringLiteral("--uncovered"), QStringLiteral("M.bas")});
    // The whole output is compared, so an additional finding fails as surely as a missing one.
    EXPECT_EQ(run.out, QString::fromUtf8(GetParam().finding)) << run.err.toStdString();
}

// FIRST and First count as the same procedure, since Basic names ignore letter case, but Firsts is
// a different one. A renamed handler is reported at its On Error line, here 2; a procedure without
// a numbered handler is reported at its Sub line, here 1. On Error Resume Next makes the
// difference between handled and uncovered.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBoundaryTest,
    ::testing::Values(CheckCase{"RenamedOnlyInLetterCase",
                                "Sub FIRST()\n    On Error GoTo err_32767\n    Exit Sub\nerr_32767:\n"
                                "    MsgBox \"Refer to Error number 32767 \"\nEnd Sub\n",
                                ""},
                      CheckCase{"RenamedForReal",
                                "Sub Firsts()\n    On Error GoTo err_32767\n    Exit Sub\nerr_32767:\n"
                                "    MsgBox \"Refer to Error number 32767 \"\nEnd Sub\n",
                                "M.bas:2: renamed: err_32767 stands in Firsts but the register names First\n"},
                      CheckCase{"ResumeNextIsHandling", "Sub Guarded()\n    On Error Resume Next\n    x = 1\nEnd Sub\n",
                                "M.bas:1: handled: Guarded handles its errors itself, without a numbered handler\n"},
                      CheckCase{"NoStatementIsUncovered", "Sub Bare()\n    x = 1\nEnd Sub\n",
                                "M.bas:1: uncovered: Bare has no error handler\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    const char* message;
    const char* says;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeBoundaryTest : public CheckDecodeBoundaryTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeBoundaryTest, ReadsTheNumberAndTheRunTimeText) {
    // The double dash ends the options; without it the message that begins with -5 would look like
    // one.
    const test::ProgramRun run =
        tool({QStringLiteral("decode"), QStringLiteral("--"), QString::fromUtf8(GetParam().message)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromUtf8(GetParam().says))) << run.out.toStdString();
}

// The minus sign has to be read as part of the number, both after the words and at the very start.
// In the last case the text is matched without regard to letter case, and the answer gives the
// run-time error's own spelling with its code 13.
INSTANTIATE_TEST_SUITE_P(
    Messages, DecodeBoundaryTest,
    ::testing::Values(DecodeCase{"NegativeNumber", "Refer to Error number -5 ", "Error number -5: project Demo"},
                      DecodeCase{"NegativeNumberFirst", "-5 Type mismatch", "Error number -5: project Demo"},
                      DecodeCase{"RunTimeTextInOtherCase", "Refer to Error number 32767 TYPE MISMATCH",
                                 "run-time error 13 \"Type mismatch\""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
