#pragma once

#include <QString>

namespace tw {

inline const QString kVBErrorCodeField = QStringLiteral("VBErrorCode");
inline const QString kVBErrorTextField = QStringLiteral("VBErrorText");

} // namespace tw
