/*
 * Decides which store a run works on and turns what the user gave into a kind and an address. The
 * choice falls from the environment to the settings file to the current folder, and the first that
 * is not blank wins. An address keeps its password, so text for the user has to come from shown().
 */
#include "store/StoreLocation.h"

#include "platform/ProfileFile.h"
#include "platform/pg/ServerAddress.h"
#include "store/StoreState.h"
#include "store/WorkgroupSettings.h"

#include <QDir>

namespace tw {

QString StoreLocation::shown() const {
    return kind == Kind::Server ? engine::pg::shownAddress(address) : address;
}

StoreLocation storeAt(const QString& folderOrAddress) {
    if (engine::pg::isServerAddress(folderOrAddress)) {
        return {StoreLocation::Kind::Server, folderOrAddress.trimmed()};
    }
    // An empty name means the current folder; "/data" gives "/data/Tallowin.mdb".
    const QString folder = folderOrAddress.isEmpty() ? QStringLiteral(".") : folderOrAddress;
    return {StoreLocation::Kind::File, QDir(folder).absoluteFilePath(kStoreFileName)};
}

StoreLocation storeLocationOf(const QString& fileOrAddress) {
    if (engine::pg::isServerAddress(fileOrAddress)) {
        return {StoreLocation::Kind::Server, fileOrAddress.trimmed()};
    }
    // Here the text names the file itself, not its folder, so it is kept exactly as given.
    return {StoreLocation::Kind::File, fileOrAddress};
}

StoreLocation chosenStore() {
    const QString fromEnvironment = qEnvironmentVariable(kStoreEnvironment.toLatin1().constData()).trimmed();
    if (!fromEnvironment.isEmpty()) {
        return storeAt(fromEnvironment);
    }
    // Connection strings run long with options; 1024 holds any sensible one.
    QString buffer(1024, QChar(0));
    const int n = GetPrivateProfileString(QStringLiteral("Store"), QStringLiteral("Server"), QString(), buffer,
                                          static_cast<int>(buffer.size()), kSettingsFile);
    // n is the number of characters copied; left(n) cuts off the zeros that fill the rest of the
    // buffer.
    const QString server = buffer.left(n).trimmed();
    if (!server.isEmpty()) {
        return {StoreLocation::Kind::Server, server};
    }
    return storeAt(QDir::currentPath());
}

} // namespace tw
