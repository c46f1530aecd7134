/*
 * Checks templates in three ways: the bytes a module has after a handler went in, the exact
 * message for a refused template, and the agreement of the default template with
 * BuildHandlerSnippet and the help's examples. withHandler runs the whole path: readModule finds
 * the procedure, the lines are decoded from Windows-1252, procedureFacts gathers the values for
 * the tokens, planTemplateHandler works out the changes and SourceEdit applies them to the bytes.
 * The remaining cases call parse, expand or pasteText directly. Expected texts are written out in
 * full, so a change in spacing, line ends or wording fails here.
 */
#include "core/HandlerTemplate.h"
#include "core/HandlerSnippet.h"
#include "core/Numbering.h"
#include "core/TemplateInsertion.h"
#include "platform/Failure.h"
#include "register/SourceEdit.h"
#include "support/CaseNames.h"
#include "vbsource/ModuleReader.h"
#include "vbsource/Windows1252.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <string>

#include <gtest/gtest.h>

namespace tw {
namespace {

// Parses a template the case expects to be valid. A refusal is reported as a failure with its
// reason, and the default template is returned so that the case can go on; if the default itself
// were refused, std::get would throw.
HandlerTemplate parsed(const QString& text) {
    auto t = HandlerTemplate::parse(text);
    if (const auto* problem = std::get_if<TemplateProblem>(&t)) {
        ADD_FAILURE() << "refused: " << problem->text().toStdString();
        return std::get<HandlerTemplate>(HandlerTemplate::parse(HandlerTemplate::defaultText()));
    }
    return std::get<HandlerTemplate>(std::move(t));
}

/// The module's bytes after the template's handler went into the procedure named, as number 32767
/// of the project.
QByteArray withHandler(const QByteArray& module, const char* procedure, const QString& templateText,
                       const QString& project) {
    const vbsource::Module read = vbsource::readModule(std::string_view(module.constData(), module.size()));
    // This points into read.procedures, so read must stay alive and unchanged until the plan is
    // made.
    const vbsource::Procedure* target = nullptr;
    for (const vbsource::Procedure& p : read.procedures) {
        // The scan does not stop at a match, so with two procedures of one name the last one
        // counts.
        target = p.name == procedure ? &p : target;
    }
    if (target == nullptr) {
        // ADD_FAILURE does not leave the function, so the return is needed to keep the null
        // pointer from being followed below.
        ADD_FAILURE() << "no procedure " << procedure;
        return {};
    }
    // The edit is made from the same bytes as read, so what target says about the module also
    // holds for edit.lines().
    reg::SourceEdit edit(module);
    QStringList lines;
    for (const std::string_view l : edit.lines()) {
        // The planner takes QStrings while the edit keeps bytes. Windows-1252 has one byte per
        // character, so 0xFC becomes ü and a column means the same on both sides.
        lines << vbsource::decodeWindows1252(QByteArrayView(l.data(), static_cast<qsizetype>(l.size())));
    }
    // The procedure's kind decides the text of {Exit}: Exit Sub, Exit Function or Exit Property.
    // The fixed number is why the expected modules have the label err_32767.
    const HandlerFacts facts =
        procedureFacts(target->kind, QString::fromLatin1(procedure), QString::fromStdString(read.name), project, 32767);
    edit.apply(planTemplateHandler(lines, *target, parsed(templateText), facts), QStringLiteral("module"));
    return edit.result();
}

// {Exit} stands above the label as well as below it, so the normal path leaves before the handler
// without a line being added.
const QString kLogRoutine = QStringLiteral("On Error GoTo {Label}\n"
                                           "{Body}\n"
                                           "{Exit}\n"
                                           "{Label}:\n"
                                           "    LogError Err.Number, Err.Description, \"{Module}.{Procedure}\", Erl\n"
                                           "    {Exit}\n");
// Nothing between {Body} and the label leaves the procedure. The expected module has an exit line
// there all the same, indented like the body, since otherwise normal execution would run into the
// handler.
const QString kResumeNext = QStringLiteral("On Error GoTo {Label}\n"
                                           "{Body}\n"
                                           "{Label}:\n"
                                           "    Debug.Print \"{Message}\" & Err.Description\n"
                                           "    Resume Next\n");
// Windows-1252 letters, CRLF line ends, and a line above the statement.
const QString kGerman = QString::fromUtf8("Const PROC As String = \"{Procedure}\"\r\n"
                                          "On Error GoTo {Label}\r\n"
                                          "{Body}\r\n"
                                          "{Label}:\r\n"
                                          "    MsgBox \"Ungültige Eingabe – {Title}\", {Style}\r\n"
                                          "    {Exit}\r\n");

const QByteArray kSubCrlf = "Attribute VB_Name = \"modBilling\"\r\n"
                            "Option Explicit\r\n"
                            "\r\n"
                            "Public Sub Post(ByVal amount As Currency)\r\n"
                            "    Total = Total + amount\r\n"
                            "End Sub\r\n";
// Line feeds alone and an indent of two, to show that inserted lines take both from the module and
// not from a fixed setting.
const QByteArray kFunctionLf = "Attribute VB_Name = \"modTax\"\n"
                               "Function Rate() As Double\n"
                               "  Rate = 0.19\n"
                               "End Function\n";
const QByteArray kPropertyGet = "Attribute VB_Name = \"Customer\"\r\n"
                                "Public Property Get Name() As String\r\n"
                                "    Name = m_name\r\n"
                                "End Property\r\n";
// The body's lines start with line numbers in the first column. Inserted lines are still expected
// with an indent of four spaces, and the numbered lines stay as they are.
const QByteArray kNumberedBody = "Attribute VB_Name = \"modSum\"\r\n"
                                 "Sub Add()\r\n"
                                 "10  Total = 0\r\n"
                                 "20  Total = Total + 1\r\n"
                                 "End Sub\r\n";
// A comment in Windows-1252 ("für") and an empty body.
const QByteArray kEmptySub1252 = "Attribute VB_Name = \"modLeer\"\r\n"
                                 "Sub Leer() ' f\xfcr sp\xe4ter\r\n"
                                 "End Sub\r\n";

struct ExpansionCase {
    const char* name;
    QString templateText;
    QByteArray module;
    const char* procedure;
    QString project;
    QByteArray expected;
};

// googletest finds this function by argument-dependent lookup and prints the name in place of the
// struct's raw bytes.
void PrintTo(const ExpansionCase& c, std::ostream* os) {
    *os << c.name;
}

class TemplateExpansion : public ::testing::TestWithParam<ExpansionCase> {};

TEST_P(TemplateExpansion, GivesTheModuleByteForByte) {
    const ExpansionCase& c = GetParam();
    EXPECT_EQ(withHandler(c.module, c.procedure, c.templateText, c.project), c.expected);
}

// A template line's own indent is added to the body's: on kFunctionLf 2 + 4 = 6 spaces stand
// before LogError, on kPropertyGet 4 + 4 = 8. The default template's tab likewise follows the
// body's four spaces. Line ends come from the module, so a template written with line feeds gives
// CRLF in a CRLF module. In the last case the project name goes into a string, so its quotes are
// doubled, and ü and the dash come out as the bytes 0xFC and 0x96.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateExpansion,
    ::testing::Values(
        ExpansionCase{"DefaultOnSubCrlf", HandlerTemplate::defaultText(), kSubCrlf, "Post", QStringLiteral("Billing"),
                      "Attribute VB_Name = \"modBilling\"\r\n"
                      "Option Explicit\r\n"
                      "\r\n"
                      "Public Sub Post(ByVal amount As Currency)\r\n"
                      "    On Error GoTo err_32767\r\n"
                      "    Total = Total + amount\r\n"
                      "    Exit Sub\r\n"
                      "err_32767:\r\n"
                      "    \tMsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"Billing\"\r\n"
                      "    Exit Sub\r\n"
                      "End Sub\r\n"},
        ExpansionCase{"LogRoutineOnFunctionLf", kLogRoutine, kFunctionLf, "Rate", QStringLiteral("Billing"),
                      "Attribute VB_Name = \"modTax\"\n"
                      "Function Rate() As Double\n"
                      "  On Error GoTo err_32767\n"
                      "  Rate = 0.19\n"
                      "  Exit Function\n"
                      "err_32767:\n"
                      "      LogError Err.Number, Err.Description, \"modTax.Rate\", Erl\n"
                      "      Exit Function\n"
                      "End Function\n"},
        ExpansionCase{"LogRoutineOnPropertyGet", kLogRoutine, kPropertyGet, "Name", QStringLiteral("Billing"),
                      "Attribute VB_Name = \"Customer\"\r\n"
                      "Public Property Get Name() As String\r\n"
                      "    On Error GoTo err_32767\r\n"
                      "    Name = m_name\r\n"
                      "    Exit Property\r\n"
                      "err_32767:\r\n"
                      "        LogError Err.Number, Err.Description, \"Customer.Name\", Erl\r\n"
                      "        Exit Property\r\n"
                      "End Property\r\n"},
        ExpansionCase{"ResumeNextOnLineNumberedBody", kResumeNext, kNumberedBody, "Add", QStringLiteral("Billing"),
                      "Attribute VB_Name = \"modSum\"\r\n"
                      "Sub Add()\r\n"
                      "    On Error GoTo err_32767\r\n"
                      "10  Total = 0\r\n"
                      "20  Total = Total + 1\r\n"
                      "    Exit Sub\r\n"
                      "err_32767:\r\n"
                      "        Debug.Print \"Refer to Error number 32767 \" & Err.Description\r\n"
                      "        Resume Next\r\n"
                      "End Sub\r\n"},
        ExpansionCase{"Windows1252TemplateOnEmptySub", kGerman, kEmptySub1252, "Leer", QStringLiteral("Say \"Hi\""),
                      "Attribute VB_Name = \"modLeer\"\r\n"
                      "Sub Leer() ' f\xfcr sp\xe4ter\r\n"
                      "    Const PROC As String = \"Leer\"\r\n"
                      "    On Error GoTo err_32767\r\n"
                      "    Exit Sub\r\n"
                      "err_32767:\r\n"
                      "        MsgBox \"Ung\xfcltige Eingabe \x96 Say \"\"Hi\"\"\", 0\r\n"
                      "        Exit Sub\r\n"
                      "End Sub\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExitCase {
    const char* name;
    int ef;
    const char* exit;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class DefaultTemplate : public ::testing::TestWithParam<ExitCase> {};

// Builds the same handler along both routes. The record carries the exit as a number and the facts
// carry it as text, so each row of the case table has to name a matching pair.
TEST_P(DefaultTemplate, PastesWhatTheHandlerBuilderGives) {
    CustErrRecord r = numberedRecord(QStringLiteral("Billing"), QStringLiteral("Post"), 32759);
    r.CustErrEF = GetParam().ef;
    // The kind is Function in each row and supplies just a first value for the exit, which the
    // next statement replaces with the row's text. Resume Next can be tested only this way.
    HandlerFacts facts =
        procedureFacts(vbsource::ProcedureKind::Function, QStringLiteral("Post"), {}, QStringLiteral("Billing"), 32759);
    facts.exit = QString::fromLatin1(GetParam().exit);
    // Both sides are compared as one text, so line ends and the closing line count too.
    EXPECT_EQ(parsed(HandlerTemplate::defaultText()).pasteText(facts), BuildHandlerSnippet(r));
}

INSTANTIATE_TEST_SUITE_P(Exits, DefaultTemplate,
                         ::testing::Values(ExitCase{"ExitFunction", 1, "Exit Function"},
                                           ExitCase{"ExitSub", 2, "Exit Sub"},
                                           ExitCase{"ResumeNext", 3, "Resume Next"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    QString text;
    const char* problem;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedTemplate : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedTemplate, SaysWhereAndWhy) {
    const auto t = HandlerTemplate::parse(GetParam().text);
    // Needed before std::get, which throws when the variant holds a template.
    ASSERT_TRUE(std::holds_alternative<TemplateProblem>(t));
    // The message is compared whole, position included. fromUtf8 is used since one of the messages
    // quotes a letter beyond ASCII.
    EXPECT_EQ(std::get<TemplateProblem>(t).text(), QString::fromUtf8(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTemplate,
    ::testing::Values(
        RefusalCase{"NoBody", QStringLiteral("On Error GoTo {Label}\n{Label}:\n"),
                    "line 1, column 1: there is no {Body} line, which divides the lines that follow the header from "
                    "those that precede the End line"},
        RefusalCase{"TwoBodies", QStringLiteral("On Error GoTo {Label}\n{Body}\n{Label}:\n  {Body}\n"),
                    "line 4, column 3: a second {Body}; a template has one, between the lines that follow the header "
                    "and those that precede the End line"},
        RefusalCase{"BodyNotAlone", QStringLiteral("On Error GoTo {Label}\n' {Body}\n{Label}:\n"),
                    "line 2, column 3: {Body} must stand alone on its line"},
        RefusalCase{"NoStatementAboveBody", QStringLiteral("{Body}\nOn Error GoTo {Label}\n{Label}:\n"),
                    "line 1, column 1: no \"On Error GoTo {Label}\" stands above {Body}; without it the handler is "
                    "never reached, and its number is not found"},
        RefusalCase{"NoLabelBelowBody", QStringLiteral("On Error GoTo {Label}\n{Label}:\n{Body}\nResume Next\n"),
                    "line 3, column 1: no \"{Label}:\" line stands below {Body}; the On Error GoTo needs its label"},
        RefusalCase{"UnknownToken", QStringLiteral("On Error GoTo {Label}\n{Body}\n{Label}:\n  Log {Numbr}\n"),
                    "line 4, column 7: unknown token {Numbr}; the tokens are {Number}, {Label}, {Procedure}, "
                    "{Module}, {Project}, {Kind}, {Exit}, {Message}, {Title}, {Style} and {Body}"},
        RefusalCase{"MessageOutsideString",
                    QStringLiteral("On Error GoTo {Label}\n{Body}\n{Label}:\n\tMsgBox {Message}\n"),
                    "line 4, column 9: {Message} stands outside a string, where its text would be read as code; put "
                    "it between quotation marks"},
        RefusalCase{"UnclosedString", QStringLiteral("On Error GoTo {Label}\n{Body}\n{Label}:\n  Log \"{Title}, 1\n"),
                    "line 4, column 7: the string that begins here is not closed"},
        RefusalCase{"NotInTheCodePage",
                    QString::fromUtf8("On Error GoTo {Label}\n{Body}\n{Label}:\n  Log \"\xce\xa9\"\n"),
                    "line 4, column 8: '\xce\xa9' has no byte in Windows-1252, the code page of the modules a handler "
                    "goes into"},
        RefusalCase{"ControlCharacter", QStringLiteral("On Error GoTo {Label}\n{Body}\n{Label}:\n  Log\f 1\n"),
                    "line 4, column 6: a control character (U+000C) cannot stand in a module"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandlerTemplateFacts, ANameWithAControlCharacterMakesNoHandler) {
    const HandlerTemplate t = parsed(HandlerTemplate::defaultText());
    HandlerFacts facts = procedureFacts(vbsource::ProcedureKind::Sub, QStringLiteral("Post"), QStringLiteral("mod"),
                                        QStringLiteral("Bill\ning"), 1);
    // The template is valid, so parsing lets it through. The line break arrives with the project's
    // name and can be caught only on expansion, before it would split a string over two lines.
    EXPECT_THROW(t.expand(facts), Failure);
}

TEST(HandlerTemplateFacts, ATokenInAValueStaysText) {
    const HandlerTemplate t = parsed(QStringLiteral("On Error GoTo {Label}\n{Body}\n{Label}:\nLog \"{Project}\"\n"));
    const HandlerFacts facts = procedureFacts(vbsource::ProcedureKind::Sub, QStringLiteral("Post"),
                                              QStringLiteral("mod"), QStringLiteral("{Number}"), 5);
    // Values are not scanned for tokens again, otherwise the 5 would appear in the string. The
    // tail starts at the label and holds no exit line, so the one expected in
    // ResumeNextOnLineNumberedBody is not part of it.
    EXPECT_EQ(t.expand(facts).tail, QStringList({QStringLiteral("err_5:"), QStringLiteral("Log \"{Number}\"")}));
}

// The help's examples are templates the program takes, and its first is the window's own handler.
TEST(HandlerTemplateHelp, EveryExampleIsATemplateAndTheFirstIsTheDefault) {
    // The adjacent literals join into one path that starts at the test's source directory, so the
    // help is read from the source tree.
    QFile help(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../docs/Tallowin.hlp"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    QStringList examples;
    QStringList block;
    // An example is a run of lines indented by at least four spaces. Any other line, a blank one
    // included, ends the run, and the empty piece after the file's last line break closes a run at
    // the very end.
    for (const QString& line : QString::fromUtf8(help.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("    "))) {
            block << line.mid(4);
            continue;
        }
        // On a string list contains compares whole entries, so a run counts only if one of its
        // lines is exactly {Body} once the four columns are cut. Other indented text is dropped.
        if (block.contains(QStringLiteral("{Body}"))) {
            // join puts no line break after the last line, so one is added to match defaultText(),
            // which ends with one.
            examples << block.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        block.clear();
    }
    // The count keeps an example from dropping out unnoticed, for instance through a changed
    // indent, and makes sure front() has an element to return.
    ASSERT_EQ(examples.size(), 3);
    EXPECT_EQ(examples.front(), HandlerTemplate::defaultText());
    for (const QString& example : examples) {
        const auto t = HandlerTemplate::parse(example);
        EXPECT_TRUE(std::holds_alternative<HandlerTemplate>(t)) << example.toStdString();
    }
}

} // namespace
} // namespace tw
