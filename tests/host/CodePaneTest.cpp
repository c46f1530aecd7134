/*
 * Loads bytes into a CodePane that stands alone, without a host window, and checks what the user
 * would see. The first test compares the foreground colour at chosen columns with the formats of
 * the pane's own VbHighlighter child. The second shows a pane and measures its line number margin
 * and tab stops.
 */
#include "host/CodePane.h"
#include "host/VbHighlighter.h"

#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using host::CodePane;

/// The colour the highlighter gave the character at that column of the line.
QColor colourAt(const CodePane& pane, int line, int column) {
    const QTextBlock block = pane.document()->findBlockByNumber(line);
    // The highlighter's colours lie in the block's layout as ranges over the text; a text cursor's
    // character format would not report them.
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        if (column >= r.start && column < r.start + r.length) {
            return r.format.foreground().color();
        }
    }
    // The invalid colour means that no range covers the column, and it equals the QColor() in the
    // table of expected colours.
    return {};
}

TEST(CodePaneTest, ColoursKeywordsStringsAndCommentsOfVisualBasic) {
    CodePane pane;
    pane.loadBytes(QString(), "Private Sub A() ' End Sub\r\n"
                              "    s = \"Sub \"\"x\"\" 'no\": Rem note\r\n"
                              "' continued _\r\n"
                              "still comment\r\n"
                              "Remark = 1\r\n");
    const auto* h = pane.findChild<host::VbHighlighter*>();
    ASSERT_NE(h, nullptr);
    const QColor keyword = h->keywordFormat.foreground().color();
    const QColor comment = h->commentFormat.foreground().color();
    const QColor string = h->stringFormat.foreground().color();
    const std::vector<std::tuple<int, int, QColor>> expected = {
        {0, 0, keyword}, {0, 8, keyword},  {0, 12, QColor()}, {0, 18, comment}, {1, 4, QColor()}, {1, 8, string},
        {1, 21, string}, {1, 27, comment}, {2, 0, comment},   {3, 0, comment},  {4, 0, QColor()}};
    for (const auto& [line, column, colour] : expected) {
        EXPECT_EQ(colourAt(pane, line, column), colour) << "line " << line << " column " << column;
    }
}

TEST(CodePaneTest, NumbersItsLinesInAMarginAndStopsTabsEveryFourCharacters) {
    CodePane pane;
    pane.loadBytes(QString(), QByteArray(1200, '\n'));
    pane.resize(400, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    auto* margin = pane.findChild<QWidget*>(QStringLiteral("lineNumbers"));
    ASSERT_NE(margin, nullptr);
    EXPECT_EQ(margin->width(), pane.lineNumberAreaWidth());
    // Four digits for 1201 lines.
    EXPECT_GE(margin->width(), 4 * pane.fontMetrics().horizontalAdvance(QLatin1Char('9')));
    EXPECT_EQ(pane.tabStopDistance(), 4 * pane.fontMetrics().horizontalAdvance(QLatin1Char(' ')));
}

} // namespace
} // namespace tw::test
