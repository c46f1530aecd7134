#pragma once

#include <QString>

namespace tw {

/// The store's login, kept in the profile file "Trapwise.ini" of the Windows directory, section
/// "Workgroup". SQLite checks no accounts, so the values only travel to the engine's settings.
struct WorkgroupSettings {
    QString WorkgroupUser;
    QString WorkgroupPassword;
};

inline const QString kSettingsFile = QStringLiteral("Trapwise.ini");

WorkgroupSettings readWorkgroupSettings();

} // namespace tw
