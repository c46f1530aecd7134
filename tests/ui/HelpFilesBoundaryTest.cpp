/*
 * Checks two edges of what the help may read: whether fileInside tells the help's directory from
 * one with a longer name, and whether readRegularFile holds to its limit when the stated size is
 * too small.
 */
#include "support/TempDirTest.h"
#include "ui/HelpViewerFiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

class HelpFilesBoundaryTest : public TempDirTest {};

TEST_F(HelpFilesBoundaryTest, ASiblingFolderSharingTheHelpFoldersNameIsOutsideIt) {
    ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("help")));
    ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("help-private")));
    writeFile(path(QStringLiteral("help/pic.png")), "inside");
    writeFile(path(QStringLiteral("help-private/pic.png")), "private");
    const QString help = path(QStringLiteral("help"));
    EXPECT_TRUE(fileInside(help, QUrl(QStringLiteral("pic.png"))).has_value());
    // The path of help-private starts with the whole path of help, so comparing leading characters
    // alone would accept it.
    EXPECT_EQ(fileInside(help, QUrl(QStringLiteral("../help-private/pic.png"))), std::nullopt);
    EXPECT_EQ(fileInside(help, QUrl::fromLocalFile(path(QStringLiteral("help-private/pic.png")))), std::nullopt);
}

TEST_F(HelpFilesBoundaryTest, AFileLongerThanItsStatedSizeIsStillRefusedBeyondTheLimit) {
    // The system states no size for it, yet it holds more than a few bytes.
    const QString status = QStringLiteral("/proc/self/status");
    // A stated size of 0 passes any limit, so the refusal below must come from counting the bytes
    // read.
    ASSERT_EQ(QFileInfo(status).size(), 0);
    EXPECT_EQ(readRegularFile(status, 64).reason, QStringLiteral("the file is too large"));
    EXPECT_TRUE(readRegularFile(status).bytes.value_or(QByteArray()).contains("VmPeak"));
}

} // namespace
} // namespace tw::test
