#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A file name on Linux is bytes, not always UTF-8. Inside the program it is a QString that keeps
// every byte: UTF-8 is decoded, and each byte that is no UTF-8 is held as the lone surrogate
// U+DC00 + byte, which no decoded text can hold, so the bytes come back exactly.
namespace tw {

/// The name as the program holds it.
QString pathFromBytes(const QByteArray& bytes);
/// The bytes of a name pathFromBytes made (or of any text, as UTF-8).
QByteArray pathToBytes(const QString& path);
/// Whether the name's bytes are UTF-8, so that Qt's file classes reach the same file.
bool isUtf8Path(const QString& path);

/// A file name as a FILE:LINE: line shows it, the way compilers do: as it is when it is plain, else
/// in quotation marks with \\, \", \n, \r, \t, \uXXXX for other control and format characters and
/// \xNN for each byte that is no UTF-8. Plain: valid UTF-8 without those characters, ':' or '"'.
QString shownFileName(const QByteArray& path);
QString shownFileName(const QString& path);
/// A file name within a sentence: 'in single quotes' when it is plain, else as shownFileName shows it.
QString quotedFileName(const QString& path);

/// The bytes of fd up to its end, or nullopt with errno set. Positioned reads from the start and
/// leaves fd's offset alone, so that a file can be read again; else it reads on from the offset,
/// which a pipe needs. Stops once more than limit bytes (when not negative) are in.
std::optional<QByteArray> readDescriptor(int fd, bool positioned, qint64 limit = -1);

/// The whole file at path, or nullopt with errno set when it cannot be read. A file longer than
/// limit bytes (when not negative) fails with a Failure naming it, having read no more than that.
std::optional<QByteArray> readFileBytes(const QString& path, qint64 limit = -1);

} // namespace tw
