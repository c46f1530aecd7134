#include "builder/HandlerSnippet.h"

#include <QStringList>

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

TEST(HandlerSnippet, NewHandlerLayoutByteForByte) {
    const QString expected =
        QStringLiteral("On Error GoTo err_32767\r\rerr_32767:\r\tMsgBox \"Refer to Error number 32767 \" "
                       "& Error$ , 0,\"Billing\"\rExit Function");
    EXPECT_EQ(BuildHandlerSnippet(billing32767()), expected);
    EXPECT_FALSE(BuildHandlerSnippet(billing32767()).contains(QChar(10)));
}

struct Variation {
    const char* name;
    int eds;
    int mb2;
    int ef;
    const char* line4;
    const char* line5;
};

class HandlerSnippetVariations : public ::testing::TestWithParam<Variation> {};

TEST_P(HandlerSnippetVariations, LinesFourAndFiveFollowTheOptions) {
    const Variation v = GetParam();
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

INSTANTIATE_TEST_SUITE_P(
    ExitAndErrorText, HandlerSnippetVariations,
    ::testing::Values(Variation{"NoErrorTextExitSub", 0, 52, 2,
                                "\tMsgBox \"Refer to Error number 32767 \", 52,\"Billing\"", "Exit Sub"},
                      Variation{"NoErrorTextResumeNext", 0, 52, 3,
                                "\tMsgBox \"Refer to Error number 32767 \", 52,\"Billing\"", "Resume Next"},
                      Variation{"ErrorTextExitFunction", 1, 4677, 1,
                                "\tMsgBox \"Refer to Error number 32767 \" & Error$ , 4677,\"Billing\"",
                                "Exit Function"},
                      // Any exit value but 1 and 2 resumes; any error-text value but 1 leaves Error$ out.
                      Variation{"OtherValuesResume", 2, -1, 0,
                                "\tMsgBox \"Refer to Error number 32767 \", -1,\"Billing\"", "Resume Next"}),
    [](const ::testing::TestParamInfo<Variation>& info) { return std::string(info.param.name); });

struct Literal {
    const char* name;
    const char* message;
    const char* title;
    const char* line4;
};

class HandlerSnippetLiterals : public ::testing::TestWithParam<Literal> {};

// The message and the title become string literals of the language: a quotation mark inside one is
// written twice, and nothing else of the typed text changes.
TEST_P(HandlerSnippetLiterals, QuotationMarksAreDoubledAndNothingElseChanges) {
    const Literal& c = GetParam();
    CustErrRecord r = billing32767();
    r.CustErrMB1 = QString::fromUtf8(c.message);
    r.CustErrMB3 = QString::fromUtf8(c.title);
    const QStringList lines = BuildHandlerSnippet(r).split(QChar(13));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[3], QString::fromUtf8(c.line4));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HandlerSnippetLiterals,
    ::testing::Values(Literal{"QuotedWordInMessage", "File \"data.txt\" missing", "Billing",
                              "\tMsgBox \"File \"\"data.txt\"\" missing\" & Error$ , 0,\"Billing\""},
                      Literal{"QuotedTitle", "Refer to Error number 32767 ", "The \"Big\" One",
                              "\tMsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"The \"\"Big\"\" One\""},
                      Literal{"OnlyQuotes", "\"", "\"\"", "\tMsgBox \"\"\"\" & Error$ , 0,\"\"\"\"\"\""},
                      Literal{"BlanksKeptAndEmptyTitle", " say 'hi' ", "",
                              "\tMsgBox \" say 'hi' \" & Error$ , 0,\"\""}),
    [](const ::testing::TestParamInfo<Literal>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
