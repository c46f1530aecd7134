#pragma once

#include <QString>

#include <vector>

namespace tw::lsp {

/// How the client counts the characters of a position within its line.
enum class PositionEncoding { Utf8, Utf16, Utf32 };

/// A place in a document as the protocol gives it: a line and a character in the chosen encoding.
struct Position {
    int line = 0;
    int character = 0;
};

/// The text of one open document, changed as the client reports its edits. Lines end in CRLF, LF
/// or CR, as the protocol counts them.
class TextDocument {
public:
    TextDocument(QString text, int version);

    const QString& text() const { return m_text; }
    int version() const { return m_version; }
    int lineCount() const { return static_cast<int>(m_lineStarts.size()); }
    /// The line's text without its line end; empty beyond the last line.
    QString line(int line) const;
    /// The document's own line end (its first one; CRLF when it has none).
    QString lineEnd() const;

    /// Replaces the text between two positions (start <= end); positions beyond a line's end or
    /// the text's end are taken as that end.
    void replace(Position start, Position end, const QString& with, PositionEncoding encoding);
    void replaceAll(QString text);
    void setVersion(int version) { m_version = version; }

    /// The offset into text() of a position; clamped to its line and to the text.
    qsizetype offsetOf(Position p, PositionEncoding encoding) const;
    /// The position of a character of a line counted in UTF-16 units, in the encoding given.
    Position positionOf(int line, int utf16Column, PositionEncoding encoding) const;
    /// A line's length in the encoding given.
    int lineLength(int line, PositionEncoding encoding) const;

private:
    void index();

    QString m_text;
    int m_version;
    std::vector<qsizetype> m_lineStarts;
};

/// The length of text in the encoding's units.
int unitsOf(QStringView text, PositionEncoding encoding);

} // namespace tw::lsp
