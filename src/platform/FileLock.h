#pragma once

#include <QString>

namespace tw::engine::detail {

/// An advisory flock on a file of its own, held for the lifetime of the object. flock locks
/// belong to the open file description, so two FileLocks in one process conflict as two
/// processes would.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Outcome { Locked, HeldElsewhere, CannotOpen };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// Opens (creating it if missing) the file at path and takes the lock without waiting.
    /// On CannotOpen, errorText() says why.
    Outcome tryLock(const QString& path, Mode mode);
    /// As tryLock, but retries a lock held elsewhere for up to timeoutMs.
    Outcome lock(const QString& path, Mode mode, int timeoutMs);

    bool isLocked() const { return m_fd >= 0; }
    QString errorText() const { return m_error; }
    void release() noexcept;

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace tw::engine::detail
