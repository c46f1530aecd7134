#pragma once

#include <QByteArray>

#include <map>
#include <string_view>
#include <vector>

namespace tw::reg {

/// A file's lines with their own line ends, and lines to insert between them; every byte of every
/// existing line is kept.
class SourceEdit {
public:
    explicit SourceEdit(const QByteArray& bytes);

    /// The text of each physical line, without its line end.
    const std::vector<std::string_view>& lines() const { return m_lines; }
    /// Puts a line (without line end) before the existing line index; lines put at one place keep
    /// their order. Index == lines().size() appends.
    void insertBefore(int index, QByteArray line);
    bool changed() const { return !m_inserts.empty(); }

    /// The new bytes: inserted lines end in the file's own line end (its first one; CRLF in a file
    /// that has none).
    QByteArray result() const;
    /// The change as a unified diff with three lines of context, under the name given.
    QByteArray unifiedDiff(const QByteArray& name) const;

private:
    QByteArray m_bytes;
    std::vector<std::string_view> m_lines;
    std::vector<std::string_view> m_ends;
    std::string_view m_lineEnd;
    std::map<int, std::vector<QByteArray>> m_inserts;
};

} // namespace tw::reg
