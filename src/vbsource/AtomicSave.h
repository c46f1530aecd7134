#pragma once

#include <QByteArray>
#include <QString>

namespace tw::vbsource {

/// Replaces the file's contents: writes a file beside it, syncs it, gives it the old file's mode
/// (a new file gets the default mode) and renames it over the old one, so the file holds either
/// the old or the new bytes. Fails with a Failure naming the file; the old file is then untouched.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace tw::vbsource
