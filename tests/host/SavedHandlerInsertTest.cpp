// The whole round as a user makes it: the caret in a procedure, Add-Ins, Trapwise, Enter, Enter,
// Save, Copy, Exit, then Insert Error Handler and Save in the host.
#include "addin/AddinModule.h"
#include "addin/Registration.h"
#include "host/CodePane.h"
#include "host/HostWindow.h"
#include "platform/ClassRegistry.h"
#include "platform/Engine.h"
#include "store/HandlerTemplates.h"
#include "support/FakeSeams.h"
#include "support/ModuleText.h"
#include "support/ProgramRun.h"
#include "support/RawSqlite.h"
#include "support/TempDirTest.h"
#include "ui/FrmMain.h"
#include "ui/QtClipboard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <ostream>

namespace tw::test {
namespace {

// The position of a line in this list is also its block number in the editor, so the same
// zero-based numbers serve as caret lines in the tests and as bodyLine in withHandler. A line
// added or removed here shifts both. Each procedure has a single body line, which withHandler
// relies on when it wraps it.
const QByteArrayList kModuleLines = {"Attribute VB_Name = \"modBilling\"", // 0
                                     "Option Explicit",                    // 1
                                     "Public Sub PostInvoice()",           // 2
                                     "    Posted = True",                  // 3
                                     "End Sub",                            // 4
                                     "Public Function Total() As Long",    // 5
                                     "    Total = 2",                      // 6
                                     "End Function",                       // 7
                                     "Public Property Get Rate()",         // 8
                                     "    Rate = mRate",                   // 9
                                     "End Property",                       // 10
                                     "Public Property Let Rate(ByVal r)",  // 11
                                     "    mRate = r",                      // 12
                                     "End Property"};                      // 13

// join puts CRLF between the lines but not after the last one, so one more is added to end the
// text with a line break.
QByteArray joined(const QByteArrayList& lines) {
    return lines.join("\r\n") + "\r\n";
}

// Has to stay below kModuleLines: objects at namespace scope in one file are initialised from top
// to bottom, and an earlier kModule would be built from a list not yet constructed.
const QByteArray kModule = joined(kModuleLines);

// 32767 is the first number these tests expect from a new store, and it recurs in the label
// err_32767. Billing is the project name in the .vbp that SetUp writes.
const char* const kMsgBox = "    MsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"Billing\"";

/// kModule with the window's handler around the one-line body at bodyLine, ending in exitStatement.
QByteArray withHandler(int bodyLine, const char* exitStatement) {
    // The same statement goes in twice: before the label, so that a normal run does not fall into
    // the handler, and after the MsgBox, to leave the procedure once the error is shown.
    const QByteArray exit = QByteArray("    ") + exitStatement;
    QByteArrayList lines = kModuleLines.mid(0, bodyLine);
    lines << "    On Error GoTo err_32767" << kModuleLines[bodyLine] << exit << ""
          << "err_32767:" << kMsgBox << exit;
    lines << kModuleLines.mid(bodyLine + 1);
    return joined(lines);
}

// Joins a host window and the add-in module over one temporary directory, store and ini. Tests
// drive both windows through real menu actions and key presses, then judge by the store, the
// message boxes and the saved file. The helpers act on the host's active pane, so whichever file
// was opened last is the one they move the caret in and insert into.
class SavedHandlerInsertFixture : public TempDirTest {
protected:
    // The ini entry and the registration come before the host window, so that both are in place
    // when it is constructed. The value 1 marks the add-in as ticked.
    void SetUp() override {
        TempDirTest::SetUp();
        store = makeStore();
        writeIni("[Add-Ins32]\nTrapwise.ErrLogEvents=1\n");
        registerTrapwise(registry, module);
        window = std::make_unique<host::HostWindow>(registry, boxes);
        window->show();
        writeFile(path(QStringLiteral("Billing.vbp")),
                  "Type=Exe\r\nModule=modBilling; modBilling.bas\r\nName=\"Billing\"\r\n");
        writeFile(file(), kModule);
        ASSERT_TRUE(window->openFile(path(QStringLiteral("Billing.vbp"))));
        // Opened after the project, so that the module's pane is the active one when a test calls
        // caretTo.
        ASSERT_TRUE(window->openFile(file()));
    }
    void TearDown() override {
        // A test may end with the add-in's window still open, for instance when an assertion fails
        // before Save, Copy, Exit. It is closed first, then the host window goes while the other
        // members and the directory still exist.
        if (FrmMain* w = module->opener.window()) {
            w->close();
        }
        window.reset();
        TempDirTest::TearDown();
    }
    QString file() const { return path(QStringLiteral("modBilling.bas")); }
    // line is the zero-based block number in the active pane, and the caret lands at the start of
    // that line. Open the wanted file before calling this.
    void caretTo(int line) {
        window->activePane()->setTextCursor(QTextCursor(window->activePane()->document()->findBlockByNumber(line)));
    }
    // Focus checks and window shortcuts in Qt depend on the window being active, and activation is
    // granted asynchronously, so the request is followed by a wait.
    static bool activate(QWidget* w) {
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    }
    /// Add-Ins, Trapwise, Enter, Enter: the window's new handler for the procedure it was given.
    FrmMain* startHandler() {
        // The entry is found by its text. If it is missing, nothing is triggered and the null
        // window below reports the failure.
        for (QAction* a : window->findChild<QMenu*>(QStringLiteral("menuAddIns"))->actions()) {
            if (a->text() == QStringLiteral("Trapwise")) {
                a->trigger();
            }
        }
        FrmMain* w = module->opener.window();
        // Failures come back as nullptr because gtest's ASSERT macros cannot be used in a function
        // that returns a value. Callers have to check the result before using it.
        if (w == nullptr || !QTest::qWaitFor([&] { return w->isVisible(); }) || !activate(w)) {
            return nullptr;
        }
        auto* name = w->control<QLineEdit>("txtCustFunctionName");
        auto* project = w->control<QComboBox>("cmbProject");
        // Each Enter waits until focus has arrived, since a key sent earlier would reach the wrong
        // field. The first Enter leaves the procedure name as the window filled it in and moves on
        // to the project.
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == name; })) {
            return nullptr;
        }
        QTest::keyClick(name, Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return project->hasFocus(); })) {
            return nullptr;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The error number field is empty until the second Enter has been handled, so text in it
        // is the sign that a number was taken.
        if (!QTest::qWaitFor([&] { return !w->control<QLineEdit>("txtCustErrNum")->text().isEmpty(); })) {
            return nullptr;
        }
        return w;
    }
    /// Save, Copy, Exit; true once the window has closed.
    bool saveCopyExit(FrmMain* w) {
        // The pointer turns null when the window is destroyed, which makes it a test for closing
        // that does not touch a deleted object. After a true result w is dangling and must not be
        // used.
        const QPointer<FrmMain> open(w);
        w->action("mnuSaveCopyExit")->trigger();
        return QTest::qWaitFor([&] { return open.isNull(); });
    }
    /// With the caret on line, opens the window, takes a number and saves, copies and exits.
    bool saveHandlerFrom(int line) {
        caretTo(line);
        FrmMain* w = startHandler();
        return w != nullptr && saveCopyExit(w);
    }
    /// Ctrl+Shift+V, then Ctrl+S, in the host.
    void insertAndSave() {
        // A failed assertion here leaves this helper but not the test that called it; the test
        // runs on and is still reported as failed.
        ASSERT_TRUE(activate(window.get()));
        QTest::keyClick(window->activePane(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        // Saving lets the tests compare the file on disk. It also clears the document's modified
        // flag, so tests that check for an untouched document send the insert key themselves.
        QTest::keyClick(window->activePane(), Qt::Key_S, Qt::ControlModifier);
    }
    std::optional<QString> storedExitChoice() const {
        const RawDb db = openRaw(store);
        const auto values = columnRaw(db.get(), QStringLiteral("SELECT CustErrEF FROM [Custom Error Numbers]"));
        // Empty unless the table holds exactly one row, so a handler that was not saved, or was
        // saved twice, fails the comparison as well.
        return values.size() == 1 ? values.front() : std::nullopt;
    }

    // Members are initialised in the order they are declared, and module's initialiser takes boxes
    // and clipboard, so those two have to stay above it.
    ScriptedBoxes boxes;
    QtClipboard clipboard;
    std::shared_ptr<AddinModule> module = std::make_shared<AddinModule>(boxes, clipboard);
    ClassRegistry registry;
    std::unique_ptr<host::HostWindow> window;
    QString store;
};

struct KindCase {
    const char* name;
    int caretLine;
    const char* option; // selected in the exit-statement frame
    const char* storedChoice;
    QByteArray after;
};

// gtest finds this overload through the namespace of its argument and prints the case's name in
// place of the raw bytes of the struct. The overloads for the other case types work the same way.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitFollowsTheKindTest : public SavedHandlerInsertFixture, public ::testing::WithParamInterface<KindCase> {};

// Follows the exit choice through its stages: the button checked in the window, the value in the
// store, and the text in the saved file. For a Sub that is Option17, then "2", then Exit Sub both
// before the label and at the end of the handler.
TEST_P(ExitFollowsTheKindTest, TheHandlerLeavesItsProcedureAtBothPlaces) {
    const KindCase& c = GetParam();
    caretTo(c.caretLine);
    FrmMain* w = startHandler();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->control<QRadioButton>(c.option)->isChecked());
    ASSERT_TRUE(saveCopyExit(w));
    EXPECT_EQ(storedExitChoice(), QString::fromLatin1(c.storedChoice));

    insertAndSave();

    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    EXPECT_EQ(readFile(file()).toStdString(), c.after.toStdString());
}

