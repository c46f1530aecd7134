/*
 * Carries Windows-1252 source text into a document and back so that untouched lines keep their
 * exact bytes. Loading attaches each line's bytes and line end to its text block; saving reuses
 * them where the text still matches and encodes the rest anew.
 */
#include "host/SourceText.h"

#include "vbsource/Windows1252.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>

#include <vector>

namespace tw::host {

using vbsource::decodeWindows1252;
using vbsource::encodeWindows1252;

namespace {

/// The file's line a block was loaded from.
class LineOrigin : public QTextBlockUserData {
public:
    LineOrigin(QByteArray bytes, LineEnd end) : bytes(std::move(bytes)), end(end) {}
    const QByteArray bytes;
    const LineEnd end;
};

struct Line {
    QByteArrayView bytes;
    LineEnd end;
};

// Gives one entry more than there are line ends: "a\r\nb" becomes "a" with CrLf and "b" with None,
// and empty input one empty line. The entries are views, valid only as long as the given bytes.
std::vector<Line> splitLines(const QByteArray& bytes) {
    std::vector<Line> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r') {
            continue;
        }
        LineEnd end = c == '\n' ? LineEnd::Lf : LineEnd::Cr;
        const qsizetype length = i - start;
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
            end = LineEnd::CrLf;
            // Steps over the line feed, which would otherwise end a second, empty line.
            ++i;
        }
        lines.push_back({QByteArrayView(bytes.constData() + start, length), end});
        start = i + 1;
    }
    lines.push_back({QByteArrayView(bytes.constData() + start, n - start), LineEnd::None});
    return lines;
}

} // namespace

QByteArray bytesOf(LineEnd end) {
    switch (end) {
    case LineEnd::CrLf:
        return QByteArrayLiteral("\r\n");
    case LineEnd::Lf:
        return QByteArrayLiteral("\n");
    case LineEnd::Cr:
        return QByteArrayLiteral("\r");
    case LineEnd::None:
        break;
    }
    return {};
}

SourceFormat loadSource(QTextDocument& document, const QByteArray& bytes) {
    const std::vector<Line> lines = splitLines(bytes);
    SourceFormat format;
    // A single entry means the file has no line end, so the format keeps its default.
    if (lines.size() > 1) {
        format.lineEnd = lines.front().end;
    }
    QString text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += QLatin1Char('\n');
        }
        text += decodeWindows1252(lines[i].bytes);
    }
    document.setPlainText(text);
    QTextBlock block = document.firstBlock();
    for (const Line& line : lines) {
        if (!block.isValid()) {
            break;
        }
        // The document owns block data.
        block.setUserData(new LineOrigin(line.bytes.toByteArray(), line.end));
        block = block.next();
    }
    document.setModified(false);
    return format;
}

std::optional<QByteArray> saveSource(const QTextDocument& document, SourceFormat format, int* badLine) {
    QByteArray out;
    const QByteArray ownEnd = bytesOf(format.lineEnd);
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        const auto* origin = dynamic_cast<const LineOrigin*>(block.userData());
        const QString text = block.text();
        // Decided by text, not by edit history: a line changed and then restored gets its original
        // bytes back.
        const bool unchanged = origin != nullptr && decodeWindows1252(origin->bytes) == text;
        if (unchanged) {
            out += origin->bytes;
        } else {
            const auto encoded = encodeWindows1252(text);
            if (!encoded) {
                if (badLine != nullptr) {
                    *badLine = block.blockNumber() + 1;
                }
                return std::nullopt;
            }
            out += *encoded;
        }
        if (block.next().isValid()) {
            // A new line, or the former last line once another follows it, has no line end of its
            // own and takes the file's.
            out += (origin != nullptr && origin->end != LineEnd::None) ? bytesOf(origin->end) : ownEnd;
        }
    }
    return out;
}

} // namespace tw::host
