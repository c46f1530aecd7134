#pragma once

#include "ui/AppContext.h"

#include <QPointer>

namespace tw {

class FrmMain;

/// Shows the one main window of the process: loads it afresh when it is not loaded, otherwise
/// shows and raises the window that is open.
class MainWindowOpener {
public:
    explicit MainWindowOpener(AppContext context) : m_context(context) {}
    void show();
    /// The loaded window, or nullptr.
    FrmMain* window() const;

private:
    AppContext m_context;
    QPointer<FrmMain> m_window;
};

} // namespace tw
