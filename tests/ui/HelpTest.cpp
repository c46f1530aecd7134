/*
 * Drives the help from the main window. The menu command or F1 looks for Tallowin.hlp in the
 * current directory; a readable file ends in a viewer found among the window's child objects, an
 * unreadable one in a single message recorded by m_boxes and no viewer. The tests write the help
 * file first, trigger the command, then look the viewer up afresh, since a closed viewer is
 * deleted and its old pointer must not be used again.
 */
#include "UiTestSupport.h"

#include "ui/HelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using HelpTest = UiTest;

// Returns null while no viewer exists, which the tests use both to see that none was opened and to
// wait for a closed one to be gone.
HelpViewer* viewerOf(const FrmMain& w) {
    return w.findChild<HelpViewer*>();
}

TEST_F(HelpTest, TheHelpCommandAndF1ShowTheHelpFileOfTheCurrentDirectory) {
    FrmMain* w = openActiveMain();
    writeFile(path("Tallowin.hlp"), "# Working with it\n\nType the *procedure* name first.\n");
    w->action("mnuTrapwiseHelp")->trigger();
    HelpViewer* viewer = viewerOf(*w);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_EQ(viewer->windowTitle(), "Trapwise Help");
    EXPECT_TRUE(viewer->shownText().contains("Type the procedure name first."));
    EXPECT_FALSE(viewer->shownText().contains('*'));
    viewer->close();
    // Deletion may come only when events are handled. Without this wait the later viewerOf could
    // return the old viewer, still holding the first text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewerOf(*w) == nullptr; }, 2000));

    // F1 looks where the current directory is at that moment, not where the window was opened.
    ASSERT_TRUE(QDir().mkdir(path("elsewhere")));
    writeFile(path("elsewhere/Tallowin.hlp"), "Help from elsewhere.\n");
    ASSERT_TRUE(QDir::setCurrent(path("elsewhere")));
    // The key is sent to the main window's focus widget, and that window must be active again for
    // F1 to act as its shortcut.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->focusWidget(), Qt::Key_F1);
    viewer = viewerOf(*w);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->shownText().contains("Help from elsewhere."));
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(HelpTest, EscInTheViewerGivesTheFocusBackToTheWindowThatOpenedIt) {
    FrmMain* w = openActiveMain();
    writeFile(path("Tallowin.hlp"), "# Help\n");
    QWidget* before = w->focusWidget();
    ASSERT_NE(before, nullptr);
    QTest::keyClick(before, Qt::Key_F1);
    HelpViewer* viewer = viewerOf(*w);
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));

    // A window can be active before one of its widgets has the focus, and the Esc key below needs
    // a widget to receive it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == viewer; }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    ASSERT_TRUE(QTest::qWaitFor([&] { return viewerOf(*w) == nullptr; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }, 2000));
    // Activating the window is not enough: the very widget that had the focus before F1 must have
    // it again.
    EXPECT_EQ(QApplication::focusWidget(), before);
}

// The viewer reads pictures from the help file's own directory, wherever the window was opened.
TEST_F(HelpTest, F1ShowsThePicturesBesideTheHelpFileAndNothingElse) {
    FrmMain* w = openActiveMain();
    ASSERT_TRUE(QDir().mkdir(path("elsewhere")));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path("elsewhere/pic.png"), "PNG"));
    // Both pictures are good and of the same size, so only their place can explain a different
    // result.
    ASSERT_TRUE(picture.save(path("outside.png"), "PNG"));
    writeFile(path("elsewhere/Tallowin.hlp"), "# Help\n\n![beside](pic.png) ![outside](../outside.png)\n");
    ASSERT_TRUE(QDir::setCurrent(path("elsewhere")));

    QTest::keyClick(w->focusWidget(), Qt::Key_F1);
    HelpViewer* viewer = viewerOf(*w);
    ASSERT_NE(viewer, nullptr);
    QTextDocument& document = *viewer->browser().document();
    EXPECT_EQ(document.resource(QTextDocument::ImageResource, QUrl("pic.png")).value<QImage>().size(), QSize(8, 6));
    EXPECT_NE(document.resource(QTextDocument::ImageResource, QUrl("../outside.png")).value<QImage>().size(),
              QSize(8, 6));
    EXPECT_TRUE(m_boxes.shown.empty());
}

// One way for the help file to be unreadable. The title also becomes part of the test's name, so
// it may hold only letters, digits and underscores; reason is the end of the expected message.
struct Unreadable {
    const char* title;
    bool makeDirectory;
    const char* reason;
    friend void PrintTo(const Unreadable& c, std::ostream* os) { *os << c.title; }
};

class UnreadableHelpTest : public UiTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableHelpTest, TheViewerSaysSoAndTheWindowStaysAsItWas) {
    const Unreadable& c = GetParam();
    FrmMain* w = openActiveMain();
    // When the flag is false nothing is created, and the command meets a name that does not exist.
    if (c.makeDirectory) {
        ASSERT_TRUE(QDir().mkdir(path("Tallowin.hlp")));
    }
    QWidget* focusBefore = QApplication::focusWidget();
    const QRect geometryBefore = w->geometry();
    w->action("mnuTrapwiseHelp")->trigger();
    ASSERT_EQ(m_boxes.shown.size(), 1U);
    // Passing both values in one arg call fills the two places at once, so a percent sign in the
    // path is not taken for a place to fill.
    EXPECT_EQ(m_boxes.shown[0].text,
              QStringLiteral("Cannot open the help file '%1': %2.").arg(path("Tallowin.hlp"), QLatin1String(c.reason)));
    EXPECT_EQ(m_boxes.shown[0].title, "Trapwise Help");
    EXPECT_EQ(m_boxes.shown[0].buttons, 48);
    // A viewer must not be left behind even hidden, as findChild would find that one too.
    EXPECT_EQ(viewerOf(*w), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->geometry(), geometryBefore);
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableHelpTest,
                         ::testing::Values(Unreadable{"Missing", false, "No such file or directory"},
                                           Unreadable{"Directory", true, "it is not a regular file"}),
                         [](const ::testing::TestParamInfo<Unreadable>& info) {
                             return std::string(info.param.title);
                         });

} // namespace
} // namespace tw::test
