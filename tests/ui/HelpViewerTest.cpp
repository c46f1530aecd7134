/*
 * Tests the viewer by itself, through real key presses and mouse clicks. A test writes files into
 * its directory, showHelp gives the text and that directory to a new viewer, and the result is
 * read back from the browser's document. Refusals land in m_boxes and links meant for the desktop
 * in m_links, so a test can also tell that nothing was said or opened. The viewer deletes itself
 * when closed, which is why it is held in a QPointer. The last test calls readRegularFile
 * directly.
 */
#include "ui/HelpViewer.h"
#include "support/FakeSeams.h"
#include "support/TempDirTest.h"
#include "ui/HelpViewerFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

#include <sys/stat.h>

namespace tw::test {
namespace {

// Remembers the links handed to the desktop instead of opening them.
class RecordingLinks : public LinkOpener {
public:
    // Keeps the order of the calls, so a test can check both how many links were passed on and
    // which.
    void openUrl(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

// The size serves as the mark of a loaded picture: pictureLoaded compares with it, so it must
// differ from the size of whatever image is shown in place of a refused one.
const QSize kPictureSize(8, 6);

// A failed ASSERT leaves only this function, not its caller. A test that needs the picture has to
// check HasFatalFailure afterwards.
void writePicture(const QString& path) {
    QImage image(kPictureSize, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

// Common ground of the viewer tests. A derived fixture that overrides SetUp or TearDown must call
// the one here as well, since the directory and the viewer's removal depend on them.
class HelpViewerTest : public TempDirTest {
protected:
    void TearDown() override {
        // Deleting is harmless when the viewer has already closed, because the QPointer is null by
        // then. It is done here while m_boxes and m_links, which the viewer was given, still
        // exist.
        delete m_viewer.data();
        TempDirTest::TearDown();
    }

    /// Shows the text as the help file of the test's directory, in an active window.
    HelpViewer* showHelp(const QByteArray& markdown, QWidget* owner = nullptr) {
        // Each call makes a new viewer and forgets the previous one without deleting it, so a test
        // should call this once.
        m_viewer = new HelpViewer(m_boxes, owner, &m_links);
        m_viewer->setHelpText(QString::fromUtf8(markdown), dir());
        m_viewer->show();
        m_viewer->activateWindow();
        // Keys sent by press go to the application's focus widget, and there is none until a
        // window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_viewer));
        m_viewer->browser().viewport()->repaint(); // pictures are drawn, not only laid out
        return m_viewer;
    }

    /// Whether the picture the text names under name was read and decoded (and not replaced by
    /// the mark of a missing picture).
    bool pictureLoaded(const QString& name) {
        // The document may hold a picture as an image or as a pixmap. A QVariant of the other kind
        // converts to an empty value, whose size does not match, so both are tried.
        const QVariant resource = m_viewer->browser().document()->resource(QTextDocument::ImageResource, QUrl(name));
        return resource.value<QImage>().size() == kPictureSize || resource.value<QPixmap>().size() == kPictureSize;
    }

    /// Clicks the first link whose target is href, where it is drawn, as a user does.
    void clickLink(const QString& href) {
        QTextBrowser& browser = m_viewer->browser();
        // A link has no widget of its own. It is a run of text whose format carries the target, so
        // the search goes through the blocks and the fragments within them.
        for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().anchorHref() != href) {
                    continue;
                }
                QTextCursor cursor(browser.document());
                // The middle of the link keeps the click away from its edges: a link of 8
                // characters starting at position 9 is clicked at position 13.
                cursor.setPosition(fragment.position() + fragment.length() / 2);
                browser.setTextCursor(cursor);
                // Scrolling has to come before the position is taken, because cursorRect counts
                // from the top left of the visible part and changes with the scroll bars.
                browser.ensureCursorVisible();
                const QPoint at = browser.cursorRect(cursor).center();
                QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, at);
                return;
            }
        }
        // This fails the test but does not stop it, so the checks that follow a click still run
        // and may report more.
        ADD_FAILURE() << "no link to " << href.toStdString();
    }

    // The key goes to whatever has the focus at that moment, as with a real keyboard. After Ctrl+F
    // that is the find field, and after it closes, the text again.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }

