#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw::profile {

// The text of a profile file, read and edited as bytes so that lines of other programs stay as
// they are. Blanks are ASCII white space (space, tab, vertical tab, form feed, CR); section
// names, key names and values are taken without leading and trailing blanks, and names match
// without regard to case. Lines end at LF; a UTF-8 byte order mark at the start of the file is
// not part of its first line.

/// name without its leading and trailing blanks.
QString trimBlanks(const QString& name);

/// The value of key in the first section of that name, or nullopt when the section or the key
/// is missing (or the key is empty).
std::optional<QString> findValue(const QByteArray& file, const QString& section, const QString& key);

/// The names of the sections, in file order, each once (first spelling kept).
QStringList sectionNames(const QByteArray& file);

/// The keys of the first section of that name, in file order, each once (first spelling kept).
QStringList sectionKeys(const QByteArray& file, const QString& section);

/// Whether a write of these names and this value would read back as written: no line break,
/// names not empty, a section without ']', a key without '=' that does not begin with '[' or
/// ';', and nothing that UTF-8 cannot carry.
bool acceptable(const QString& section, const QString& key, const QString& value);

/// file with key set to value (without its blanks), adding the section and the key as needed;
/// every other line keeps its bytes. nullopt when the names or the value are not acceptable.
std::optional<QByteArray> withValue(const QByteArray& file, const QString& section, const QString& key,
                                    const QString& value);

} // namespace tw::profile
