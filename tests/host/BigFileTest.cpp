/*
 * Checks which files the host's editor opens and which it refuses for their size or for one
 * overlong line. One parameterised test handles both outcomes: a case carries the file's bytes and
 * a fragment of the expected message, and an empty fragment means the file must open without a
 * message box. A separate test calls readEditable directly on a file whose stated size is wrong.
 */
#include "host/CodePane.h"
#include "host/EditableFile.h"
#include "host/HostWindow.h"

#include "support/HostWindowTest.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

namespace tw::test {
namespace {

using host::kMaxEditableBytes;
using host::kMaxEditableLine;

struct FileCase {
    const char* name;
    QByteArray bytes;
    const char* refusal; // empty: opened
};

// Keeps GoogleTest from describing a case by the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

QByteArray lineOf(qint64 length) {
    return QByteArray("Sub A()\r\n' ") + QByteArray(length - 2, 'x') + "\r\nEnd Sub\r\n";
}

class BigFileTest : public HostWindowTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BigFileTest, AFileTheEditorCannotShowAtOnceIsRefusedWithAMessage) {
    const QString file = path(QStringLiteral("Big.bas"));
    writeFile(file, GetParam().bytes);
    const bool opened = window->openFile(file);
    const QString refusal = QString::fromUtf8(GetParam().refusal);
    EXPECT_EQ(opened, refusal.isEmpty());
    if (refusal.isEmpty()) {
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(window->activePane()->filePath(), file);
    } else {
        // An ASSERT, because the next line indexes the first box.
        ASSERT_EQ(boxes.shown.size(), 1U);
        EXPECT_TRUE(boxes.shown[0].text.contains(refusal)) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(window->activePane() == nullptr || window->activePane()->filePath().isEmpty());
    }
}

// The line limit is inclusive: 16384 bytes open, 16385 do not. The file of bare line breaks has no
// long line, so only its size can get it refused; the twenty-megabyte line must be reported for
// its size.
INSTANTIATE_TEST_SUITE_P(
    Files, BigFileTest,
    ::testing::Values(FileCase{"LineAtTheLimit", lineOf(kMaxEditableLine), ""},
                      FileCase{"LineBeyondTheLimit", lineOf(kMaxEditableLine + 1), "its line 2 is 16385 bytes long"},
                      FileCase{"OneLineOfTwentyMegabytes", QByteArray(20 * 1024 * 1024, ':'), "larger than"},
                      FileCase{"JustBeyondTheSize", QByteArray(kMaxEditableBytes + 1, '\n'), "larger than the"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditableFileTest, AFileLongerThanItsStatedSizeIsReadToItsEnd) {
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    // Guards the premise: a reader that trusted size() would stop at 0 bytes and never reach
    // VmPeak.
    ASSERT_EQ(status.size(), 0) << "the system states no size for it";
    const auto read = host::readEditable(status, QStringLiteral("status"));
    ASSERT_TRUE(std::holds_alternative<QByteArray>(read));
    EXPECT_TRUE(std::get<QByteArray>(read).contains("VmPeak")) << "read to its end";
}

} // namespace
} // namespace tw::test
