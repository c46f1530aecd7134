/*
 * Runs the number command on Basic source and compares the files it leaves with what is expected.
 * The first half works from a table: each case becomes a module file, is numbered, compared byte
 * for byte, then numbered again to show that a second run adds nothing. The second half copies a
 * fixture project into the temporary folder, numbers it through its project file and reads the
 * result back with the module reader to look for doubled handlers and wrong exit statements. It
 * also runs check, both on the numbered project and on a module not yet numbered. The store has to
 * be made before the program is run.
 */
#include "platform/Engine.h"
#include "support/ModuleText.h"
#include "support/ProgramRun.h"
#include "support/TempDirTest.h"
#include "vbsource/ModuleReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <ostream>

namespace tw {
namespace {

using test::crlf;

const QByteArray kHead = "Attribute VB_Name = \"modCase\"\r\n";

/// What number writes after a body indented by indent, up to the procedure's end line.
QByteArray handlerTail(const QByteArray& indent, const QByteArray& exit) {
    // The exit statement comes twice: before the label, so that normal flow does not run into the
    // handler, and after the message. The label stands at the left margin whatever the indent is.
    return indent + exit + "\r\n\r\nerr_32767:\r\n" + indent +
           "MsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"P\"\r\n" + indent + exit + "\r\n";
}

struct ModuleCase {
    const char* name;
    QByteArray module;   // after kHead
    QByteArray expected; // after kHead; the same bytes when number must leave the module alone
    const char* note;    // a line number writes, or "" for none in particular
    // Further options, put before the file name on the command line.
    QStringList extra = {};
};

void PrintTo(const ModuleCase& c, std::ostream* os) {
    *os << c.name;
}

// An empty expected text means that the module must keep its bytes. In the cases that get a
// handler, the new line takes the indent of the first statement, with a line number counted as
// blanks: in "10    x = 1" the statement starts after 2 digits and 4 spaces, so On Error GoTo is
// indented by 6. The tail goes in just before End Sub, which keeps its own line number or trailing
// comment; where End Sub shares a line with a statement, the line is split, and "y = 2" stays
// above the tail.
const ModuleCase kCases[] = {
    {"HandlerAfterLineNumbersIsSeen",
     crlf({"Public Sub Add()", "10    On Error GoTo Add_Error", "20    x = 1", "30    Exit Sub",
           "Add_Error:", "40    MsgBox Erl", "End Sub"}),
     {},
     ""},
    {"BareLineNumberedProcedureGetsOneHandler", crlf({"Sub Count()", "10    x = 1", "20 End Sub"}),
     crlf({"Sub Count()", "      On Error GoTo err_32767", "10    x = 1"}) + handlerTail("      ", "Exit Sub") +
         crlf({"20 End Sub"}),
     "modCase.bas:2: Sub Count gets err_32767"},
    {"OnLocalErrorIsAHandler",
     crlf({"Function F() As Long", "    On Local Error GoTo Failed", "    F = 1", "Failed:", "End Function"}),
     {},
     ""},
    {"GoToZeroAloneIsNoHandling", crlf({"Sub Reset()", "    On Error GoTo 0", "End Sub"}),
     crlf({"Sub Reset()", "    On Error GoTo err_32767", "    On Error GoTo 0"}) + handlerTail("    ", "Exit Sub") +
         crlf({"End Sub"}),
     "Sub Reset gets err_32767"},
    {"StaleLabelIsReportedAndLeftAlone",
     crlf({"Sub Old()", "    x = 1", "err_32700:", "End Sub"}),
     {},
     "modCase.bas:2: skipped: Old holds the label err_32700: but no On Error GoTo err_32700"},
    {"SubEndsInExitSubAtBothPlaces", crlf({"Sub Save()", "    x = 1", "End Sub"}),
     crlf({"Sub Save()", "    On Error GoTo err_32767", "    x = 1"}) + handlerTail("    ", "Exit Sub") +
         crlf({"End Sub"}),
     ""},
    {"PropertyLetEndsInExitProperty",
     crlf({"Public Property Let Name(ByVal v As String)", "    m = v", "End Property"}),
     crlf({"Public Property Let Name(ByVal v As String)", "    On Error GoTo err_32767", "    m = v"}) +
         handlerTail("    ", "Exit Property") + crlf({"End Property"}),
     "Property Let Name gets err_32767"},
    {"StatementOnTheEndLineStaysInTheBody", crlf({"Sub Two()", "    y = 2: End Sub ' done"}),
     crlf({"Sub Two()", "    On Error GoTo err_32767", "    y = 2"}) + handlerTail("    ", "Exit Sub") +
         crlf({"End Sub ' done"}),
     ""},
    {"ContinuedOneLineProcedureIsReportedAndLeftAlone",
     crlf({"Public Sub Log(ByVal s As String) _", "    : Debug.Print s: End Sub"}),
     {},
     "modCase.bas:2: skipped: Log is written on one line"},
    {"OnErrorGoesBelowTheAttributeLines",
     crlf({"Public Property Get NewEnum() As IUnknown", "Attribute NewEnum.VB_UserMemId = -4",
           "        Set NewEnum = m.[_NewEnum]", "End Property"}),
     crlf({"Public Property Get NewEnum() As IUnknown", "Attribute NewEnum.VB_UserMemId = -4",
           "        On Error GoTo err_32767", "        Set NewEnum = m.[_NewEnum]"}) +
         handlerTail("        ", "Exit Property") + crlf({"End Property"}),
     ""},
    {"AlternativeHeadersGetOneHandlerAfterEndIf",
     crlf({"#If Win32 Then", "Function Ticks(ByVal a As Long) As Long", "#Else",
           "Function Ticks(ByVal a As Integer) As Integer", "#End If", "    Ticks = a", "End Function"}),
     crlf({"#If Win32 Then", "Function Ticks(ByVal a As Long) As Long", "#Else",
           "Function Ticks(ByVal a As Integer) As Integer", "#End If", "    On Error GoTo err_32767",
           "    Ticks = a"}) +
         handlerTail("    ", "Exit Function") + crlf({"End Function"}),
     "modCase.bas:3: Function Ticks gets err_32767"},
    {"OwnHandlingIsLeftAlone", crlf({"Sub Quiet()", "    On Error Resume Next", "    Kill f", "End Sub"}), {}, ""},
    {"SkipDirectiveAboveTheHeader",
     crlf({"' trapwise: skip", "Sub Logged()", "    x = 1", "End Sub"}),
     {},
     "skipped: Logged carries the comment ' trapwise: skip"},
    {"SkipDirectiveOnTheHeader", crlf({"Sub Logged() ' Trapwise: skip", "    x = 1", "End Sub"}), {}, ""},
    {"SkipPatternsLeaveMatchingNamesAlone",
     crlf({"Function GetName() As String", "    GetName = \"a\"", "End Function", "Function getAge() As Long",
           "    getAge = 1", "End Function"}),
     {},
     "",
     {QStringLiteral("--skip"), QStringLiteral("Get*, Set*")}},
};

// GoogleTest builds a new fixture for each case, and the test body makes a new store in it. So the
// first number given out is 32767 each time, and the table can spell it out.
class NumberModuleTextsTest : public test::TempDirTest, public ::testing::WithParamInterface<ModuleCase> {};

// The same argument list serves both runs. The second run meets the handlers that the first one
// wrote, and must take them as handling already there.
TEST_P(NumberModuleTextsTest, WritesExactlyTheExpectedBytesAndASecondRunChangesNothing) {
    const ModuleCase& c = GetParam();
    makeStore();
    const QString file = path(QStringLiteral("modCase.bas"));
    test::writeFile(file, kHead + c.module);
    const QStringList args = QStringList{QStringLiteral("number"), QStringLiteral("--project"), QStringLiteral("P")}
                             << c.extra << QStringLiteral("modCase.bas");

    const test::ProgramRun run = test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);

