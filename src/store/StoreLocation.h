#pragma once

#include <QString>

namespace tw {

/// Where the store is: the file Tallowin.mdb in a folder, or a database on a server.
struct StoreLocation {
    enum class Kind { File, Server };
    Kind kind = Kind::File;
    /// The file's path, or the server's libpq address as the user gave it (never shown).
    QString address;

    /// What the user may be shown: the file's path, or the address without its password.
    QString shown() const;
};

inline const QString kStoreEnvironment = QStringLiteral("TRAPWISE_STORE");

/// A folder (its Tallowin.mdb) or a server address, as given to --store or TRAPWISE_STORE.
StoreLocation storeAt(const QString& folderOrAddress);

/// The store a file's path or a server's address names, as the window keeps it in DatabasePath.
StoreLocation storeLocationOf(const QString& fileOrAddress);

/// The store in use: TRAPWISE_STORE when set; otherwise the server that "Trapwise.ini" of the
/// Windows directory names under [Store], key Server; otherwise Tallowin.mdb in the current folder.
StoreLocation chosenStore();

} // namespace tw
