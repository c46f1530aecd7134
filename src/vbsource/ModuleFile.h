#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tw::vbsource {

/// The bytes of a module file; nullopt when it cannot be opened. A file larger than
/// kMaxModuleBytes is not read: fails with a Failure naming it and the limit.
std::optional<QByteArray> readModuleFile(const QString& path);

} // namespace tw::vbsource
