#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QTextDocument;

namespace tw::host {

enum class LineEnd { None, CrLf, Lf, Cr };

/// The bytes of a line end.
QByteArray bytesOf(LineEnd end);

/// What a loaded file needs for writing itself back: its own line end, for lines that did not
/// come from the file.
struct SourceFormat {
    LineEnd lineEnd = LineEnd::CrLf;
};

/// Puts the file's bytes into the document as lines of Windows-1252 text; each block remembers
/// the bytes and the line end it came from. Resets the document's undo history.
SourceFormat loadSource(QTextDocument& document, const QByteArray& bytes);

/// The bytes of the document: a block that still holds its line's text gives that line's bytes
/// and line end unchanged; other lines are encoded and end in the file's own line end; the last
/// block has no line end. nullopt, with the 1-based line in badLine, when a character has no byte
/// in Windows-1252.
std::optional<QByteArray> saveSource(const QTextDocument& document, SourceFormat format, int* badLine = nullptr);

} // namespace tw::host
