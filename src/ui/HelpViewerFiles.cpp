/*
 * Maps the links of a help text to files within one directory, and reads files under a size limit.
 * The two steps are separate: fileInside only resolves a path, and readRegularFile opens whatever
 * path it is given without asking where it lies. Failures come back as values, an empty optional
 * or a reason text.
 */
#include "ui/HelpViewerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

// Owns an open descriptor, so that each early return closes it. Copying is barred because two
// owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

FileRead refused(const QString& reason) {
    return FileRead{std::nullopt, reason};
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

FileRead readRegularFile(const QString& path, qint64 maxBytes) {
    // Non-blocking, so that opening a pipe with no writer returns at once and fstat can refuse it.
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return refused(systemReason(errno));
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the answer holds for the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0) {
        return refused(systemReason(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return refused(QStringLiteral("it is not a regular file"));
    }
    if (info.st_size > maxBytes) {
        return refused(QStringLiteral("the file is too large"));
    }
    // The file may grow while it is read: one byte beyond the limit is enough to tell.
    QByteArray bytes(static_cast<qsizetype>(maxBytes) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    // A read may deliver less than asked for, so it repeats until end of file or a full buffer; a
    // call interrupted by a signal is simply tried again.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return refused(systemReason(errno));
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    // With a limit of 10 the buffer holds 11 bytes: 10 read is accepted, 11 means the file is
    // larger.
    if (got > maxBytes) {
        return refused(QStringLiteral("the file is too large"));
    }
    bytes.truncate(got);
    return FileRead{bytes, QString()};
}

bool isLocalFileUrl(const QUrl& url) {
    return url.scheme().isEmpty() || url.isLocalFile();
}

std::optional<QString> fileInside(const QString& dir, const QUrl& url) {
    if (!isLocalFileUrl(url) || !url.host().isEmpty()) {
        return std::nullopt;
    }
    // The path excludes the fragment: "other.hlp#top" gives "other.hlp", while "#top" gives an
    // empty name and no file.
    const QString named = url.scheme().isEmpty() ? url.path() : url.toLocalFile();
    if (named.isEmpty()) {
        return std::nullopt;
    }
    // Canonical paths have links and ".." resolved and are empty for a missing file, so "../x" is
    // compared by where it really leads.
    const QString root = QFileInfo(dir).canonicalFilePath();
    const QString target = QFileInfo(QDir(dir).absoluteFilePath(named)).canonicalFilePath();
    // The added slash keeps "/help2/a" from passing as inside "/help".
    if (root.isEmpty() || target.isEmpty() || !target.startsWith(root + QLatin1Char('/'))) {
        return std::nullopt;
    }
    return target;
}

} // namespace tw
