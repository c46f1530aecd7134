/*
 * Tests the reading and writing of INI files through GetPrivateProfileString and
 * WritePrivateProfileString on real files in a temporary directory. Tables of cases give the
 * file's bytes and a key, then compare the value read or the whole file after a write, so a change
 * to another line shows too. One table writes twice to prove that a written line is found again.
 * The other tests cover refused input, the caller's buffer, file permissions, the place of the
 * file and the listing of a section's keys.
 */
#include "platform/ProfileFile.h"

#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tw::test {
namespace {

const QString kIni = QStringLiteral("VB.INI");

class ProfileFileTest : public TempDirTest {
protected:
    /// Reads as the add-in does: a 255-character buffer of code 0 and the size 256.
    QString read(const QString& section, const QString& key, int* copied = nullptr) const {
        // The size passed counts a closing zero for which the buffer has no place, so a value of
        // 255 characters fits and arrives without one.
        QString buffer(255, QChar(0));
        const int n = GetPrivateProfileString(section, key, QStringLiteral("NotFound"), buffer, 256, kIni);
        if (copied) {
            *copied = n;
        }
        // The text goes into the existing characters, and the string's own length must not change.
        EXPECT_EQ(buffer.size(), 255);
        // The text ends at the first zero. A value that fills the buffer leaves none, and then the
        // whole buffer is the text.
        const qsizetype end = buffer.indexOf(QChar(0));
        return end < 0 ? buffer : buffer.left(end);
    }
};

TEST_F(ProfileFileTest, NoFileGivesTheDefaultAndCreatesNothing) {
    int copied = -1;
    EXPECT_EQ(read(QStringLiteral("Add-Ins32"), QStringLiteral("Trapwise.ErrLogEvents"), &copied),
              QStringLiteral("NotFound"));
    // The default is copied and counted like a value, without its closing zero: NotFound has 8
    // characters.
    EXPECT_EQ(copied, 8);
    EXPECT_FALSE(QFile::exists(iniPath()));
}

struct ReadCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    const char* expected;
    // GoogleTest calls this to print a case, which gives its name instead of the object's bytes.
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileReadTest : public ProfileFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReadTest, FindsTheValue) {
    writeIni(GetParam().file);
    EXPECT_EQ(read(QString::fromUtf8(GetParam().section), QString::fromUtf8(GetParam().key)),
              QString::fromUtf8(GetParam().expected));
}

// The same key stands in [Other] with another value, ahead of the wanted section, so a search that
// ignored sections would return other instead of 1.
const QByteArray kSample = "; settings\n"
                           "[Other]\n"
                           "Trapwise.ErrLogEvents=other\n"
                           "\n"
                           "[Add-Ins32]\n"
                           ";Commented=1\n"
                           "Spaced  =   7  \n"
                           "Empty=\n"
                           "Trapwise.ErrLogEvents=1\n";