// after holds the complete expected file, so a change to any other procedure fails the case too.
// Both property kinds share Option22 and the stored value 4.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExitFollowsTheKindTest,
    ::testing::Values(KindCase{"Sub", 3, "Option17", "2", withHandler(3, "Exit Sub")},
                      KindCase{"Function", 6, "Option16", "1", withHandler(6, "Exit Function")},
                      KindCase{"PropertyGet", 9, "Option22", "4", withHandler(9, "Exit Property")},
                      // Its Get comes first and has the same name: the handler still goes into the Let.
                      KindCase{"PropertyLet", 12, "Option22", "4", withHandler(12, "Exit Property")}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

using SavedHandlerInsertTest = SavedHandlerInsertFixture;

// Repeats the opening steps instead of calling startHandler, because the name has to be replaced
// before the project field takes its Enter. The caret is in a Sub, yet the typed name belongs to a
// Function, so Option16 and the value 1 show that the choice follows the name.
TEST_F(SavedHandlerInsertTest, ANameTypedOverTheCaretsProcedureKeepsExitFunction) {
    caretTo(3);
    for (QAction* a : window->findChild<QMenu*>(QStringLiteral("menuAddIns"))->actions()) {
        if (a->text() == QStringLiteral("Trapwise")) {
            a->trigger();
        }
    }
    FrmMain* w = module->opener.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isVisible(); }));
    w->control<QLineEdit>("txtCustFunctionName")->setText(QStringLiteral("Total"));
    auto* project = w->control<QComboBox>("cmbProject");
    project->setFocus();
    QTest::keyClick(project->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->control<QLineEdit>("txtCustErrNum")->text().isEmpty(); }));
    EXPECT_TRUE(w->control<QRadioButton>("Option16")->isChecked());
    EXPECT_EQ(module->state.CustErrRecord.CustErrEF, 1);
}

