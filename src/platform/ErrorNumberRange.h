#pragma once

#include <QString>

#include <cstdint>

namespace tw {

/// The custom error numbers: 16-bit signed whole numbers, handed out per project downward from the
/// first. The schemas' checks, the engine's messages, the numbering and the window all use these.
inline constexpr std::int64_t kFirstNumber = 32767;
inline constexpr std::int64_t kLowestNumber = -32768;

/// The check of a column against the range, in SQL both engines read: "BETWEEN -32768 AND 32767".
inline QString errorNumberRangeSql() {
    return QStringLiteral("BETWEEN %1 AND %2").arg(kLowestNumber).arg(kFirstNumber);
}

/// A statement of either schema with its marker "@ErrorNumbers@" replaced by the check of the range.
inline QString withErrorNumberRange(const char* statement) {
    return QString::fromUtf8(statement).replace(QStringLiteral("@ErrorNumbers@"), errorNumberRangeSql());
}

} // namespace tw
