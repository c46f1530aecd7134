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
    const char* body;
    bool hasOnError;
};

void PrintTo(const OnErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class OnErrorTest : public ::testing::TestWithParam<OnErrorCase> {};

TEST_P(OnErrorTest, AnyOnErrorStatementCounts) {
    const Module m = readModule(std::string("Function F()\n") + GetParam().body + "\nEnd Function\n");
    ASSERT_EQ(m.procedures.size(), 1u);
    EXPECT_EQ(m.procedures.front().hasOnError, GetParam().hasOnError);
}

INSTANTIATE_TEST_SUITE_P(Statements, OnErrorTest,
                         ::testing::Values(OnErrorCase{"GoToHandler", "On Error GoTo err_1", true},
                                           OnErrorCase{"ResumeNext", "on error resume next", true},
                                           OnErrorCase{"GoToZero", "On Error GoTo 0", true},
                                           OnErrorCase{"AfterAStatement", "x = 1: On Error GoTo Fail", true},
                                           OnErrorCase{"FirstOfTwo", "On Error Resume Next: x = 1", true},
                                           OnErrorCase{"InAComment", "' On Error Resume Next", false},
                                           OnErrorCase{"InAString", "s = \"On Error\"", false},
                                           OnErrorCase{"None", "x = 1", false}),
                         [](const ::testing::TestParamInfo<OnErrorCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tw::vbsource
