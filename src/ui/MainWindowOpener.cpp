#include "ui/MainWindowOpener.h"

#include "ui/FrmMain.h"
#include "ui/MainWindowFactory.h"

namespace tw {

void MainWindowOpener::show() {
    if (m_window.isNull()) {
        // A top-level window with its own task-bar button; it deletes itself when closed.
        m_window = createMainWindow(m_context);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

FrmMain* MainWindowOpener::window() const {
    return m_window.data();
}

} // namespace tw