    ScriptedBoxes m_boxes;
    RecordingLinks m_links;
    // Becomes null by itself when the viewer is deleted, which lets the tests wait for a close
    // without touching freed memory.
    QPointer<HelpViewer> m_viewer;
};

// ---- Pictures --------------------------------------------------------------------------------

enum class Picture { Loaded, Refused };

// One picture and whether it may be shown. The files are made by a function because the
// directories are known only once the test runs.
struct PictureCase {
    const char* name;
    // Makes the file (or pipe, or link) in dir and gives the name the help text uses for it;
    // outside is another directory, beyond the help's reach.
    std::function<QString(const QString& dir, const QString& outside)> make;
    Picture expected;
};

// Without this, GoogleTest would describe a failing case by the raw bytes of the structure.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpPictureTest : public HelpViewerTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(HelpPictureTest, OnlyRegularFilesOfBoundedSizeBesideTheHelpAreRead) {
    const PictureCase& c = GetParam();
    // A directory of its own, not below the help's, and removed with its contents when the test
    // ends.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString name = c.make(dir(), outside.path());
    // Stops here if writePicture failed inside make. Otherwise a Refused case could pass merely
    // because there was no picture to load.
    ASSERT_FALSE(HasFatalFailure());

    showHelp("# Pictures\n\nBefore ![a picture](" + name.toUtf8() + ") after.\n");

