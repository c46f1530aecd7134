#pragma once

#include "builder/HandlerContext.h"

namespace tw {

enum class SaveOutcome {
    Saved,
    /// A required box was empty: the user was told and the focus is in that box.
    StoppedAtEmptyField,
    /// A failure was reported under 32759; nothing was written unless it came after the commit.
    Failed,
};

inline const QString kRequiredFieldsMessage =
    QStringLiteral("You have not selected all required area's to generate a new Error code.");

/// Stores the record as the one row of its (project, number) pair, inserting or updating it in
/// one write transaction, and puts the handler text with the chosen exit statement on the
/// clipboard.
SaveOutcome SaveCopyHandler(HandlerContext& ctx);

} // namespace tw
