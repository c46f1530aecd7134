#include "ui/OwnKeyPresses.h"

#include <QKeyEvent>

namespace tw {

namespace {

// The physical key: Shift changes a key's Qt code between press and release ("!" pressed, "1"
// released once Shift is up), but not its scan code. Synthetic events carry no scan code.
quint32 keyOf(const QKeyEvent& event) {
    return event.nativeScanCode() != 0 ? event.nativeScanCode() | 0x80000000U : static_cast<quint32>(event.key());
}

} // namespace

void OwnKeyPresses::pressed(const QKeyEvent& event, bool controlHasFocus) {
    if (!controlHasFocus || event.isAutoRepeat()) {
        return;
    }
    const quint32 key = keyOf(event);
    if (!m_keys.contains(key)) {
        m_keys.append(key);
    }
}

bool OwnKeyPresses::released(const QKeyEvent& event) {
    if (event.isAutoRepeat()) {
        return false;
    }
    return m_keys.removeOne(keyOf(event));
}

} // namespace tw
