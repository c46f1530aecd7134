#include "support/TempDirTest.h"

#include "ui/HelpViewer.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using HelpLocationTest = TempDirTest;

// The help file of the current directory wins; the installed copy serves wherever there is none.
TEST_F(HelpLocationTest, TheCurrentDirectoryFirstThenTheInstalledCopy) {
    ASSERT_TRUE(QDir().mkpath(path("work")));
    ASSERT_TRUE(QDir().mkpath(path("usr/share/trapwise")));
    const QDir work(path("work"));
    const QString installedDir = path("usr/share/trapwise");
    const QString here = work.filePath("Tallowin.hlp");
    const QString installed = QDir(installedDir).filePath("Tallowin.hlp");

    // Neither exists: the name in the current directory, so the failure names where it looked.
    EXPECT_EQ(helpFilePath(work, installedDir), here);

    writeFile(installed, "# Installed\n");
    EXPECT_EQ(helpFilePath(work, installedDir), installed);
    EXPECT_EQ(helpFilePath(work, QString()), here);

    writeFile(here, "# Local\n");
    EXPECT_EQ(helpFilePath(work, installedDir), here);
}

} // namespace
} // namespace tw::test
