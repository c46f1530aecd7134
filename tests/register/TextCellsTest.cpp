/*
 * Checks the functions that turn text into something another format or a terminal can carry: cells
 * for CSV, TSV, JSON, HTML and Markdown, printable text, fixed-width columns and file names in
 * reports. It also checks wildcard matching. Most of it is table-driven: a case pairs an input
 * with the exact result, and its name becomes part of the test's name. The cell writers append to
 * a string handed in, so a fresh or cleared one comes before each call.
 */
#include "register/TextCells.h"
#include "platform/PathBytes.h"
#include "register/Wildcard.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace tw::reg {
namespace {

struct CellCase {
    const char* name;
    // One signature for all writers lets a single test body run every format.
    void (*write)(std::string&, std::string_view);
    const char* value;
    const char* written;
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class CellTest : public ::testing::TestWithParam<CellCase> {};

// Bytes that are not valid UTF-8 come out as U+FFFD (\xef\xbf\xbd), one for each byte in these
// cases: the overlong \xc0\xaf gives two, the surrogate \xed\xa0\x80 three and \xf4\x90\x80\x80,
// beyond U+10FFFF, four. A well-formed four-byte character passes unchanged.
TEST_P(CellTest, WritesTheValueSoTheFormatCannotBeBroken) {
    std::string out;
    GetParam().write(out, GetParam().value);
    EXPECT_EQ(out, GetParam().written);
}

// CSV is quoted only where a comma, quotation mark, CR or LF needs it, with inner quotation marks
// doubled. appendCsvNeutralised also puts an apostrophe before a leading =, +, -, @, tab or CR, so
// that a spreadsheet does not take the cell for a formula: \r=1 gets both apostrophe and quotes,
// while a=b+c stays as it is. TSV and printable text double the backslash, or a real one could be
// taken for the start of an escape.
INSTANTIATE_TEST_SUITE_P(
    Formats, CellTest,
    ::testing::Values(
        CellCase{"CsvPlain", appendCsv, "Total", "Total"}, CellCase{"CsvComma", appendCsv, "a,b", "\"a,b\""},
        CellCase{"CsvQuote", appendCsv, "say \"hi\"", "\"say \"\"hi\"\"\""},
        CellCase{"CsvLineBreak", appendCsv, "a\r\nb", "\"a\r\nb\""},
        CellCase{"TsvTabAndBreaks", appendTsv, "a\tb\nc\\", "a\\tb\\nc\\\\"},
        CellCase{"JsonEscapes", appendJson, "\"q\" \\ \n\x01", "\"\\\"q\\\" \\\\ \\n\\u0001\""},
        CellCase{"JsonKeepsUtf8", appendJson, "\xc3\x84rger", "\"\xc3\x84rger\""},
        CellCase{"HtmlMarkup", appendHtml, "<a href='x'>&\"</a>", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;"},
        CellCase{"MarkdownPipeAndBreak", appendMarkdown, "a|b\r\n*c*<", "a\\|b<br>\\*c\\*&lt;"},
        CellCase{"PrintableControl", appendPrintable, "a\x1b[2J\\", "a\\u001b[2J\\\\"},
        CellCase{"PrintableRightToLeftOverride", appendPrintable, "ab\u202Ecd", "ab\\u202ecd"},
        CellCase{"CsvLoneCr", appendCsv, "a\rb", "\"a\rb\""}, CellCase{"CsvRawKeepsFormula", appendCsv, "=1+2", "=1+2"},
        CellCase{"CsvEquals", appendCsvNeutralised, "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        CellCase{"CsvPlus", appendCsvNeutralised, "+1+2", "'+1+2"},
        CellCase{"CsvMinus", appendCsvNeutralised, "-1+2", "'-1+2"},
        CellCase{"CsvAt", appendCsvNeutralised, "@SUM(A1)", "'@SUM(A1)"},
        CellCase{"CsvLeadingTab", appendCsvNeutralised, "\t=1", "'\t=1"},
        CellCase{"CsvLeadingCr", appendCsvNeutralised, "\r=1", "\"'\r=1\""},
        CellCase{"CsvFormulaSignInside", appendCsvNeutralised, "a=b+c", "a=b+c"},
        CellCase{"CsvEmpty", appendCsvNeutralised, "", ""},
        CellCase{"MarkdownUnderscore", appendMarkdown, "_a_", "\\_a\\_"},
        CellCase{"JsonStrayByte", appendJson, "a\xff", "\"a\xef\xbf\xbd\""},
        CellCase{"JsonCutSequence", appendJson, "\xc3", "\"\xef\xbf\xbd\""},
        CellCase{"JsonOverlong", appendJson, "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        CellCase{"JsonSurrogate", appendJson, "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        CellCase{"JsonBeyondUnicode", appendJson, "\xf4\x90\x80\x80x",
                 "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdx\""},
        CellCase{"JsonFourBytes", appendJson, "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        CellCase{"CsvStrayByte", appendCsv, "\x92s", "\xef\xbf\xbds"},
        CellCase{"TsvStrayByte", appendTsv, "\x92s", "\xef\xbf\xbds"},
        CellCase{"HtmlStrayByte", appendHtml, "\x92s", "\xef\xbf\xbds"},
        CellCase{"MarkdownStrayByte", appendMarkdown, "\x92s", "\xef\xbf\xbds"}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST(FittedTest, PadsShortTextsAndCutsLongOnesWithAnEllipsisCountingCharacters) {
    std::string out;
    appendFitted(out, "abc", 5);
    EXPECT_EQ(out, "abc  ");
    out.clear();
    // The last argument aligns to the right.
    appendFitted(out, "42", 5, true);
    EXPECT_EQ(out, "   42");
    out.clear();
    // Six characters do not fit five: four stay and the ellipsis takes the fifth place.
    appendFitted(out, "abcdef", 5);
    EXPECT_EQ(out, "abcd\u2026");
    out.clear();
    // Each Ä is two bytes, so a count in bytes would keep only two letters before the ellipsis;
    // four have to stay.
    appendFitted(out, "\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84", 5);
    EXPECT_EQ(out, "\xc3\x84\xc3\x84\xc3\x84\xc3\x84\u2026");
    out.clear();
    // Exactly full is not too long, so there is no ellipsis.
    appendFitted(out, "abcde", 5);
    EXPECT_EQ(out, "abcde");
}

struct WildcardCase {
    const char* name;
    const char* pattern;
    const char* text;
    bool matches;
};

void PrintTo(const WildcardCase& c, std::ostream* os) {
    *os << c.name;
}

class WildcardTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, StarAndQuestionMarkAloneAreWildcards) {
    EXPECT_EQ(matchesWildcard(QString::fromUtf8(GetParam().pattern), QString::fromUtf8(GetParam().text)),
              GetParam().matches);
}

// The pattern must cover the whole text, so Load does not match Loads. In *ab*ab against xabyab
// the first star has to take x and the second y, so a star that stays empty fails. The signs %, _
// and [ ], special in LIKE patterns of SQL dialects, stand for themselves, and case is ignored
// beyond ASCII too: ä* matches Ärger.
INSTANTIATE_TEST_SUITE_P(Patterns, WildcardTest,
                         ::testing::Values(WildcardCase{"Exact", "Load", "load", true},
                                           WildcardCase{"Longer", "Load", "Loads", false},
                                           WildcardCase{"StarEmpty", "Load*", "Load", true},
                                           WildcardCase{"StarMiddle", "L*d", "LoadRecord", true},
                                           WildcardCase{"StarBacktracks", "*ab*ab", "xabyab", true},
                                           WildcardCase{"Question", "Lo?d", "Load", true},
                                           WildcardCase{"QuestionNeedsOne", "Load?", "Load", false},
                                           WildcardCase{"PercentLiteral", "%", "anything", false},
                                           WildcardCase{"UnderscoreLiteral", "a_c", "abc", false},
                                           WildcardCase{"BracketLiteral", "[a]", "[A]", true},
                                           WildcardCase{"NonAsciiCase", "\xc3\xa4*", "\xc3\x84rger", true}),
                         [](const ::testing::TestParamInfo<WildcardCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tw::reg

namespace tw::reg {
namespace {

struct FileNameCase {
    const char* name;
    // Bytes rather than text, because a file name need not be valid UTF-8.
    QByteArray path;
    const char* shown;
};

void PrintTo(const FileNameCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(ShownFileNameTest, QuotesWhatWouldBreakAFileLineReport) {
    EXPECT_EQ(shownFileName(GetParam().path).toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Names, ShownFileNameTest,
                         ::testing::Values(FileNameCase{"Plain", "src/Billing.bas", "src/Billing.bas"},
                                           FileNameCase{"Utf8", "\xc3\x89mile.bas", "\xc3\x89mile.bas"},
                                           FileNameCase{"Blank", "My Module.bas", "My Module.bas"},
                                           FileNameCase{"Colon", "a:12.bas", "\"a:12.bas\""},
                                           FileNameCase{"LineFeed", "a\nb.bas", "\"a\\nb.bas\""},
                                           FileNameCase{"CarriageReturn", "a\rb.bas", "\"a\\rb.bas\""},
                                           FileNameCase{"Tab", "a\tb.bas", "\"a\\tb.bas\""},
                                           FileNameCase{"QuotationMark", "a\"b.bas", "\"a\\\"b.bas\""},
                                           FileNameCase{"Backslash", "a\\b.bas", "\"a\\\\b.bas\""},
                                           FileNameCase{"Escape", "a\x1b[2Jb.bas", "\"a\\u001b[2Jb.bas\""},
                                           FileNameCase{"RightToLeftOverride", "a\xe2\x80\xae.bas", "\"a\\u202e.bas\""},
                                           FileNameCase{"NotUtf8", "caf\xe9.bas", "\"caf\\xe9.bas\""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::reg
