/*
 * Checks that a profile file is replaced as a whole or left as it was. The tests put an INI file
 * into a temporary Windows directory, write a key through WritePrivateProfileString or through
 * updateProfileFile with a step hook, and then look at the bytes, the mode and the dot files left
 * beside it. The step table drives both the failure tests and the order test. The last tests start
 * separate programs, because dying writers and writers at the same time need processes of their
 * own.
 */
#include "platform/ProfileFileUpdate.h"
#include "platform/ProfileFile.h"
#include "platform/ProfileFileText.h"

#include "support/TempDirTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tw::test {
namespace {

const QString kIni = QStringLiteral("VB.INI");
const QString kSection = QStringLiteral("Add-Ins32");
// K is the key most tests overwrite; Other.Thing is a neighbour that has to survive each
// replacement.
const QByteArray kBefore = "[Add-Ins32]\nOther.Thing=1\nK=1\n";

class ProfileFileUpdateTest : public TempDirTest {
protected:
    // The size passed counts the terminator, hence 256 for a buffer of 255 characters. The
    // returned length cuts off the padding, and a missing key comes back as "NotFound".
    QString read(const QString& section, const QString& key) const {
        QString buffer(255, QChar(0));
        const int n = GetPrivateProfileString(section, key, QStringLiteral("NotFound"), buffer, 256, kIni);
        return buffer.left(n);
    }
    /// Files of the Windows directory whose name begins with a dot: temporary files.
    QStringList temporaries() const {
        // Without QDir::Hidden names with a leading dot are left out on Unix, and the checks for
        // an empty list would pass whatever lay there.
        return QDir(windir()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. If stat
    // fails, the caller gets a zeroed struct.
    struct stat status() const {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
        return st;
    }
    void setMode(mode_t mode) const { ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), mode), 0); }
};

// The effective user counts here, since file permissions are checked against it and not against
// the real one.
bool isRoot() {
    return ::geteuid() == 0;
}

// A rename puts a new file under the old name, and that file starts with the owner and mode its
// creator gave it. The old ones have to be copied before the rename.
TEST_F(ProfileFileUpdateTest, ReplacementKeepsOwnerGroupAndMode) {
    writeIni(kBefore);
    // As root the file is a user's; otherwise it is our own and only the mode can show.
    const uid_t owner = isRoot() ? 65534 : ::geteuid();
    const gid_t group = isRoot() ? 65534 : ::getegid();
    ASSERT_EQ(::chown(QFile::encodeName(iniPath()).constData(), owner, group), 0);
    // 0640 is neither 0600 nor the 0644 a new file gets under the common mask 022, so finding it
    // afterwards shows that it was carried over.
    setMode(0640);
    ASSERT_TRUE(WritePrivateProfileString(kSection, QStringLiteral("K"), QStringLiteral("0"), kIni));
    const struct stat st = status();
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    // 07777 drops the file type from st_mode and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read(kSection, QStringLiteral("K")), QStringLiteral("0"));
}

TEST_F(ProfileFileUpdateTest, NewFileGetsTheUsualModeForNewFiles) {
    // The mask belongs to the whole process, so it is fixed for the write and put back afterwards.
    // 0666 without the bits of 022 gives the expected 0644.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WritePrivateProfileString(kSection, QStringLiteral("K"), QStringLiteral("0"), kIni));
    ::umask(mask);
    EXPECT_EQ(status().st_mode & 07777, 0644u);
}

class ReadOnlyTest : public ProfileFileUpdateTest, public ::testing::WithParamInterface<mode_t> {};

