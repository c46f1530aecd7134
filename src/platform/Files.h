#pragma once

#include <QString>

namespace tw {

/// Renames a file, never replacing an existing one. Fails with a Failure naming the files.
void renameNoReplace(const QString& from, const QString& to);
/// Deletes a file. Fails with a Failure naming it.
void deleteFile(const QString& path);
/// Flushes a directory's entries to disk, so renames in it survive a crash.
void syncDirectory(const QString& path);

} // namespace tw
