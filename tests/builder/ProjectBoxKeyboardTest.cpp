#include "support/MainWindowTest.h"

#include <QTest>

#include <string>

namespace tw::test {
namespace {

// How long a key is held. X delivers the release to whichever control has the focus by then:
// released at once it reaches the control it was pressed in, before anything the press queued
// has run; held (150 ms) it reaches the control that the queued Tab moved the focus to.
enum class Hold { None, Long };

// The ways the focus comes back into the project box after "Payroll" was picked in it.
enum class Entry {
    Tab,           // Tab from txtCustFunctionName
    ShiftTab,      // Shift+Tab from txtCustErrNum
    EnterAsTab,    // Enter in txtCustFunctionName, with a procedure name typed
    TabAfterEnter, // Enter in the box with no procedure name: the focus goes away and the Tab brings it back
};

struct KeyboardCase {
    Entry entry;
    Hold hold;
};

std::string entryName(Entry e) {
    switch (e) {
    case Entry::Tab:
        return "Tab";
    case Entry::ShiftTab:
        return "ShiftTab";
    case Entry::EnterAsTab:
        return "EnterAsTab";
    case Entry::TabAfterEnter:
        return "TabAfterEnter";
    }
    return "?";
}

void PrintTo(Hold h, std::ostream* os) {
    *os << (h == Hold::None ? "Held0ms" : "Held150ms");
}

void PrintTo(const KeyboardCase& c, std::ostream* os) {
    *os << entryName(c.entry) << ' ';
    PrintTo(c.hold, os);
}

std::string caseName(const ::testing::TestParamInfo<KeyboardCase>& info) {
    return entryName(info.param.entry) + (info.param.hold == Hold::None ? "Held0ms" : "Held150ms");
}

class ProjectBoxKeyboardTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore();
        insertRow(m_store, sampleRecord(QStringLiteral("Inventory"), 32767, QStringLiteral("CountStock")));
        insertRow(m_store, sampleRecord(QStringLiteral("Payroll"), 32767, QStringLiteral("PayRun")));
        open();
    }

    // Each event goes to the control that holds the focus at that moment, as Qt delivers X's
    // events; nothing queued runs in between unless the test lets it.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyPress(focused(), key, mods); }
    void release(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyRelease(focused(), key, mods); }
    void stroke(Qt::Key key, Hold hold, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        press(key, mods);
        if (hold == Hold::Long) {
            settle(); // whatever the press queued runs while the key is down
        }
        release(key, mods);
        settle();
    }
    void type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            QTest::keyClick(focused(), *c);
        }
        settle();
    }
    bool focusOn(QWidget* w) {
        return QTest::qWaitFor([&] { return focused() == w || (w == project() && focused() == project()->lineEdit()); },
                               2000);
    }

    // Picks Payroll by typing its first letters in the box, as a user does.
    void pickPayroll() {
        project()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focusOn(project()));
        type("pa");
        ASSERT_EQ(project()->currentText(), QStringLiteral("Payroll"));
    }

    void enterBox(Entry entry, Hold hold) {
        switch (entry) {
        case Entry::Tab:
            line("txtCustFunctionName")->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(focusOn(line("txtCustFunctionName")));
            stroke(Qt::Key_Tab, hold);
            break;
        case Entry::ShiftTab:
            line("txtCustErrNum")->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(focusOn(line("txtCustErrNum")));
            stroke(Qt::Key_Backtab, hold, Qt::ShiftModifier); // Shift goes down first and up last
            break;
        case Entry::EnterAsTab:
            line("txtCustFunctionName")->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(focusOn(line("txtCustFunctionName")));
            type("PostPay");
            stroke(Qt::Key_Return, hold);
            break;
        case Entry::TabAfterEnter:
            line("txtCustFunctionName")->clear();
            stroke(Qt::Key_Return, hold);
            break;
        }
        ASSERT_TRUE(focusOn(project())) << "focus in " << (focused() ? focused()->objectName().toStdString() : "none");
    }

    int rows(const char* projectName, std::int64_t number) const {
        return countRows(m_store, QString::fromLatin1(projectName), number);
    }
};

class ProjectBoxEntryTest : public ProjectBoxKeyboardTest, public ::testing::WithParamInterface<KeyboardCase> {};

TEST_P(ProjectBoxEntryTest, EnteringTheBoxByKeyboardKeepsItsProject) {
    pickPayroll();
    enterBox(GetParam().entry, GetParam().hold);
    EXPECT_EQ(project()->currentText(), QStringLiteral("Payroll"));
    EXPECT_EQ(record().Project, Variant(QStringLiteral("Payroll")));
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_P(ProjectBoxEntryTest, EnterInTheBoxThenBuildsTheHandlerForTheBoxsProject) {
    pickPayroll();
    enterBox(GetParam().entry, GetParam().hold);
    line("txtCustFunctionName")->setText(QStringLiteral("PostPay"));
    project()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(focusOn(project()));
    stroke(Qt::Key_Return, GetParam().hold);

    EXPECT_EQ(boxText("txtCustErrMB3"), QStringLiteral("Payroll"));
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));
    EXPECT_TRUE(clipboardText().contains(QStringLiteral("\"Payroll\""))) << clipboardText().toStdString();
    EXPECT_EQ(record().Project, Variant(QStringLiteral("Payroll")));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ProjectBoxEntryTest,
    ::testing::Values(KeyboardCase{Entry::Tab, Hold::None}, KeyboardCase{Entry::Tab, Hold::Long},
                      KeyboardCase{Entry::ShiftTab, Hold::None}, KeyboardCase{Entry::ShiftTab, Hold::Long},
                      KeyboardCase{Entry::EnterAsTab, Hold::None}, KeyboardCase{Entry::EnterAsTab, Hold::Long},
                      KeyboardCase{Entry::TabAfterEnter, Hold::None}, KeyboardCase{Entry::TabAfterEnter, Hold::Long}),
    caseName);

