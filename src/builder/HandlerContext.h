#pragma once

#include "builder/FormView.h"
#include "builder/ModuleState.h"
#include "builder/WindowLists.h"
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

/// Failure numbers of the builder's procedures.
namespace failure {
inline constexpr int DeleteErrorRecord = 32766;
inline constexpr int LoadErrorRecord = 32762;
inline constexpr int StartNewHandler = 32761;
inline constexpr int SaveCopyHandler = 32759;
inline constexpr int ComputeMsgBoxValue = 32757;
inline constexpr int ProjectBoxEnter = 32754;
} // namespace failure

} // namespace tw
