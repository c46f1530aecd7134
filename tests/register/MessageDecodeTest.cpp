/*
 * Tests the reading of reported error messages without a store: first the number by itself, then a
 * whole message set against the row registered under its number. A message goes through
 * readReportedMessage, and its result, together with no row or one row, through decodeMessage. The
 * reading tells which text follows the handler's message, which run-time error that text names,
 * and whether the program's own explanation is offered.
 */
#include "core/MessageDecode.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tw::core {
namespace {

struct NumberCase {
    const char* name;
    const char* text;
    // Empty when the text must be refused as a whole.
    std::optional<std::int64_t> number;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorNumberFormTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ErrorNumberFormTest, ReadsTheFormsARunningProgramReports) {
    EXPECT_EQ(parseErrorNumber(QString::fromLatin1(GetParam().text)), GetParam().number);
}

// Hexadecimal follows Basic's Integer: without a suffix, &H8000 is 32768 - 65536 = -32768 and
// &HFFFF is 65535 - 65536 = -1. The trailing & makes it a Long, so &H8000& stays 32768. &H7FFFFFFF
// is the largest Long, and 99999999999 lies beyond it. A number with a letter after it is refused,
// not cut short.
INSTANTIATE_TEST_SUITE_P(
    Forms, ErrorNumberFormTest,
    ::testing::Values(NumberCase{"Decimal", "32761", 32761}, NumberCase{"Negative", "-32768", -32768},
                      NumberCase{"Hex", "&H7FF9", 32761}, NumberCase{"HexLowerCase", "&h7ff9", 32761},
                      NumberCase{"HexIntegerWraps", "&H8000", -32768}, NumberCase{"HexMinusOne", "&HFFFF", -1},
                      NumberCase{"HexLongSuffix", "&H8000&", 32768}, NumberCase{"HexLong", "&H7FFFFFFF", 2147483647},
                      NumberCase{"HexWithoutDigits", "&H", std::nullopt}, NumberCase{"Word", "32761x", std::nullopt},
                      NumberCase{"BeyondLong", "99999999999", std::nullopt}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    const char* message;
    const char* stored; // the one row's CustErrMB1; nullptr: no row holds the number
    const char* rest;
    // No run-time error has the code 0 here, so it can stand for the absence of one.
    int runtime; // 0: none
    // Whether an explanation from the program itself is expected beside or in place of the row's.
    bool own;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(MessageDecodeTest, ReadsTheRestAfterTheRowsMessageAndOffersTrapwisesOwnOnlyWhenNoRowShowsIt) {
    const DecodeCase& c = GetParam();
    const auto message = readReportedMessage(QString::fromUtf8(c.message));
    // Stops the test before the empty optional is dereferenced below.
    ASSERT_TRUE(message.has_value());
    std::vector<HandlerRow> rows;
    if (c.stored != nullptr) {
        // The fields are given by position; the stored message is the fifth, after two that these
        // cases leave empty.
        rows.push_back(
            {QStringLiteral("Demo"), QStringLiteral("Totals"), QString(), QString(), QString::fromUtf8(c.stored)});
    }

    const MessageReading reading = decodeMessage(*message, rows);

    // With a row, the rest and the run-time error are read from that row, since its message
    // decides where the rest begins; without one, the reading's own values apply.
    const QString rest = reading.rows.empty() ? reading.rest : reading.rows.front().rest;
    const auto runtime = reading.rows.empty() ? reading.runtime : reading.rows.front().runtime;
    EXPECT_EQ(rest, QString::fromUtf8(c.rest));
    EXPECT_EQ(runtime ? runtime->code : 0, c.runtime);
    EXPECT_EQ(reading.own.has_value(), c.own);
}

// The stored message is taken off the front, so "Refer to Error number 32762 while totalling: "
// leaves "Type mismatch", even when the report starts at the number. &H7FFD is 32765 and matches
// the decimal message. If the stored text does not match, as with "Totalling failed: ", the rest
// begins after the number and the own explanation is offered too. Without a row it is offered for
// 32764 but not for 100. The last message lacks the stored text's final space and still matches,
// leaving an empty rest.
INSTANTIATE_TEST_SUITE_P(
    Messages, MessageDecodeTest,
    ::testing::Values(DecodeCase{"DefaultMessage", "Refer to Error number 32765 Type mismatch",
                                 "Refer to Error number 32765 ", "Type mismatch", 13, false},
                      DecodeCase{"CustomisedMessage", "Refer to Error number 32762 while totalling: Type mismatch",
                                 "Refer to Error number 32762 while totalling: ", "Type mismatch", 13, false},
                      DecodeCase{"CustomisedFromTheNumberOn", "32762 while totalling: Type mismatch",
                                 "Refer to Error number 32762 while totalling: ", "Type mismatch", 13, false},
                      DecodeCase{"HexNumber", "Error number &H7FFD Overflow", "Refer to Error number 32765 ",
                                 "Overflow", 6, false},
                      DecodeCase{"EngineTextUnderAnOwnNumber", "Refer to Error number 32765 Could not find file 'x'.",
                                 "Refer to Error number 32765 ", "Could not find file 'x'.", 0, true},
                      DecodeCase{"OtherMessageUnderAnOwnNumber", "Refer to Error number 32765 Type mismatch",
                                 "Totalling failed: ", "Type mismatch", 13, true},
                      DecodeCase{"NoRowUnderAnOwnNumber", "Refer to Error number 32764 Type mismatch", nullptr,
                                 "Type mismatch", 13, true},
                      DecodeCase{"NoRowUnderAnotherNumber", "Refer to Error number 100 Type mismatch", nullptr,
                                 "Type mismatch", 13, false},
                      DecodeCase{"NothingAfterTheMessage", "Refer to Error number 32767",
                                 "Refer to Error number 32767 ", "", 0, false}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::core