// A key with an empty value gives empty text, while a missing key, a missing section and a key
// behind a semicolon give the default. Neither a carriage return nor the lack of a last newline
// affects the value.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileReadTest,
                         ::testing::Values(ReadCase{"exact", kSample, "Add-Ins32", "Trapwise.ErrLogEvents", "1"},
                                           ReadCase{"otherCase", kSample, "ADD-INS32", "trapwise.errlogevents", "1"},
                                           ReadCase{"blanksTrimmed", kSample, "Add-Ins32", "Spaced", "7"},
                                           ReadCase{"emptyValue", kSample, "Add-Ins32", "Empty", ""},
                                           ReadCase{"commentIsNoKey", kSample, "Add-Ins32", "Commented", "NotFound"},
                                           ReadCase{"missingKey", kSample, "Add-Ins32", "Missing", "NotFound"},
                                           ReadCase{"missingSection", kSample, "Nowhere", "Trapwise.ErrLogEvents",
                                                    "NotFound"},
                                           ReadCase{"crlf", "[Add-Ins32]\r\nA=x\r\nB=y\r\n", "Add-Ins32", "A", "x"},
                                           ReadCase{"noFinalNewline", "[Add-Ins32]\nA=last", "Add-Ins32", "A", "last"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileWriteTest : public ProfileFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyThatKey) {
    const WriteCase& c = GetParam();
    // QByteArray() is null but an array made from an empty literal is not, so noFile skips this
    // step and emptyFile starts from a file of 0 bytes.
    if (!c.before.isNull()) {
        writeIni(c.before);
    }
    ASSERT_TRUE(WritePrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                          QString::fromUtf8(c.value), kIni));
    EXPECT_EQ(readIni(), c.after);
    EXPECT_EQ(read(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    // The replacement leaves no temporary file behind, only the lock file beside it.
    EXPECT_EQ(QDir(windir()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("VB.INI"), QStringLiteral("VB.INI.lock")}));
}

// A replaced value leaves the rest of its line as it was: spacing, spelling and even a missing
// last newline. A new key goes after the section's last key and before its blank lines, so two
// blank lines after A=1 end up after K=0. A new section goes to the end, with one blank line
// before it unless the file is empty or already ends in one. Added lines use the file's own line
// ends and are closed by one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteTest,
    ::testing::Values(WriteCase{"noFile", QByteArray(), "Add-Ins32", "Trapwise.ErrLogEvents", "0",
                                "[Add-Ins32]\nTrapwise.ErrLogEvents=0\n"},
                      WriteCase{"emptyFile", "", "Add-Ins32", "K", "0", "[Add-Ins32]\nK=0\n"},
                      WriteCase{"existingKey", "; top\n[A]\nx = 1\n\n[Add-Ins32]\n  Other.Thing = 1\nK=old\n; end\n",
                                "Add-Ins32", "K", "new",
                                "; top\n[A]\nx = 1\n\n[Add-Ins32]\n  Other.Thing = 1\nK=new\n; end\n"},
                      WriteCase{"keySpacingKept", "[S]\nkey  =  old value\n", "S", "key", "v", "[S]\nkey  =  v\n"},
                      WriteCase{"otherCaseKeepsSpelling", "[add-ins32]\nTRAPWISE.ERRLOGEVENTS=1\n", "Add-Ins32",
                                "Trapwise.ErrLogEvents", "0", "[add-ins32]\nTRAPWISE.ERRLOGEVENTS=0\n"},
                      WriteCase{"emptyValueReplaced", "[S]\nK=\nL=2\n", "S", "K", "1", "[S]\nK=1\nL=2\n"},
                      WriteCase{"crlfKept", "[S]\r\nA=1\r\nK=1\r\n[T]\r\nB=2\r\n", "S", "K", "0",
                                "[S]\r\nA=1\r\nK=0\r\n[T]\r\nB=2\r\n"},
                      WriteCase{"missingFinalNewlineKept", "[S]\nA=1\nK=1", "S", "K", "0", "[S]\nA=1\nK=0"},
                      WriteCase{"keyAddedBeforeBlankLines", "[S]\nA=1\n\n\n[T]\nB=2\n", "S", "K", "0",
                                "[S]\nA=1\nK=0\n\n\n[T]\nB=2\n"},
                      WriteCase{"keyAddedAtEndWithoutNewline", "[S]\nA=1", "S", "K", "0", "[S]\nA=1\nK=0\n"},
                      WriteCase{"sectionAppended", "[T]\r\nB=2\r\n", "Add-Ins32", "K", "0",
                                "[T]\r\nB=2\r\n\r\n[Add-Ins32]\r\nK=0\r\n"},
                      WriteCase{"sectionAppendedAfterBlank", "[T]\nB=2\n\n", "S", "K", "0", "[T]\nB=2\n\n[S]\nK=0\n"},
                      WriteCase{"sectionAppendedWithoutNewline", "[T]\nB=2", "S", "K", "0", "[T]\nB=2\n\n[S]\nK=0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each before has Other=1 in section S, because the test reads that key back to see that it
// survived.
struct RepeatCase {
    const char* name;
    QByteArray before;
    QString section;
    QString key;
    QString value;
    QByteArray after; // what one write leaves, and so what two leave
    friend void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileRepeatTest : public ProfileFileTest, public ::testing::WithParamInterface<RepeatCase> {};

// Blanks around names and values are not part of them, so a second write finds the first one's line.
TEST_P(ProfileRepeatTest, WritingTwiceLeavesWhatWritingOnceDidAndReadsBackTheValue) {
    const RepeatCase& c = GetParam();
    writeIni(c.before);
    ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, kIni));
    EXPECT_EQ(readIni(), c.after);
    // If names were compared with their blanks, this write would miss the line of the first one
    // and add a second key or section.
    ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, kIni));
    EXPECT_EQ(readIni(), c.after);
    const QString expected = c.value.trimmed();
    EXPECT_EQ(read(c.section, c.key), expected);
    EXPECT_EQ(read(c.section.trimmed(), c.key.trimmed()), expected);
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("Other")), QStringLiteral("1"));
}

