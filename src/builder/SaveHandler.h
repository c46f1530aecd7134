#pragma once

#include "builder/HandlerContext.h"

#include <functional>

namespace tw {

enum class SaveOutcome {
    Saved,
    /// A required box was empty: the user was told and the focus is in that box.
    StoppedAtEmptyField,
    /// A failure was reported under 32759; nothing was written unless it came after the commit.
    Failed,
    /// The new handler's number had meanwhile been saved for another procedure: nothing was
    /// written, the user was told and offered the next free number, and the window stays open.
    NumberTaken,
};

inline const QString kRequiredFieldsMessage =
    QStringLiteral("You have not selected all required area's to generate a new Error code.");

/// Stores the record as the one row of its (project, number) pair, inserting or updating it in
/// one write transaction, and puts the handler text with the chosen exit statement on the
/// clipboard. A new handler (its number given by StartNewHandler in this window) whose pair another
/// procedure's row holds stores nothing: the user is asked whether to take the project's next free
/// number, which then fills the window and the clipboard as StartNewHandler would, keeping the
/// user's other edits; No leaves the window as it was. betweenLookUpAndWrite runs inside the
/// transaction after the look-up, so that a test can hold a save there.
SaveOutcome SaveCopyHandler(HandlerContext& ctx, const std::function<void()>& betweenLookUpAndWrite = {});

} // namespace tw
