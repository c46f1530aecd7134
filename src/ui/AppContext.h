#pragma once

#include "builder/ModuleState.h"
#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"

namespace tw {

/// What a window of the add-in is given: the module state and the seams to the user.
struct AppContext {
    ModuleState& state;
    MessageBoxes& boxes;
    Clipboard& clipboard;
};

} // namespace tw
