#pragma once

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

namespace tw {

/// New contents for a file, written beside it and renamed over it, so that readers see the old or
/// the new bytes. Removed again unless the rename took it. Each step returns false with errno set.
class ReplacementFile {
public:
    /// Creates the file of exactly this name, never through a link nor over another file.
    static ReplacementFile named(QByteArray path);
    /// Creates a file no other has, pattern's trailing XXXXXX made unique.
    static ReplacementFile unique(QByteArray pattern);

    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    /// False when the file could not be made (errno tells why), or once it was renamed or moved from.
    bool pending() const { return !m_path.isEmpty(); }
    int fd() const { return m_fd; }
    const QByteArray& path() const { return m_path; }

    bool write(const QByteArray& bytes);
    /// Gives it the owner and group of was, when they differ.
    bool keepOwner(const struct stat& was);
    bool setMode(mode_t mode);
    /// Syncs and closes it.
    bool flush();
    bool renameTo(const QByteArray& target);

private:
    ReplacementFile(QByteArray path, int fd);
    void closeFd();

    QByteArray m_path; // empty once nothing is left to remove
    int m_fd = -1;
};

/// The mode open(2) gives a new file: 0666 less the umask.
mode_t defaultFileMode();

} // namespace tw
