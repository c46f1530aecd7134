/*
 * Turns file names from raw bytes into QString and back, renders names for messages, and reads
 * files whole through descriptors. pathFromBytes, pathToBytes and isUtf8Path share one convention,
 * the range of code units that isEscapedByte tests for. Both overloads of shownFileName work on
 * bytes, and quotedFileName builds on their result. readFileBytes opens the name through
 * pathToBytes and leaves the reading to readDescriptor.
 */
#include "platform/PathBytes.h"

#include "platform/Failure.h"
#include "platform/Utf8.h"

#include <QList>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace tw {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// A byte below 0x80 is a whole UTF-8 character, so only 0x80 to 0xFF can need escaping, which
// gives U+DC80 to U+DCFF.
bool isEscapedByte(QChar c) {
    return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

// Closes its descriptor on every way out, a thrown Failure included, and ignores the -1 of a
// failed open. A copy would close the same number twice, so copying is deleted.
struct Descriptor {
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};

} // namespace

QString pathFromBytes(const QByteArray& bytes) {
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (isValidUtf8(text)) {
        return QString::fromUtf8(bytes);
    }
    QString path;
    // Advancing a single byte after a bad one lets a sequence that starts right behind it still be
    // decoded: the bytes 'a', 0xFF, 'b' become 'a', U+DCFF, 'b'.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceAt(text, i);
        if (length == 0) {
            // char may be signed; without the cast 0xFF would count as -1 and give U+DBFF.
            path += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(text[i])));
            ++i;
        } else {
            path += QString::fromUtf8(text.data() + i, static_cast<qsizetype>(length));
            i += length;
        }
    }
    return path;
}

QByteArray pathToBytes(const QString& path) {
    if (std::none_of(path.cbegin(), path.cend(), isEscapedByte)) {
        return path.toUtf8();
    }
    QByteArray bytes;
    qsizetype runStart = 0;
    // Runs one step past the end so that the text after the last escaped unit is flushed too. For
    // 'a', U+DCFF, 'b', step 1 appends "a" and 0xFF, and step 3 appends "b".
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isEscapedByte(path[i])) {
            bytes += QStringView(path).sliced(runStart, i - runStart).toUtf8();
            if (i < path.size()) {
                bytes += static_cast<char>(path[i].unicode() - kEscapeBase);
            }
            runStart = i + 1;
        }
    }
    return bytes;
}

bool isUtf8Path(const QString& path) {
    return std::none_of(path.cbegin(), path.cend(), isEscapedByte);
}

QString shownFileName(const QByteArray& path) {
    const std::string_view bytes(path.constData(), static_cast<std::size_t>(path.size()));
    const auto isPlainCharacter = [](char32_t c) {
        return c >= 0x20 && c != 0x7f && c != ':' && c != '"' && c != '\\' &&
               QChar::category(c) != QChar::Other_Control && QChar::category(c) != QChar::Other_Format &&
               QChar::category(c) != QChar::Separator_Line && QChar::category(c) != QChar::Separator_Paragraph;
    };
    bool plain = isValidUtf8(bytes);
    const QString text = QString::fromUtf8(path);
    if (plain) {
        // Judged by code point, so a character outside the basic plane is classified as a whole
        // and not by its surrogates.
        for (const char32_t c : text.toUcs4()) {
            plain = plain && isPlainCharacter(c);
        }
    }
    if (plain) {
        return text;
    }
    static const char kHex[] = "0123456789abcdef";
    QString shown = QStringLiteral("\"");
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceAt(bytes, i);
        if (length == 0) {
            const auto u = static_cast<unsigned char>(bytes[i]);
            shown += QStringLiteral("\\x") + QLatin1Char(kHex[u >> 4]) + QLatin1Char(kHex[u & 0xf]);
            ++i;
            continue;
        }
        const QString character = QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(length));
        const char32_t c = character.toUcs4().value(0);
        i += length;
        if (c == '\\' || c == '"') {
            shown += QLatin1Char('\\') + character;
        } else if (c == '\n') {
            shown += QStringLiteral("\\n");
        } else if (c == '\r') {
            shown += QStringLiteral("\\r");
        } else if (c == '\t') {
            shown += QStringLiteral("\\t");
        } else if (c == ':' || isPlainCharacter(c)) {
            // A colon forces the quotation marks but needs no escape within them.
            shown += character;
        } else {
            shown += QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
        }
    }
    return shown + QLatin1Char('"');
}

QString shownFileName(const QString& path) {
    return shownFileName(pathToBytes(path));
}

QString quotedFileName(const QString& path) {
    const QString shown = shownFileName(path);
    // A name that holds a quotation mark is not plain, so a leading one here can only come from
    // shownFileName's quoting.
    return shown.startsWith(QLatin1Char('"')) ? shown : QLatin1Char('\'') + shown + QLatin1Char('\'');
}

std::optional<QByteArray> readDescriptor(int fd, bool positioned, qint64 limit) {
    QByteArray bytes;
    char block[1 << 16];
    off_t at = 0;
    while (true) {
        const ssize_t n = positioned ? ::pread(fd, block, sizeof block, at) : ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(block, n);
        at += n;
        // Checked after each block of 64 KB, so the result may exceed limit by up to a block. That
        // excess is how a caller tells a file that is too long from one of exactly limit bytes.
        if (limit >= 0 && bytes.size() > limit) {
            return bytes;
        }
    }
}

std::optional<QByteArray> readFileBytes(const QString& path, qint64 limit) {
    const Descriptor file(::open(pathToBytes(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = readDescriptor(file.fd, false, limit);
    if (bytes && limit >= 0 && bytes->size() > limit) {
        throw Failure(QStringLiteral("%1 is larger than %2 MB, far more than any module holds; it was not read.")
                          .arg(shownFileName(path))
                          .arg(limit / (1024 * 1024)));
    }
    return bytes;
}

} // namespace tw
