#pragma once

#include "ui/AppContext.h"

namespace tw {

class FrmMain;

/// A new main window with its behaviour attached; it loads when first shown and deletes itself
/// when closed.
FrmMain* createMainWindow(AppContext context);

} // namespace tw
