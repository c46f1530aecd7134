/*
 * Checks that the window's option buttons, its text boxes and the working record agree, whichever
 * side a change starts from. Some cases click or type and then read record(); others insert a row,
 * open the window, put the row's project and number into record() and call LoadErrorRecord, then
 * read the buttons as well. Each case calls makeStore() before open(). A load may alter values on
 * the way in, because a stored value without a button is replaced by the value of the button
 * selected instead.
 */
#include "builder/LoadRecord.h"
#include "core/HandlerSnippet.h"
#include "support/MainWindowTest.h"

#include <QTest>

namespace tw::test {
namespace {

class WorkingRecordTest : public MainWindowTest {};

struct StyleCase {
    const char* name;
    std::vector<int> clicks;
    int expected;
    friend void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface is added instead of deriving from TestWithParam, since the fixture already
// brings in the one ::testing::Test base a test class may have.
class StyleValues : public WorkingRecordTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StyleValues, OptionClicksSetTheStyleValue) {
    makeStore();
    open();
    for (const int n : GetParam().clicks) {
        clickOption(n);
    }
    EXPECT_EQ(record().CustErrMB2, GetParam().expected);
    EXPECT_EQ(boxText("txtCustErrMB2"), QString::number(GetParam().expected));
}

// The style is the sum of one value per group: {4, 8, 12, 19} gives 3 + 32 + 256 + 4096 = 4387 and
// {6, 10, 13, 19} gives 5 + 64 + 512 + 4096 = 4677. BackToDefaults clicks the same four and then
// the zero button of each group, so a sum that kept the earlier choices would fail. In the last
// case just 5 and 9 count: 4 + 48 = 52.
INSTANTIATE_TEST_SUITE_P(Cases, StyleValues,
                         ::testing::Values(StyleCase{"Defaults", {}, 0},
                                           StyleCase{"YesNoCancelQuestion2ndModal", {4, 8, 12, 19}, 4387},
                                           StyleCase{"Largest", {6, 10, 13, 19}, 4677},
                                           StyleCase{"BackToDefaults", {6, 10, 13, 19, 1, 21, 11, 20}, 0},
                                           // Include ERROR$ and the exit statement are no part of the style.
                                           StyleCase{"ErrorTextAndExitLeaveItAlone", {5, 9, 15, 17, 18, 22}, 52}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkingRecordTest, BoxesAndOptionsKeepTheRecordInLine) {
    makeStore();
    open();
    // The record takes what the freshly opened window shows.
    EXPECT_EQ(record().CustErrEDS, 1);
    EXPECT_EQ(record().CustErrEF, 1);
    EXPECT_TRUE(record().CustErrNum.isText());

    // Text that is not a number is kept as typed, and clearing the box leaves an empty text rather
    // than a zero.
    typeInto(line("txtCustErrNum"), QStringLiteral("12ab"));
    EXPECT_EQ(record().CustErrNum, Variant(QStringLiteral("12ab")));
    line("txtCustErrNum")->clear();
    EXPECT_EQ(record().CustErrNum, Variant(QString()));
    typeInto(message(), QStringLiteral("Oops "));
    EXPECT_EQ(record().CustErrMB1, QStringLiteral("Oops "));
    typeInto(line("txtCustErrMB3"), QStringLiteral("  Title"));
    EXPECT_EQ(record().CustErrMB3, QStringLiteral("  Title"));
    // Button 15 turns CustErrEDS from 1 to 0, while 18 and 22 write 3 and 4 to CustErrEF. The
    // style value stays 0 through all three clicks.
    clickOption(15);
    clickOption(18);
    EXPECT_EQ(record().CustErrEDS, 0);
    EXPECT_EQ(record().CustErrEF, 3);
    clickOption(22);
    EXPECT_EQ(record().CustErrEF, 4);
    EXPECT_EQ(record().CustErrMB2, 0);
}

TEST_F(WorkingRecordTest, StoredValuesOutsideTheTableSelectTheAnyOtherButtons) {
    makeStore();
    // Three stored fields have no button of their own: MB22 with 24, CustErrEF with 0 and
    // CustErrEDS with 2. MB21, MB23 and MB24 do have one and must come through the load unchanged.
    CustErrRecord stored = sampleRecord(QStringLiteral("Billing"), 32767);
    stored.MB22 = 24;
    stored.CustErrEF = 0;
    stored.CustErrEDS = 2;
    stored.MB24 = 0;
    stored.MB21 = 3;
    stored.MB23 = 256;
    // The stored style matches its parts, 283, so the 323 expected after the load can only come
    // from a fresh sum with 64 in place of 24.
    stored.CustErrMB2 = 3 + 24 + 256;
    insertRow(m_store, stored);
    open();
    record().Project = Variant(QStringLiteral("Billing"));
    record().CustErrNum = Variant(32767);
    LoadErrorRecord(ctx());

    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(selectedOption(4), 15);
    EXPECT_EQ(selectedOption(5), 18);
    EXPECT_EQ(selectedOption(1), 4);
    EXPECT_EQ(selectedOption(2), 10);
    EXPECT_EQ(selectedOption(3), 12);
    EXPECT_EQ(selectedOption(6), 20);
    // Fields of the "any other" buttons take the buttons' values; the style follows the icon.
    EXPECT_EQ(record().MB22, 64);
    EXPECT_EQ(record().CustErrEF, 3);
    EXPECT_EQ(record().CustErrEDS, 0);
    EXPECT_EQ(record().MB21, 3);
    EXPECT_EQ(record().MB23, 256);
    EXPECT_EQ(record().MB24, 0);
    // The icon's rule recomputed the style value, and the style box shows it.
    EXPECT_EQ(boxText("txtCustErrMB2"), QString::number(3 + 64 + 256));
    EXPECT_EQ(record().CustErrMB2, 3 + 64 + 256);
}

struct StoredExitCase {
    const char* name;
    std::int32_t stored;
    int button;
    std::int32_t shown; // CustErrEF after the load
    const char* lastLine;
    friend void PrintTo(const StoredExitCase& c, std::ostream* os) { *os << c.name; }
};

class StoredExitTest : public WorkingRecordTest, public ::testing::WithParamInterface<StoredExitCase> {};

// A loaded row shows its exit statement, and saving it again builds the same last line.
TEST_P(StoredExitTest, ALoadedRowSelectsItsExitStatement) {
    const StoredExitCase& c = GetParam();
    makeStore();
    CustErrRecord stored = sampleRecord(QStringLiteral("Billing"), 32767);
    stored.CustErrEF = c.stored;
    insertRow(m_store, stored);
    open();
    // Another exit selected first, so that the load must change it.
    clickOption(c.button == 17 ? 16 : 17);
    record().Project = Variant(QStringLiteral("Billing"));
    record().CustErrNum = Variant(32767);
    LoadErrorRecord(ctx());

    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(selectedOption(5), c.button);
    EXPECT_EQ(record().CustErrEF, c.shown);
    // The carriage return in front makes the comparison cover the whole last line, not only how it
    // ends.
    EXPECT_TRUE(BuildHandlerSnippet(record()).endsWith(QLatin1Char('\r') + QLatin1String(c.lastLine)));
}

// Stored values 1 to 4 come back as they were; 0 and 5, on either side of that range, both select
// button 18 and turn into 3.
INSTANTIATE_TEST_SUITE_P(Rows, StoredExitTest,
                         ::testing::Values(StoredExitCase{"ExitFunction", 1, 16, 1, "Exit Function"},
                                           StoredExitCase{"ExitSub", 2, 17, 2, "Exit Sub"},
                                           StoredExitCase{"ResumeNext", 3, 18, 3, "Resume Next"},
                                           StoredExitCase{"ExitProperty", 4, 22, 4, "Exit Property"},
                                           StoredExitCase{"ZeroReadsAsResumeNext", 0, 18, 3, "Resume Next"},
                                           StoredExitCase{"FiveReadsAsResumeNext", 5, 18, 3, "Resume Next"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
