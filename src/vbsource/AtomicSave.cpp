#include "vbsource/AtomicSave.h"

#include "platform/Failure.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tw::vbsource {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

/// Removes the temporary file unless the rename took it.
class TemporaryName {
public:
    explicit TemporaryName(QByteArray name) : m_name(std::move(name)) {}
    ~TemporaryName() {
        if (!m_kept) {
            ::unlink(m_name.constData());
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    const char* get() const { return m_name.constData(); }
    void keep() { m_kept = true; }

private:
    QByteArray m_name;
    bool m_kept = false;
};

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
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

[[noreturn]] void fail(const QString& path, int err) {
    throw Failure(QStringLiteral("Could not save '%1': %2.").arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

} // namespace

PendingFile::PendingFile(const QString& path, const QByteArray& bytes) : m_path(path) {
    // Through a link the file it points at is saved, and the link stays a link.
    const QFileInfo given(path);
    const QFileInfo info(given.exists() ? given.canonicalFilePath() : given.absoluteFilePath());
    m_target = QFile::encodeName(info.absoluteFilePath());
    m_dir = QFile::encodeName(info.absolutePath());
    QByteArray pattern = m_dir + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    Descriptor fd(::mkstemp(pattern.data()));
    if (fd.get() < 0) {
        fail(path, errno);
    }
    TemporaryName temporary(pattern);

    struct stat old {};
    mode_t mode = 0;
    if (::stat(m_target.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            fail(path, EISDIR);
        }
        mode = old.st_mode & 07777;
    } else {
        // What open(2) would give a new file: 0666 less the umask, which can only be read by setting it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (!writeAll(fd.get(), bytes) || ::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0) {
        fail(path, errno);
    }
    if (!fd.close()) {
        fail(path, errno);
    }
    temporary.keep();
    m_temporary = pattern;
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_temporary(std::exchange(other.m_temporary, QByteArray())),
      m_target(std::move(other.m_target)), m_dir(std::move(other.m_dir)) {}

PendingFile::~PendingFile() {
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
    }
}

void PendingFile::commit() {
    if (m_temporary.isEmpty()) {
        return;
    }
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        fail(m_path, errno);
    }
    m_temporary.clear();
    const Descriptor dirFd(::open(m_dir.constData(), O_RDONLY | O_DIRECTORY));
    if (dirFd.get() >= 0) {
        ::fsync(dirFd.get());
    }
}

void saveFileAtomically(const QString& path, const QByteArray& bytes) {
    PendingFile(path, bytes).commit();
}

} // namespace tw::vbsource
