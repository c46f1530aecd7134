#pragma once

#include "platform/MessageBoxes.h"

#include <QString>

namespace tw {

inline const QString kAddInsSection = QStringLiteral("Add-Ins32");
inline const QString kProgId = QStringLiteral("Trapwise.ErrLogEvents");
inline const QString kVbIniFile = QStringLiteral("VB.INI");

/// What the start-up procedure found or did with the add-in's entry in VB.INI.
enum class AddInEntry {
    Entered,      // it was missing and is now there, unticked
    AlreadyThere, // it was there and is left as it was
    NotEntered    // a failure was reported
};

/// The start-up procedure: enters the add-in in VB.INI with the value "0" when the entry is
/// missing, and leaves an existing entry as it is. Failures are reported under 32760 and each
/// step after one still runs.
AddInEntry Main(MessageBoxes& boxes);

} // namespace tw
