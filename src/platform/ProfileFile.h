#pragma once

#include <QString>

namespace tw {

/// The directory in which a bare profile file name is looked for: $WINDIR when set, otherwise
/// $XDG_CONFIG_HOME/trapwise-host (default ~/.config/trapwise-host). Created when missing.
QString windowsDirectory();

/// Reads a key of a profile (INI) file. Section and key match without regard to case. A missing
/// file, section or key gives the default. The value is copied into buffer as the Windows routine
/// does: at most size - 1 characters (and no more than the buffer holds), followed by a code-0
/// character when there is room. Returns the number of characters copied, not counting code 0.
int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue, QString& buffer,
                            int size, const QString& fileName);

/// Writes a key of a profile file, creating the file, the section and the key as needed; every
/// other line stays byte for byte. The file is replaced atomically. Returns false (and changes
/// nothing) when the file cannot be written or a name or the value holds a line break.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName);

} // namespace tw
