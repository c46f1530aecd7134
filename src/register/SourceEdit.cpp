#include "register/SourceEdit.h"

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
    m_inserts[index].push_back(std::move(line));
}

QByteArray SourceEdit::result() const {
    QByteArray out;
    out.reserve(m_bytes.size() + 1024);
    const auto put = [&](int index) {
        const auto at = m_inserts.find(index);
        if (at == m_inserts.end()) {
            return;
        }
        for (const QByteArray& line : at->second) {
            out.append(line);
            out.append(m_lineEnd.data(), static_cast<qsizetype>(m_lineEnd.size()));
        }
    };
    const int n = static_cast<int>(m_lines.size());
    for (int i = 0; i < n; ++i) {
        put(i);
        out.append(m_lines[i].data(), static_cast<qsizetype>(m_lines[i].size()));
        out.append(m_ends[i].data(), static_cast<qsizetype>(m_ends[i].size()));
    }
    // Lines after a last line without line end need one to stand on lines of their own.
    if (m_inserts.count(n) > 0 && m_ends.back().empty() && !m_lines.back().empty()) {
        out.append(m_lineEnd.data(), static_cast<qsizetype>(m_lineEnd.size()));
    }
    put(n);
    return out;
}

QByteArray SourceEdit::unifiedDiff(const QByteArray& name) const {
    constexpr int kContext = 3;
    QByteArray out;
    if (m_inserts.empty()) {
        return out;
    }
    out += "--- a/" + name + "\n+++ b/" + name + "\n";
    // The empty text after a final line end is no line of the file.
    int n = static_cast<int>(m_lines.size());
    if (n > 1 && m_lines.back().empty()) {
        --n;
    }
    int addedBefore = 0; // lines inserted ahead of the current hunk
    auto it = m_inserts.begin();
    while (it != m_inserts.end()) {
        // A hunk takes every insertion whose context touches the previous one's.
        auto last = it;
        int added = static_cast<int>(it->second.size());
        auto next = std::next(it);
        while (next != m_inserts.end() && next->first - last->first <= 2 * kContext) {
            last = next;
            added += static_cast<int>(next->second.size());
            ++next;
        }
        const int from = std::max(0, it->first - kContext);
        const int to = std::min(n, last->first + kContext);
        const int oldCount = to - from;
        const int oldStart = oldCount == 0 ? from : from + 1;
        const int newStart = from + addedBefore + (oldCount + added == 0 ? 0 : 1);
        out += "@@ -" + QByteArray::number(oldStart) + ',' + QByteArray::number(oldCount) + " +" +
               QByteArray::number(newStart) + ',' + QByteArray::number(oldCount + added) + " @@\n";
        for (int i = from; i <= to; ++i) {
            if (const auto at = m_inserts.find(i); at != m_inserts.end()) {
                for (const QByteArray& line : at->second) {
                    out += '+' + line + newLine(m_lineEnd);
                }
            }
            if (i < to) {
                out += ' ';
                out.append(m_lines[i].data(), static_cast<qsizetype>(m_lines[i].size()));
                out += newLine(m_ends[i]);
                if (m_ends[i].empty()) {
                    out += "\\ No newline at end of file\n";
                }
            }
        }
        addedBefore += added;
        it = next;
    }
    return out;
}

} // namespace tw::reg