TEST_F(ProjectBoxKeyboardTest, AKeyPressedElsewhereAndReleasedInTheBoxChangesNothing) {
    pickPayroll();
    line("txtCustFunctionName")->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(focusOn(line("txtCustFunctionName")));
    // A quick typist: Delete still down when Tab moves on, released in the project box.
    press(Qt::Key_Delete);
    press(Qt::Key_Tab);
    ASSERT_TRUE(focusOn(project()));
    release(Qt::Key_Delete);
    release(Qt::Key_Tab);
    settle();
    EXPECT_EQ(project()->currentText(), QStringLiteral("Payroll"));
    EXPECT_EQ(record().Project, Variant(QStringLiteral("Payroll")));
}

TEST_F(ProjectBoxKeyboardTest, KeysThatTypeNothingLeaveTheProjectAsItWas) {
    pickPayroll();
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Left, Qt::Key_Escape, Qt::Key_Insert}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        line("txtCustFunctionName")->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(focusOn(line("txtCustFunctionName")));
        stroke(Qt::Key_Tab, Hold::None);
        ASSERT_TRUE(focusOn(project()));
        stroke(key, Hold::None);
        EXPECT_EQ(project()->currentText(), QStringLiteral("Payroll"));
        EXPECT_EQ(record().Project, Variant(QStringLiteral("Payroll")));
    }
}

// The sequence a user types: pick Payroll, Shift+Tab back to the procedure name, type it, Enter
// (into the project box), Enter again.
class ProjectBoxCommandTest : public ProjectBoxKeyboardTest, public ::testing::WithParamInterface<Hold> {
protected:
    void newHandlerByKeyboard() {
        pickPayroll();
        stroke(Qt::Key_Backtab, GetParam(), Qt::ShiftModifier);
        ASSERT_TRUE(focusOn(line("txtCustFunctionName")));
        type("PostPay");
        stroke(Qt::Key_Return, GetParam());
        ASSERT_TRUE(focusOn(project()));
        stroke(Qt::Key_Return, GetParam());
        ASSERT_EQ(boxText("txtCustErrMB3"), QStringLiteral("Payroll"));
    }
};

TEST_P(ProjectBoxCommandTest, SaveStoresTheRowUnderTheBoxsProject) {
    newHandlerByKeyboard();
    trigger("mnuSaveCopyExit");
    EXPECT_EQ(rows("Payroll", 32766), 1);
    EXPECT_EQ(rows("Inventory", 32766), 0);
    EXPECT_TRUE(clipboardText().contains(QStringLiteral("\"Payroll\"")));
}

TEST_P(ProjectBoxCommandTest, DeleteRemovesTheBoxsProjectsRow) {
    newHandlerByKeyboard();
    line("txtCustErrNum")->setText(QStringLiteral("32767"));
    m_boxes.answers.push_back(answer::Yes);
    trigger("mnuDelete");
    EXPECT_EQ(rows("Payroll", 32767), 0);
    EXPECT_EQ(rows("Inventory", 32767), 1);
}

TEST_P(ProjectBoxCommandTest, DroppingARowLoadsTheBoxsProjectsRecord) {
    newHandlerByKeyboard();
    // List Payroll's rows and drag the first onto the number box.
    line("txtCustFunctionName")->clear();
    project()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(focusOn(project()));
    stroke(Qt::Key_Return, GetParam());
    ASSERT_EQ(project()->currentText(), QStringLiteral("Payroll"));
    QWidget* viewport = grid(1)->viewport();
    ASSERT_GE(grid(1)->model()->rowCount(), 1);
    const QPoint from = grid(1)->visualRect(grid(1)->model()->index(0, 0)).center();
    QWidget* target = line("txtCustErrNum");
    const QPoint to = viewport->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(0, 3));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    settle();
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(boxText("txtCustFunctionName"), QStringLiteral("PayRun"));
    EXPECT_EQ(record().Project.toText(), QStringLiteral("Payroll"));
}

INSTANTIATE_TEST_SUITE_P(Holds, ProjectBoxCommandTest, ::testing::Values(Hold::None, Hold::Long),
                         [](const ::testing::TestParamInfo<Hold>& info) {
                             return std::string(info.param == Hold::None ? "Held0ms" : "Held150ms");
                         });

} // namespace
} // namespace tw::test
