#include "register/SourceEdit.h"

#include "platform/Failure.h"
#include "platform/PathBytes.h"
#include "register/TextCells.h"
#include "vbsource/Windows1252.h"

#include <algorithm>

namespace tw::reg {

namespace {

/// A line of a diff ends as the line does in the file, so the diff applies to it byte for byte;
/// a lone CR cannot stand in a diff and is written as CRLF.
const char* newLine(std::string_view end) {
    return end == "\n" || end.empty() ? "\n" : "\r\n";
}

} // namespace

SourceEdit::SourceEdit(const QByteArray& bytes) : m_bytes(bytes), m_lineEnd("\r\n") {
    const std::string_view text(m_bytes.constData(), static_cast<std::size_t>(m_bytes.size()));
    bool sawEnd = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find_first_of("\r\n", start);
        if (at == std::string_view::npos) {
            m_lines.push_back(text.substr(start));
            m_ends.emplace_back();
            break;
        }
        const std::size_t width = (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
        m_lines.push_back(text.substr(start, at - start));
        m_ends.push_back(text.substr(at, width));
        if (!sawEnd) {
            m_lineEnd = m_ends.back();
            sawEnd = true;
        }
        start = at + width;
    }
}

void SourceEdit::insertBefore(int index, QByteArray line) {
    m_changes[index].added.push_back(std::move(line));
}

void SourceEdit::replace(int index, int count, std::vector<QByteArray> lines) {
    Change& change = m_changes[index];
    change.removed = count;
    for (QByteArray& line : lines) {
        change.added.push_back(std::move(line));
    }
}

void SourceEdit::apply(const std::vector<vbsource::TextEdit>& edits, const QString& file) {
    std::vector<std::pair<const vbsource::TextEdit*, std::vector<QByteArray>>> encoded;
    for (const vbsource::TextEdit& e : edits) {
        std::vector<QByteArray> lines;
        for (const QString& line : e.newLines) {
            const auto bytes = vbsource::encodeWindows1252(line);
            if (!bytes) {
                throw Failure(QStringLiteral("%1 cannot hold the line \"%2\" in its code page, Windows-1252; nothing "
                                             "was changed.")
                                  .arg(quotedFileName(file), printable(line)));
            }
            lines.push_back(*bytes);
        }
        encoded.emplace_back(&e, std::move(lines));
    }
    for (auto& [e, lines] : encoded) {
        if (e->oldLines.isEmpty()) {
            for (QByteArray& line : lines) {
                insertBefore(e->line, std::move(line));
            }
        } else {
            replace(e->line, static_cast<int>(e->oldLines.size()), std::move(lines));
        }
    }
}

QByteArray SourceEdit::result() const {
    QByteArray out;
    out.reserve(m_bytes.size() + 1024);
    // An inserted line ending in a lone CR right before an empty line that ends in LF would read
    // back as one CRLF and lose that line: such an inserted line ends in CRLF.
    bool loneCrLast = false;
    const auto put = [&](const Change& change) {
        for (const QByteArray& line : change.added) {
            out.append(line);
            out.append(m_lineEnd.data(), static_cast<qsizetype>(m_lineEnd.size()));
            loneCrLast = m_lineEnd == "\r";
        }
    };
    const int n = static_cast<int>(m_lines.size());
    auto change = m_changes.begin();
    for (int i = 0; i < n; ++i) {
        if (change != m_changes.end() && change->first == i) {
            put(change->second);
            const int removed = change->second.removed;
            ++change;
            if (removed > 0) {
                i += removed - 1;
                continue;
            }
        }
        if (loneCrLast && m_lines[i].empty() && m_ends[i].substr(0, 1) == "\n") {
            out.append('\n');
        }
        loneCrLast = false;
        out.append(m_lines[i].data(), static_cast<qsizetype>(m_lines[i].size()));
        out.append(m_ends[i].data(), static_cast<qsizetype>(m_ends[i].size()));
    }
    if (change != m_changes.end() && change->first == n) {
        // Lines after a last line without line end need one to stand on lines of their own.
        if (m_ends.back().empty() && !m_lines.back().empty()) {
            out.append(m_lineEnd.data(), static_cast<qsizetype>(m_lineEnd.size()));
        }
        put(change->second);
    }
    return out;
}

QByteArray SourceEdit::unifiedDiff(const QByteArray& name) const {
    constexpr int kContext = 3;
    QByteArray out;
    if (m_changes.empty()) {
        return out;
    }
    out += "--- a/" + name + "\t\n+++ b/" + name + "\t\n";
    // The empty text after a final line end is no line of the file.
    int n = static_cast<int>(m_lines.size());
    if (n > 1 && m_lines.back().empty()) {
        --n;
    }
    const auto put = [&](char mark, int i) {
        out += mark;
        out.append(m_lines[i].data(), static_cast<qsizetype>(m_lines[i].size()));
        out += newLine(m_ends[i]);
        if (m_ends[i].empty()) {
            out += "\\ No newline at end of file\n";
        }
    };
    int addedBefore = 0; // lines added, less those taken out, ahead of the current hunk
    auto it = m_changes.begin();
    while (it != m_changes.end()) {
        // A hunk takes every change whose context touches the previous one's.
        auto last = it;
        int delta = static_cast<int>(it->second.added.size()) - it->second.removed;
        auto next = std::next(it);
        while (next != m_changes.end() && next->first - (last->first + last->second.removed) <= 2 * kContext) {
            last = next;
            delta += static_cast<int>(next->second.added.size()) - next->second.removed;
            ++next;
        }
        const int from = std::max(0, it->first - kContext);
        const int to = std::min(n, last->first + last->second.removed + kContext);
        const int oldCount = to - from;
        const int newCount = oldCount + delta;
        const int oldStart = oldCount == 0 ? from : from + 1;
        const int newStart = from + addedBefore + (newCount == 0 ? 0 : 1);
        out += "@@ -" + QByteArray::number(oldStart) + ',' + QByteArray::number(oldCount) + " +" +
               QByteArray::number(newStart) + ',' + QByteArray::number(newCount) + " @@\n";
        auto change = it;
        int i = from;
        while (i <= to) {
            if (change != next && change->first == i) {
                for (int r = 0; r < change->second.removed; ++r) {
                    put('-', i + r);
                }
                for (const QByteArray& line : change->second.added) {
                    out += '+' + line + newLine(m_lineEnd);
                }
                i += change->second.removed;
                ++change;
                continue;
            }
            if (i < to) {
                put(' ', i);
            }
            ++i;
        }
        addedBefore += delta;
        it = next;
    }
    return out;
}

} // namespace tw::reg
