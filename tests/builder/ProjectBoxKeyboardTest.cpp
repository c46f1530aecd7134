#include "support/MainWindowTest.h"

#include <QTest>

#include <string>
#include <vector>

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

// Key events in the order a real X server delivered them to the window, recorded with the keys
// typed by xdotool: "P:key@control" a press, "R:key@control" a release, each reaching the control
// that held the focus then; "Q" where the Tab that Enter queues ran. Keys are Qt's codes in hex or
// Ret, Tab, BTab, Shift. X releases Shift+Tab as a bare Tab; a Tab moves the focus on its press.
const char* const kTypedUpToEnter =
    "P:Tab@txtCustFunctionName R:Tab@cmbProject P:Shift@cmbProject P:50@cmbProject R:Shift@cmbProject "
    "R:50@cmbProject P:41@cmbProject R:41@cmbProject P:59@cmbProject R:59@cmbProject P:52@cmbProject "
    "R:52@cmbProject P:4f@cmbProject R:4f@cmbProject P:4c@cmbProject R:4c@cmbProject P:4c@cmbProject "
    "R:4c@cmbProject P:Shift@cmbProject P:BTab@cmbProject R:Shift@txtCustFunctionName "
    "R:Tab@txtCustFunctionName P:Shift@txtCustFunctionName P:50@txtCustFunctionName "
    "R:Shift@txtCustFunctionName R:50@txtCustFunctionName P:4f@txtCustFunctionName R:4f@txtCustFunctionName "
    "P:53@txtCustFunctionName R:53@txtCustFunctionName P:54@txtCustFunctionName R:54@txtCustFunctionName "
    "P:Shift@txtCustFunctionName P:50@txtCustFunctionName R:Shift@txtCustFunctionName "
    "R:50@txtCustFunctionName P:41@txtCustFunctionName R:41@txtCustFunctionName P:59@txtCustFunctionName "
    "R:59@txtCustFunctionName ";

struct Recording {
    const char* name;
    const char* enters; // what followed kTypedUpToEnter
};

void PrintTo(const Recording& r, std::ostream* os) {
    *os << r.name;
}

class ProjectBoxRecordedTest : public ProjectBoxKeyboardTest, public ::testing::WithParamInterface<Recording> {
protected:
    QString focusName() const {
        QWidget* w = focused();
        return w == project()->lineEdit() ? project()->objectName() : (w ? w->objectName() : QString());
    }

    void replay(const QString& recording) {
        bool shift = false;
        for (const QString& token : recording.split(u' ', Qt::SkipEmptyParts)) {
            if (token == QLatin1String("Q")) {
                settle();
                continue;
            }
            const QString keyName = token.mid(2, token.indexOf(u'@') - 2);
            const QString target = token.mid(token.indexOf(u'@') + 1);
            ASSERT_EQ(focusName(), target) << "before " << token.toStdString();
            Qt::Key key = Qt::Key_unknown;
            QString text;
            if (keyName == QLatin1String("Ret")) {
                key = Qt::Key_Return;
                text = QStringLiteral("\r");
            } else if (keyName == QLatin1String("Tab")) {
                key = Qt::Key_Tab;
                text = QStringLiteral("\t");
            } else if (keyName == QLatin1String("BTab")) {
                key = Qt::Key_Backtab;
            } else if (keyName == QLatin1String("Shift")) {
                key = Qt::Key_Shift;
            } else {
                key = static_cast<Qt::Key>(keyName.toInt(nullptr, 16));
                text = QChar(static_cast<char16_t>(shift ? key : key - 'A' + 'a'));
            }
            const bool press = token.startsWith(u'P');
            if (key == Qt::Key_Shift) {
                shift = press;
            }
            const Qt::KeyboardModifiers mods = shift && key != Qt::Key_Shift ? Qt::ShiftModifier : Qt::NoModifier;
            QTest::sendKeyEvent(press ? QTest::Press : QTest::Release, focused(), key, text, mods);
        }
        settle();
    }
};

TEST_P(ProjectBoxRecordedTest, TheRecordedOrderOfAQuickUserBuildsTheHandlerForTheTypedProject) {
    line("txtCustFunctionName")->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(focusOn(line("txtCustFunctionName")));

    replay(QString::fromLatin1(kTypedUpToEnter) + QString::fromLatin1(GetParam().enters));

    EXPECT_EQ(project()->currentText(), QStringLiteral("Payroll"));
    EXPECT_EQ(boxText("txtCustFunctionName"), QStringLiteral("PostPay"));
    EXPECT_EQ(boxText("txtCustErrMB3"), QStringLiteral("Payroll"));
    EXPECT_TRUE(clipboardText().contains(QStringLiteral("\"Payroll\""))) << clipboardText().toStdString();
    EXPECT_EQ(record().Project, Variant(QStringLiteral("Payroll")));
    EXPECT_TRUE(m_boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    RealX, ProjectBoxRecordedTest,
    ::testing::Values(
        // Tapped: both halves of the first Enter came in one read, before the queued Tab ran.
        Recording{"TapReleasedInTheProcedureBox",
                  "P:Ret@txtCustFunctionName R:Ret@txtCustFunctionName Q P:Ret@cmbProject Q R:Ret@Option1"},
        // Tapped or held: the queued Tab ran first and the release reached the project box.
        Recording{"ReleasedInTheProjectBox",
                  "P:Ret@txtCustFunctionName Q R:Ret@cmbProject P:Ret@cmbProject Q R:Ret@Option1"}),
    [](const ::testing::TestParamInfo<Recording>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
