#pragma once

#include "platform/MessageBoxes.h"

#include <QString>

namespace tw {

inline const QString kAddInsSection = QStringLiteral("Add-Ins32");
inline const QString kProgId = QStringLiteral("Trapwise.ErrLogEvents");
inline const QString kVbIniFile = QStringLiteral("VB.INI");

/// The start-up procedure: enters the add-in in VB.INI with the value "0" when the entry is
/// missing, and leaves an existing entry as it is. Failures are reported under 32760 and each
/// step after one still runs.
void Main(MessageBoxes& boxes);

} // namespace tw
