#pragma once

#include "builder/HandlerContext.h"

namespace tw {

inline const QString kNeedProjectMessage = QStringLiteral("You need a Project name to indentify a file to delete.");
inline const QString kNeedNumberMessage =
    QStringLiteral("You need a projects error number to indentify a file to delete.");
inline const QString kConfirmDeleteMessage = QStringLiteral("Are you sure you want to delete the displayed record?");

/// Deletes the stored row of the record's (Project, CustErrNum) after confirmation, refreshes the
/// record list and resets the window, keeping the project. Failures are reported under 32766.
void DeleteErrorRecord(HandlerContext& ctx);

} // namespace tw
