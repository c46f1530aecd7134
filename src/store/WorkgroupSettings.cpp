/*
 * Reads the two login values from the profile file, each with a fallback text for a missing entry.
 */
#include "store/WorkgroupSettings.h"

#include "platform/ProfileFile.h"

namespace tw {

namespace {

QString readSetting(const QString& key, const QString& defaultValue) {
    QString buffer(256, QChar(0));
    const int n = GetPrivateProfileString(QStringLiteral("Workgroup"), key, defaultValue, buffer,
                                          static_cast<int>(buffer.size()), kSettingsFile);
    // n counts the characters copied, so the unused nulls of the 256-character buffer are cut off.
    return buffer.left(n);
}

} // namespace

WorkgroupSettings readWorkgroupSettings() {
    return {readSetting(QStringLiteral("WorkgroupUser"), QStringLiteral("Admin")),
            readSetting(QStringLiteral("WorkgroupPassword"), QString())};
}

} // namespace tw
