/*
 * Creates a new file, fills it and renames it over its target, while m_path and m_fd record what
 * is still to be cleaned up. The calls run from named() or unique() through write(), keepOwner()
 * and setMode() to flush() and then renameTo(); the middle ones need the descriptor, which flush()
 * closes. The destructor closes and removes whatever is left.
 */
#include "platform/AtomicReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace tw {

ReplacementFile ReplacementFile::named(QByteArray path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return ReplacementFile(fd < 0 ? QByteArray() : std::move(path), fd);
}

ReplacementFile ReplacementFile::unique(QByteArray pattern) {
    // mkstemp writes the name it chose into pattern, which from then on is the file's path.
    const int fd = ::mkstemp(pattern.data());
    return ReplacementFile(fd < 0 ? QByteArray() : std::move(pattern), fd);
}

ReplacementFile::ReplacementFile(QByteArray path, int fd) : m_path(std::move(path)), m_fd(fd) {}

// The source is left with no path and descriptor -1, so its destructor removes nothing.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_path(std::exchange(other.m_path, QByteArray())), m_fd(std::exchange(other.m_fd, -1)) {}

ReplacementFile::~ReplacementFile() {
    // The caller's errno outlives the clean-up.
    const int err = errno;
    closeFd();
    if (!m_path.isEmpty()) {
        ::unlink(m_path.constData());
    }
    errno = err;
}

void ReplacementFile::closeFd() {
    if (m_fd >= 0) {
        ::close(std::exchange(m_fd, -1));
    }
}

bool ReplacementFile::write(const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool ReplacementFile::keepOwner(const struct stat& was) {
    struct stat now {};
    if (::fstat(m_fd, &now) != 0) {
        return false;
    }
    // A change of owner can clear the set-user-ID and set-group-ID bits, so setMode() belongs
    // after this step.
    return (now.st_uid == was.st_uid && now.st_gid == was.st_gid) || ::fchown(m_fd, was.st_uid, was.st_gid) == 0;
}

bool ReplacementFile::setMode(mode_t mode) {
    return ::fchmod(m_fd, mode) == 0;
}

bool ReplacementFile::flush() {
    if (::fsync(m_fd) != 0) {
        return false;
    }
    // The descriptor is given up before close() reports, so the destructor does not close the same
    // number again after a failure.
    return ::close(std::exchange(m_fd, -1)) == 0;
}

bool ReplacementFile::renameTo(const QByteArray& target) {
    if (::rename(m_path.constData(), target.constData()) != 0) {
        return false;
    }
    // The old name no longer exists; without this the destructor would try to unlink it.
    m_path.clear();
    return true;
}

mode_t defaultFileMode() {
    // The umask can only be read by setting it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644.
    return 0666 & ~mask;
}

} // namespace tw
