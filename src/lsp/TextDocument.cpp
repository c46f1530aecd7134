/*
 * Holds a document as UTF-16 text with a table of the offsets where its lines start, and converts
 * between protocol positions and offsets into that text. Each change of the text ends in index(),
 * which rebuilds the whole table; the line and position methods rely on the table matching the
 * text. Columns are converted by walking the line's characters, except in UTF-16, where they are
 * the text's own units.
 */
#include "lsp/TextDocument.h"

#include <algorithm>

namespace tw::lsp {

namespace {

/// The UTF-16 units of text that the first `units` units of the encoding cover; a unit inside a
/// character counts as that character's end.
qsizetype utf16Prefix(QStringView text, int units, PositionEncoding encoding) {
    if (encoding == PositionEncoding::Utf16) {
        return std::min<qsizetype>(std::max(units, 0), text.size());
    }
    qsizetype i = 0;
    int counted = 0;
    // The character that reaches or passes the limit is taken whole: with units 1 in UTF-8, "é"
    // adds 2, and the result is 1, just after it.
    while (i < text.size() && counted < units) {
        // A surrogate without its partner is counted as a character of its own, which makes 3
        // units in UTF-8.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        if (encoding == PositionEncoding::Utf32) {
            counted += 1;
        } else {
            counted += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        }
        i += pair ? 2 : 1;
    }
    return i;
}

} // namespace

int unitsOf(QStringView text, PositionEncoding encoding) {
    if (encoding == PositionEncoding::Utf16) {
        return static_cast<int>(text.size());
    }
    int units = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        units += encoding == PositionEncoding::Utf32 ? 1 : c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // The loop's own ++i takes the first half of a pair, this the second.
        i += pair ? 1 : 0;
    }
    return units;
}

TextDocument::TextDocument(QString text, int version) : m_text(std::move(text)), m_version(version) {
    index();
}

void TextDocument::index() {
    m_lineStarts.clear();
    m_lineStarts.push_back(0);
    const QChar* data = m_text.constData();
    const qsizetype n = m_text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // CRLF is one line end: "a\r\nb" gives the starts 0 and 3, not a further empty line
        // between them.
        if (data[i] == u'\r') {
            if (i + 1 < n && data[i + 1] == u'\n') {
                ++i;
            }
            m_lineStarts.push_back(i + 1);
        } else if (data[i] == u'\n') {
            m_lineStarts.push_back(i + 1);
        }
    }
}

QString TextDocument::line(int line) const {
    if (line < 0 || line >= lineCount()) {
        return {};
    }
    const qsizetype start = m_lineStarts[line];
    qsizetype end = line + 1 < lineCount() ? m_lineStarts[line + 1] : m_text.size();
    while (end > start && (m_text.at(end - 1) == u'\n' || m_text.at(end - 1) == u'\r')) {
        --end;
    }
    return m_text.mid(start, end - start);
}

QString TextDocument::lineEnd() const {
    if (m_lineStarts.size() < 2) {
        return QStringLiteral("\r\n");
    }
    const qsizetype next = m_lineStarts[1];
    // The test for 2 covers a text that begins with its line end, where there is no character
    // before it to look at.
    if (next >= 2 && m_text.at(next - 2) == u'\r' && m_text.at(next - 1) == u'\n') {
        return QStringLiteral("\r\n");
    }
    return QString(m_text.at(next - 1));
}

qsizetype TextDocument::offsetOf(Position p, PositionEncoding encoding) const {
    if (p.line < 0) {
        return 0;
    }
    if (p.line >= lineCount()) {
        return m_text.size();
    }
    const qsizetype start = m_lineStarts[p.line];
    // The line comes without its line end, so a character number that is too large stops before
    // the break and never reaches the next line.
    const QString text = line(p.line);
    return start + utf16Prefix(text, p.character, encoding);
}

Position TextDocument::positionOf(int line, int utf16Column, PositionEncoding encoding) const {
    const QString text = this->line(line);
    const qsizetype column = std::clamp<qsizetype>(utf16Column, 0, text.size());
    return {line, unitsOf(QStringView(text).left(column), encoding)};
}

int TextDocument::lineLength(int line, PositionEncoding encoding) const {
    return unitsOf(this->line(line), encoding);
}

void TextDocument::replace(Position start, Position end, const QString& with, PositionEncoding encoding) {
    const qsizetype from = offsetOf(start, encoding);
    // An end before the start is raised to it, which turns the edit into a plain insertion. Both
    // offsets are taken before the text changes, while the table still fits.
    const qsizetype to = std::max(from, offsetOf(end, encoding));
    m_text.replace(from, to - from, with);
    index();
}

void TextDocument::replaceAll(QString text) {
    m_text = std::move(text);
    index();
}

} // namespace tw::lsp
