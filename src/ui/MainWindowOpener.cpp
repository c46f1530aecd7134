#include "ui/MainWindowOpener.h"

#include "ui/FrmMain.h"
#include "ui/MainWindowFactory.h"

#include <QApplication>
#include <QPointer>

namespace tw {

void MainWindowOpener::show() {
    if (m_window.isNull()) {
        // A top-level window with its own task-bar button; it deletes itself when closed.
        m_window = createMainWindow(m_context);
        // Without a window manager nobody gives the input focus back to the environment's window
        // when this one goes.
        const QPointer<QWidget> opener = QApplication::activeWindow();
        QObject::connect(m_window, &QObject::destroyed, [opener] {
            if (opener) {
                opener->activateWindow();
            }
        });
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

FrmMain* MainWindowOpener::window() const {
    return m_window.data();
}

} // namespace tw