    // Text after the picture shows that a refused one neither stopped the page nor swallowed the
    // rest of it.
    EXPECT_TRUE(m_viewer->shownText().contains(QStringLiteral("after.")));
    EXPECT_EQ(pictureLoaded(name), c.expected == Picture::Loaded);
    // Unlike a refused link, a refused picture brings up no message.
    EXPECT_TRUE(m_boxes.shown.empty());
}

// Opening a pipe for reading normally waits until someone writes to it. Nobody does here, so a
// viewer that simply opened it would hang the test instead of failing it.
QString makeFifo(const QString& dir) {
    const QString pipe = dir + QStringLiteral("/pipe.png");
    EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    return QStringLiteral("pipe.png");
}

// The first argument is what the link points to and the second where it lies. The target need not
// lie in dir, which is how the cases below lead out of it.
QString linkTo(const QString& target, const QString& dir, const QString& name) {
    EXPECT_TRUE(QFile::link(target, dir + QLatin1Char('/') + name));
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HelpPictureTest,
    ::testing::Values(PictureCase{"PictureBeside",
                                  [](const QString& d, const QString&) {
                                      writePicture(d + QStringLiteral("/pic.png"));
                                      return QStringLiteral("pic.png");
                                  },
                                  Picture::Loaded},
                      PictureCase{"PictureInAFolderBeside",
                                  [](const QString& d, const QString&) {
                                      QDir(d).mkdir(QStringLiteral("images"));
                                      writePicture(d + QStringLiteral("/images/pic.png"));
                                      return QStringLiteral("images/pic.png");
                                  },
                                  Picture::Loaded},
                      PictureCase{"LinkToAPictureBeside",
                                  [](const QString& d, const QString&) {
                                      writePicture(d + QStringLiteral("/pic.png"));
                                      // Links as such are allowed: this one resolves to a file
                                      // that is still within the help's directory.
                                      return linkTo(d + QStringLiteral("/pic.png"), d, QStringLiteral("alias.png"));
                                  },
                                  Picture::Loaded},
                      PictureCase{"DevZero", [](const QString&, const QString&) { return QStringLiteral("/dev/zero"); },
                                  Picture::Refused},
                      PictureCase{"LinkToDevZero",
                                  [](const QString& d, const QString&) {
                                      // The name is harmless and lies beside the help, so it takes
                                      // a look at the target to see that this is a device that
                                      // never ends.
                                      return linkTo(QStringLiteral("/dev/zero"), d, QStringLiteral("zero.png"));
                                  },
                                  Picture::Refused},
                      PictureCase{"Fifo", [](const QString& d, const QString&) { return makeFifo(d); },
                                  Picture::Refused},
                      PictureCase{"LinkPointingOutside",
                                  [](const QString& d, const QString& out) {
                                      writePicture(out + QStringLiteral("/pic.png"));
                                      // The target is a good picture of ordinary size. Only where
                                      // the link leads can be the reason to refuse it.
                                      return linkTo(out + QStringLiteral("/pic.png"), d, QStringLiteral("out.png"));
                                  },
                                  Picture::Refused},
                      PictureCase{"FileUrlOutside",
                                  [](const QString&, const QString& out) {
                                      writePicture(out + QStringLiteral("/pic.png"));
                                      // A full file URL names its place without regard to the
                                      // help's directory, so it must be held to the same boundary
                                      // as a relative name.
                                      return QUrl::fromLocalFile(out + QStringLiteral("/pic.png")).toString();
                                  },
                                  Picture::Refused},
                      PictureCase{"PathUpAndOut",
                                  [](const QString& d, const QString& out) {
                                      writePicture(out + QStringLiteral("/pic.png"));
                                      // Gives a name that climbs with \"..\" before going down
                                      // into the other directory, so the boundary has to be judged
                                      // after such steps are resolved.
                                      return QDir(d).relativeFilePath(out + QStringLiteral("/pic.png"));
                                  },
                                  Picture::Refused},
                      PictureCase{"Oversized",
                                  [](const QString& d, const QString&) {
                                      // A good picture, made too large by what follows its end.
                                      const QString path = d + QStringLiteral("/big.png");
                                      writePicture(path);
                                      QFile file(path);
                                      EXPECT_TRUE(file.open(QIODevice::Append));
                                      // The picture's own bytes come on top of the full limit, so
                                      // the file is over it by exactly their number. A PNG decoder
                                      // stops at the image's end and would accept the file, which
                                      // leaves the size as the only reason to refuse. The data
                                      // reaches the disk when file closes at the end of this
                                      // function, before the viewer is shown.
                                      file.write(QByteArray(kMaxHelpFileBytes, '\0'));
                                      return QStringLiteral("big.png");
                                  },
                                  Picture::Refused}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST_F(HelpViewerTest, PicturesInRawHtmlAreHeldToTheSameRule) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    writePicture(path(QStringLiteral("pic.png")));

    // The good picture comes last, so its loading shows that the two refusals before it did not
    // end the reading of pictures.
    showHelp("# Pictures\n\n<img src=\"/dev/zero\"> <img src=\"pipe.png\"> <img src=\"pic.png\">\n");

    EXPECT_TRUE(m_viewer->isVisible());
    EXPECT_FALSE(pictureLoaded(QStringLiteral("/dev/zero")));
    EXPECT_FALSE(pictureLoaded(QStringLiteral("pipe.png")));
    EXPECT_TRUE(pictureLoaded(QStringLiteral("pic.png")));
}

// ---- Links -----------------------------------------------------------------------------------

enum class Outcome { ShownHere, OfferedToDesktop, Refused };

// One link and what a click on it must do. In href the word OUTSIDE stands for a directory whose
// path is known only when the test runs.
struct LinkCase {
    const char* name;
    const char* href;
    Outcome outcome;
    const char* shownAfter; // with ShownHere: a text the viewer then shows
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpLinkTest : public HelpViewerTest, public ::testing::WithParamInterface<LinkCase> {
protected:
    void SetUp() override {
        // The base comes first because path and writeFile need the test's directory to exist.
        HelpViewerTest::SetUp();
        ASSERT_TRUE(m_outside.isValid());
        writeFile(path(QStringLiteral("more.hlp")), "# More\n\nThe second help file.\n");
        writeFile(path(QStringLiteral("notes.txt")), "private notes\n");
        writeFile(m_outside.filePath(QStringLiteral("far.hlp")), "# Far\n\nfar away help\n");
        // The name ends like a help file's and lies beside the help, but the target does neither.
        // A check of the name alone would show it.
        ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), path(QStringLiteral("passwd.hlp"))));
        // With the right ending and the right place, this is refused only for being a pipe, and
        // reading it carelessly would wait without end.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.hlp"))).constData(), 0600), 0);
    }
    QTemporaryDir m_outside;
};

