#pragma once

#include "builder/HandlerContext.h"

namespace tw {

/// Key codes as the window reports them to the project box's handlers.
namespace keycode {
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Alt = 18;
inline constexpr int CapsLock = 20;
inline constexpr int Delete = 46;
} // namespace keycode

/// Any change of the box's text: Project := the text; CustFunctionName := the procedure box.
void ProjectBoxChanged(HandlerContext& ctx);
/// Focus gained or lost: the type-ahead starts afresh.
void ProjectBoxFocusChanged(HandlerContext& ctx);
/// Shows the record list; without a procedure name also lists the project's rows.
void ProjectBoxDoubleClick(HandlerContext& ctx);
/// Enter starts a new handler (procedure name filled) or lists the project's rows, then moves the
/// focus on by one Tab. Failures are reported under 32754 and send no Tab.
void ProjectBoxKeyPress(HandlerContext& ctx, int keyCode);
/// The type-ahead: completes the box from the stored projects. Failing steps are skipped silently.
/// Tab, and any key that adds nothing while nothing has been typed, leave the box as it is.
void ProjectBoxKeyRelease(HandlerContext& ctx, int keyCode);

/// Points the record list at the rows of the project box's value, ascending by number, and refreshes it.
void applyRecordListFilter(HandlerContext& ctx);

} // namespace tw
