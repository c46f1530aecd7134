/*
 * Wraps the system calls for renaming, deleting and flushing, turning a failed rename or delete
 * into a Failure that names the paths.
 */
#include "platform/Files.h"

#include "platform/Failure.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace tw {

namespace {

QString reason(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

void renameNoReplace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    // The kernel checks for the target and renames in one step, so a file created in between
    // cannot be overwritten.
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // Saved first, since building the message may change errno.
    const int err = errno;
    if (err == EEXIST) {
        throw Failure(
            QStringLiteral("Could not rename '%1' to '%2': a file of that name exists already.").arg(from, to));
    }
    throw Failure(QStringLiteral("Could not rename '%1' to '%2': %3.").arg(from, to, reason(err)));
}

void deleteFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        throw Failure(QStringLiteral("Could not delete '%1': %2.").arg(path, reason(err)));
    }
}

void syncDirectory(const QString& path) {
    // Best effort: a directory that cannot be opened is skipped without a Failure.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ::fsync(fd);
    ::close(fd);
}

} // namespace tw