// The row was saved for PostInvoice and the caret then moved to another procedure. The second text
// check shows that the procedure under the caret kept its body.
TEST_F(SavedHandlerInsertTest, TheHandlerGoesIntoItsRowsProcedureWhereverTheCaretIsNow) {
    ASSERT_TRUE(saveHandlerFrom(3));
    caretTo(9); // Property Get Rate

    insertAndSave();

    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    const QByteArray text = readFile(file());
    EXPECT_TRUE(text.contains("Public Sub PostInvoice()\r\n    On Error GoTo err_32767\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Public Property Get Rate()\r\n    Rate = mRate\r\nEnd Property")) << text.toStdString();
}

// Get and Let are both called Rate, so the name alone cannot tell them apart, and the Get comes
// first in the file. The caret waits in a third procedure, so it gives no hint either.
TEST_F(SavedHandlerInsertTest, APropertyLetsHandlerGoesIntoTheLetAndNotItsGetWhereverTheCaretIsNow) {
    ASSERT_TRUE(saveHandlerFrom(12));
    caretTo(3);

    insertAndSave();

    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    const QByteArray text = readFile(file());
    EXPECT_TRUE(text.contains("Public Property Let Rate(ByVal r)\r\n    On Error GoTo err_32767\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Public Property Get Rate()\r\n    Rate = mRate\r\nEnd Property")) << text.toStdString();
}

