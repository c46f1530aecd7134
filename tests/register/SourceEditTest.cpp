/*
 * Checks that SourceEdit puts new lines into a text held as bytes without touching the rest, and
 * that it can give the change as a unified diff. The cases build an edit from bytes, insert by
 * line index, then compare result() or unifiedDiff() byte for byte.
 */
#include "register/SourceEdit.h"

#include <gtest/gtest.h>

namespace tw::reg {
namespace {

TEST(SourceEditTest, InsertedLinesTakeTheFilesLineEndAndEveryOtherByteStays) {
    SourceEdit edit(QByteArray("a\r\nb\nc\rd"));
    ASSERT_EQ(edit.lines().size(), 4u);
    // Indices count the original lines from 0, so both inserts at 1 land before b in call order,
    // and 4, one past the last line, appends.
    edit.insertBefore(1, "x");
    edit.insertBefore(1, "y");
    edit.insertBefore(4, "z");

    // The line d had no line end, so it gets one before z is added; otherwise the two would run
    // together.
    EXPECT_EQ(edit.result(), QByteArray("a\r\nx\r\ny\r\nb\nc\rd\r\nz\r\n"));
}

TEST(SourceEditTest, AFileWithoutLineEndsGetsCrLfAndAnUnchangedOneIsReturnedAsItWas) {
    SourceEdit edit(QByteArray("only"));
    EXPECT_FALSE(edit.changed());
    EXPECT_EQ(edit.result(), QByteArray("only"));
    edit.insertBefore(0, "first");
    EXPECT_EQ(edit.result(), QByteArray("first\r\nonly"));
}

TEST(SourceEditTest, TheDiffHasAHunkPerDistantChangeWithThreeLinesOfContext) {
    QByteArray text;
    for (int i = 1; i <= 20; ++i) {
        text += "l" + QByteArray::number(i) + "\n";
    }
    SourceEdit edit(text);
    edit.insertBefore(2, "new A");  // before l3
    edit.insertBefore(15, "new B"); // before l16

    EXPECT_EQ(edit.unifiedDiff("M.bas"), QByteArray("--- a/M.bas\t\n+++ b/M.bas\t\n"
                                                    "@@ -1,5 +1,6 @@\n l1\n l2\n+new A\n l3\n l4\n l5\n"
                                                    "@@ -13,6 +14,7 @@\n l13\n l14\n l15\n+new B\n l16\n l17\n l18\n"));
}

TEST(SourceEditTest, NearChangesShareOneHunk) {
    SourceEdit edit(QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n9\n"));
    edit.insertBefore(1, "a");
    edit.insertBefore(7, "b");

    // Six unchanged lines lie between the inserts, just three of context for each, so the hunks
    // meet and merge.
    EXPECT_EQ(edit.unifiedDiff("f"),
              QByteArray("--- a/f\t\n+++ b/f\t\n@@ -1,9 +1,11 @@\n 1\n+a\n 2\n 3\n 4\n 5\n 6\n 7\n"
                         "+b\n 8\n 9\n"));
}

TEST(SourceEditTest, ALastLineWithoutLineEndIsMarkedInTheDiff) {
    SourceEdit edit(QByteArray("1\n2"));
    edit.insertBefore(1, "a");

    EXPECT_EQ(edit.unifiedDiff("f"),
              QByteArray("--- a/f\t\n+++ b/f\t\n@@ -1,2 +1,3 @@\n 1\n+a\n 2\n\\ No newline at end of file\n"));
}

TEST(SourceEditTest, DiffLinesEndAsTheFilesLinesDoSoTheDiffApplies) {
    SourceEdit edit(QByteArray("a\r\nb\r\n"));
    edit.insertBefore(1, "x");

    EXPECT_EQ(edit.unifiedDiff("f"), QByteArray("--- a/f\t\n+++ b/f\t\n@@ -1,2 +1,3 @@\n a\r\n+x\r\n b\r\n"));
}

} // namespace
} // namespace tw::reg
