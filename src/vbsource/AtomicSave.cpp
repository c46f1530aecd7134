/*
 * Saves a file by writing the new bytes to a temporary in the same directory and renaming it over
 * the target. The PendingFile constructor does all that can be done without changing the old file;
 * commit does the rename.
 */
#include "vbsource/AtomicSave.h"

#include "platform/Failure.h"
#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tw::vbsource {

namespace {

[[noreturn]] void fail(const QString& path, int err) {
    throw Failure(QStringLiteral("Could not save '%1': %2.").arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

/// Through a link the file it points at is saved, and the link stays a link.
QByteArray targetOf(const QString& path) {
    const QFileInfo given(path);
    // canonicalFilePath is empty for a file that does not exist, so a new file goes by its
    // absolute path.
    return QFile::encodeName(
        QFileInfo(given.exists() ? given.canonicalFilePath() : given.absoluteFilePath()).absoluteFilePath());
}

// For notes.bas in /src this is /src/.notes.bas.XXXXXX; it shares the target's directory because a
// rename cannot cross file systems.
QByteArray temporaryPattern(const QString& dir, const QByteArray& target) {
    return QFile::encodeName(dir) + "/." + QFile::encodeName(QFileInfo(QFile::decodeName(target)).fileName()) +
           ".XXXXXX";
}

} // namespace

// Members are initialised in the order of their declaration, and the later ones need the earlier:
// the directory comes from the target, the temporary from both.
PendingFile::PendingFile(const QString& path, const QByteArray& bytes)
    : m_path(path), m_target(targetOf(path)), m_dir(QFileInfo(QFile::decodeName(m_target)).absolutePath()),
      m_temporary(ReplacementFile::unique(temporaryPattern(m_dir, m_target))) {
    if (!m_temporary.pending()) {
        fail(path, errno);
    }
    struct stat old {};
    mode_t mode = 0;
    if (::stat(m_target.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            fail(path, EISDIR);
        }
        mode = old.st_mode & 07777;
    } else {
        mode = defaultFileMode();
    }
    if (!m_temporary.write(bytes) || !m_temporary.setMode(mode) || !m_temporary.flush()) {
        fail(path, errno);
    }
}

void PendingFile::commit() {
    if (!m_temporary.pending()) {
        return;
    }
    if (!m_temporary.renameTo(m_target)) {
        fail(m_path, errno);
    }
    // The new name is an entry of the directory, which has to be synced for the rename itself to
    // outlast a crash.
    syncDirectory(m_dir);
}

void saveFileAtomically(const QString& path, const QByteArray& bytes) {
    PendingFile(path, bytes).commit();
}

} // namespace tw::vbsource
