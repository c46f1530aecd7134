/*
 * Reads and writes the add-in entries of the VB.INI section, one key for each ProgID.
 */
#include "host/AddInEntries.h"

#include "platform/ProfileFile.h"

namespace tw::host {

namespace {
QString readValue(const QString& key) {
    QString buffer(1024, QChar(0));
    const int n =
        GetPrivateProfileString(kAddInsSection, key, QString(), buffer, static_cast<int>(buffer.size()), kVbIni);
    // The call returns the number of characters copied, so this cuts off the zero padding.
    return buffer.left(n);
}
} // namespace

std::vector<AddInEntry> readAddInEntries() {
    std::vector<AddInEntry> entries;
    for (const QString& key : profileSectionKeys(kAddInsSection, kVbIni)) {
        // Only the exact text "1" counts as ticked; an empty value does not.
        entries.push_back({key, readValue(key) == QStringLiteral("1")});
    }
    return entries;
}

bool writeAddInTick(const QString& progId, bool ticked) {
    return WritePrivateProfileString(kAddInsSection, progId, ticked ? QStringLiteral("1") : QStringLiteral("0"),
                                     kVbIni);
}

} // namespace tw::host