const QByteArray kOther = "[S]\nOther=1\n";
// Trimming does not remove this character, so in front of a key or section it is part of the name.
// At the start of a file it belongs to no name: [S] behind it is found as S, and the mark stays.
const QString kBom = QString(QChar(0xFEFF));

// In valueLeadingBlanksOverSpacedKey the blanks after the sign belong to the line and stay, while
// those in front of the new value are dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRepeatTest,
    ::testing::Values(RepeatCase{"sectionTrailingBlanks", kOther, QStringLiteral("S \t"), QStringLiteral("K"),
                                 QStringLiteral("1"), "[S]\nOther=1\nK=1\n"},
                      RepeatCase{"sectionLeadingBlanks", kOther, QStringLiteral("  S"), QStringLiteral("K"),
                                 QStringLiteral("1"), "[S]\nOther=1\nK=1\n"},
                      RepeatCase{"newSectionTrailingBlanks", kOther, QStringLiteral("T  "), QStringLiteral("K"),
                                 QStringLiteral("1"), "[S]\nOther=1\n\n[T]\nK=1\n"},
                      RepeatCase{"keyTrailingBlanks", kOther, QStringLiteral("S"), QStringLiteral("K  "),
                                 QStringLiteral("1"), "[S]\nOther=1\nK=1\n"},
                      RepeatCase{"keyBeginningWithByteOrderMark", kOther, QStringLiteral("S"),
                                 kBom + QStringLiteral("K"), QStringLiteral("1"), "[S]\nOther=1\n\xEF\xBB\xBFK=1\n"},
                      RepeatCase{"sectionBeginningWithByteOrderMark", kOther, kBom + QStringLiteral("T"),
                                 QStringLiteral("K"), QStringLiteral("1"), "[S]\nOther=1\n\n[\xEF\xBB\xBFT]\nK=1\n"},
                      RepeatCase{"fileBeginningWithByteOrderMark", "\xEF\xBB\xBF" + kOther, QStringLiteral("S"),
                                 QStringLiteral("K"), QStringLiteral("1"), "\xEF\xBB\xBF[S]\nOther=1\nK=1\n"},
                      RepeatCase{"valueLeadingBlanks", kOther, QStringLiteral("S"), QStringLiteral("K"),
                                 QStringLiteral("  1"), "[S]\nOther=1\nK=1\n"},
                      RepeatCase{"valueTrailingBlanks", kOther, QStringLiteral("S"), QStringLiteral("K"),
                                 QStringLiteral("1 \t"), "[S]\nOther=1\nK=1\n"},
                      RepeatCase{"valueLeadingBlanksOverSpacedKey", "[S]\nOther=1\nK =  old\n", QStringLiteral("S"),
                                 QStringLiteral("K"), QStringLiteral("  1"), "[S]\nOther=1\nK =  1\n"},
                      RepeatCase{"valueAllBlanks", "[S]\nOther=1\nK=old\n", QStringLiteral("S"), QStringLiteral("K"),
                                 QStringLiteral("   "), "[S]\nOther=1\nK=\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileFileTest, LineBreaksAndUnreadableNamesAreRefused) {
    const QByteArray before = "[S]\nK=1\n";
    writeIni(before);
    // These would not read back as they were given. The value with L=1 on a second line would add
    // a key L, K=L would be found as key K, and a semicolon after the leading blanks would make
    // the line a comment. A line break at the very end is refused as well, not trimmed like a
    // blank.
    const struct {
        QString section, key, value;
    } cases[] = {
        {QStringLiteral("S\n"), QStringLiteral("K"), QStringLiteral("0")},
        {QStringLiteral("S"), QStringLiteral("K\r"), QStringLiteral("0")},
        {QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("0\nL=1")},
        {QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("0\r")},
        {QStringLiteral("S"), QStringLiteral("K=L"), QStringLiteral("0")},
        {QStringLiteral("S"), QStringLiteral(""), QStringLiteral("0")},
        {QStringLiteral("S]"), QStringLiteral("K"), QStringLiteral("0")},
        {QStringLiteral("  "), QStringLiteral("K"), QStringLiteral("0")},
        {QStringLiteral("S"), QStringLiteral(" \t "), QStringLiteral("0")},
        {QStringLiteral("S"), QStringLiteral(" ;K"), QStringLiteral("0")},
        {QStringLiteral("S"), QStringLiteral("K"), QString(QChar(0xD800))}, // UTF-8 cannot carry it
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, kIni))
            << c.section.toStdString() << "/" << c.key.toStdString();
    }
    // One comparison covers all the entries, as nothing in the loop restores the file.
    EXPECT_EQ(readIni(), before);
}

