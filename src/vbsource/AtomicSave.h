#pragma once

#include "platform/AtomicReplace.h"

#include <QByteArray>
#include <QString>

namespace tw::vbsource {

/// A file's new contents written and synced beside it, with the old file's mode, not yet in its
/// place; so several files can be made ready before any of them changes. Dropped without
/// commit(), it removes what it wrote and the old file stays as it was.
class PendingFile {
public:
    /// Fails with a Failure naming the file when the new contents cannot be written beside it.
    PendingFile(const QString& path, const QByteArray& bytes);
    ~PendingFile() = default;
    PendingFile(PendingFile&& other) noexcept = default;
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    /// Renames the new contents over the file. Fails with a Failure naming the file, which then
    /// keeps its old bytes.
    void commit();

private:
    QString m_path;
    QByteArray m_target;
    QString m_dir;
    ReplacementFile m_temporary;
};

/// Replaces the file's contents: writes a file beside it, syncs it, gives it the old file's mode
/// (a new file gets the default mode) and renames it over the old one, so the file holds either
/// the old or the new bytes. Fails with a Failure naming the file; the old file is then untouched.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace tw::vbsource
