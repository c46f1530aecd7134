#pragma once

#include <QString>

namespace tw::reg {

/// Whether text matches pattern, letter case ignored: "*" stands for any run of characters, "?"
/// for one; every other character stands for itself.
bool matchesWildcard(const QString& pattern, const QString& text);

} // namespace tw::reg