TEST_P(HelpLinkTest, AClickFollowsOnlyWhatTheHelpMayShow) {
    const LinkCase& c = GetParam();
    QString href = QString::fromUtf8(c.href);
    href.replace(QStringLiteral("OUTSIDE"), m_outside.path());
    showHelp("# Help\n\nSee [the link](" + href.toUtf8() + ").\n");
    // Taken before the click, so that the outcomes which must leave the page alone can be compared
    // with it.
    const QString before = m_viewer->shownText();

    // Must be the replaced text, since clickLink looks for a target equal to it character by
    // character.
    clickLink(href);

    // Each outcome also checks that the other ways stayed quiet: a page shown here opens nothing
    // on the desktop, and a refusal is told exactly once.
    switch (c.outcome) {
    case Outcome::ShownHere:
        EXPECT_TRUE(m_viewer->shownText().contains(QString::fromUtf8(c.shownAfter)))
            << m_viewer->shownText().toStdString();
        EXPECT_TRUE(m_links.opened.empty());
        EXPECT_TRUE(m_boxes.shown.empty());
        break;
    case Outcome::OfferedToDesktop:
        ASSERT_EQ(m_links.opened.size(), 1U);
        // The whole address must arrive, including a part after \"#\" as in the case with
        // \"#faq\".
        EXPECT_EQ(m_links.opened[0], QUrl(href));
        EXPECT_EQ(m_viewer->shownText(), before);
        EXPECT_TRUE(m_boxes.shown.empty());
        break;
    case Outcome::Refused:
        EXPECT_EQ(m_viewer->shownText(), before);
        EXPECT_TRUE(m_links.opened.empty());
        ASSERT_EQ(m_boxes.shown.size(), 1U);
        EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("Trapwise Help"));
        break;
    }
}

