/*
 * Checks how a byte stream is cut into frames and how a message is framed for sending. Each case
 * gives a raw stream, the frames expected from it as short strings, and whether bytes are left
 * over at the end. The reader is fed first and then asked for frames until it has none, and this
 * must give the same result however the stream is split up.
 */
#include "lsp/MessageFraming.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::lsp {
namespace {

struct FramingCase {
    const char* name;
    std::string stream;
    /// Each frame as "body:TEXT", "bad" or "large", in order.
    std::vector<std::string> frames;
    bool partialAtEnd;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct. Failures then show the case's name.
void PrintTo(const FramingCase& c, std::ostream* os) {
    *os << c.name;
}

std::string describe(const Frame& f) {
    switch (f.kind) {
    case Frame::Kind::Body:
        return "body:" + f.text;
    case Frame::Kind::BadHeader:
        return "bad";
    case Frame::Kind::TooLarge:
        return "large";
    }
    return "?";
}

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

// Fed one byte at a time and all at once, the frames are the same.
TEST_P(FramingTest, CutsTheStream) {
    for (const bool bytewise : {false, true}) {
        // A fresh reader for each way of feeding, so nothing left from one run reaches the other.
        // Bodies may have at most 16 bytes.
        FrameReader reader(16);
        std::vector<std::string> frames;
        const auto drain = [&] {
            while (const std::optional<Frame> f = reader.next()) {
                frames.push_back(describe(*f));
            }
        };
        if (bytewise) {
            for (const char c : GetParam().stream) {
                // Asking for frames after each byte also checks that an unfinished header or body
                // yields nothing yet.
                reader.feed(std::string_view(&c, 1));
                drain();
            }
        } else {
            reader.feed(GetParam().stream);
            drain();
        }
        EXPECT_EQ(frames, GetParam().frames) << (bytewise ? "byte by byte" : "at once");
        EXPECT_EQ(reader.holdsPartial(), GetParam().partialAtEnd) << (bytewise ? "byte by byte" : "at once");
    }
}

// In LengthTooShortResynchronises the length 1 takes only "{". The "}" left over runs into the
// next header and costs one bad frame, yet "[]" still arrives. The body in BeyondTheLimitIsSkipped
// is 20 bytes against the limit of 16.
const FramingCase kFramingCases[] = {
    {"TwoMessages", "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]", {"body:{}", "body:[1]"}, false},
    {"OtherFieldsAndLetterCase",
     "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length:  2 \r\n\r\n{}",
     {"body:{}"},
     false},
    {"NoContentLength", "Content-Type: x\r\n\r\nContent-Length: 2\r\n\r\n{}", {"bad", "body:{}"}, false},
    {"LengthNotANumber", "Content-Length: 2x\r\n\r\nContent-Length: 2\r\n\r\n{}", {"bad", "body:{}"}, false},
    {"TwoLengthsLoseTheirBody",
     "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}Content-Length: 2\r\n\r\n[]",
     {"bad", "bad", "body:[]"},
     false},
    {"LengthTooShortResynchronises",
     "Content-Length: 1\r\n\r\n{}Content-Length: 2\r\n\r\n[]",
     {"body:{", "bad", "body:[]"},
     false},
    {"BeyondTheLimitIsSkipped",
     "Content-Length: 20\r\n\r\n{\"a\":\"0123456789ab\"}Content-Length: 2\r\n\r\n{}",
     {"large", "body:{}"},
     false},
    {"EndsInsideABody", "Content-Length: 10\r\n\r\n{}", {}, true},
    {"EndsInsideAHeader", "Content-Len", {}, true},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Streams, FramingTest, ::testing::ValuesIn(kFramingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramedTest, WritesTheLengthInBytes) {
    // The euro sign takes three bytes in UTF-8 and the quotes two, giving 5; counting characters
    // would give 3.
    EXPECT_EQ(framed("\"\xE2\x82\xAC\""), "Content-Length: 5\r\n\r\n\"\xE2\x82\xAC\"");
}

} // namespace
} // namespace tw::lsp
