#pragma once

#include <QString>

namespace tw {

/// The text under full Unicode case folding: two project names fold to the same text exactly when
/// the program takes them as one ("Straße" and "STRASSE" included).
QString fullyCaseFolded(const QString& text);

} // namespace tw
