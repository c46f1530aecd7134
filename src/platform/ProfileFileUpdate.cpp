#include "platform/ProfileFileUpdate.h"

#include "platform/AtomicReplace.h"
#include "platform/FileLock.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

using engine::detail::FileLock;

// Long enough for a queue of writers on a slow disk, short enough that a hung holder is noticed.
constexpr int kLockTimeoutMs = 10000;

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

bool readAll(int fd, QByteArray& bytes) {
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.append(chunk, n);
    }
}

struct Contents {
    QByteArray bytes;
    std::optional<struct stat> status; // nullopt for a missing file
};

/// nullopt when the file exists but cannot be read. O_NONBLOCK: a FIFO in its place must not
/// hang the reader; it is refused like every other file that is not a regular one.
std::optional<Contents> readContents(const QByteArray& path) {
    const Descriptor fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENOENT ? std::optional<Contents>(Contents{}) : std::nullopt;
    }
    Contents c;
    c.status.emplace();
    if (::fstat(fd.get(), &*c.status) != 0 || !S_ISREG(c.status->st_mode) || !readAll(fd.get(), c.bytes)) {
        return std::nullopt;
    }
    return c;
}

/// The file an update replaces: a link is followed, so the link itself stays.
QString targetOf(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) {
        return info.canonicalFilePath();
    }
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return dir.isEmpty() ? info.absoluteFilePath() : dir + QLatin1Char('/') + info.fileName();
}

bool mayWrite(const QByteArray& path, const struct stat& status) {
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) {
        return false;
    }
    // Root passes every permission check; a file that no one may write is read-only to root too.
    return ::geteuid() != 0 || (status.st_mode & 0222) != 0;
}

QString temporaryPrefix(const QString& fileName) {
    return QLatin1Char('.') + fileName + QLatin1Char('.');
}

const QLatin1String kTemporarySuffix(".tmp");

bool isRunning(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

/// Temporary files of writers that died before their rename. Called under the lock, so none of
/// them is being written by a writer that locks; one whose writer still runs is left alone.
void removeStaleTemporaries(const QString& dir, const QString& fileName) {
    const QString prefix = temporaryPrefix(fileName);
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(kTemporarySuffix)) {
            continue;
        }
        const QString digits = name.mid(prefix.size(), name.size() - prefix.size() - kTemporarySuffix.size());
        bool ok = false;
        const int pid = digits.toInt(&ok);
        if (!ok || pid <= 0 || digits != QString::number(pid)) {
            continue;
        }
        if (pid == ::getpid() || !isRunning(pid)) {
            ::unlink(QFile::encodeName(dir + QLatin1Char('/') + name).constData());
        }
    }
}

} // namespace

std::optional<QByteArray> readProfileFile(const QString& path) {
    auto contents = readContents(QFile::encodeName(path));
    if (!contents) {
        return std::nullopt;
    }
    return std::move(contents->bytes);
}

bool updateProfileFile(const QString& path, const ProfileEdit& edit, const UpdateFault& fault) {
    const auto failsAt = [&](UpdateStep step) { return fault && fault(step); };
    const QString target = targetOf(path);
    FileLock lock;
    if (failsAt(UpdateStep::Lock) || lock.lock(target + QStringLiteral(".lock"), FileLock::Mode::Exclusive,
                                               kLockTimeoutMs) != FileLock::Outcome::Locked) {
        return false;
    }
    const QByteArray targetName = QFile::encodeName(target);
    const auto old = readContents(targetName);
    if (!old || (old->status && !mayWrite(targetName, *old->status))) {
        return false; // a file we may not read or write is never replaced
    }
    const auto replacement = edit(old->bytes);
    if (!replacement) {
        return false;
    }
    if (old->status && *replacement == old->bytes) {
        return true;
    }

    const QFileInfo info(target);
    const QString dir = info.absolutePath();
    removeStaleTemporaries(dir, info.fileName());
    ReplacementFile temporary = ReplacementFile::named(QFile::encodeName(
        dir + QLatin1Char('/') + temporaryPrefix(info.fileName()) + QString::number(::getpid()) + kTemporarySuffix));
    if (failsAt(UpdateStep::CreateTemporary) || !temporary.pending()) {
        return false;
    }
    if (failsAt(UpdateStep::Write) || !temporary.write(*replacement)) {
        return false;
    }
    if (old->status) {
        const struct stat& was = *old->status;
        if (failsAt(UpdateStep::KeepOwner) || !temporary.keepOwner(was)) {
            return false; // the file must not change hands
        }
        // After the owner: a change of owner clears the set-id bits.
        if (failsAt(UpdateStep::KeepMode) || !temporary.setMode(was.st_mode & 07777)) {
            return false;
        }
    }
    if (failsAt(UpdateStep::Flush) || !temporary.flush()) {
        return false;
    }
    if (failsAt(UpdateStep::Rename) || !temporary.renameTo(targetName)) {
        return false;
    }
    syncDirectory(dir);
    return true;
}

} // namespace tw
