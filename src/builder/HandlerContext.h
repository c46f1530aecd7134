#pragma once

#include "builder/FormView.h"
#include "builder/ModuleState.h"
#include "builder/WindowLists.h"
#include "core/FailureNumbers.h"
#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"

namespace tw {

/// What the builder's procedures work on: the module state, the window, its lists and the seams to
/// the user.
struct HandlerContext {
    ModuleState& state;
    FormView& view;
    WindowLists& lists;
    MessageBoxes& boxes;
    Clipboard& clipboard;

    CustErrRecord& record() { return state.CustErrRecord; }
};

} // namespace tw