TEST_F(SavedHandlerInsertTest, ARowWhoseProcedureIsNotInTheFileIsRefusedNamingBoth) {
    ASSERT_TRUE(saveHandlerFrom(3));
    const QString other = path(QStringLiteral("modOther.bas"));
    writeFile(other, crlf({"Attribute VB_Name = \"modOther\"", "Sub Refund()", "    x = 1", "End Sub"}));
    // Opening the second file makes its pane the active one, so the insert is aimed at a module
    // that has Refund but no PostInvoice.
    ASSERT_TRUE(window->openFile(other));
    caretTo(2);

    // No Ctrl+S here, since a save would clear the modified flag that is checked below.
    ASSERT_TRUE(activate(window.get()));
    QTest::keyClick(window->activePane(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);

    // Fatal on purpose, because the next lines index the first box.
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_TRUE(boxes.shown[0].text.contains(QLatin1String("PostInvoice"))) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(QLatin1String("Refund"))) << boxes.shown[0].text.toStdString();
    EXPECT_FALSE(window->activePane()->document()->isModified());
    // Catches an edit whose modified flag was reset afterwards: it would still leave an undo step.
    EXPECT_FALSE(window->activePane()->document()->isUndoAvailable());
}

TEST_F(SavedHandlerInsertTest, OtherTextOnTheClipboardGoesWhereTheCaretIs) {
    ASSERT_TRUE(saveHandlerFrom(3));
    // Replaces what the window copied, while the row for PostInvoice stays in the store. The text
    // has bare carriage returns and no indentation before On Error; the file is expected to get
    // CRLF and four spaces, in Total, where the caret is.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("On Error GoTo err_100\r\rerr_100:\r\tMsgBox \"x\", 0,\"Billing\"\rExit Function"));
    caretTo(6);

    insertAndSave();

    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    const QByteArray text = readFile(file());
    EXPECT_TRUE(text.contains("Public Function Total() As Long\r\n    On Error GoTo err_100\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Public Sub PostInvoice()\r\n    Posted = True\r\n")) << text.toStdString();
}

// A comment above On Error, a head of two lines and an indentation of its own.
const QString kLogTemplate = QStringLiteral("' {Number}: {Module}.{Procedure}\r\n"
                                            "On Error GoTo {Label}\r\n"
                                            "{Body}\r\n"
                                            "{Label}:\r\n"
                                            "  LogError Err.Number, Err.Description, \"{Module}.{Procedure}\", Erl\r\n"
                                            "  {Exit}\r\n");

// module is the whole text of modLedger.bas, and caretLine counts its lines from zero.
struct ShapedCase {
    const char* name;
    QByteArray module;
    int caretLine;
};

void PrintTo(const ShapedCase& c, std::ostream* os) {
    *os << c.name;
}

class TemplateInsertFixture : public SavedHandlerInsertFixture {
protected:
    // Stores the template under the project name Billing, the one the host has open. Call it
    // before the window takes a number, and before the store is copied for the command-line run.
    void keepTemplate() {
        engine::Database db = engine::Database::open(store);
        templates::set(db, QStringLiteral("Billing"), kLogTemplate);
    }
    test::ProgramRun tool(const QStringList& args) {
        return runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);
    }
};

// Runs the same module text through the editor and through the command-line tool, using the second
// as the expected result for the first, so no handler text is spelled out per case.
class TemplateInsertTest : public TemplateInsertFixture, public ::testing::WithParamInterface<ShapedCase> {};

