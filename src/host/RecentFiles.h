#pragma once

#include <QString>
#include <QStringList>

namespace tw::host {

/// The files opened last, newest first, kept in the host's own profile file in the Windows
/// directory ("VBHOST.INI", section "Recent Files").
class RecentFiles {
public:
    static constexpr int kMax = 4;
    /// The list as stored; an unreadable file gives an empty list.
    static QStringList read();
    /// Puts the file at the top and stores the list; false when it could not be stored.
    static bool add(const QString& path);
};

} // namespace tw::host