// Renaming over a file needs only the directory's permission: the file's own is checked first,
// and a file without any write permission is read-only even to root, as on the platform.
TEST_P(ReadOnlyTest, ReadOnlyFileIsNeverReplaced) {
    writeIni(kBefore);
    setMode(GetParam());
    // One write changes an existing key and the other adds one; both have to be refused. The modes
    // tested leave the owner the right to read, so only the missing write bits can be the cause.
    EXPECT_FALSE(WritePrivateProfileString(kSection, QStringLiteral("K"), QStringLiteral("0"), kIni));
    EXPECT_FALSE(WritePrivateProfileString(kSection, QStringLiteral("New"), QStringLiteral("0"), kIni));
    setMode(0600);
    EXPECT_EQ(readIni(), kBefore);
    EXPECT_TRUE(temporaries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadOnlyTest, ::testing::Values(0444, 0440, 0400), [](const auto& info) {
    // Each octal digit is three bits of the mode: 0440 gives 4, 4 and 0, hence "mode0440". Test
    // names may hold only letters and digits here, which these do.
    return "mode0" + std::to_string((info.param >> 6) & 7) + std::to_string((info.param >> 3) & 7) +
           std::to_string(info.param & 7);
});

TEST_F(ProfileFileUpdateTest, AFileWritableByItsGroupOnlyIsWritableToRoot) {
    if (!isRoot()) {
        GTEST_SKIP() << "only root writes a file whose write permission is its group's";
    }
    writeIni(kBefore);
    ASSERT_EQ(::chown(QFile::encodeName(iniPath()).constData(), 65534, 65534), 0);
    // The owner may only read and the group may write: a single write bit is enough for root,
    // unlike the modes of ReadOnlyTest. The odd mode also has to outlast the replacement.
    setMode(0464);
    EXPECT_TRUE(WritePrivateProfileString(kSection, QStringLiteral("K"), QStringLiteral("0"), kIni));
    EXPECT_EQ(status().st_mode & 07777, 0464u);
}

TEST_F(ProfileFileUpdateTest, FifoInPlaceOfTheFileIsNeitherReadNorReplaced) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
    // Opening a FIFO to read normally blocks until a writer comes, so code that did not check the
    // file type could hang here instead of failing.
    EXPECT_EQ(read(kSection, QStringLiteral("K")), QStringLiteral("NotFound"));
    EXPECT_FALSE(WritePrivateProfileString(kSection, QStringLiteral("K"), QStringLiteral("0"), kIni));
    struct stat st {};
    // lstat looks at the name itself; stat would also accept a link that leads to a FIFO.
    ASSERT_EQ(::lstat(QFile::encodeName(iniPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ProfileFileUpdateTest, PlantedLinkAsLockFileIsNotFollowed) {
    writeIni(kBefore);
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    writeFile(elsewhere, "untouched");
    // The lock file is the INI path with ".lock" added. Following a link there would open a file
    // of the planter's choice, so the write has to fail and leave both files alone.
    ASSERT_TRUE(QFile::link(elsewhere, iniPath() + QStringLiteral(".lock")));
    EXPECT_FALSE(WritePrivateProfileString(kSection, QStringLiteral("K"), QStringLiteral("0"), kIni));
    EXPECT_EQ(readIni(), kBefore);
    EXPECT_EQ(readFile(elsewhere), QByteArray("untouched"));
}

// The order is part of the test: it is compared with the steps reached. Owner precedes mode
// because changing the owner can clear set-id bits, and the flush precedes the rename so that the
// name does not move to data still unwritten.
const UpdateStep kSteps[] = {UpdateStep::Lock,      UpdateStep::CreateTemporary, UpdateStep::Write,
                             UpdateStep::KeepOwner, UpdateStep::KeepMode,        UpdateStep::Flush,
                             UpdateStep::Rename};

// The names become suffixes of test names, so they have to stay unique and made of letters and
// digits.
std::string stepName(UpdateStep step) {
    switch (step) {
    case UpdateStep::Lock:
        return "Lock";
    case UpdateStep::CreateTemporary:
        return "CreateTemporary";
    case UpdateStep::Write:
        return "Write";
    case UpdateStep::KeepOwner:
        return "KeepOwner";
    case UpdateStep::KeepMode:
        return "KeepMode";
    case UpdateStep::Flush:
        return "Flush";
    case UpdateStep::Rename:
        return "Rename";
    }
    return "unknown";
}

} // namespace
} // namespace tw::test

namespace tw {
// Names the step in test output instead of its bytes.
void PrintTo(UpdateStep step, std::ostream* os);
// GoogleTest finds PrintTo through the namespace of the argument's type, so it stands in tw and
// not among the test helpers.
void PrintTo(UpdateStep step, std::ostream* os) {
    *os << test::stepName(step);
}
} // namespace tw

namespace tw::test {
namespace {

class FailingStepTest : public ProfileFileUpdateTest, public ::testing::WithParamInterface<UpdateStep> {};

TEST_P(FailingStepTest, AFailedStepChangesNothingAndLeavesNoTemporaryFile) {
    writeIni(kBefore);
    std::vector<UpdateStep> reached;
    // The first function turns the old bytes into the new ones. The second is told of each step,
    // and true makes that step fail: for Write, the list ends as Lock, CreateTemporary, Write.
    const bool written = updateProfileFile(
        iniPath(),
        [](const QByteArray& bytes) { return profile::withValue(bytes, kSection, QStringLiteral("K"), "2"); },
        [&](UpdateStep step) {
            reached.push_back(step);
            return step == GetParam();
        });
    EXPECT_FALSE(written);
    // Calling back() on an empty vector is undefined, so the test has to stop here if no step was
    // reported.
    ASSERT_FALSE(reached.empty());
    EXPECT_EQ(reached.back(), GetParam()); // the step was reached, and nothing ran after it
    EXPECT_EQ(readIni(), kBefore);
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(QLatin1Char(' ')).toStdString();
    // Nothing stays locked: the next write goes through.
    EXPECT_TRUE(WritePrivateProfileString(kSection, QStringLiteral("K"), QStringLiteral("3"), kIni));
    EXPECT_EQ(read(kSection, QStringLiteral("K")), QStringLiteral("3"));
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStepTest, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return stepName(info.param); });

TEST_F(ProfileFileUpdateTest, EveryStepRunsInOrderOnASuccessfulWrite) {
    writeIni(kBefore);
    std::vector<UpdateStep> reached;
    ASSERT_TRUE(updateProfileFile(
        iniPath(),
        [](const QByteArray& bytes) { return profile::withValue(bytes, kSection, QStringLiteral("K"), "2"); },
        [&](UpdateStep step) {
            reached.push_back(step);
            return false;
        }));
    // Comparing whole lists catches a step that is missing, repeated or out of place, and a table
    // that no longer matches the code.
    EXPECT_EQ(reached, std::vector<UpdateStep>(std::begin(kSteps), std::end(kSteps)));
}

TEST_F(ProfileFileUpdateTest, TemporaryFilesOfDeadWritersAreRemovedAndThoseOfLiveOnesKept) {
    writeIni(kBefore);
    QProcess writer;
    writer.start(QStringLiteral(TRAPWISE_PROFILE_WRITER_EXE),
                 {iniPath(), kSection, QStringLiteral("Dying"), QStringLiteral("--die-before-rename")});
    // Waiting also reaps the child. Until then a dead process keeps its pid and could pass for a
    // live writer.
    ASSERT_TRUE(writer.waitForFinished(30000)) << writer.errorString().toStdString();
    // CrashExit shows that the writer was killed and did not return normally, so no cleanup at
    // exit could have removed its temporary file.
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);
    const QStringList left = temporaries();
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.front().startsWith(QStringLiteral(".VB.INI."))) << left.front().toStdString();
    EXPECT_EQ(readIni(), kBefore);
    // pid 1 always runs; a file in its name is someone's write in progress.
    writeFile(windir() + QStringLiteral("/.VB.INI.1.tmp"), "live");
    // This process is alive too, yet a file with its own pid counts as a leftover: after the next
    // write only the file of pid 1 remains.
    writeFile(windir() + QStringLiteral("/.VB.INI.%1.tmp").arg(::getpid()), "ours, from an earlier failure");

    ASSERT_TRUE(WritePrivateProfileString(kSection, QStringLiteral("K"), QStringLiteral("0"), kIni));
    EXPECT_EQ(temporaries(), QStringList{QStringLiteral(".VB.INI.1.tmp")});
    EXPECT_EQ(read(kSection, QStringLiteral("Dying")), QStringLiteral("NotFound"));
    EXPECT_EQ(read(kSection, QStringLiteral("K")), QStringLiteral("0"));
}