// Among the local targets only a help file beside the text is shown. In \"more.hlp#more\" the part
// after \"#\" names a heading and must not be taken as part of the file's name. Of the addresses
// with a scheme, the web and mail ones go to the desktop, while file and ftp are refused.
INSTANTIATE_TEST_SUITE_P(
    Links, HelpLinkTest,
    ::testing::Values(LinkCase{"HelpFileBeside", "more.hlp", Outcome::ShownHere, "The second help file."},
                      LinkCase{"HelpFileBesideAtAHeading", "more.hlp#more", Outcome::ShownHere,
                               "The second help file."},
                      LinkCase{"WebPage", "http://example.org/trapwise", Outcome::OfferedToDesktop, ""},
                      LinkCase{"SecureWebPage", "https://example.org/trapwise#faq", Outcome::OfferedToDesktop, ""},
                      LinkCase{"MailAddress", "mailto:help@example.org", Outcome::OfferedToDesktop, ""},
                      LinkCase{"FileUrlToPasswd", "file:///etc/passwd", Outcome::Refused, ""},
                      LinkCase{"PathToPasswd", "/etc/passwd", Outcome::Refused, ""},
                      LinkCase{"HelpNamedLinkToPasswd", "passwd.hlp", Outcome::Refused, ""},
                      LinkCase{"HelpFileOutside", "file://OUTSIDE/far.hlp", Outcome::Refused, ""},
                      LinkCase{"OtherFileBeside", "notes.txt", Outcome::Refused, ""},
                      LinkCase{"PipeNamedAsHelp", "pipe.hlp", Outcome::Refused, ""},
                      LinkCase{"OtherScheme", "ftp://example.org/file", Outcome::Refused, ""}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// The target follows from the heading: \"Far / away topic\" is put in small letters, the slash is
// dropped, and each space becomes a hyphen. The two spaces around the slash therefore give two
// hyphens in \"far--away-topic\".
TEST_F(HelpViewerTest, AnInPageLinkMovesToItsHeading) {
    QByteArray text = "# Help\n\n- [Far away](#far--away-topic)\n\n";
    // Enough lines to make the page much taller than the window, so that reaching the heading
    // needs scrolling.
    for (int i = 0; i < 200; ++i) {
        text += "Filler line " + QByteArray::number(i) + "\n\n";
    }
    text += "## Far / away topic\n\nFound.\n";
    showHelp(text);
    const QScrollBar* bar = m_viewer->browser().verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    clickLink(QStringLiteral("#far--away-topic"));

    // The heading stands at the very end, so the page should come to rest near the bottom. Half of
    // the range leaves room for differences in fonts and window size.
    EXPECT_GT(bar->value(), bar->maximum() / 2);
    EXPECT_TRUE(m_links.opened.empty());
    EXPECT_TRUE(m_boxes.shown.empty());
}

// ---- Keys ------------------------------------------------------------------------------------

QByteArray longText() {
    // The word stands once at the top and once after 150 filler lines, too far apart to be seen
    // together. Going from one to the other must scroll, and a third step must wrap around.
    QByteArray text = "# Help\n\nThe needle is here once.\n\n";
    for (int i = 0; i < 150; ++i) {
        text += "Filler line " + QByteArray::number(i) + "\n\n";
    }
    return text + "And the needle again, far below.\n";
}

// The cursor's rectangle is measured from the visible part, so it lies inside only when the text
// there is on screen. It marks the cursor's end of the selection, not the whole of it.
bool selectionVisible(QTextBrowser& browser) {
    return browser.viewport()->rect().contains(browser.cursorRect());
}

TEST_F(HelpViewerTest, CtrlFFindsTheWordAsItIsTypedAndEnterFindsTheNext) {
    showHelp(longText());
    auto* field = m_viewer->findChild<QLineEdit*>(QStringLiteral("findText"));
    ASSERT_NE(field, nullptr);
    // The field exists from the start but stays hidden until Ctrl+F asks for it.
    EXPECT_FALSE(field->isVisible());

    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("needle"));

    QTextBrowser& browser = m_viewer->browser();
    // No Enter has been pressed yet, so the selection can only come from the typing. Adding
    // letters must keep to the first match and not move on to the next one.
    EXPECT_EQ(browser.textCursor().selectedText(), QStringLiteral("needle"));
    const int first = browser.textCursor().selectionStart();
    EXPECT_EQ(browser.textCursor().block().text(), QStringLiteral("The needle is here once."));

    // Goes to the find field, which still has the focus while the found word is selected in the
    // browser.
    press(Qt::Key_Return);
    EXPECT_EQ(browser.textCursor().selectedText(), QStringLiteral("needle"));
    EXPECT_GT(browser.textCursor().selectionStart(), first);
    EXPECT_TRUE(selectionVisible(browser));
    // The second word is far below the first screen, so finding it must have moved the scroll bar
    // away from the top.
    EXPECT_GT(browser.verticalScrollBar()->value(), 0);

    // At the end the search starts again from the top.
    press(Qt::Key_Return);
    EXPECT_EQ(browser.textCursor().selectionStart(), first);
    EXPECT_TRUE(selectionVisible(browser));
}

TEST_F(HelpViewerTest, AWordThatIsNotThereIsSaidToBeNotFound) {
    showHelp(longText());
    press(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("haystack"));

    const auto* status = m_viewer->findChild<QLabel*>(QStringLiteral("findStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Not found"));
    // The first letter alone does occur in the text, for example in \"The\", but \"ha\" does not.
    // A match selected after \"h\" must therefore be dropped once the typing goes on.
    EXPECT_FALSE(m_viewer->browser().textCursor().hasSelection());
}

TEST_F(HelpViewerTest, EscClosesTheFindLineFirstAndThenTheViewer) {
    showHelp(longText());
    press(Qt::Key_F, Qt::ControlModifier);
    auto* field = m_viewer->findChild<QLineEdit*>(QStringLiteral("findText"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->hasFocus());

    press(Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    // A viewer that closed at the first Esc could already be deleted, so this is checked before
    // the pointer is used.
    ASSERT_FALSE(m_viewer.isNull());
    EXPECT_TRUE(m_viewer->isVisible());
    // The focus has to return to the text, because the next Esc is sent to the focus widget and
    // must no longer end in the hidden field.
    EXPECT_EQ(QApplication::focusWidget(), &m_viewer->browser());

    press(Qt::Key_Escape);
    // The close is seen through the QPointer turning null, which may need events to be handled
    // first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_viewer.isNull(); }, 2000));
}

TEST_F(HelpViewerTest, EscClosesTheViewer) {
    // The find line was never opened here, so a single Esc must be enough.
    showHelp("# Help\n\nShort.\n");
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_viewer.isNull(); }, 2000));
}

