/*
 * Feeds hand-made key events to an OwnKeyPresses object and checks which releases it accepts as
 * the end of a press it saw. Each test works on its own object, and the order of calls matters, as
 * an answer depends on the presses, releases and clear() before it.
 */
#include "ui/OwnKeyPresses.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// With the default scan code 0, the Qt key code is all that tells two keys apart in these events.
QKeyEvent key(QEvent::Type type, int code, quint32 scanCode = 0, bool autoRepeat = false) {
    return QKeyEvent(type, code, Qt::NoModifier, scanCode, 0, 0, QString(), autoRepeat);
}

TEST(OwnKeyPressesTest, OnlyAReleaseOfAKeyPressedHereWithTheFocusCounts) {
    OwnKeyPresses keys;
    EXPECT_FALSE(keys.released(key(QEvent::KeyRelease, Qt::Key_Tab))) << "pressed elsewhere";

    keys.pressed(key(QEvent::KeyPress, Qt::Key_A), false);
    EXPECT_FALSE(keys.released(key(QEvent::KeyRelease, Qt::Key_A))) << "pressed here without the focus";

    keys.pressed(key(QEvent::KeyPress, Qt::Key_A), true);
    EXPECT_TRUE(keys.released(key(QEvent::KeyRelease, Qt::Key_A)));
    EXPECT_FALSE(keys.released(key(QEvent::KeyRelease, Qt::Key_A))) << "each press ends once";

    keys.pressed(key(QEvent::KeyPress, Qt::Key_B), true);
    keys.clear();
    EXPECT_FALSE(keys.released(key(QEvent::KeyRelease, Qt::Key_B))) << "pressed on an earlier visit";
}

TEST(OwnKeyPressesTest, AHeldKeyEndsAtItsLastReleaseAndShiftDoesNotChangeTheKey) {
    OwnKeyPresses keys;
    keys.pressed(key(QEvent::KeyPress, Qt::Key_A, 38), true);
    keys.pressed(key(QEvent::KeyPress, Qt::Key_A, 38, true), true);
    // A held key sends repeated presses and releases; a release marked as auto-repeat must not end
    // the press.
    EXPECT_FALSE(keys.released(key(QEvent::KeyRelease, Qt::Key_A, 38, true)));
    EXPECT_TRUE(keys.released(key(QEvent::KeyRelease, Qt::Key_A, 38)));

    // "!" pressed with Shift, released as "1" once Shift is up: the same physical key.
    keys.pressed(key(QEvent::KeyPress, Qt::Key_Exclam, 10), true);
    EXPECT_TRUE(keys.released(key(QEvent::KeyRelease, Qt::Key_1, 10)));
}

} // namespace
} // namespace tw::test