TEST_F(ProfileFileTest, NewlineRefusedCreatesNoFile) {
    // No file exists yet, so a refusal that came only after opening it for writing would leave one
    // behind.
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\nb"), kIni));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(ProfileFileTest, BufferIsNeverOverrun) {
    // copied is the smaller of length and size - 1: 300 characters with size 256 give 255, and 10
    // with size 5 give 4. Size 0 copies nothing.
    struct Case {
        int length;
        int size;
        int copied;
    };
    for (const Case c :
         {Case{300, 256, 255}, Case{255, 256, 255}, Case{254, 256, 254}, Case{10, 5, 4}, Case{3, 0, 0}}) {
        const QString value(c.length, QLatin1Char('v'));
        writeIni("[S]\nK=" + value.toUtf8() + "\n");
        // Each case gets a new buffer of zeros, so no text of an earlier value remains in it.
        QString buffer(255, QChar(0));
        const int n =
            GetPrivateProfileString(QStringLiteral("S"), QStringLiteral("K"), QString(), buffer, c.size, kIni);
        EXPECT_EQ(n, c.copied) << c.length << "/" << c.size;
        ASSERT_EQ(buffer.size(), 255);
        EXPECT_EQ(buffer.left(n), value.left(n));
        // After 255 characters the buffer is full and has no index 255. Otherwise a zero must
        // follow the text: 10 characters with size 5 fill 0 to 3 and leave the zero at 4.
        if (n < 255) {
            EXPECT_EQ(buffer.at(n), QChar(0));
        }
    }
}

TEST_F(ProfileFileTest, ReplacementKeepsTheFileMode) {
    writeIni("[S]\nK=1\n");
    // chmod is not subject to the umask, so the mode is exactly 0640 before the write, and the
    // file put in the old one's place has to take it over.
    ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("0"), kIni));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ProfileFileTest, UnreadableFileIsNeverReplaced) {
    if (::geteuid() == 0) {
        // Root reads every file: the check runs again as an unprivileged user.
        expectPassesUnprivileged("ProfileFileTest.UnreadableFileIsNeverReplaced");
        return;
    }
    writeIni("[Other]\nKeep=1\n");
    // The owner may write but not read. A writer that took the failed read for an empty file could
    // replace it and lose Keep=1.
    ASSERT_TRUE(QFile::setPermissions(iniPath(), QFileDevice::WriteOwner));
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("NotFound"));
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("0"), kIni));
    // Read permission has to come back before readIni can show the content.
    QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readIni(), QByteArray("[Other]\nKeep=1\n"));
}

TEST_F(ProfileFileTest, BareNamesLieInTheWindowsDirectory) {
    EXPECT_EQ(windowsDirectory(), windir());
    EXPECT_EQ(profileFilePath(kIni), iniPath());
    // A name with a directory is used as given, so the write below creates own.ini and no VB.INI
    // in the Windows directory.
    const QString explicitPath = path(QStringLiteral("own.ini"));
    EXPECT_EQ(profileFilePath(explicitPath), explicitPath);
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1"), explicitPath));
    EXPECT_TRUE(QFile::exists(explicitPath));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(ProfileFileTest, WithoutWindirTheConfigDirectoryIsUsedAndCreated) {
    // The variable belongs to the whole process. Whether it was set is kept apart from its value,
    // so one that was set but empty is put back and not removed.
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("WINDIR");
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toLocal8Bit());
    const QString expected = path(QStringLiteral("config/trapwise-host"));
    // EXPECT lets the test go on after a failure; an ASSERT would return before the variable is
    // put back.
    EXPECT_EQ(windowsDirectory(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    if (hadXdg) {
        qputenv("XDG_CONFIG_HOME", oldXdg);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

TEST_F(ProfileFileTest, SectionKeysInFileOrder) {
    EXPECT_TRUE(profileSectionKeys(QStringLiteral("Add-Ins32"), kIni).isEmpty());
    writeIni("[Add-Ins32]\nB.One=1\n; C.Commented=1\n\nA.Two = 0\nb.one=0\n[Other]\nD=1\n");
    // b.one repeats B.One in another case, so the key is listed once, in its first spelling. The
    // commented key is left out, the blank after A.Two is not part of the name, and D belongs to
    // the next section.
    EXPECT_EQ(profileSectionKeys(QStringLiteral("add-ins32"), kIni),
              (QStringList{QStringLiteral("B.One"), QStringLiteral("A.Two")}));
    EXPECT_TRUE(profileSectionKeys(QStringLiteral("Missing"), kIni).isEmpty());
}

} // namespace
} // namespace tw::test
