/*
 * Runs this same test program again through a helper executable, filtered to one test, and judges
 * the child by its exit and its printed summary.
 */
#include "support/Unprivileged.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace tw::test {

void expectPassesUnprivileged(const char* testName) {
    QProcess child;
    // Somewhere the unprivileged user may stand; the test makes its own directory.
    child.setWorkingDirectory(QStringLiteral("/"));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(TRAPWISE_AS_NOBODY_EXE),
                {QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + QLatin1String(testName)});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the unprivileged run did not end";
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // A filter that matches nothing also exits with 0, as does a skipped test, so the summary must
    // show exactly one pass and no skip.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
}

} // namespace tw::test
