/*
 * Checks how a handler text is fitted into a VB procedure. A plan is a variant holding either a
 * Refusal with its message or a vector of TextEdit, so the tests assert which of the two came back
 * before they take it out with std::get, which throws on the wrong one. Refusals run as a table;
 * the later tests carry a plan on into applyTextEdits or hand that function edits of their own.
 * Line numbers count from zero.
 */
#include "vbsource/HandlerInsertion.h"
#include "platform/Failure.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tw::vbsource {
namespace {

// Lone carriage returns part the lines, an empty line stands before the label and a tab before
// MsgBox, so a plan has to split on CR and settle the indentation itself.
const QString kSubHandler =
    QStringLiteral("On Error GoTo err_9\r\rerr_9:\r\tMsgBox \"Refer to Error number 9 \", 0,\"P\"\r"
                   "Exit Sub");

// Works on a copy of kSubHandler. "Exit Sub" stands in it once, as its last line, so the
// replacement changes the closing statement and leaves err_9 and the MsgBox line as they are.
QString handlerEndingIn(const char* exit) {
    QString text = kSubHandler;
    text.replace(QStringLiteral("Exit Sub"), QString::fromLatin1(exit));
    return text;
}

struct RefusalCase {
    const char* name;
    QStringList lines;
    QString handler;
    const char* message; // a part of the refusal
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class HandlerRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HandlerRefusalTest, RefusesWithAReasonAndPlansNoEdit) {
    const RefusalCase& c = GetParam();
    const HandlerPlan plan = planHandlerInsertion(c.lines, 1, c.handler);
    ASSERT_TRUE(std::holds_alternative<Refusal>(plan));
    EXPECT_TRUE(std::get<Refusal>(plan).message.contains(QString::fromUtf8(c.message)))
        << std::get<Refusal>(plan).message.toStdString();
}

// The first three cases give a procedure the exit of another kind. The rest pair a Sub with
// kSubHandler, whose exit fits, so there the refusal has to come from the procedure's own lines.
INSTANTIATE_TEST_SUITE_P(
    Procedures, HandlerRefusalTest,
    ::testing::Values(
        RefusalCase{"ExitFunctionInASub",
                    {"Sub Save()", "    x = 1", "End Sub"},
                    handlerEndingIn("Exit Function"),
                    "The handler ends in Exit Function, which does not leave the Sub Save; choose Exit Sub"},
        RefusalCase{"ExitFunctionInAPropertyLet",
                    {"Property Let Name(v)", "    m = v", "End Property"},
                    handlerEndingIn("Exit Function"),
                    "does not leave the Property Let Name; choose Exit Property"},
        RefusalCase{"ExitPropertyInAFunction",
                    {"Function F()", "    F = 1", "End Function"},
                    handlerEndingIn("Exit Property"),
                    "does not leave the Function F"},
        RefusalCase{"OwnHandling",
                    {"Sub Quiet()", "    On Error Resume Next", "End Sub"},
                    kSubHandler,
                    "Quiet handles its errors itself"},
        RefusalCase{"NumberedAfterALineNumber",
                    {"Sub Add()", "10  On Error GoTo err_3", "End Sub"},
                    kSubHandler,
                    "already holds an error handler (On Error GoTo err_3)"},
        RefusalCase{"StaleLabel", {"Sub Old()", "err_4:", "End Sub"}, kSubHandler, "holds the label err_4:"},
        RefusalCase{"SkipDirective",
                    {"Sub Logged() ' trapwise: skip", "    x = 1", "End Sub"},
                    kSubHandler,
                    "carries the comment ' trapwise: skip"},
        RefusalCase{"ContinuedOneLine",
                    {"Sub Log(s) _", "    : Debug.Print s: End Sub"},
                    kSubHandler,
                    "is written on one line"},
        RefusalCase{"EndAfterAContinuedStatement",
                    {"Sub Two()", "    y = 2 _", "    : End Sub"},
                    kSubHandler,
                    "continues statements from the lines above it"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(HandlerInsertionTest, ResumeNextLeavesAnyKindAndEditsApplyInOnePass) {
    const QStringList lines = {"Property Get Name() As String", "    Name = m", "End Property"};
    // Resume Next is tied to no procedure kind, so it passes where a handler ending in Exit
    // Function would be refused.
    const HandlerPlan plan = planHandlerInsertion(lines, 1, handlerEndingIn("Resume Next"));
    ASSERT_TRUE(std::holds_alternative<std::vector<TextEdit>>(plan));
    // Exit Property comes from the procedure's kind, not from the handler, and keeps a normal run
    // from falling into the code under the label. The tab before MsgBox has become four spaces,
    // while the label stays at the margin.
    EXPECT_EQ(applyTextEdits(lines, std::get<std::vector<TextEdit>>(plan)),
              (QStringList{"Property Get Name() As String", "    On Error GoTo err_9", "    Name = m",
                           "    Exit Property", "", "err_9:", "    MsgBox \"Refer to Error number 9 \", 0,\"P\"",
                           "    Resume Next", "End Property"}));
}

TEST(HandlerInsertionTest, TheNamedProcedureIsTheOneThatGetsTheHandlerWhereverTheCaretIs) {
    const QStringList lines = {"Sub CanOrder()", "    x = 1", "End Sub", "Sub Other()", "End Sub"};
    const HandlerPlan plan = planHandlerInto(lines, QStringLiteral("canorder"), 3, kSubHandler);
    ASSERT_TRUE(std::holds_alternative<std::vector<TextEdit>>(plan));
    EXPECT_EQ(std::get<std::vector<TextEdit>>(plan).front().line, 1);

    // An unknown name does not fall back to the procedure at the caret; the caret's place is
    // merely told in the message.
    const HandlerPlan missing = planHandlerInto(lines, QStringLiteral("Gone"), 3, kSubHandler);
    ASSERT_TRUE(std::holds_alternative<Refusal>(missing));
    EXPECT_EQ(std::get<Refusal>(missing).message,
              QStringLiteral("The handler is for Gone, which is not in this file, and the caret is in Other; nothing "
                             "was inserted."));
}

TEST(TextEditTest, AppliesReplacementsAndInsertionsAndRefusesLinesThatChanged) {
    const QStringList lines = {"a", "b", "c"};
    EXPECT_EQ(applyTextEdits(lines, {{0, {}, {"x"}}, {1, {"b"}, {"b1", "b2"}}, {3, {}, {"z"}}}),
              (QStringList{"x", "a", "b1", "b2", "c", "z"}));
    // The old text is compared with regard to case, so "B" does not match "b" and the edit throws
    // instead of overwriting a line.
    EXPECT_THROW(applyTextEdits(lines, {{1, {"B"}, {"y"}}}), Failure);
    EXPECT_THROW(applyTextEdits(lines, {{2, {"c", "d"}, {}}}), Failure);
}

} // namespace
} // namespace tw::vbsource
