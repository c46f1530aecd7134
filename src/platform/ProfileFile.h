#pragma once

#include <QString>
#include <QStringList>

namespace tw {

/// The directory in which a bare profile file name is looked for: $WINDIR when set, otherwise
/// $XDG_CONFIG_HOME/trapwise-host (default ~/.config/trapwise-host). Created when missing.
QString windowsDirectory();

/// Reads a key of a profile (INI) file. Section and key match without regard to case, and names
/// and the value are taken without their leading and trailing blanks. A missing file, section or
/// key gives the default. The value is copied into buffer as the Windows routine does: at most
/// size - 1 characters (and no more than the buffer holds), followed by a code-0 character when
/// there is room. Returns the number of characters copied, not counting code 0.
int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue, QString& buffer,
                            int size, const QString& fileName);

/// Writes a key of a profile file, creating the file, the section and the key as needed; every
/// other line stays byte for byte, and a value is written without its leading and trailing blanks
/// (reading drops them), so writing the same key twice leaves what writing it once did. The file
/// is replaced atomically under its lock, keeping its owner and mode. Returns false (and changes
/// nothing) when the file cannot be read, is read-only or cannot be replaced, a name or the value
/// holds a line break, or a name would not read back as itself.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName);

/// The keys of a section, in file order, each once (first spelling kept). Empty when the file or
/// the section is missing.
QStringList profileSectionKeys(const QString& section, const QString& fileName);

/// The path a profile file name stands for: a name without '/' lies in windowsDirectory().
QString profileFilePath(const QString& fileName);

} // namespace tw
