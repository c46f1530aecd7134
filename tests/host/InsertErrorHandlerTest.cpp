/*
 * Tests the command behind Ctrl+Shift+V, which takes an error handler from the clipboard and
 * builds it into the procedure under the caret. Each test writes a module, opens it with the caret
 * on a given line, sets the clipboard and presses the keys. One group compares the saved file with
 * the expected module, one test checks that a single undo takes everything back, and the last
 * group expects a message and an untouched document.
 */
#include "host/CodePane.h"
#include "host/HostWindow.h"

#include "support/HostWindowTest.h"
#include "support/ModuleText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>

#include <ostream>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using host::HostWindow;

// Builds clipboard text with lone carriage returns between the lines and none at the end, so the
// given statement is the last line. It need not be an Exit statement; one case passes Resume Next.
QString handler(const char* exitStatement) {
    return QStringLiteral("On Error GoTo err_32767\r\rerr_32767:\r\tMsgBox \"Refer to Error number 32767 \" & "
                          "Error$ , 0,\"Billing\"\r") +
           QLatin1String(exitStatement);
}

class InsertFixture : public HostWindowTest {
protected:
    /// Opens the module with the caret at the start of that line.
    void open(const QByteArray& text, int caretLine) {
        writeFile(file(), text);
        ASSERT_TRUE(window->openFile(file()));
        QTextCursor c(window->activePane()->document()->findBlockByNumber(caretLine));
        window->activePane()->setTextCursor(c);
    }
    /// Ctrl+Shift+V, then Ctrl+S, as the user presses them.
    void insertAndSave() {
        // The keys go to the pane as real key events, so the shortcuts are tested along with the
        // commands.
        QTest::keyClick(window->activePane(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(window->activePane(), Qt::Key_S, Qt::ControlModifier);
    }
    QString file() const { return path(QStringLiteral("module.bas")); }
};

struct InsertCase {
    const char* name;
    QByteArray before;
    int caretLine;
    const char* exitStatement;
    QByteArray after;
};

void PrintTo(const InsertCase& c, std::ostream* os) {
    *os << c.name;
}

class InsertErrorHandlerTest : public InsertFixture, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertErrorHandlerTest, PutsTheHandlerAroundTheBodyOfTheProcedureUnderTheCaret) {
    const InsertCase& c = GetParam();
    open(c.before, c.caretLine);
    QGuiApplication::clipboard()->setText(handler(c.exitStatement));
    insertAndSave();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    EXPECT_EQ(readFile(file()).toStdString(), c.after.toStdString());
    // The command reads the clipboard but must leave it as it was, so that the same handler can be
    // inserted again.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), handler(c.exitStatement));
}

// The handler's MsgBox line as it looks in a procedure indented by four spaces: the tab from the
// clipboard has become that indentation. The case with a tab-indented body spells out its own
// line.
const char* const kMsgBox = "    MsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"Billing\"";

// On Error goes below the header, after both lines if the header is continued. The body follows,
// then an exit statement, an empty line, the label at the left edge and the rest of the handler.
// In the property case the body already ends in Exit Property, so no second one is added before
// the label. The last case has no body to take an indentation from and gets four spaces; its caret
// is on End Sub, which still belongs to the procedure.
INSTANTIATE_TEST_SUITE_P(
    Procedures, InsertErrorHandlerTest,
    ::testing::Values(
        InsertCase{"Sub",
                   crlf({"Attribute VB_Name = \"modBilling\"", "Private Sub cmdSave_Click()", "    SaveInvoice",
                         "End Sub", "Sub Other()", "End Sub"}),
                   2, "Exit Sub",
                   crlf({"Attribute VB_Name = \"modBilling\"", "Private Sub cmdSave_Click()",
                         "    On Error GoTo err_32767", "    SaveInvoice", "    Exit Sub", "", "err_32767:", kMsgBox,
                         "    Exit Sub", "End Sub", "Sub Other()", "End Sub"})},
        InsertCase{
            "Function", crlf({"Public Function Total(ByVal a As Long) As Long", "    Total = a * 2", "End Function"}),
            2, "Exit Function",
            crlf({"Public Function Total(ByVal a As Long) As Long", "    On Error GoTo err_32767", "    Total = a * 2",
                  "    Exit Function", "", "err_32767:", kMsgBox, "    Exit Function", "End Function"})},
        InsertCase{
            "PropertyGetEndingInItsExit",
            crlf({"VERSION 1.0 CLASS", "BEGIN", "  MultiUse = -1  'True", "END", "Attribute VB_Name = \"Customer\"",
                  "Public Property Get Name() As String", "\tName = mName", "\tExit Property", "End Property"}),
            5, "Resume Next",
            crlf({"VERSION 1.0 CLASS", "BEGIN", "  MultiUse = -1  'True", "END", "Attribute VB_Name = \"Customer\"",
                  "Public Property Get Name() As String", "\tOn Error GoTo err_32767", "\tName = mName",
                  "\tExit Property", "",
                  "err_32767:", "\tMsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"Billing\"", "\tResume Next",
                  "End Property"})},
        InsertCase{"ContinuedHeader",
                   crlf({"Public Function Charge(ByVal amount As Currency, _",
                         "                       ByVal who "
                         "As String) As Boolean",
                         "    Charge = True", "End Function"}),
                   0, "Exit Function",
                   crlf({"Public Function Charge(ByVal amount As Currency, _",
                         "                       ByVal who "
                         "As String) As Boolean",
                         "    On Error GoTo err_32767", "    Charge = True", "    Exit Function", "",
                         "err_32767:", kMsgBox, "    Exit Function", "End Function"})},
        InsertCase{"EmptyBodyOnTheEndLine", crlf({"Sub Empty()", "End Sub"}), 1, "Exit Sub",
                   crlf({"Sub Empty()", "    On Error GoTo err_32767", "    Exit Sub", "", "err_32767:", kMsgBox,
                         "    Exit Sub", "End Sub"})}),
    [](const ::testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

TEST_F(InsertFixture, OneUndoTakesTheWholeHandlerBack) {
    const QByteArray text = crlf({"Sub A()", "    x = 1", "End Sub"});
    open(text, 1);
    QGuiApplication::clipboard()->setText(handler("Exit Sub"));
    QTest::keyClick(window->activePane(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // Three lines and the empty last block make four. The handler adds six more: On Error, Exit
    // Sub, an empty line, the label, MsgBox and the closing Exit Sub.
    ASSERT_EQ(window->activePane()->blockCount(), 10);
    QTest::keyClick(window->activePane(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->activePane()->toPlainText(), QStringLiteral("Sub A()\n    x = 1\nEnd Sub\n"));
    // Undo must lead back to the state that was loaded, so the document counts as unmodified again
    // and not just as having the same text.
    EXPECT_FALSE(window->activePane()->document()->isModified());
}

struct RefusalCase {
    const char* name;
    QByteArray text;
    int caretLine;
    QString clipboard;
    // Only the beginning of the message is compared, so the rest of its wording may change freely.
    const char* messageStart;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusalTest : public InsertFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesWithAClearMessageAndChangesNothing) {
    const RefusalCase& c = GetParam();
    open(c.text, c.caretLine);
    QGuiApplication::clipboard()->setText(c.clipboard);
    QTest::keyClick(window->activePane(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // An ASSERT is needed here because the lines below read the first box, which must exist.
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QLatin1String(c.messageStart))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[0].buttons, 48);
    EXPECT_FALSE(window->activePane()->document()->isModified());
    // Stricter than the check above: an insertion that was made and then taken back would leave
    // the document unmodified but could still show up in the undo history.
    EXPECT_FALSE(window->activePane()->document()->isUndoAvailable());
}

const QByteArray kTwoSubs = crlf({"Option Explicit", "Sub A()", "End Sub", "", "Sub B()", "End Sub"});

// A handler is recognised only if its label matches the GoTo: err_32767 with the label err_1 is
// turned down. The exit statement must fit the kind of procedure, and the message names both the
// procedure and the right statement. An existing handler leads to a refusal even though its
// number, 32000, differs from the one on the clipboard.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(RefusalCase{"CaretAboveEveryProcedure", kTwoSubs, 0, handler("Exit Sub"), "The caret is in no"},
                      RefusalCase{"CaretBetweenProcedures", kTwoSubs, 3, handler("Exit Sub"), "The caret is in no"},
                      RefusalCase{"ClipboardHoldsOtherText", kTwoSubs, 1, QStringLiteral("MsgBox \"hello\""),
                                  "The clipboard holds no error handler"},
                      RefusalCase{"ClipboardLabelDoesNotMatch", kTwoSubs, 1,
                                  QStringLiteral("On Error GoTo err_32767\r\rerr_1:\rExit Sub"),
                                  "The clipboard holds no error handler"},
                      RefusalCase{"ExitFunctionInASub", kTwoSubs, 1, handler("Exit Function"),
                                  "The handler ends in Exit Function, which does not leave the Sub A; choose Exit Sub"},
                      RefusalCase{"ExitSubInAPropertyLet", crlf({"Property Let Rate(ByVal r)", "End Property"}), 0,
                                  handler("Exit Sub"),
                                  "The handler ends in Exit Sub, which does not leave the Property Let Rate; choose "
                                  "Exit Property"},
                      RefusalCase{"ProcedureHasAHandler", crlf({"Sub A()", "    On Error GoTo err_32000", "End Sub"}),
                                  0, handler("Exit Sub"),
                                  "A already holds an error handler (On Error GoTo err_32000)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
