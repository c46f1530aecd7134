/*
 * Points the message boxes at a temporary file in place of standard error, then checks the answer
 * returned and the line written for a range of button values.
 */
#include "platform/StderrMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace tw::test {
namespace {

// Closes the file even when an ASSERT leaves the loop early; unique_ptr does not call it for null.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

TEST(StderrMessageBoxesTest, WritesTheBoxAndAnswersWithItsDefaultButton) {
    struct Case {
        int buttons;
        int answer;
    };
    // The low four bits choose the buttons, and 0x100 or 0x200 makes the second or third the
    // default: 276 is 4 + 16 + 0x100, Yes and No with No as default. Where there is no third
    // button, as in 4 + 0x200, the first one answers.
    const Case cases[] = {
        {0, answer::OK},         {16, answer::OK},         {1, answer::OK},
        {0x101, answer::Cancel}, {2, answer::Abort},       {0x202, answer::Ignore},
        {276, answer::No},       {4 + 0x200, answer::Yes}, {3 + 0x200, answer::Cancel},
        {5, answer::Retry},      {7, answer::OK},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
        ASSERT_NE(out, nullptr);
        StderrMessageBoxes boxes(out.get());
        EXPECT_EQ(boxes.MsgBox(QStringLiteral("Refer to Error number 32760 Disk full"), c.buttons,
                               QStringLiteral("VB32Trapwise")),
                  c.answer)
            << c.buttons;
        std::rewind(out.get());
        char line[128] = {};
        ASSERT_NE(std::fgets(line, sizeof line, out.get()), nullptr);
        EXPECT_EQ(std::string(line), "VB32Trapwise: Refer to Error number 32760 Disk full\n");
    }
}

} // namespace
} // namespace tw::test
