/*
 * Keeps at most one override cursor per object on Qt's stack: a repeated state changes nothing,
 * and destruction takes back one still set.
 */
#include "ui/QtMousePointer.h"

#include <QApplication>
#include <QCursor>

namespace tw {

QtMousePointer::~QtMousePointer() {
    setMousePointer(pointer::Default);
}

void QtMousePointer::setMousePointer(int value) {
    const bool busy = value == pointer::Hourglass;
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

} // namespace tw
