#pragma once

#include <QList>

class QKeyEvent;

namespace tw {

/// The keys whose press a control received while it held the focus. X delivers a key's release to
/// whichever control has the focus by then, so a control that acts on releases asks here whether
/// the key was really pressed in it; a key that moved the focus in (Tab, Enter as Tab) was not.
class OwnKeyPresses {
public:
    /// A press delivered to the control; only counted when the control has the focus.
    void pressed(const QKeyEvent& event, bool controlHasFocus);
    /// True when this release ends a press counted here, which is then forgotten.
    bool released(const QKeyEvent& event);
    /// The control gained or lost the focus: keys pressed before belong to another visit.
    void clear() { m_keys.clear(); }

private:
    QList<quint32> m_keys;
};

} // namespace tw
