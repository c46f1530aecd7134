/*
 * Drives the host window as an editor: files are written to a temporary folder, opened, changed,
 * saved or closed, and then compared with the bytes left on disk. File dialogs and message boxes
 * are replaced by scripted ones, so a test queues its answers before the action that asks and
 * afterwards reads what was shown. Further tests cover the list of recent files, projects with
 * their member list and the current directory, which belongs to the whole process. The last test
 * checks the Windows-1252 conversion on its own.
 */
#include "host/CodePane.h"
#include "host/HostWindow.h"
#include "vbsource/Windows1252.h"

#include "support/HostWindowTest.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTextBlock>

#include <ostream>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>

namespace tw::test {
namespace {

using host::CodePane;
using host::HostWindow;

// Answers Open and Save As dialogs from one queue, taken from the front in the order in which the
// dialogs appear. A test fills names before it triggers the command, since the answer is fetched
// while the command runs.
class ScriptedDialogs : public host::FileDialogs {
public:
    QString openFileName(QWidget*, const QString& folder) override {
        openedIn = folder;
        return next();
    }
    QString saveFileName(QWidget*, const QString&) override { return next(); }
    std::deque<QString> names;
    QString openedIn; // the folder the last Open dialog started in

private:
    // An empty queue gives a null string, which is what a cancelled Qt file dialog returns. A test
    // that queues nothing therefore plays a user who presses Cancel.
    QString next() {
        if (names.empty()) {
            return {};
        }
        QString n = names.front();
        names.pop_front();
        return n;
    }
};

class EditorTest : public HostWindowTest {
protected:
    // Installs the scripted dialogs in the fixture's window. The tests that later replace the
    // window with one of their own do not repeat this step, so they open files there through the
    // recent files menu instead of a dialog.
    void prepareWindow(HostWindow& w) override { w.setFileDialogs(dialogs); }
    /// Triggers a menu command as the user would, after checking it is there and enabled.
    void trigger(const char* name) {
        // A failed ASSERT ends this helper but not the test that called it, so the checks after
        // the call still run and may fail as well.
        auto* a = window->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    CodePane* pane() const { return window->activePane(); }

    ScriptedDialogs dialogs;
};

struct RoundTripCase {
    const char* name;
    QByteArray bytes;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundTripTest : public EditorTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Puts the bytes from 0x20 to 0xFF on one comment line of a module. Control characters are left
// out because CR and LF among them would split that line. The counter is an int, as a char could
// not reach the limit of 0x100.
QByteArray everyByte() {
    QByteArray b = "Attribute VB_Name = \"modBytes\"\r\n' ";
    for (int c = 0x20; c < 0x100; ++c) {
        b += static_cast<char>(c);
    }
    return b + "\r\nSub A()\r\nEnd Sub\r\n";
}

TEST_P(RoundTripTest, OpenedAndSavedUnchangedTheFileIsTheSameByteForByte) {
    const QString file = path(QStringLiteral("module.bas"));
    writeFile(file, GetParam().bytes);
    ASSERT_TRUE(window->openFile(file));
    // Loading must not count as an edit, yet Save has to stay enabled for the unmodified document,
    // because trigger insists on an enabled action.
    EXPECT_FALSE(pane()->document()->isModified());
    trigger("actionSave");
    EXPECT_EQ(readFile(file), GetParam().bytes);
    EXPECT_TRUE(boxes.shown.empty());
}

// The mixed case holds CRLF, LF and a lone CR, so one line end for the whole file could not
// reproduce it. The bytes 81, 8D, 8F, 90 and 9D have no character assigned in Windows-1252 and
// must survive all the same. In the string, e is written \x65 because a plain e would be read as a
// further digit of \xdf. The lambda's names become part of the test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, RoundTripTest,
    ::testing::Values(RoundTripCase{"Crlf", "Attribute VB_Name = \"m\"\r\nSub A()\r\n\tx = 1\r\nEnd Sub\r\n"},
                      RoundTripCase{"Lf", "Attribute VB_Name = \"m\"\nSub A()\nEnd Sub\n"},
                      RoundTripCase{"NoFinalLineEnd", "Sub A()\r\nEnd Sub"},
                      RoundTripCase{"MixedAndLoneCr", "a\r\nb\nc\rd\r\n\r\n"},
                      RoundTripCase{"Windows1252Bytes",
                                    "' Gr\xfc\xdf\x65 \x80 \x93quoted\x94 \x81\x8d\x8f\x90\x9d\r\n"},
                      RoundTripCase{"EveryByte", everyByte()}, RoundTripCase{"Empty", ""}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST_F(EditorTest, Windows1252IsShownAsSuchAndAnEditedLineIsWrittenInIt) {
    const QString file = path(QStringLiteral("m.bas"));
    writeFile(file, "' Gr\xfc\xdf\x65 \x80\r\nx\r\n");
    ASSERT_TRUE(window->openFile(file));
    EXPECT_EQ(pane()->document()->firstBlock().text(), QStringLiteral("' Grüße €"));
    QTextCursor c(pane()->document()->findBlockByNumber(1));
    c.movePosition(QTextCursor::EndOfBlock);
    // U+2030 and U+00E9 must come out as the single bytes 89 and E9, while the first line, which
    // was not edited, keeps its bytes.
    c.insertText(QStringLiteral(" ' \u2030 \u00e9"));
    trigger("actionSave");
    EXPECT_EQ(readFile(file), QByteArray("' Gr\xfc\xdf\x65 \x80\r\nx ' \x89 \xe9\r\n"));
}

TEST_F(EditorTest, ACharacterOutsideTheCodePageIsRefusedAndTheFileKept) {
    const QString file = path(QStringLiteral("m.bas"));
    writeFile(file, "x\r\n");
    ASSERT_TRUE(window->openFile(file));
    pane()->textCursor().insertText(QStringLiteral("\u4e2d"));
    trigger("actionSave");
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Line 1 holds a character")))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(readFile(file), QByteArray("x\r\n"));
}

TEST_F(EditorTest, SavingKeepsTheFilesPermissionsAndLeavesNoTemporaryFile) {
    const QString file = path(QStringLiteral("m.bas"));
    writeFile(file, "Sub A()\r\nEnd Sub\r\n");
    // Under the common umask of 022 a newly created file would get 0644, so 0640 shows whether the
    // mode was really carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    ASSERT_TRUE(window->openFile(file));
    pane()->textCursor().insertText(QStringLiteral("' new\n"));
    trigger("actionSave");
    EXPECT_EQ(readFile(file), QByteArray("' new\r\nSub A()\r\nEnd Sub\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    // Hidden entries are listed too, so that a leftover temporary file whose name starts with a
    // dot would be noticed.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("m.bas")});
}

TEST_F(EditorTest, PastedHandlerTextBecomesLinesAndIsSavedWithTheFilesLineEnd) {
    const QString file = path(QStringLiteral("m.bas"));
    writeFile(file, "Sub A()\r\nEnd Sub\r\n");
    ASSERT_TRUE(window->openFile(file));
    const QString handler = QStringLiteral("On Error GoTo err_32767\r\rerr_32767:\r\tMsgBox \"Refer to Error number "
                                           "32767 \" & Error$ , 0,\"Billing\"\rExit Function");
    QGuiApplication::clipboard()->setText(handler);
    QTextCursor c(pane()->document()->findBlockByNumber(1));
    pane()->setTextCursor(c);
    QTest::keyClick(pane(), Qt::Key_V, Qt::ControlModifier);
    // The handler has no line end after Exit Function, so without this Return the old End Sub
    // would be joined to it.
    QTest::keyClick(pane(), Qt::Key_Return);
    // The file gives three blocks, the last one empty; the four carriage returns of the pasted
    // text and the Return key add five, which makes eight.
    EXPECT_EQ(pane()->blockCount(), 8);
    trigger("actionSave");
    EXPECT_EQ(readFile(file), QByteArray("Sub A()\r\nOn Error GoTo err_32767\r\n\r\nerr_32767:\r\n\tMsgBox \"Refer to "
                                         "Error number 32767 \" & Error$ , 0,\"Billing\"\r\nExit Function\r\nEnd "
                                         "Sub\r\n"));
    // Pasting turns the lone carriage returns into lines in the document only; the text on the
    // clipboard keeps them.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), handler);
}

TEST_F(EditorTest, TheTitleShowsTheFileAndAMarkForUnsavedChanges) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Stand-in Development Environment - Trapwise host"));
    const QString file = path(QStringLiteral("modBilling.bas"));
    writeFile(file, "Sub A()\r\nEnd Sub\r\n");
    ASSERT_TRUE(window->openFile(file));
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("modBilling.bas - Stand-in Development Environment - Trapwise host"));
    // Typing one character is enough to set the mark, and the save through the shortcut below must
    // clear it again.
    QTest::keyClicks(pane(), QStringLiteral("x"));
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("modBilling.bas* - Stand-in Development Environment - Trapwise host"));
    QTest::keyClick(pane(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("modBilling.bas - Stand-in Development Environment - Trapwise host"));
}

// One answer to the question about unsaved changes, with whether close() then succeeds and what
// the file holds afterwards. Only Yes writes the edit; No closes and drops it; Cancel keeps the
// window open and the file as it was.
struct CloseCase {
    const char* name;
    int answer;
    bool closes;
    QByteArray onDisk;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseTest : public EditorTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosingWithUnsavedChangesAsks) {
    const QString file = path(QStringLiteral("m.bas"));
    writeFile(file, "Sub A()\r\nEnd Sub\r\n");
    ASSERT_TRUE(window->openFile(file));
    pane()->textCursor().insertText(QStringLiteral("' x\n"));
    // The answer has to be queued before close(), because the question is asked inside that call.
    boxes.answers.push_back(GetParam().answer);
    EXPECT_EQ(window->close(), GetParam().closes);
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Save changes to m.bas?"));
    EXPECT_EQ(boxes.shown[0].buttons, 51);
    EXPECT_EQ(readFile(file), GetParam().onDisk);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseTest,
                         ::testing::Values(CloseCase{"Yes", answer::Yes, true, "' x\r\nSub A()\r\nEnd Sub\r\n"},
                                           CloseCase{"No", answer::No, true, "Sub A()\r\nEnd Sub\r\n"},
                                           CloseCase{"Cancel", answer::Cancel, false, "Sub A()\r\nEnd Sub\r\n"}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(EditorTest, ClosingUnchangedAsksNothing) {
    const QString file = path(QStringLiteral("m.bas"));
    writeFile(file, "x");
    ASSERT_TRUE(window->openFile(file));
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(EditorTest, OpenAndSaveAsGoThroughTheDialogsAndAreRemembered) {
    const QString file = path(QStringLiteral("a.bas"));
    writeFile(file, "Sub A()\r\nEnd Sub\r\n");
    dialogs.names = {file};
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(pane()->filePath(), file);
    const QString copy = path(QStringLiteral("b.bas"));
    dialogs.names = {copy};
    trigger("actionSaveAs");
    EXPECT_EQ(readFile(copy), readFile(file));
    EXPECT_EQ(pane()->filePath(), copy);

    // A new window lists both, the last saved first; choosing one opens it.
    window = std::make_unique<HostWindow>(registry, boxes);
    auto* recent = window->findChild<QMenu*>(QStringLiteral("menuRecentFiles"));
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 2);
    // Comparing the end of the text leaves open what the menu puts in front of the path.
    EXPECT_TRUE(recent->actions()[0]->text().endsWith(copy));
    EXPECT_TRUE(recent->actions()[1]->text().endsWith(file));
    recent->actions()[1]->trigger();
    EXPECT_EQ(pane()->filePath(), file);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(EditorTest, AProjectListsItsMembersAndADoubleClickOpensOne) {
    QDir(dir()).mkdir(QStringLiteral("Classes"));
    // The form and the module are named here but not written to disk, and the list must still show
    // three members. The class line yields the part after the semicolon, with its backslash turned
    // into a slash.
    writeFile(path(QStringLiteral("Billing.vbp")), "Type=Exe\r\nForm=frmInvoice.frm\r\nModule=modBilling; "
                                                   "modBilling.bas\r\nClass=Customer; Classes\\Customer.cls\r\n"
                                                   "Name=\"Billing\"\r\n");
    writeFile(path(QStringLiteral("Classes/Customer.cls")), "VERSION 1.0 CLASS\r\n");
    ASSERT_TRUE(window->openFile(path(QStringLiteral("Billing.vbp"))));
    EXPECT_EQ(window->projectName(), QStringLiteral("Billing"));
    auto* members = window->findChild<QListWidget*>(QStringLiteral("projectMembers"));
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return members->isVisible(); }));
    ASSERT_EQ(members->count(), 3);
    EXPECT_EQ(members->item(2)->text(), QStringLiteral("Classes/Customer.cls"));
    // The list lays its items out later.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return members->viewport()->rect().contains(members->visualItemRect(members->item(2))); }));
    // The rectangle is read only after the wait above, since an earlier position might lie outside
    // the viewport and the clicks would miss the item.
    const QRect r = members->visualItemRect(members->item(2));
    // A double-click as the window system delivers it: a click, then the second press.
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(members->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane()->filePath().endsWith(QStringLiteral("Classes/Customer.cls")); }))
        << pane()->filePath().toStdString() << " " << boxes.shown.size();
    // The CRLF in the file appears as a single line feed here, because the document holds blocks
    // and toPlainText() joins them with line feeds.
    EXPECT_EQ(pane()->toPlainText(), QStringLiteral("VERSION 1.0 CLASS\n"));
}

// The ways a user opens a project.
enum class OpenedBy { CommandLine, FileOpen, RecentFiles };

struct ProjectOpening {
    const char* name;
    OpenedBy by;
};

void PrintTo(const ProjectOpening& c, std::ostream* os) {
    *os << c.name;
}

class ProjectFolderTest : public EditorTest, public ::testing::WithParamInterface<ProjectOpening> {
protected:
    // Opens the project in the given way and leaves it to the caller to check the current
    // directory. The command line case calls openFile directly, without starting a process.
    void openProjectAs(OpenedBy by, const QString& project) {
        switch (by) {
        case OpenedBy::CommandLine:
            ASSERT_TRUE(window->openFile(project));
            break;
        case OpenedBy::FileOpen:
            dialogs.names = {project};
            trigger("actionOpen");
            break;
        case OpenedBy::RecentFiles: {
            ASSERT_TRUE(window->openFile(project));
            // The first opening, needed to get the project into the recent files, has already
            // changed the current directory. Resetting it makes sure that the change checked later
            // comes from the menu entry.
            QDir::setCurrent(dir());
            window = std::make_unique<HostWindow>(registry, boxes);
            auto* recent = window->findChild<QMenu*>(QStringLiteral("menuRecentFiles"));
            ASSERT_NE(recent, nullptr);
            ASSERT_FALSE(recent->actions().isEmpty());
            recent->actions()[0]->trigger();
            break;
        }
        }
    }
};

TEST_P(ProjectFolderTest, AnOpenedProjectsFolderBecomesTheCurrentDirectory) {
    QDir(dir()).mkdir(QStringLiteral("Billing"));
    const QString folder = path(QStringLiteral("Billing"));
    writeFile(folder + QStringLiteral("/Billing.vbp"), "Type=Exe\r\nModule=modBilling; modBilling.bas\r\n");
    // The starting directory must differ from the project's folder, or the check after opening
    // would prove nothing.
    ASSERT_EQ(QDir::current(), QDir(dir()));

    openProjectAs(GetParam().by, folder + QStringLiteral("/Billing.vbp"));

    EXPECT_EQ(QDir::current(), QDir(folder)) << QDir::currentPath().toStdString();
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, ProjectFolderTest,
                         ::testing::Values(ProjectOpening{"CommandLine", OpenedBy::CommandLine},
                                           ProjectOpening{"FileOpen", OpenedBy::FileOpen},
                                           ProjectOpening{"RecentFiles", OpenedBy::RecentFiles}),
                         [](const ::testing::TestParamInfo<ProjectOpening>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EditorTest, FileOpenStartsInTheOpenProjectsFolderAndAModuleLeavesTheDirectoryAlone) {
    // No name is queued in this test, so both Open dialogs are cancelled; what counts is the
    // folder each of them was asked to start in.
    trigger("actionOpen");
    EXPECT_TRUE(dialogs.openedIn.isEmpty()) << "no project: the current directory";
    QDir(dir()).mkdir(QStringLiteral("Billing"));
    const QString folder = path(QStringLiteral("Billing"));
    writeFile(folder + QStringLiteral("/Billing.vbp"), "Type=Exe\r\n");
    writeFile(path(QStringLiteral("loose.bas")), "Sub A()\r\nEnd Sub\r\n");
    ASSERT_TRUE(window->openFile(folder + QStringLiteral("/Billing.vbp")));
    // The module lies outside the project's folder, so a switch to the folder of the last opened
    // file would show up in both checks below.
    ASSERT_TRUE(window->openFile(path(QStringLiteral("loose.bas"))));

    trigger("actionOpen");

    EXPECT_EQ(QDir(dialogs.openedIn), QDir(folder));
    EXPECT_EQ(QDir::current(), QDir(folder));
}

TEST_F(EditorTest, AFileThatCannotBeReadIsReported) {
    // The file was never written. The failure must come back as false together with exactly one
    // message.
    EXPECT_FALSE(window->openFile(path(QStringLiteral("missing.bas"))));
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Could not open"))) << boxes.shown[0].text.toStdString();
}

TEST(Windows1252Test, EveryByteDecodesAndEncodesBackToItself) {
    QByteArray all;
    for (int c = 0; c < 256; ++c) {
        all += static_cast<char>(c);
    }
    // Bytes without an assigned character must also decode to something distinct, or the way back
    // could not give all 256 bytes. 0x80 and 0x9F are spot checks at both ends of the range where
    // Windows-1252 departs from Latin-1.
    const QString text = vbsource::decodeWindows1252(all);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(vbsource::encodeWindows1252(text), all);
    // A character outside the code page gives no result at all rather than a substitute such as a
    // question mark.
    EXPECT_EQ(vbsource::encodeWindows1252(QStringLiteral("\u4e2d")), std::nullopt);
}

} // namespace
} // namespace tw::test
