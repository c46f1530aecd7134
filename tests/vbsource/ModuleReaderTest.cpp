/*
 * Reads whole VB module texts with readModule and compares kind, name, first code line and
 * procedures with what each case expects. To keep the table legible, describe turns a Procedure
 * into one line of text and kindName turns the module kind into a word, so expectations are plain
 * strings. Two smaller tests cover the lookup of a procedure by line and the exit statement of
 * each procedure kind. Line numbers count from zero, and -1 stands for an end that was not found.
 */
#include "vbsource/ModuleReader.h"

#include <ostream>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace tw::vbsource {
namespace {

// The last line gets a line end too, so a text built here does not stop in the middle of a line.
// Cases about lone CR, bare LF or a text that is cut off write their string out by hand instead.
std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Puts a space before each entry, so that the results can be appended to one another without
// separators: {7} under "goto" gives " goto7", and {-1} gives " goto-1". An empty list gives an
// empty string and leaves no trace in the description.
std::string numbers(const char* what, const std::vector<int>& values) {
    std::string s;
    for (const int v : values) {
        s += ' ';
        s += what;
        s += std::to_string(v);
    }
    return s;
}

// One line per procedure, so that a case reads like the module it describes:
// "Private Static Function Total 3-4 9 goto32767 label32767 msg32767".
std::string describe(const Procedure& p) {
    // Parts that hold nothing special are left out, so a plain procedure reads "Sub Main 11 13".
    // The order and spacing built up here are the format of the expected strings in kCases; a
    // change to either means changing the table as well.
    std::string s;
    switch (p.visibility) {
    case Visibility::Public:
        s += "Public ";
        break;
    case Visibility::Private:
        s += "Private ";
        break;
    case Visibility::Friend:
        s += "Friend ";
        break;
    // Adds no word, which keeps a header without a visibility keyword apart from one that says
    // Public: "Sub Main" against "Public Sub Retry".
    case Visibility::Unstated:
        break;
    }
    if (p.isStatic) {
        s += "Static ";
    }
    // The kind is given as its keywords, so the three property procedures stay distinct, as in
    // "Property Get Name" and "Property Let Name". The number after the name is the line on which
    // the header starts.
    s += std::string(keywordOf(p.kind)) + ' ' + p.name + ' ' + std::to_string(p.headerLine);
    if (p.headerLastLine != p.headerLine) {
        s += '-' + std::to_string(p.headerLastLine);
    }
    if (p.bodyAfterLine != p.headerLastLine) {
        s += " body after " + std::to_string(p.bodyAfterLine);
    }
    // A procedure whose text stops before its End statement is still listed, with -1 here: "Sub
    // Cut 3 -1".
    s += ' ' + std::to_string(p.endLine);
    // Shared means that another statement stands on the End line, as in "y = 2: End Sub". A label
    // does not count, so "Done: End Sub" is not shared, and neither is a procedure written on one
    // line. Continued is added when the End line carries on a statement from the line above, as
    // with "y = 3 _" followed by ": End Sub". The flag endContinued is looked at here just when
    // endShared is set.
    if (p.endShared) {
        s += p.endContinued ? " shared continued end" : " shared end";
    }
    // The directive works from the comment line above the header or from the end of the header
    // itself, in either letter case, and text may follow it after a space. Not enough are the
    // longer word "skipper", the directive inside a string, or one on the End line of the
    // procedure before.
    if (p.skipped) {
        s += " skipped";
    }
    // The case HandlerNumbers shows what counts. "on error goto ERR_-1" gives goto-1 whatever the
    // letter case, but a plain "GoTo err_7" gives nothing. In a message, 32001 counts with the
    // closing quote right after it; 32002x does not, nor does the text that starts with a small
    // "refer".
    s += numbers("goto", p.errorGoTos) + numbers("label", p.errorLabels) + numbers("msg", p.errorMessages);
    return s;
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. A value outside the four falls through to "?", which matches no expected word and so
// fails the case.
const char* kindName(ModuleKind kind) {
    switch (kind) {
    case ModuleKind::Module:
        return "module";
    case ModuleKind::Class:
        return "class";
    case ModuleKind::Form:
        return "form";
    case ModuleKind::Control:
        return "control";
    }
    return "?";
}

struct ReaderCase {
    const char* name;
    std::string text;
    // The word that kindName returns, not the enum itself, so that a failure shows "form" against
    // "class" and not two numbers.
    const char* kind;
    // Taken from the VB_Name attribute and not from the Begin line; empty when the text has no
    // such attribute.
    const char* moduleName;
    // The first line after the file's header and its Attribute lines: 20 for the form, whose
    // "Option Explicit" stands there, and 0 for a text that starts with code at once.
    int codeLine;
    // What describe should return, in the order in which the procedures stand in the text.
    std::vector<std::string> procedures;
};

// Keeps failure output down to the case name; the module texts themselves can run to dozens of
// lines.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ModuleReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ModuleReaderTest, ReadsKindNameAndProcedures) {
    const ReaderCase& c = GetParam();
    const Module m = readModule(c.text);
    // Both sides are C strings, and EXPECT_EQ would compare their addresses; EXPECT_STREQ compares
    // the characters.
    EXPECT_STREQ(kindName(m.kind), c.kind);
    EXPECT_EQ(m.name, c.moduleName);
    EXPECT_EQ(m.codeLine, c.codeLine);
    // The descriptions are gathered first and compared as one list, so a missing, extra or
    // misplaced procedure fails as well, and gtest can print both lists in full.
    std::vector<std::string> got;
    for (const Procedure& p : m.procedures) {
        got.push_back(describe(p));
    }
    EXPECT_EQ(got, c.procedures);
}

const std::vector<ReaderCase> kCases = {
    {"FormWithControls",
     crlf({"VERSION 5.00", // 0
           "Object = \"{F9043C88-F6F2-101A-A3C9-08002B2F49FB}#1.2#0\"; \"COMDLG32.OCX\"",
           "Begin VB.Form frmInvoice ", // 2
           "   Caption         =   \"Sub Total\"",
           "   ClientHeight    =   3195",
           "   Begin VB.CommandButton cmdSave ", // 5
           "      Caption         =   \"&Save\"",
           "      BeginProperty Font ",
           "         Name            =   \"MS Sans Serif\"",
           "      EndProperty",
           "   End", // 10
           "   Begin VB.TextBox txtTotal ",
           "      Text            =   \"End Sub\"",
           "   End",
           "End", // 14
           "Attribute VB_Name = \"frmInvoice\"",
           "Attribute VB_GlobalNameSpace = False",
           "Attribute VB_Creatable = False",
           "Attribute VB_PredeclaredId = True",
           "Attribute VB_Exposed = False",
           "Option Explicit", // 20
           "",
           "Private Sub cmdSave_Click()", // 22
           "    SaveInvoice txtTotal.Text",
           "End Sub", // 24
           "",
           "Private Sub Form_Load()", // 26
           "    Me.Caption = \"Invoice\"",
           "End Sub"}), // 28
     "form",
     "frmInvoice",
     20,
     {"Private Sub cmdSave_Click 22 24", "Private Sub Form_Load 26 28"}},
    {"ClassWithPropertyProcedures",
     crlf({"VERSION 1.0 CLASS",
           "BEGIN",
           "  MultiUse = -1  'True",
           "END",
           "Attribute VB_Name = \"Customer\"",
           "Attribute VB_Creatable = True",
           "Attribute VB_Exposed = False",
           "Private mName As String",              // 7
           "Public Property Get Name() As String", // 8
           "Attribute Name.VB_UserMemId = 0",
           "    Name = mName",
           "End Property",                                    // 11
           "Public Property Let Name(ByVal vData As String)", // 12
           "    mName = vData",
           "End Property",                                     // 14
           "Public Property Set Owner(ByVal vData As Object)", // 15
           "End Property",                                     // 16
           "Friend Function Describe() As String",             // 17
           "    Describe = \"Customer \" & mName",
           "End Function"}), // 19
     "class",
     "Customer",
     7,
     {"Public Property Get Name 8 body after 9 11", "Public Property Let Name 12 14", "Public Property Set Owner 15 16",
      "Friend Function Describe 17 19"}},
    {"ModuleWithDeclaresAndTypes",
     crlf({"Attribute VB_Name = \"modWin\"",
           "Option Explicit", // 1
           "Private Declare Function GetTickCount Lib \"kernel32\" () As Long",
           "Public Declare Sub Sleep Lib \"kernel32\" (ByVal dwMilliseconds As Long)",
           "Public Event Changed(ByVal Value As Long)", "Private Type Point", "    X As Long", "End Type",
           "Public Enum Colour", "    Red = 1", "End Enum",
           "Sub Main()",                // 11
           "    Sleep 10", "End Sub"}), // 13
     "module",
     "modWin",
     1,
     {"Sub Main 11 13"}},
    {"ContinuedHeader",
     crlf({"Attribute VB_Name = \"modCalc\"",
           "Public Function Total(ByVal a As Long, _", // 1
           "                      ByVal b As Long) _",
           "                      As Long", // 3
           "    Total = a + b",
           "End Function",                                  // 5
           "Private Sub Report(ByVal text As String, _",    // 6
           "    Optional ByVal title As String = \"Sub\")", // 7
           "End Sub"}),                                     // 8
     "module",
     "modCalc",
     1,
     {"Public Function Total 1-3 5", "Private Sub Report 6-7 8"}},
    {"CommentsHoldingEndSub",
     crlf({"Attribute VB_Name = \"modNotes\"",
           "Sub Tidy()", // 1
           "    ' End Sub is where the procedure stops", "    Rem End Sub", "    x = 1 ' End Sub",
           "    y = 2: Rem End Sub", "    '   Sub Inner()",
           "End Sub", // 7
           "' End Sub _",
           "Sub NotAProcedure()", // a continued comment
           "Remark = 3",
           "Sub Real()",                  // 11
           "    Remark = 4", "End Sub"}), // 12
     "module",
     "modNotes",
     1,
     {"Sub Tidy 1 7", "Sub Real 11 13"}},
    {"StringsHoldingSub",
     crlf({"Attribute VB_Name = \"modText\"",
           "Function Greeting() As String", // 1
           "    Greeting = \"Sub Main\"", "    s = \"End Sub\"",
           "    t = \"He said \"\"End Function\"\" twice\": u = \"' not a comment\"", "    v = \"Rem\" & \"End Sub\"",
           "End Function",                         // 6
           "Sub Quote(): s = \"it's\": End Sub"}), // 7
     "module",
     "modText",
     1,
     {"Function Greeting 1 6", "Sub Quote 7 7"}},
    {"LabelsAndOtherEnds",
     crlf({"Attribute VB_Name = \"modFlow\"",
           "Public Sub Retry()", // 1
           "Again:", "    If n > 3 Then", "        End", "    End If", "    Select Case n", "    Case 1: GoTo Again",
           "    End Select", "    With Me: End With", "100 n = n + 1", "    Exit Sub", "End Sub"}), // 12
     "module",
     "modFlow",
     1,
     {"Public Sub Retry 1 12"}},
    {"HandlerNumbers",
     crlf({"Attribute VB_Name = \"modBilling\"",
           "Public Function Charge(ByVal amount As Currency) As Boolean", // 1
           "    On Error GoTo err_32767",
           "    Charge = True",
           "    Exit Function",
           "err_32767:",
           "\tMsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"Billing\"",
           "Exit Function",
           "End Function",        // 8
           "Private Sub Twice()", // 9
           "on error goto ERR_-1",
           "  ' On Error GoTo err_5",
           "  s = \"On Error GoTo err_6\"",
           "err_-1: Resume Next",
           "  MsgBox \"Refer to Error number 32001\"",
           "  MsgBox \"Refer to Error number 32002x\"",
           "  MsgBox \"refer to error number 32003 \"",
           "  GoTo err_7",
           "End Sub",    // 18
           "Sub Bare()", // 19
           "End Sub"}),  // 20
     "module",
     "modBilling",
     1,
     {"Public Function Charge 1 8 goto32767 label32767 msg32767", "Private Sub Twice 9 18 goto-1 label-1 msg32001",
      "Sub Bare 19 20"}},
    {"StaticAndLowerCase",
     crlf({"Attribute VB_Name = \"modCount\"",
           "Static Sub Tick()", // 1
           "end sub",
           "public static function Count() as Long",     // 3
           "    Static calls As Long", "END FUNCTION"}), // 5
     "module",
     "modCount",
     1,
     {"Static Sub Tick 1 2", "Public Static Function Count 3 5"}},
    {"UserControl",
     crlf({"VERSION 5.00", "Begin VB.UserControl ctlGauge ", "   ClientHeight    =   480", "End",
           "Attribute VB_Name = \"ctlGauge\"",
           "Private Sub UserControl_Resize()", // 5
           "End Sub"}),                        // 6
     "control",
     "ctlGauge",
     5,
     {"Private Sub UserControl_Resize 5 6"}},
    {"OneLineProcedureAndLfOnly",
     "Attribute VB_Name = \"modShort\"\nSub Nop(): End Sub\nFunction One() As Long: One = 1: End Function\n",
     "module",
     "modShort",
     1,
     {"Sub Nop 1 1", "Function One 2 2"}},
    {"TextEndsInsideAProcedure",
     "Attribute VB_Name = \"modCut\"\r\nSub Done()\r\nEnd Sub\r\nSub Cut()\r\n    x = 1",
     "module",
     "modCut",
     1,
     {"Sub Done 1 2", "Sub Cut 3 -1"}},
    {"LoneCrAndMixedLineEnds",
     // A lone CR ends a line; a CR closing the text starts no empty line after it.
     "Attribute VB_Name = \"modEnds\"\rSub A()\r\nEnd Sub\n\rSub B(ByVal a, _\r    ByVal b)\r\r\nEnd Sub\rSub C _\r",
     "module",
     "modEnds",
     1,
     {"Sub A 1 2", "Sub B 4-5 7", "Sub C 8 -1"}},
    {"LineNumbersAndLabelsBeforeStatements",
     crlf({"Attribute VB_Name = \"modErl\"",
           "Public Sub Add()", // 1
           "10    On Error GoTo err_7", "20    x = 1", "30    Exit Sub",
           "err_7:", "40    MsgBox \"Refer to Error number 7 \" & Erl",
           "50 End Sub",                                          // 7
           "Sub Labelled()",                                      // 8
           "Again: On Local Error GoTo err_8", "Done: End Sub"}), // 10
     "module",
     "modErl",
     1,
     {"Public Sub Add 1 7 goto7 label7 msg7", "Sub Labelled 8 10 goto8"}},
    {"AttributeLinesUnderTheHeader",
     crlf({"VERSION 1.0 CLASS", "BEGIN", "  MultiUse = -1  'True", "END", "Attribute VB_Name = \"Items\"",
           "Public Property Get NewEnum() As IUnknown", // 5
           "Attribute NewEnum.VB_UserMemId = -4", "Attribute NewEnum.VB_MemberFlags = \"40\"",
           "    Set NewEnum = m.[_NewEnum]",
           "Attribute Late.VB_UserMemId = 1", // a statement came first: this is no attribute of the header
           "End Property"}),                  // 10
     "class",
     "Items",
     5,
     {"Public Property Get NewEnum 5 body after 7 10"}},
    {"AlternativeHeadersInConditionalCompilation",
     crlf({"Attribute VB_Name = \"modApi\"",
           "#If Win32 Then",                                  // 1
           "Private Function Ticks(ByVal a As Long) As Long", // 2
           "#ElseIf Win16 Then", "Private Function Ticks(ByVal a As Integer) As Integer", "#Else",
           "Private Function Ticks(a) As Variant",
           "#End If", // 7
           "    #If Win32 Then", "    Ticks = a", "    #End If",
           "End Function", // 11
           "#If Debugging Then",
           "Sub Trace()", // 13
           "End Sub",     // 14
           "#Else",
           "Sub Trace()", // 16
           "End Sub",     // 17
           "#End If"}),
     "module",
     "modApi",
     1,
     {"Private Function Ticks 2 body after 7 11", "Sub Trace 13 14", "Sub Trace 16 17"}},
    {"OneLineProcedureContinued",
     crlf({"Attribute VB_Name = \"modLog\"",
           "Public Sub Log(ByVal s As String) _", // 1
           "    : Debug.Print s: End Sub",        // 2
           "Sub After()",                         // 3
           "End Sub"}),
     "module",
     "modLog",
     1,
     {"Public Sub Log 1-2 2", "Sub After 3 4"}},
    {"StatementsOnTheEndLine",
     crlf({"Attribute VB_Name = \"modEnd\"",
           "Sub Shared()", // 1
           "    y = 2: End Sub",
           "Sub Labelled()", // 3
           "Done: End Sub",
           "Sub Continued()", // 5
           "    y = 3 _", "    : End Sub"}),
     "module",
     "modEnd",
     1,
     {"Sub Shared 1 2 shared end", "Sub Labelled 3 4", "Sub Continued 5 6 shared continued end"}},
    {"SkipDirectives",
     crlf({"Attribute VB_Name = \"modSkip\"", "' Trapwise: skip -- it logs its own failures",
           "Sub Above()", // 2
           "End Sub",
           "Sub OnTheHeader() ' trapwise: skip", // 4
           "End Sub ' trapwise: skip",           // an End line's comment is no directive for the next
           "Sub Next()",                         // 6
           "End Sub",
           "Sub NotADirective() ' trapwise: skipper", // 8
           "End Sub", "s = \"' trapwise: skip\"",
           "Sub InAString()", // 11
           "End Sub"}),
     "module",
     "modSkip",
     1,
     {"Sub Above 2 3 skipped", "Sub OnTheHeader 4 5 skipped", "Sub Next 6 7", "Sub NotADirective 8 9",
      "Sub InAString 11 12"}},
    {"NoHeaderAtAll",
     crlf({"Option Explicit", "Private Sub Form_Click()", "End Sub"}),
     "module",
     "",
     0,
     {"Private Sub Form_Click 1 2"}},
};

// The case name becomes the end of the test name, as in
// Texts/ModuleReaderTest.ReadsKindNameAndProcedures/ContinuedHeader. gtest therefore needs it to
// be unique in the table and made up of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ModuleReaderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(ProcedureAtLineTest, FindsTheProcedureFromHeaderToEndAndNoneBetween) {
    const Module m = readModule(crlf({"Attribute VB_Name = \"m\"", // 0
                                      "Sub A()",                   // 1
                                      "    x = 1",                 // 2
                                      "End Sub",                   // 3
                                      "",                          // 4
                                      "Function B(ByVal a, _",     // 5
                                      "           ByVal b)",       // 6
                                      "End Function",              // 7
                                      "Sub Open()"}));             // 8, never ended
    const std::vector<std::pair<int, const char*>> expected = {{0, ""},  {1, "A"}, {2, "A"}, {3, "A"}, {4, ""},
                                                               {5, "B"}, {6, "B"}, {7, "B"}, {8, ""},  {9, ""}};
    for (const auto& [line, name] : expected) {
        // The result points to a procedure or is null when the line lies in none; null is turned
        // into an empty string below, so one comparison serves both outcomes.
        const Procedure* p = procedureAtLine(m, line);
        // The line is added to the message because the checks share one loop, and the names alone
        // would not tell which entry failed.
        EXPECT_EQ(p ? p->name : std::string(), name) << "line " << line;
    }
}

// VB has a single Exit Property for Get, Let and Set, so the three property kinds share one
// answer, whereas keywordOf tells them apart.
TEST(ModuleReaderExitTest, EachKindLeavesByItsOwnExit) {
    EXPECT_EQ(exitStatementOf(ProcedureKind::Sub), "Exit Sub");
    EXPECT_EQ(exitStatementOf(ProcedureKind::Function), "Exit Function");
    EXPECT_EQ(exitStatementOf(ProcedureKind::PropertyGet), "Exit Property");
    EXPECT_EQ(exitStatementOf(ProcedureKind::PropertyLet), "Exit Property");
    EXPECT_EQ(exitStatementOf(ProcedureKind::PropertySet), "Exit Property");
}

} // namespace
} // namespace tw::vbsource
