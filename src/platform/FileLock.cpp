#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tw::engine::detail {

FileLock::~FileLock() {
    release();
}

FileLock::FileLock(FileLock&& other) noexcept : m_fd(other.m_fd), m_error(std::move(other.m_error)) {
    other.m_fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_error = std::move(other.m_error);
        other.m_fd = -1;
    }
    return *this;
}

void FileLock::release() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd); // closing the only descriptor drops the lock
        m_fd = -1;
    }
}

FileLock::Outcome FileLock::tryLock(const QString& path, Mode mode) {
    release();
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC: a started child must not inherit, and so keep, our lock.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // On read-only media an existing lock file can still be locked through a read-only descriptor.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::CannotOpen;
    }
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc = 0;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return Outcome::HeldElsewhere;
        }
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return Outcome::CannotOpen;
    }
    m_fd = fd;
    return Outcome::Locked;
}

FileLock::Outcome FileLock::lock(const QString& path, Mode mode, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const Outcome outcome = tryLock(path, mode);
        if (outcome != Outcome::HeldElsewhere || std::chrono::steady_clock::now() >= deadline) {
            return outcome;
        }
        // An exclusive holder is a repair or compact, which ends on its own; poll like a busy handler.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace tw::engine::detail
