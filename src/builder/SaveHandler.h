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
    /// The new handler's number had meanwhile been saved for another procedure and the user said
    /// No (or none was left): nothing was written and the window stays open as it was.
    NumberTaken,
    /// The new handler's number had meanwhile been saved for another procedure and the user said
    /// Yes: it was saved under the project's next free number, which the window now shows.
    SavedUnderNextNumber,
};

inline const QString kRequiredFieldsMessage =
    QStringLiteral("You have not selected all required area's to generate a new Error code.");

/// Stores the record as the one row of its (project, number) pair, inserting or updating it in
/// one write transaction, and puts the handler text with the chosen exit statement on the
/// clipboard. A new handler (its number given by StartNewHandler in this window) whose pair another
/// procedure's row holds is not stored under it: the user is asked, with no lock held, whether to
/// save it under the project's next free number instead; Yes saves at once under the project's lock
/// with the number then free, and the window and the clipboard show what was saved; No leaves the
/// window as it was. betweenLookUpAndWrite runs inside the
/// transaction after the look-up, so that a test can hold a save there.
SaveOutcome SaveCopyHandler(HandlerContext& ctx, const std::function<void()>& betweenLookUpAndWrite = {});

} // namespace tw
