#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tw {

/// The most a help file, or a picture it shows, may hold: help is a short text.
inline constexpr qint64 kMaxHelpFileBytes = 4 * 1024 * 1024;

/// What reading a file gave: its bytes, or the reason there are none.
struct FileRead {
    std::optional<QByteArray> bytes;
    QString reason;
};

/// Reads a regular file of at most maxBytes. A pipe, a device, a socket or a directory is refused
/// without waiting and without reading ("it is not a regular file"), a larger file too ("the file
/// is too large"); otherwise the reason is the system's ("No such file or directory").
FileRead readRegularFile(const QString& path, qint64 maxBytes = kMaxHelpFileBytes);

/// The file that url names when it lies in the directory dir or below it once every link is
/// resolved: a relative url counts from dir, a file: url must be local. Nothing for any other url
/// (another scheme, a host, a path outside dir, a file that does not exist).
std::optional<QString> fileInside(const QString& dir, const QUrl& url);

/// Whether url names a local file (no scheme, or file:), wherever it lies.
bool isLocalFileUrl(const QUrl& url);

} // namespace tw