    // Stops here on failure, since comparing the file of a run that went wrong would only add
    // noise.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray expected = kHead + (c.expected.isEmpty() ? c.module : c.expected);
    EXPECT_EQ(test::readFile(file).toStdString(), expected.toStdString()) << run.out.toStdString();
    // An empty note is found in any output, so a case without a note passes here.
    EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.note))) << run.out.toStdString();
    const test::ProgramRun again = test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);
    EXPECT_EQ(test::readFile(file), expected) << again.out.toStdString();
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Texts, NumberModuleTextsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw

namespace tw {
namespace {

// number rewrites the sources it is given, so these tests work on a copy and the fixture folder
// keeps its files.
class NumberProjectTest : public test::TempDirTest {
protected:
    /// The fixture project in proj/, a module outside it beside.
    void copyProject() {
        const QString from = QStringLiteral(TRAPWISE_FIXTURES "/shapes");
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Keeps the subfolders: Class/Items.cls below the fixture folder becomes
            // proj/Class/Items.cls.
            const QString to = path(QStringLiteral("proj/") + QDir(from).relativeFilePath(file));
            // The folder has to be there before the file is written; mkpath also succeeds when it
            // already exists.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
            test::writeFile(to, test::readFile(file));
        }
        test::writeFile(path(QStringLiteral("outside.bas")), kOutside);
        // Adds one more member to the copied project, spelled with a backslash and a step up. From
        // proj/ it leads to outside.bas, which lies outside the project's folder and which number
        // must therefore leave alone.
        test::writeFile(path(QStringLiteral("proj/Shapes.vbp")),
                        test::readFile(path(QStringLiteral("proj/Shapes.vbp"))) +
                            "Module=Outside; ..\\outside.bas\r\n");
    }
    // Runs in the temporary folder, so the relative paths in the arguments are found there and
    // come back unchanged in the messages.
    test::ProgramRun tool(const QStringList& args) {
        return test::runProgram(QStringLiteral(TRAPWISE_STORE_EXE), dir(), args, 60000);
    }

