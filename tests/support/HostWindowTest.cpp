/*
 * Builds the host window over the test's own registry and boxes, and lets the test body start only
 * once the window is active.
 */
#include "support/HostWindowTest.h"

#include <QTest>

namespace tw::test {

void HostWindowTest::SetUp() {
    TempDirTest::SetUp();
    window = std::make_unique<host::HostWindow>(registry, boxes);
    prepareWindow(*window);
    window->show();
    // Shortcuts reach only the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void HostWindowTest::TearDown() {
    // The window goes first, while the test's folder is still there.
    window.reset();
    TempDirTest::TearDown();
}

} // namespace tw::test
