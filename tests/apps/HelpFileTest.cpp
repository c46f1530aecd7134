/*
 * Holds the shipped help text against the program: its links, its table of failure numbers, and
 * what it says of the store, VB.INI and the store tool. The text is read afresh for each test,
 * which then searches it raw or, for the links, walks the document the viewer makes of it. Where a
 * statement can be tried out, as with the directory of VB.INI or the tool's commands, the test
 * compares the text with the program's behaviour, so that neither changes alone.
 */
#include "platform/ProfileFile.h"
#include "support/FakeSeams.h"
#include "support/TempDirTest.h"
#include "ui/HelpViewer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <set>

namespace tw::test {
namespace {

// The help file the project ships, checked against the program it describes.
class HelpFileTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        const std::optional<QString> text =
            readHelpFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../docs/Tallowin.hlp"), m_boxes);
        // A fatal failure in SetUp keeps the test's body from running, so no test searches a text
        // that was not read.
        ASSERT_TRUE(text.has_value());
        m_text = *text;
    }

    QString m_text;
    ScriptedBoxes m_boxes;
};

TEST_F(HelpFileTest, EveryLinkGoesToAHeadingOfTheHelpOrToTheWeb) {
    HelpViewer viewer(m_boxes);
    viewer.setHelpText(m_text, dir());
    std::set<QString> anchors;
    std::vector<QString> links;
    const QTextDocument& document = *viewer.browser().document();
    // Anchors and links are both gathered before any link is checked, since a link may point to a
    // heading further down.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            for (const QString& name : format.anchorNames()) {
                anchors.insert(name);
            }
            if (!format.anchorHref().isEmpty()) {
                links.push_back(format.anchorHref());
            }
        }
    }
    // Without this, a viewer that made no links at all would pass, as the loop below would have
    // nothing to check.
    ASSERT_GE(links.size(), 10U);
    for (const QString& href : links) {
        if (href.startsWith(QLatin1Char('#'))) {
            EXPECT_TRUE(anchors.count(href.mid(1)) == 1) << "no heading for " << href.toStdString();
        } else {
            EXPECT_TRUE(href.startsWith(QLatin1String("https://"))) << href.toStdString();
        }
    }
    EXPECT_TRUE(m_boxes.shown.empty());
}

// The numbers Trapwise reports its own failures under, one per command.
TEST_F(HelpFileTest, EachFailureNumberOfTrapwiseHasARowThatSaysWhatToDo) {
    for (const int n : {32767, 32766, 32765, 32764, 32763, 32762, 32761, 32760, 32759, 32758, 32757, 32754}) {
        // With MultilineOption, ^ and $ match at line bounds. The row needs three cells: the
        // number, some text, and at least 20 characters of advice, so a single short word does not
        // do.
        const QRegularExpression row(QStringLiteral("^\\| %1 \\| [^|]+ \\| [^|]{20,} \\|$").arg(n),
                                     QRegularExpression::MultilineOption);
        EXPECT_TRUE(row.match(m_text).hasMatch()) << n;
    }
}

TEST_F(HelpFileTest, CompactingIsDescribedAsItIsDone) {
    // The store is compacted in place; no backup is kept under another name.
    EXPECT_FALSE(m_text.contains(QStringLiteral("kept as `Tallowin.old`")));
    EXPECT_TRUE(m_text.contains(QStringLiteral("no backup copy is kept")));
    EXPECT_TRUE(
        m_text.contains(QStringLiteral("A `Tallowin.old` left by an earlier version of Trapwise is never touched")));
}

TEST_F(HelpFileTest, VbIniLiesWhereTheHelpSays) {
    // The line break and the indent are part of the searched text: wrapping this paragraph anew in
    // the help file breaks the check.
    EXPECT_TRUE(m_text.contains(QStringLiteral("lies in the directory named by the environment\n  variable `WINDIR`")));
    EXPECT_EQ(windowsDirectory(), windir());

    qunsetenv("WINDIR");
    // qgetenv returns a null array for a variable that is not set, and an empty one that is not
    // null for a variable set to nothing; the restoring below relies on this.
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", dir().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    const QString unset = windowsDirectory();
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toLocal8Bit());
    const QString configured = windowsDirectory();
    // Both answers are already stored, so the environment can be put back before they are checked.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    // The qputenv above has created the variable even if there was none; a null value means it has
    // to go again.
    if (config.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    }

    EXPECT_TRUE(m_text.contains(QStringLiteral("`$XDG_CONFIG_HOME/trapwise-host`")));
    EXPECT_TRUE(m_text.contains(QStringLiteral("`~/.config/trapwise-host`")));
    EXPECT_EQ(unset, path(QStringLiteral(".config/trapwise-host")));
    EXPECT_EQ(configured, path(QStringLiteral("config/trapwise-host")));
}

TEST_F(HelpFileTest, TheStoreToolsCommandsAreThoseItAnswersTo) {
    QProcess tool;
    tool.start(QStringLiteral(TRAPWISE_STORE_EXE), {QStringLiteral("--help")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    const QString usage = QString::fromUtf8(tool.readAllStandardOutput());

    // Matches lines indented by four blanks. The lookahead stops the match before a description in
    // lower case or at the line's end: "trapwise-store word ARG  text" gives "trapwise-store word
    // ARG".
    const QRegularExpression command(QStringLiteral("^    (trapwise-store \\w+(?: [A-Z]+| \\[DIR\\])*)(?=\\s+[a-z]|$)"),
                                     QRegularExpression::MultilineOption);
    int shown = 0;
    for (auto it = command.globalMatch(m_text); it.hasNext(); ++shown) {
        const QString line = it.next().captured(1);
        EXPECT_TRUE(usage.contains(line)) << line.toStdString() << " is not in\n" << usage.toStdString();
    }
    // Catches a pattern that no longer finds anything; a command line added to the help has to be
    // counted here too.
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(m_text.contains(QStringLiteral("trapwise-store find Billing 32761")));
}

} // namespace
} // namespace tw::test