    // Its procedure has no handler, so number would change these bytes if it followed the project
    // out of its folder.
    const QByteArray kOutside = crlf({"Attribute VB_Name = \"Outside\"", "Sub Elsewhere()", "End Sub"});
};

/// Every On Error GoTo of each procedure, and each exit statement that leaves another kind.
std::vector<std::string> faults(const QByteArray& bytes) {
    std::vector<std::string> found;
    // The view and the lines cut from it point into bytes and hold no copy. The results are
    // strings of their own, so a caller may pass a temporary.
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::vector<std::string_view> lines = vbsource::splitLines(text);
    // Allows a line number in front and the word Local, so "10 On Local Error GoTo Failed" counts.
    // The lookahead leaves out "On Error GoTo 0", which turns handling off and names no label.
    static const QRegularExpression goTo(QStringLiteral("^\\s*(\\d+\\s+)?On\\s+(Local\\s+)?Error\\s+GoTo\\s+(?!0$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Group 2 is the statement without its line number: "30    Exit Sub" gives "Exit Sub". Only an
    // exit that begins its line is seen.
    static const QRegularExpression exit(QStringLiteral("^\\s*(\\d+\\s+)?(Exit\\s+(Sub|Function|Property))"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const vbsource::Procedure& p : vbsource::readModule(text).procedures) {
        int goTos = 0;
        // headerLine and endLine are used as indexes into lines, both included. This holds only
        // while splitLines and readModule count lines in the same way.
        for (int i = p.headerLine; i <= p.endLine; ++i) {
            // Latin-1 turns each byte into one character, so text in any code page can be matched
            // without decoding errors.
            const QString line = QString::fromLatin1(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
            goTos += goTo.match(line).hasMatch() ? 1 : 0;
            const auto m = exit.match(line);
            // For a Function named Ticks that contains Exit Sub this adds "Ticks: Exit Sub".
            if (m.hasMatch() && !vbsource::exitLeaves(m.captured(2).toStdString(), p.kind)) {
                found.push_back(p.name + ": " + m.captured(2).toStdString());
            }
        }
        // Having none is not reported, since a procedure may deal with its errors in another way,
        // such as On Error Resume Next.
        if (goTos > 1) {
            found.push_back(p.name + ": " + std::to_string(goTos) + " On Error GoTo");
        }
    }
    return found;
}

// The order matters: number writes the handlers, check must then find nothing to say, and a second
// number must find nothing to do.
TEST_F(NumberProjectTest, NumberThenCheckIsCleanWithOneHandlerOfTheRightKindInEachProcedure) {
    makeStore();
    copyProject();

    // Only the project file is named; the four sources are reached through its member lines.
    const test::ProgramRun run =
        tool({QStringLiteral("number"), QStringLiteral("--project=Shapes"), QStringLiteral("proj/Shapes.vbp")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The member spelled Class\ITEMS.CLS is Class/Items.cls, and the property page is a member.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Items.cls:9: Property Get NewEnum gets err_")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Items.cls:19: Property Set Owner gets err_")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("ppgColour.pag:7: Sub PropertyPage_ApplyChanges gets err_")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("modErl.bas:12: Sub Tally gets err_")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("modErl.bas:23: Function Ticks gets err_")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("'proj/Shapes.vbp' names '../outside.bas', outside its folder; it "
                                                "was left alone")))
        << run.out.toStdString();
    // The total, like the line numbers above, comes from the fixture files, so a procedure added
    // there changes what is expected here.
    EXPECT_TRUE(run.out.contains(QStringLiteral("10 procedures numbered in 4 files."))) << run.out.toStdString();
    EXPECT_EQ(test::readFile(path(QStringLiteral("outside.bas"))), kOutside);

    for (const char* file : {"proj/modErl.bas", "proj/Class/Items.cls", "proj/frmMain.frm", "proj/ppgColour.pag"}) {
        EXPECT_EQ(faults(test::readFile(path(QString::fromLatin1(file)))), std::vector<std::string>{}) << file;
    }
    const test::ProgramRun check =
        tool({QStringLiteral("check"), QStringLiteral("--project=Shapes"), QStringLiteral("proj/Shapes.vbp")});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    // A null QString equals an empty one, so this asks for no output at all.
    EXPECT_EQ(check.out, QString());
    const test::ProgramRun again =
        tool({QStringLiteral("number"), QStringLiteral("--project=Shapes"), QStringLiteral("proj/Shapes.vbp")});
    EXPECT_TRUE(again.out.contains(QStringLiteral("nothing was changed"))) << again.out.toStdString();
}

// number is not run first, so check sees the fixture as it was written. A procedure with its own
// On Error is listed as handled, one without as uncovered; the whole text is compared, so order
// and line numbers count too.
TEST_F(NumberProjectTest, CheckUncoveredTellsOwnHandlingFromNone) {
    makeStore();
    copyProject();

    const test::ProgramRun check = tool({QStringLiteral("check"), QStringLiteral("--project=Shapes"),
                                         QStringLiteral("--uncovered"), QStringLiteral("proj/modErl.bas")});

    // With findings to list, check ends with 1; in the test above it had none and ended with 0.
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.out.toStdString(), "proj/modErl.bas:4: handled: Add handles its errors itself, without a numbered "
                                       "handler\n"
                                       "proj/modErl.bas:12: uncovered: Tally has no error handler\n"
                                       "proj/modErl.bas:17: handled: Quiet handles its errors itself, without a "
                                       "numbered handler\n"
                                       "proj/modErl.bas:23: uncovered: Ticks has no error handler\n"
                                       "proj/modErl.bas:30: uncovered: Shared has no error handler\n"
                                       "proj/modErl.bas:32: uncovered: Cleared has no error handler\n");
}

} // namespace
} // namespace tw
