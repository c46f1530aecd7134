/*
 * Checks that a PendingFile writes its bytes to a second file beside the target and puts them in
 * place on commit, while dropping it uncommitted cleans up.
 */
#include "platform/Failure.h"
#include "support/TempDirTest.h"
#include "vbsource/AtomicSave.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace tw::vbsource {
namespace {

using test::readFile;
using test::writeFile;

class PendingFileTest : public test::TempDirTest {
protected:
    // Hidden files are listed so that a leftover with a dot name would show; folders are not.
    QStringList entries() const { return QDir(dir()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(PendingFileTest, DroppedWithoutCommitItLeavesTheFileAndNothingElse) {
    writeFile(path(QStringLiteral("M.bas")), "old");
    const QStringList before = entries();
    {
        // The inner block ends the object's life before the checks that follow it.
        const PendingFile pending(path(QStringLiteral("M.bas")), "new");
        EXPECT_EQ(entries().size(), before.size() + 1); // written beside it already
        EXPECT_EQ(readFile(path(QStringLiteral("M.bas"))), QByteArray("old"));
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(readFile(path(QStringLiteral("M.bas"))), QByteArray("old"));
}

TEST_F(PendingFileTest, CommitPutsTheNewBytesInPlaceWithTheOldMode) {
    const QString file = path(QStringLiteral("M.bas"));
    writeFile(file, "old");
    // A mode unlike the usual 0644, so the last check fails unless the old mode is carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);

    PendingFile pending(file, "new");
    pending.commit();

    EXPECT_EQ(readFile(file), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("M.bas")});
}

TEST_F(PendingFileTest, AFolderInTheFilesPlaceIsRefusedBeforeAnythingIsWritten) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("M.bas")));

    EXPECT_THROW(PendingFile(path(QStringLiteral("M.bas")), "new"), Failure);
    // The folder M.bas itself is not listed, so empty means no file was left.
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
} // namespace tw::vbsource
