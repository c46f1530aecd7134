/*
 * Pins, on byte arrays in memory, which section names a profile text yields and how keys are
 * trimmed, looked up and rewritten.
 */
#include "platform/ProfileFileText.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using namespace tw::profile;

TEST(ProfileFileTextTest, SectionNamesInFileOrderEachOnce) {
    // Blanks inside the brackets of "[ two ]" go, ";[Three]" is a comment, "[ONE]" repeats "One"
    // in another case and text after "[Four]" is ignored, so three names remain of five.
    const QByteArray file = "A=0\n[One]\nK=1\n[ two ]\n;[Three]\n[ONE]\n[Four] trailing\n";
    EXPECT_EQ(sectionNames(file), (QStringList{QStringLiteral("One"), QStringLiteral("two"), QStringLiteral("Four")}));
}

// Blanks are ASCII white space only; other spaces belong to the name, in the file and in a call alike.
TEST(ProfileFileTextTest, OnlyAsciiWhiteSpaceIsBlank) {
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(trimBlanks(QStringLiteral(" \t\v\f\rK \t")), QStringLiteral("K"));
    EXPECT_EQ(trimBlanks(nbsp + QStringLiteral("K") + nbsp), nbsp + QStringLiteral("K") + nbsp);
    // The two keys differ only by a leading no-break space; trimming it would merge them.
    const QByteArray file = "[S]\nK=1\n" + (nbsp + QStringLiteral("K=2")).toUtf8() + "\n";
    EXPECT_EQ(findValue(file, QStringLiteral("S"), nbsp + QStringLiteral("K")), QStringLiteral("2"));
    EXPECT_EQ(findValue(file, QStringLiteral("S"), QStringLiteral("\tK ")), QStringLiteral("1"));
    const auto written = withValue(file, QStringLiteral("S"), nbsp + QStringLiteral("K"), QStringLiteral("3"));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, "[S]\nK=1\n" + (nbsp + QStringLiteral("K=3")).toUtf8() + "\n");
}

} // namespace
} // namespace tw::test
