#include "platform/ProfileFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace tw {

namespace {

struct Line {
    QByteArray text; // without its line end
    QByteArray eol;  // "\n", "\r\n" or empty for a last line without one
};

enum class LineKind { Other, Section, Key };

struct Parsed {
    LineKind kind = LineKind::Other;
    QString name;
    QString value;
};

Parsed parseLine(const QByteArray& raw) {
    const QString t = QString::fromUtf8(raw).trimmed();
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        return {LineKind::Section, (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed(), {}};
    }
    if (t.startsWith(QLatin1Char(';'))) {
        return {};
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return {};
    }
    return {LineKind::Key, t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::vector<Line> splitLines(const QByteArray& bytes) {
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        if (nl < 0) {
            lines.push_back({bytes.mid(start), {}});
            break;
        }
        const bool crlf = nl > start && bytes[nl - 1] == '\r';
        const qsizetype end = crlf ? nl - 1 : nl;
        lines.push_back({bytes.mid(start, end - start), crlf ? QByteArray("\r\n") : QByteArray("\n")});
        start = nl + 1;
    }
    return lines;
}

QByteArray joinLines(const std::vector<Line>& lines) {
    QByteArray out;
    for (const auto& l : lines) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

/// The file's contents; nullopt when it exists but cannot be read. A missing file is empty.
std::optional<QByteArray> readFile(const QString& path, bool& exists) {
    QFile f(path);
    exists = f.exists();
    if (!exists) {
        return QByteArray();
    }
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return f.readAll();
}

/// Index of the header of the first section of that name, or -1.
qsizetype findSection(const std::vector<Line>& lines, const QString& section) {
    for (qsizetype i = 0; i < static_cast<qsizetype>(lines.size()); ++i) {
        const Parsed p = parseLine(lines[i].text);
        if (p.kind == LineKind::Section && sameName(p.name, section)) {
            return i;
        }
    }
    return -1;
}

/// One past the last line of the section whose header is at header.
qsizetype sectionEnd(const std::vector<Line>& lines, qsizetype header) {
    qsizetype i = header + 1;
    while (i < static_cast<qsizetype>(lines.size()) && parseLine(lines[i].text).kind != LineKind::Section) {
        ++i;
    }
    return i;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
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

mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

/// Replaces path by bytes: a temporary file beside it, synced, then renamed over it, so a reader
/// sees either the old or the new contents and never a part.
bool replaceFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    QByteArray tmpl = dir + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    FileDescriptor fd(::mkstemp(tmpl.data()));
    if (fd.get() < 0) {
        return false;
    }
    struct stat old {};
    const mode_t mode =
        ::stat(QFile::encodeName(path).constData(), &old) == 0 ? (old.st_mode & 07777) : defaultFileMode();
    const bool ok = writeAll(fd.get(), bytes) && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0 &&
                    fd.close() && ::rename(tmpl.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        ::unlink(tmpl.constData());
        return false;
    }
    FileDescriptor dirFd(::open(dir.constData(), O_RDONLY | O_DIRECTORY));
    if (dirFd.get() >= 0) {
        ::fsync(dirFd.get());
    }
    return true;
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

/// Names that would not read back as the same section and key are refused.
bool acceptableNames(const QString& section, const QString& key) {
    const QString k = key.trimmed();
    return !section.trimmed().isEmpty() && !section.contains(QLatin1Char(']')) && !k.isEmpty() &&
           !k.contains(QLatin1Char('=')) && !k.startsWith(QLatin1Char('[')) && !k.startsWith(QLatin1Char(';'));
}

} // namespace

QString windowsDirectory() {
    QString dir = qEnvironmentVariable("WINDIR");
    if (dir.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
            base = QDir::homePath() + QStringLiteral("/.config");
        }
        dir = base + QStringLiteral("/trapwise-host");
    }
    dir = QDir::cleanPath(dir);
    QDir().mkpath(dir);
    return dir;
}

QString profileFilePath(const QString& fileName) {
    if (fileName.contains(QLatin1Char('/'))) {
        return fileName;
    }
    return windowsDirectory() + QLatin1Char('/') + fileName;
}

int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue, QString& buffer,
                            int size, const QString& fileName) {
    QString value = defaultValue;
    bool exists = false;
    if (const auto bytes = readFile(profileFilePath(fileName), exists); bytes && !key.isEmpty()) {
        const auto lines = splitLines(*bytes);
        const qsizetype header = findSection(lines, section);
        if (header >= 0) {
            const qsizetype end = sectionEnd(lines, header);
            for (qsizetype i = header + 1; i < end; ++i) {
                const Parsed p = parseLine(lines[i].text);
                if (p.kind == LineKind::Key && sameName(p.name, key)) {
                    value = p.value;
                    break;
                }
            }
        }
    }
    if (size <= 0) {
        return 0;
    }
    // Never past the buffer, whatever size claims.
    const qsizetype n = std::min({value.size(), static_cast<qsizetype>(size) - 1, buffer.size()});
    for (qsizetype i = 0; i < n; ++i) {
        buffer[i] = value[i];
    }
    if (n < buffer.size()) {
        buffer[n] = QChar(0);
    }
    return static_cast<int>(n);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName) {
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) || !acceptableNames(section, key)) {
        return false;
    }
    const QString path = profileFilePath(fileName);
    bool exists = false;
    const auto bytes = readFile(path, exists);
    if (!bytes) {
        return false; // a file we cannot read is never replaced
    }
    auto lines = splitLines(*bytes);
    const auto lineEnd = [&]() -> QByteArray {
        for (const auto& l : lines) {
            if (!l.eol.isEmpty()) {
                return l.eol;
            }
        }
        return "\n";
    }();
    const QByteArray keyLine = key.toUtf8() + '=' + value.toUtf8();

    qsizetype header = findSection(lines, section);
    if (header < 0) {
        if (!lines.empty()) {
            if (lines.back().eol.isEmpty()) {
                lines.back().eol = lineEnd;
            }
            if (!lines.back().text.trimmed().isEmpty()) {
                lines.push_back({{}, lineEnd});
            }
        }
        lines.push_back({'[' + section.toUtf8() + ']', lineEnd});
        lines.push_back({keyLine, lineEnd});
    } else {
        const qsizetype end = sectionEnd(lines, header);
        bool changed = false;
        for (qsizetype i = header + 1; i < end && !changed; ++i) {
            const Parsed p = parseLine(lines[i].text);
            if (p.kind == LineKind::Key && sameName(p.name, key)) {
                // Keep the key's own spelling and spacing; only what follows '=' changes.
                QByteArray& text = lines[i].text;
                qsizetype pos = text.indexOf('=') + 1;
                while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
                    ++pos;
                }
                text = text.left(pos) + value.toUtf8();
                changed = true;
            }
        }
        if (!changed) {
            qsizetype last = end - 1;
            while (last > header && lines[last].text.trimmed().isEmpty()) {
                --last;
            }
            if (lines[last].eol.isEmpty()) {
                lines[last].eol = lineEnd;
            }
            lines.insert(lines.begin() + last + 1, Line{keyLine, lineEnd});
        }
    }
    const QByteArray out = joinLines(lines);
    if (exists && out == *bytes) {
        return true;
    }
    return replaceFile(exists ? QFileInfo(path).canonicalFilePath() : path, out);
}

QStringList profileSectionKeys(const QString& section, const QString& fileName) {
    bool exists = false;
    const auto bytes = readFile(profileFilePath(fileName), exists);
    QStringList keys;
    if (!bytes) {
        return keys;
    }
    const auto lines = splitLines(*bytes);
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        return keys;
    }
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parseLine(lines[i].text);
        if (p.kind == LineKind::Key && !p.name.isEmpty() && !keys.contains(p.name, Qt::CaseInsensitive)) {
            keys.push_back(p.name);
        }
    }
    return keys;
}

} // namespace tw
