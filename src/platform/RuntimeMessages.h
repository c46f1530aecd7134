#pragma once

#include <QString>

namespace tw {

inline const QString kApplicationDefinedError = QStringLiteral("Application-defined or object-defined error");

/// The language run time's message text for an error code; "Application-defined or
/// object-defined error" for every code that has no message of its own. Never fails.
QString runtimeErrorText(long code);

} // namespace tw
