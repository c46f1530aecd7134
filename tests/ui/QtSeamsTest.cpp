/*
 * Tests the Qt side of message boxes and the clipboard. The decoding tests check how one number
 * becomes buttons, icon, default and escape answers and modality; the box tests then show real
 * boxes with such numbers. As MsgBox() returns only once the box is answered, they register a
 * handler first, which answers the box. The clipboard test writes through QtClipboard and reads
 * back through Qt's own clipboard.
 */
#include "UiTestSupport.h"

#include "ui/QtClipboard.h"
#include "ui/QtMessageBoxes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

using namespace answer;

// The number is a sum of independent parts. 276 is 4 + 16 + 256: the buttons Yes and No, the
// critical icon, and the second button as default, so No. Adding 4096 sets systemModal.
struct Decoding {
    int buttons;
    std::vector<int> answers;
    QMessageBox::Icon icon;
    int defaultAnswer;
    // Cancel where there is one, otherwise Abort, No or the lone OK, whatever the default is.
    int escapeAnswer;
    bool systemModal;
};

void PrintTo(const Decoding& d, std::ostream* os) {
    *os << "buttons " << d.buttons;
}

class MsgBoxDecodingTest : public ::testing::TestWithParam<Decoding> {};

TEST_P(MsgBoxDecodingTest, DecodesButtonsIconDefaultAndModality) {
    const Decoding& d = GetParam();
    const MsgBoxStyle style = decodeMsgBoxStyle(d.buttons);
    EXPECT_EQ(style.answers, d.answers);
    EXPECT_EQ(style.icon, d.icon);
    EXPECT_EQ(style.defaultAnswer, d.defaultAnswer);
    EXPECT_EQ(style.escapeAnswer, d.escapeAnswer);
    EXPECT_EQ(style.systemModal, d.systemModal);
}

// The default part goes in steps of 256: 0 is the first button, 256 the second, 512 the third. So
// 2 + 48 + 512 gives Ignore, the third of Abort, Retry and Ignore.
INSTANTIATE_TEST_SUITE_P(
    Values, MsgBoxDecodingTest,
    ::testing::Values(Decoding{0, {OK}, QMessageBox::NoIcon, OK, OK, false},
                      Decoding{16, {OK}, QMessageBox::Critical, OK, OK, false},
                      Decoding{1 + 32, {OK, Cancel}, QMessageBox::Question, OK, Cancel, false},
                      Decoding{2 + 48 + 512, {Abort, Retry, Ignore}, QMessageBox::Warning, Ignore, Abort, false},
                      Decoding{3 + 64 + 256, {Yes, No, Cancel}, QMessageBox::Information, No, Cancel, false},
                      Decoding{276, {Yes, No}, QMessageBox::Critical, No, No, false},
                      Decoding{5 + 4096, {Retry, Cancel}, QMessageBox::NoIcon, Retry, Cancel, true},
                      // A default button beyond the buttons there are is the first.
                      Decoding{4 + 512, {Yes, No}, QMessageBox::NoIcon, Yes, No, false},
                      Decoding{0 + 768, {OK}, QMessageBox::NoIcon, OK, OK, false},
                      // Values the language does not define: OK, no icon.
                      Decoding{6 + 80, {OK}, QMessageBox::NoIcon, OK, OK, false},
                      Decoding{7 + 112 + 4096, {OK}, QMessageBox::NoIcon, OK, OK, true}),
    [](const ::testing::TestParamInfo<Decoding>& info) { return "Buttons" + std::to_string(info.param.buttons); });

// One box to show and one way to answer it. The title doubles as the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct Answering {
    const char* title;
    int buttons;
    QString boxTitle;
    Qt::Key key;                        // pressed on the box, or Qt::Key_unknown
    QMessageBox::StandardButton button; // clicked when no key is pressed
    int expected;
};

void PrintTo(const Answering& a, std::ostream* os) {
    *os << a.title;
}

class QtMessageBoxesTest : public TempDirTest, public ::testing::WithParamInterface<Answering> {};

TEST_P(QtMessageBoxesTest, ShowsAPlainTextBoxAndReturnsTheAnswer) {
    const Answering& a = GetParam();
    QtMessageBoxes boxes;
    QString title;
    QString text;
    // Starts as something other than PlainText, so the check below passes only if the handler has
    // read a box.
    Qt::TextFormat format = Qt::AutoText;
    bool onTop = false;
    onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (a.key != Qt::Key_unknown) {
            QTest::keyClick(box, a.key);
        } else {
            QTest::mouseClick(box->button(a.button), Qt::LeftButton);
        }
    });
    const int result = boxes.MsgBox(QStringLiteral("Project <b>x</b> & co"), a.buttons, a.boxTitle);
    EXPECT_EQ(result, a.expected);
    // An empty title is replaced by "Trapwise"; the ClickYes row covers that.
    EXPECT_EQ(title, a.boxTitle.isEmpty() ? QStringLiteral("Trapwise") : a.boxTitle);
    EXPECT_EQ(text, "Project <b>x</b> & co");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(onTop, (a.buttons & 4096) != 0);
}

using MsgBoxFocusTest = TempDirTest;

TEST_F(MsgBoxFocusTest, AnsweringABoxGivesTheFocusBackToTheWindowThatAsked) {
    QWidget window;
    window.show();
    window.activateWindow();
    // The window must be active first, or there would be no focus to give back.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    onNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });

    QtMessageBoxes().MsgBox(QStringLiteral("Saved."), 0, QString());

    // The window system hands activation back in its own time, so this waits up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 2000));
}

// ClickYes goes against the default: 4 + 32 + 256 makes No the default, yet the answer must be
// Yes. Rows with a key set the button to NoButton, which is not read.
INSTANTIATE_TEST_SUITE_P(
    Answers, QtMessageBoxesTest,
    ::testing::Values(Answering{"ClickYes", 4 + 32 + 256, "", Qt::Key_unknown, QMessageBox::Yes, Yes},
                      Answering{"EnterTakesTheDefault", 276, "Trapwise", Qt::Key_Return, QMessageBox::NoButton, No},
                      Answering{"EscapeOnYesNoIsNo", 4, "T", Qt::Key_Escape, QMessageBox::NoButton, No},
                      Answering{"EscapeIsCancel", 3, "T", Qt::Key_Escape, QMessageBox::NoButton, Cancel},
                      Answering{"EscapeOnOkIsOk", 16 + 4096, "VB32Trapwise", Qt::Key_Escape, QMessageBox::NoButton, OK},
                      Answering{"ClickIgnore", 2, "T", Qt::Key_unknown, QMessageBox::Ignore, Ignore},
                      Answering{"ClickRetry", 5, "T", Qt::Key_unknown, QMessageBox::Retry, Retry}),
    [](const ::testing::TestParamInfo<Answering>& info) { return std::string(info.param.title); });

using QtClipboardTest = TempDirTest;

// The lone carriage return must neither turn into a line feed nor vanish.
TEST_F(QtClipboardTest, KeepsCarriageReturnsAndClears) {
    QtClipboard clipboard;
    clipboard.SetText(QStringLiteral("a\rb"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\rb"));
    clipboard.Clear();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

} // namespace
} // namespace tw::test