// Writers of other keys and the add-in itself, each a program of its own, all at once.
TEST_F(ProfileFileUpdateTest, WritersSideBySideLoseNoKey) {
    constexpr int kWriters = 12;
    constexpr int kKeysEach = 20;
    constexpr int kAddIns = 4;
    writeIni(kBefore);
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        auto& p = writers.emplace_back(std::make_unique<QProcess>());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Odd writers share the add-in's section and even ones use a section that does not exist
        // yet: Writer1 goes to Add-Ins32, Writer0 to Other Program. Both kinds of change therefore
        // meet in one file.
        p->start(QStringLiteral(TRAPWISE_PROFILE_WRITER_EXE),
                 {kIni, w % 2 ? kSection : QStringLiteral("Other Program"), QStringLiteral("Writer%1").arg(w),
                  QString::number(kKeysEach)});
    }
    // All writers are running before the first gets its "go", so that slow process starts do not
    // spread the writes out one after another.
    for (auto& p : writers) {
        ASSERT_TRUE(p->waitForStarted(30000)) << p->errorString().toStdString();
    }
    for (auto& p : writers) {
        p->write("go\n");
        // Delivered now, not when the test later waits for this writer alone.
        ASSERT_TRUE(p->waitForBytesWritten(30000)) << p->errorString().toStdString();
        p->closeWriteChannel();
    }
    std::vector<std::unique_ptr<QProcess>> addIns;
    for (int a = 0; a < kAddIns; ++a) {
        auto& p = addIns.emplace_back(std::make_unique<QProcess>());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(TRAPWISE_EXE), {});
    }
    for (auto* group : {&writers, &addIns}) {
        for (auto& p : *group) {
            ASSERT_TRUE(p->waitForFinished(60000)) << p->errorString().toStdString();
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
    }
    int lost = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 1; k <= kKeysEach; ++k) {
            // Writer w stores the number k under "Writerw.k", for example Writer3.7=7. An update
            // built on stale bytes would drop such a key; the 240 reads are summed up in one
            // count.
            if (read(w % 2 ? kSection : QStringLiteral("Other Program"), QStringLiteral("Writer%1.%2").arg(w).arg(k)) !=
                QString::number(k)) {
                ++lost;
            }
        }
    }
    EXPECT_EQ(lost, 0);
    // The starting file has no such key, so its value shows that an add-in's own write survived
    // among the others.
    EXPECT_EQ(read(kSection, QStringLiteral("Trapwise.ErrLogEvents")), QStringLiteral("0"));
    EXPECT_EQ(read(kSection, QStringLiteral("Other.Thing")), QStringLiteral("1"));
    EXPECT_TRUE(temporaries().isEmpty());
}

} // namespace
} // namespace tw::test
