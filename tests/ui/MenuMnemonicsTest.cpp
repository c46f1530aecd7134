/*
 * Drives the main window's menus with simulated key presses and watches the resulting action
 * through a signal spy. Each parameter row names the keys and the action that must fire; the test
 * presses Alt with the menu letter, waits for the popup, presses the item letter and waits for one
 * trigger. A separate test goes one level deeper, into a submenu. Both end by checking that no
 * popup is left open.
 */
#include "UiTestSupport.h"

#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tw::test {
namespace {

struct Mnemonic {
    const char* name;
    Qt::Key menuKey;  // pressed with Alt on the window
    const char* menu; // the popup that opens, or nullptr for a command of the menu bar itself
    // Not read when menu is nullptr, so such a row puts Qt::Key_unknown here.
    Qt::Key itemKey;  // pressed in the popup
    const char* action;
};

// GoogleTest finds this by argument lookup and prints the name in a failure instead of the raw
// bytes.
void PrintTo(const Mnemonic& m, std::ostream* os) {
    *os << m.name;
}

class MenuMnemonicsTest : public UiTest, public ::testing::WithParamInterface<Mnemonic> {};

// The user reaches every command the menus underline from the keyboard: Alt and the letter open the
// menu, the item's letter chooses it.
TEST_P(MenuMnemonicsTest, AltAndTheLettersReachTheCommand) {
    const Mnemonic& m = GetParam();
    FrmMain* w = openActiveMain();
    QAction* target = w->action(m.action);
    ASSERT_NE(target, nullptr);
    QSignalSpy triggered(target, &QAction::triggered);
    bool aboutShown = false;
    if (QByteArray(m.action) == "mnuAbout") {
        // Set before the keys are sent, so that it is in place when the box appears. It also
        // closes the box, so the test can go on.
        onNextModal([&](QWidget* modal) {
            aboutShown = modal->objectName() == QStringLiteral("frmAbout");
            modal->close();
        });
    }

    QTest::keyClick(QApplication::focusWidget(), m.menuKey, Qt::AltModifier);
    if (m.menu != nullptr) {
        auto* menu = w->findChild<QMenu*>(QLatin1String(m.menu));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); })) << m.menu << " did not open";
        // Checked before the item key, because the wait below could not tell which key fired the
        // action.
        EXPECT_EQ(triggered.count(), 0) << "opening the menu chooses nothing";
        QTest::keyClick(menu, m.itemKey);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return triggered.count() == 1; })) << m.action << " was not chosen";
    if (QByteArray(m.action) == "mnuAbout") {
        EXPECT_TRUE(aboutShown);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; })) << "the menu stays open";
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuMnemonicsTest,
    ::testing::Values(Mnemonic{"FileDelete", Qt::Key_F, "mnuFile", Qt::Key_D, "mnuDelete"},
                      Mnemonic{"FileExit", Qt::Key_F, "mnuFile", Qt::Key_E, "mnuExit"},
                      Mnemonic{"SaveCopyExit", Qt::Key_S, nullptr, Qt::Key_unknown, "mnuSaveCopyExit"},
                      Mnemonic{"HelpTrapwiseHelp", Qt::Key_H, "mnuHelp", Qt::Key_T, "mnuTrapwiseHelp"},
                      Mnemonic{"HelpAbout", Qt::Key_H, "mnuHelp", Qt::Key_A, "mnuAbout"}),
    [](const ::testing::TestParamInfo<Mnemonic>& info) { return std::string(info.param.name); });

// Uses the fixture without a parameter, so GetParam() must not be called here.
TEST_F(MenuMnemonicsTest, AltFAndVOpenTheVBErrorsSubmenu) {
    FrmMain* w = openActiveMain();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    auto* file = w->findChild<QMenu*>(QStringLiteral("mnuFile"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    QTest::keyClick(file, Qt::Key_V);
    auto* vbErrors = w->findChild<QMenu*>(QStringLiteral("mnuVBErrors"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return vbErrors->isVisible(); }));
    // One Escape per level, innermost first: the submenu, then the File menu.
    QTest::keyClick(vbErrors, Qt::Key_Escape);
    QTest::keyClick(file, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
}

} // namespace
} // namespace tw::test
