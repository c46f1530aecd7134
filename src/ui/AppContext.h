#pragma once

#include "builder/ModuleState.h"
#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"
#include "platform/ObjectModel.h"

#include <functional>
#include <memory>

namespace tw {

/// What a window of the add-in is given: the module state and the seams to the user.
struct AppContext {
    ModuleState& state;
    MessageBoxes& boxes;
    Clipboard& clipboard;
    /// The environment the add-in is connected to, when it is; asked for the user's code context and
    /// told of the handler a save put on the clipboard.
    std::function<std::shared_ptr<vbext::Application>()> host = {};
};

} // namespace tw
