#pragma once

#include "vbsource/TextEdit.h"

#include <QByteArray>
#include <QString>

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
    /// Takes out count lines from index on and puts the lines given in their place.
    void replace(int index, int count, std::vector<QByteArray> lines);
    /// Applies planned edits, each line in Windows-1252. Fails with a Failure naming the file and
    /// the line when a character has no byte in that code page; nothing is applied then.
    void apply(const std::vector<vbsource::TextEdit>& edits, const QString& file);
    bool changed() const { return !m_changes.empty(); }

    /// The new bytes: inserted lines end in the file's own line end (its first one; CRLF in a file
    /// that has none).
    QByteArray result() const;
    /// The change as a unified diff with three lines of context, under the name given. A tab ends
    /// each name, so that a name with spaces reads the same to every tool that applies it.
    QByteArray unifiedDiff(const QByteArray& name) const;

private:
    QByteArray m_bytes;
    std::vector<std::string_view> m_lines;
    std::vector<std::string_view> m_ends;
    std::string_view m_lineEnd;
    struct Change {
        int removed = 0;
        std::vector<QByteArray> added;
    };
    /// By the first line each change takes out or goes in before.
    std::map<int, Change> m_changes;
};

} // namespace tw::reg
