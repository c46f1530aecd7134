/*
 * Feeds small procedures to readModule and checks what it records about error handling. One test
 * pins the numbers and lines of the handler pieces: the On Error statement, its label and the
 * message texts. A table then checks how a procedure is classed, as Numbered, Own or None, from
 * the statements in its body, and that hasOnError agrees with that class.
 */
#include "vbsource/ModuleReader.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tw::vbsource {
namespace {

TEST(HandlerPiecesTest, EachPieceKeepsTheLineItStandsOn) {
    const Module m = readModule("Sub A()\r\n"
                                "    On Error GoTo err_5\r\n"
                                "    x = 1\r\n"
                                "    Exit Sub\r\n"
                                "err_5:\r\n"
                                "    MsgBox \"Refer to Error number 5 \" & _\r\n"
                                "        Error$\r\n"
                                "    Call Log(\"Refer to Error number 6 \")\r\n"
                                "End Sub\r\n");
    ASSERT_EQ(m.procedures.size(), 1u);
    const Procedure& p = m.procedures.front();
    EXPECT_EQ(p.errorGoToLines, (std::vector<int>{1}));
    EXPECT_EQ(p.errorLabelLines, (std::vector<int>{4}));
    EXPECT_EQ(p.errorMessages, (std::vector<int>{5, 6}));
    EXPECT_EQ(p.errorMessageLines, (std::vector<int>{5, 7}));
    EXPECT_TRUE(p.hasOnError);
}

struct OnErrorCase {
    const char* name;
    // Statements between header and End Function, without a closing line end since the test adds
    // one; "\n" inside the text parts several lines.
    const char* body;
    Handling handling;
};

// Makes gtest show the case name on a failure instead of the bytes of the struct.
void PrintTo(const OnErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class OnErrorTest : public ::testing::TestWithParam<OnErrorCase> {};

TEST_P(OnErrorTest, TellsNumberedFromOwnHandlingAndFromNone) {
    const Module m = readModule(std::string("Function F()\n") + GetParam().body + "\nEnd Function\n");
    ASSERT_EQ(m.procedures.size(), 1u);
    EXPECT_EQ(m.procedures.front().handling, GetParam().handling);
    // hasOnError follows the class and not the mere words: a body with nothing but "On Error GoTo
    // 0" counts as having none.
    EXPECT_EQ(m.procedures.front().hasOnError, GetParam().handling != Handling::None);
}

// Numbered outranks Own, and Own outranks None, over the whole body. "On Error GoTo Fail" followed
// by "On Error GoTo 0" therefore stays Own, since switching off later does not undo what came
// before. A line number, a label or an earlier statement may precede On Error, and letter case
// does not matter, but words inside a comment or a string do not count.
INSTANTIATE_TEST_SUITE_P(
    Statements, OnErrorTest,
    ::testing::Values(OnErrorCase{"GoToHandler", "On Error GoTo err_1", Handling::Numbered},
                      OnErrorCase{"ResumeNext", "on error resume next", Handling::Own},
                      OnErrorCase{"GoToZeroAlone", "On Error GoTo 0", Handling::None},
                      OnErrorCase{"GoToMinusOneAlone", "On Error GoTo -1", Handling::None},
                      OnErrorCase{"GoToZeroAfterOwn", "On Error GoTo Fail\nOn Error GoTo 0", Handling::Own},
                      OnErrorCase{"NumberedBeatsOwn", "On Error Resume Next\nOn Error GoTo err_2", Handling::Numbered},
                      OnErrorCase{"AfterAStatement", "x = 1: On Error GoTo Fail", Handling::Own},
                      OnErrorCase{"FirstOfTwo", "On Error Resume Next: x = 1", Handling::Own},
                      OnErrorCase{"OnLocalError", "On Local Error GoTo err_3", Handling::Numbered},
                      OnErrorCase{"OnLocalErrorResumeNext", "on local error resume next", Handling::Own},
                      OnErrorCase{"AfterALineNumber", "10    On Error GoTo err_4", Handling::Numbered},
                      OnErrorCase{"AfterALabel", "Start: On Error GoTo Fail", Handling::Own},
                      OnErrorCase{"AfterLineNumberAndColon", "20: On Error Resume Next", Handling::Own},
                      OnErrorCase{"InAComment", "' On Error Resume Next", Handling::None},
                      OnErrorCase{"InAString", "s = \"On Error\"", Handling::None},
                      OnErrorCase{"ANumberIsNoStatement", "10 x = 1", Handling::None},
                      OnErrorCase{"None", "x = 1", Handling::None}),
    [](const ::testing::TestParamInfo<OnErrorCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::vbsource