TEST_P(TemplateInsertTest, InsertWritesWhatNumberWritesAndCheckIsClean) {
    const ShapedCase& c = GetParam();
    keepTemplate();
    // number gets a store of its own with the same template, so that it gives the same number.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("numbered"))));
    // Copied while the store has the template but no handler for this module. After Save, Copy,
    // Exit the copy would already hold 32767, and the two files could not match.
    ASSERT_TRUE(QFile::copy(store, path(QStringLiteral("numbered/Tallowin.mdb"))));
    writeFile(path(QStringLiteral("numbered/modLedger.bas")), c.module);
    const QString shaped = path(QStringLiteral("modLedger.bas"));
    writeFile(shaped, c.module);
    ASSERT_TRUE(window->openFile(shaped));
    caretTo(c.caretLine);
    FrmMain* w = startHandler();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(saveCopyExit(w));

    insertAndSave();

    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    const test::ProgramRun number =
        tool({QStringLiteral("number"), QStringLiteral("--store=numbered"), QStringLiteral("--project=Billing"),
              QStringLiteral("numbered/modLedger.bas")});
    ASSERT_EQ(number.exitCode, 0) << number.err.toStdString();
    const QByteArray numbered = readFile(path(QStringLiteral("numbered/modLedger.bas")));
    // Guards the comparison below: if neither way had inserted anything, the two files would be
    // equal and the test would pass for nothing.
    ASSERT_TRUE(numbered.contains("' 32767: modLedger.")) << numbered.toStdString();
    EXPECT_EQ(readFile(shaped).toStdString(), numbered.toStdString());
    // Runs on the file the host saved and names no store, unlike the number run, which was pointed
    // at its copy. Exit code 0 together with empty output counts as no findings.
    const test::ProgramRun check =
        tool({QStringLiteral("check"), QStringLiteral("--project=Billing"), QStringLiteral("modLedger.bas")});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.isEmpty()) << check.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, TemplateInsertTest,
    ::testing::Values(ShapedCase{"TabIndentedSub",
                                 crlf({"Attribute VB_Name = \"modLedger\"", "Option Explicit", "Public Sub Post()",
                                       "\tPosted = True", "End Sub"}),
                                 3},
                      ShapedCase{"FunctionWithAttributeThatEndsInItsExit",
                                 crlf({"Attribute VB_Name = \"modLedger\"", "Public Function Total() As Long",
                                       "Attribute Total.VB_Description = \"The sum\"", "    Total = 2",
                                       "    Exit Function", "End Function"}),
                                 3},
                      ShapedCase{"LineNumberedPropertyGet",
                                 crlf({"Attribute VB_Name = \"modLedger\"", "Private mRate As Long",
                                       "Public Property Get Rate() As Long", "10      Rate = mRate", "End Property"}),
                                 3},
                      ShapedCase{"EmptySub", crlf({"Attribute VB_Name = \"modLedger\"", "Sub Tidy()", "End Sub"}), 1}),
    [](const ::testing::TestParamInfo<ShapedCase>& info) { return std::string(info.param.name); });

// said is a fragment that the single message box has to contain, not its full text.
struct RefusedCase {
    const char* name;
    QByteArray module;
    int caretLine;
    const char* option; // clicked in the exit-statement frame before the save; none: the window's own
    const char* said;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class TemplateInsertRefusalTest : public TemplateInsertFixture, public ::testing::WithParamInterface<RefusedCase> {};

// The refusal comes at insertion, not earlier: the handler is saved and the window closes
// normally, and then Ctrl+Shift+V brings up one box and leaves the document unmodified.
TEST_P(TemplateInsertRefusalTest, IsSaidAndNothingChanges) {
    const RefusedCase& c = GetParam();
    keepTemplate();
    const QString shaped = path(QStringLiteral("modLedger.bas"));
    writeFile(shaped, c.module);
    ASSERT_TRUE(window->openFile(shaped));
    caretTo(c.caretLine);
    FrmMain* w = startHandler();
    ASSERT_NE(w, nullptr);
    // Clicked after the number is taken, so that it overrides the choice the window made for the
    // procedure's kind.
    if (c.option != nullptr) {
        w->control<QRadioButton>(c.option)->click();
    }
    ASSERT_TRUE(saveCopyExit(w));

    ASSERT_TRUE(activate(window.get()));
    QTest::keyClick(window->activePane(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);

    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_TRUE(boxes.shown[0].text.contains(QLatin1String(c.said))) << boxes.shown[0].text.toStdString();
    EXPECT_FALSE(window->activePane()->document()->isModified());
}

// In the first module the body shares its line with End Sub. In the second, Option17, the choice
// for a Sub, is forced on a Function, so the handler would end in Exit Sub.
INSTANTIATE_TEST_SUITE_P(
    Procedures, TemplateInsertRefusalTest,
    ::testing::Values(RefusedCase{"AStatementBeforeEndOnItsLine",
                                  crlf({"Attribute VB_Name = \"modLedger\"", "Sub Post()", "    x = 1: End Sub"}), 1,
                                  nullptr, "Post has a statement before End"},
                      RefusedCase{"AnExitThatDoesNotLeaveIt",
                                  crlf({"Attribute VB_Name = \"modLedger\"", "Function Total()", "    Total = 1",
                                        "End Function"}),
                                  2, "Option17", "ends in Exit Sub, which does not leave the Function Total"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
