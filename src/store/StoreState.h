#pragma once

#include "platform/Engine.h"

#include <QString>

namespace tw {

inline const QString kStoreFileName = QStringLiteral("Tallowin.mdb");
inline const QString kWorkgroupFileName = QStringLiteral("Tallowin.dll");
inline const QString kCustomErrorsTable = QStringLiteral("Custom Error Numbers");
inline const QString kVBErrorsTable = QStringLiteral("VB Error Codes");

/// Where the store lies and the engine that reaches it; lives as long as the process.
struct StoreState {
    QString SystemDbPath;
    /// The store file's path, or the server's address as the user gave it (never shown).
    QString DatabasePath;
    /// The store as the user may be shown it: the path, or the address without its password.
    QString DatabaseShown;
    engine::DBEngine DBEngine;
};

} // namespace tw
