#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

class QIODevice;

namespace tw::host {

/// What the editor shows at once without stalling: a whole file and its longest line. A module
/// of the language is far below both (its lines stop at 1023 characters).
inline constexpr qint64 kMaxEditableBytes = 8 * 1024 * 1024;
inline constexpr qint64 kMaxEditableLine = 16 * 1024;

/// Why a file is not opened in the editor, as the user is told.
struct TooBigToEdit {
    QString message;
};

/// The file's bytes, read from device to its end however long the file says it is; refused
/// without reading further once they pass kMaxEditableBytes, or when a line is longer than
/// kMaxEditableLine. name is the file as the message names it.
std::variant<QByteArray, TooBigToEdit> readEditable(QIODevice& device, const QString& name);

} // namespace tw::host