// ---- Place -----------------------------------------------------------------------------------

struct Placement {
    const char* name;
    // Where the owning window's centre lies, as a fraction of the screen's width and height.
    double x;
    double y;
};

void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.name;
}

class HelpPlacementTest : public HelpViewerTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(HelpPlacementTest, TheViewerOpensOverItsWindowAndWhollyOnTheScreen) {
    const Placement& p = GetParam();
    auto owner = std::make_unique<QWidget>();
    owner->resize(620, 430);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect wanted(QPoint(), owner->size());
    // With a screen 1000 wide starting at 0 and x at 0.95, the centre lies at 950. An owner 620
    // wide then reaches well past the right edge, and a viewer centred over it would too unless it
    // were moved back.
    wanted.moveCenter(QPoint(screen.left() + static_cast<int>(screen.width() * p.x),
                             screen.top() + static_cast<int>(screen.height() * p.y)));
    owner->move(wanted.topLeft());
    owner->show();
    // The viewer is placed by its owner's position, which is settled only once the owner is really
    // on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));

    showHelp("# Help\n\nPlaced.\n", owner.get());

    const QRect frame = m_viewer->frameGeometry();
    // The frame counts here, not just the contents, so the title bar and borders must be on the
    // screen as well.
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
    // Keeps a viewer from meeting the check above by shrinking until it is too small to read.
    EXPECT_GE(frame.width(), 300);
    EXPECT_GE(frame.height(), 300);
    // Where it fits, it lies centred over the window that opened it.
    QRect centred(QPoint(), m_viewer->size());
    // Works out the place the viewer would take if the screen had no edges. Both sides of the
    // comparison leave out the frame, since size and geometry measure the contents.
    centred.moveCenter(owner->geometry().center());
    // An owner near an edge leaves no room for the centred place, and then only the checks above
    // apply.
    if (screen.contains(centred)) {
        EXPECT_EQ(m_viewer->geometry(), centred);
    }
    // Deleted while its owner still exists, as the owner goes at the end of this function and
    // TearDown runs later. TearDown then finds a null pointer.
    delete m_viewer.data();
}

INSTANTIATE_TEST_SUITE_P(Screen, HelpPlacementTest,
                         ::testing::Values(Placement{"Centre", 0.5, 0.5}, Placement{"BottomRight", 0.95, 0.95},
                                           Placement{"TopLeft", 0.05, 0.05}, Placement{"Right", 0.9, 0.5}),
                         [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

// ---- Reading ---------------------------------------------------------------------------------

TEST(ReadRegularFile, RefusesWhatIsNotARegularFileOfBoundedSizeWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // No one writes to this pipe, so an open that waits for a writer would never return, and the
    // test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString small = dir.filePath(QStringLiteral("small"));
    writeFile(small, "12345");

    EXPECT_EQ(readRegularFile(pipe).reason, QStringLiteral("it is not a regular file"));
    // The device can be read without end, so it has to be refused by its kind before any attempt
    // to read it all.
    EXPECT_EQ(readRegularFile(QStringLiteral("/dev/zero")).reason, QStringLiteral("it is not a regular file"));
    EXPECT_EQ(readRegularFile(dir.path()).reason, QStringLiteral("it is not a regular file"));
    // The limit itself is still allowed: the 5 bytes are refused with a limit of 4 and returned
    // whole with a limit of 5.
    EXPECT_EQ(readRegularFile(small, 4).reason, QStringLiteral("the file is too large"));
    EXPECT_EQ(readRegularFile(small, 5).bytes, QByteArray("12345"));
    // When there is nothing to open, the reason is the system's own text for the error, and the
    // main window's message carries the same words.
    EXPECT_EQ(readRegularFile(dir.filePath(QStringLiteral("none"))).reason,
              QStringLiteral("No such file or directory"));
}

} // namespace
} // namespace tw::test
