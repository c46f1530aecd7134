/*
 * Checks what Main does to VB.INI: it enters the add-in with value 0 where the entry is missing,
 * keeps an entry that is there, and reports a failed write in a message box. Most tests put a file
 * in place, run Main and compare the whole content, so line ends, notes and other sections count
 * too.
 */
#include "addin/Main.h"

#include "support/FakeSeams.h"
#include "support/TempDirTest.h"

#include <QFile>

#include <gtest/gtest.h>

#include <array>

#include <fcntl.h>
#include <sys/stat.h>

namespace tw::test {
namespace {

class MainTest : public TempDirTest {
protected:
    ScriptedBoxes boxes;
};

TEST_F(MainTest, NoFileGetsTheEntryWithValueZero) {
    Main(boxes);
    EXPECT_EQ(readIni(), QByteArray("[Add-Ins32]\nTrapwise.ErrLogEvents=0\n"));
    EXPECT_TRUE(boxes.shown.empty());
}

struct EntryCase {
    const char* name;
    QByteArray before;
    QByteArray after;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // struct's raw bytes.
    friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
};

class MainEntryTest : public MainTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(MainEntryTest, AddsOnlyAMissingEntry) {
    writeIni(GetParam().before);
    Main(boxes);
    EXPECT_EQ(readIni(), GetParam().after);
    EXPECT_TRUE(boxes.shown.empty());
}

// The CRLF line ends and the note after the entry would show a rewrite that tidies the file.
const QByteArray kTicked = "[Add-Ins32]\r\nOther.AddIn=1\r\nTrapwise.ErrLogEvents=1\r\n; note\r\n";
// An entry with nothing after '=' still counts as present.
const QByteArray kEmpty = "[Add-Ins32]\nTrapwise.ErrLogEvents=\nOther.AddIn = 0\n";
// A value of 300 characters must be neither cut short nor taken for a missing one.
const QByteArray kLong = "[Add-Ins32]\nTrapwise.ErrLogEvents=" + QByteArray(300, 'x') + "\n";

// The value NotFound counts as no entry and becomes 0, while the key keeps its spelling and the
// blanks around '='. A new key goes behind the last entry of its section, before the blank line; a
// new section is set off by a blank line, even if the last line had no line end.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainEntryTest,
    ::testing::Values(EntryCase{"valueOneKept", kTicked, kTicked}, EntryCase{"emptyValueKept", kEmpty, kEmpty},
                      EntryCase{"longValueLeftAlone", kLong, kLong},
                      EntryCase{"notFoundRewritten", "[Add-Ins32]\nA.B=1\ntrapwise.errlogevents = NotFound\n[X]\nY=2\n",
                                "[Add-Ins32]\nA.B=1\ntrapwise.errlogevents = 0\n[X]\nY=2\n"},
                      EntryCase{"keyAddedToSection", "; vb\n[Options]\nA=1\n\n[Add-Ins32]\nOther.AddIn=1\n\n",
                                "; vb\n[Options]\nA=1\n\n[Add-Ins32]\nOther.AddIn=1\nTrapwise.ErrLogEvents=0\n\n"},
                      EntryCase{"sectionAdded", "[Options]\nA=1",
                                "[Options]\nA=1\n\n[Add-Ins32]\nTrapwise.ErrLogEvents=0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The inode tells whether the file was replaced, the modification time whether it was written in
// place. Equal bytes alone would not show a rewrite with the same content.
TEST_F(MainTest, SecondRunWritesNothing) {
    Main(boxes);
    const QByteArray bytes = readIni();
    const QByteArray file = QFile::encodeName(iniPath());
    // Times set far back, so that a write in place shows whatever the grain of the file system's clock.
    const std::array<timespec, 2> longAgo{{{978307200, 0}, {978307200, 0}}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), longAgo.data(), 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);

    Main(boxes);

    struct stat after {};
    ASSERT_EQ(::stat(file.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "the file was written in place";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(readIni(), bytes);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainTest, AnEntryThatCannotBeWrittenIsReported) {
    // A Windows directory that is a plain file cannot hold VB.INI.
    QFile blocker(path(QStringLiteral("notadir")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("WINDIR", blocker.fileName().toLocal8Bit());
    Main(boxes);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Only the start is compared; the wording of the cause after the number is left open.
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Refer to Error number 32760 ")));
    EXPECT_EQ(boxes.shown[0].buttons, 0);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("VB32Trapwise"));
}

} // namespace
} // namespace tw::test
