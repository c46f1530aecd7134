#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace tw::vbsource {

/// Every byte has its character: the five bytes the code page leaves undefined become the C1
/// control of the same value, so any file reads and writes back unchanged. Any run of bytes is a
/// byte view: a name or line of the reader (std::string, std::string_view) is passed as it is.
QString decodeWindows1252(QByteArrayView bytes);
/// The bytes of the text; nullopt when a character has no byte in the code page.
std::optional<QByteArray> encodeWindows1252(QStringView text);

} // namespace tw::vbsource
