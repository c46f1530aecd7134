#include "host/EditableFile.h"

#include <QIODevice>

#include <utility>

namespace tw::host {

namespace {

/// The 1-based number and the length of the first line longer than the limit; nullopt when none is.
std::optional<std::pair<qint64, qint64>> overlongLine(const QByteArray& bytes) {
    qint64 line = 1;
    qint64 start = 0;
    for (qint64 i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\n' || bytes[i] == '\r') {
            if (i - start > kMaxEditableLine) {
                return std::pair{line, i - start};
            }
            if (i < bytes.size() && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            ++line;
            start = i + 1;
        }
    }
    return std::nullopt;
}

} // namespace

std::variant<QByteArray, TooBigToEdit> readEditable(QIODevice& device, const QString& name) {
    // Read to the end rather than to the size the file states: a file may be longer than that.
    const QByteArray bytes = device.read(kMaxEditableBytes + 1);
    if (bytes.size() > kMaxEditableBytes) {
        return TooBigToEdit{QStringLiteral("'%1' is not opened: it is larger than the %2 bytes the editor shows at "
                                           "once.")
                                .arg(name)
                                .arg(kMaxEditableBytes)};
    }
    if (const auto line = overlongLine(bytes)) {
        return TooBigToEdit{QStringLiteral("'%1' is not opened: its line %2 is %3 bytes long, more than the %4 the "
                                           "editor shows in one line.")
                                .arg(name)
                                .arg(line->first)
                                .arg(line->second)
                                .arg(kMaxEditableLine)};
    }
    return bytes;
}

} // namespace tw::host
