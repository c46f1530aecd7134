/*
 * Pins down the text of a generated handler. One test compares a whole snippet character by
 * character; the parameterized one changes the three option fields of the same record and checks
 * the result line by line, so that an option affecting the wrong line is noticed too.
 */
#include "core/HandlerSnippet.h"

#include <QStringList>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tw {
namespace {

CustErrRecord billing32767() {
    CustErrRecord r;
    r.CustErrStmt = QStringLiteral("On Error GoTo err_32767");
    r.CustErrHandler = QStringLiteral("err_32767:");
    r.CustErrMB1 = QStringLiteral("Refer to Error number 32767 ");
    r.CustErrMB3 = QStringLiteral("Billing");
    r.CustErrEDS = 1;
    r.CustErrEF = 1;
    return r;
}

// Two carriage returns in a row make the blank second line, and the last line has none after it.
// No line feed may appear anywhere.
TEST(HandlerSnippet, NewHandlerLayoutByteForByte) {
    const QString expected =
        QStringLiteral("On Error GoTo err_32767\r\rerr_32767:\r\tMsgBox \"Refer to Error number 32767 \" "
                       "& Error$ , 0,\"Billing\"\rExit Function");
    EXPECT_EQ(BuildHandlerSnippet(billing32767()), expected);
    EXPECT_FALSE(BuildHandlerSnippet(billing32767()).contains(QChar(10)));
}

struct Variation {
    int eds;
    int mb2;
    int ef;
    const char* line4;
    const char* line5;
};

void PrintTo(const Variation& v, std::ostream* os) {
    *os << "error text " << v.eds << ", style " << v.mb2 << ", exit " << v.ef;
}

class HandlerSnippetVariations : public ::testing::TestWithParam<Variation> {};

TEST_P(HandlerSnippetVariations, LinesFourAndFiveFollowTheOptions) {
    const Variation v = GetParam();
    // The other fields keep their values, which is why the first three lines are the same for all
    // variations.
    CustErrRecord r = billing32767();
    r.CustErrEDS = v.eds;
    r.CustErrMB2 = v.mb2;
    r.CustErrEF = v.ef;
    const QStringList lines = BuildHandlerSnippet(r).split(QChar(13));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("On Error GoTo err_32767"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("err_32767:"));
    EXPECT_EQ(lines[3], QString::fromUtf8(v.line4));
    EXPECT_EQ(lines[4], QString::fromUtf8(v.line5));
}

// The style is copied into the line as a plain number, negative values included: -1 appears as -1.
INSTANTIATE_TEST_SUITE_P(
    ExitAndErrorText, HandlerSnippetVariations,
    ::testing::Values(Variation{0, 52, 2, "\tMsgBox \"Refer to Error number 32767 \", 52,\"Billing\"", "Exit Sub"},
                      Variation{0, 52, 3, "\tMsgBox \"Refer to Error number 32767 \", 52,\"Billing\"", "Resume Next"},
                      Variation{1, 4677, 1, "\tMsgBox \"Refer to Error number 32767 \" & Error$ , 4677,\"Billing\"",
                                "Exit Function"},
                      // Any exit value but 1 and 2 resumes; any error-text value but 1 leaves Error$ out.
                      Variation{2, -1, 0, "\tMsgBox \"Refer to Error number 32767 \", -1,\"Billing\"", "Resume Next"}),
    [](const auto& info) {
        // The style is left out because a minus sign is not allowed in a test name. The pairs of
        // error text and exit must therefore stay unique: 0 and 2, 0 and 3, 1 and 1, 2 and 0.
        return "ErrorText" + std::to_string(info.param.eds) + "_Exit" + std::to_string(info.param.ef);
    });

} // namespace
} // namespace tw
