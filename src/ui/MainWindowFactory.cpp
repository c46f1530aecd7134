/*
 * Builds the window and its behaviour, then connects them so that the window's loaded signal runs
 * the behaviour's load.
 */
#include "ui/MainWindowFactory.h"

#include "ui/FrmMain.h"
#include "ui/FrmMainBehaviour.h"

namespace tw {

FrmMain* createMainWindow(AppContext context) {
    auto* window = new FrmMain(context);
    auto* behaviour = new FrmMainBehaviour(window, context);
    QObject::connect(window, &FrmMain::loaded, behaviour, &FrmMainBehaviour::load);
    return window;
}

} // namespace tw
