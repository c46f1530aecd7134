/*
 * Checks how message and title are quoted in the MsgBox line of a generated handler. Each case
 * puts its two texts into an otherwise fixed record, builds the snippet and compares the fourth
 * line in full.
 */
#include "core/HandlerSnippet.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace tw {
namespace {

// Message and title are left for the case to fill. The value 1 in the last two fields gives the
// Error$ part and Exit Function; the style is not set and appears as 0.
CustErrRecord literalRecord() {
    CustErrRecord r;
    r.CustErrStmt = QStringLiteral("On Error GoTo err_32767");
    r.CustErrHandler = QStringLiteral("err_32767:");
    r.CustErrEDS = 1;
    r.CustErrEF = 1;
    return r;
}

struct Literal {
    const char* name;
    const char* message;
    const char* title;
    const char* line4;
};

void PrintTo(const Literal& c, std::ostream* os) {
    *os << c.name;
}

class HandlerSnippetLiterals : public ::testing::TestWithParam<Literal> {};

// The message and the title become string literals of the language: a quotation mark inside one is
// written twice, and nothing else of the typed text changes.
TEST_P(HandlerSnippetLiterals, QuotationMarksAreDoubledAndNothingElseChanges) {
    const Literal& c = GetParam();
    CustErrRecord r = literalRecord();
    r.CustErrMB1 = QString::fromUtf8(c.message);
    r.CustErrMB3 = QString::fromUtf8(c.title);
    // Lines end in a bare carriage return, so the MsgBox line is at index 3, after the blank
    // second line.
    const QStringList lines = BuildHandlerSnippet(r).split(QChar(13));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[3], QString::fromUtf8(c.line4));
}

// In the case of quotes alone, a message of one mark becomes four: the opening one, the doubled
// one and the closing one. A title of two marks becomes six.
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
