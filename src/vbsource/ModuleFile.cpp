#include "vbsource/ModuleFile.h"

#include "platform/Failure.h"
#include "vbsource/ModuleReader.h"

#include <QFile>

namespace tw::vbsource {

std::optional<QByteArray> readModuleFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The size is asked of the open file, and no more than the limit is read, so a file that
    // grows meanwhile cannot slip past it.
    const QByteArray bytes = file.read(kMaxModuleBytes + 1);
    if (file.size() > kMaxModuleBytes || bytes.size() > kMaxModuleBytes) {
        throw Failure(QStringLiteral("'%1' is larger than %2 MB, far more than any module holds; it was not read.")
                          .arg(path)
                          .arg(kMaxModuleBytes / (1024 * 1024)));
    }
    return bytes;
}

} // namespace tw::vbsource
