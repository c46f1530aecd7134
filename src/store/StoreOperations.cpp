/*
 * Sends each operation on a whole store to its file or server form by the location's kind, and
 * lets failures pass to the caller.
 */
#include "store/StoreOperations.h"

#include "platform/Engine.h"
#include "store/Schema.h"

#include <QFileInfo>

namespace tw {

void compactStore(const StoreLocation& location) {
    if (location.kind == StoreLocation::Kind::Server) {
        engine::compactStore(location.address, QString());
        return;
    }
    // The scratch copy lies beside the store, wherever the program was started.
    const QFileInfo store(location.address);
    engine::compactStore(location.address, store.absolutePath() + QLatin1Char('/') + kTemporaryStoreName);
}

void createStore(const StoreLocation& location) {
    if (location.kind == StoreLocation::Kind::Server) {
        engine::createServerStore(location.address);
    } else {
        // The argument is a QString, so this picks the overload from Schema.h and does not call
        // itself.
        createStore(location.address);
    }
}

bool storeExists(const StoreLocation& location) {
    if (location.kind == StoreLocation::Kind::Server) {
        return engine::serverHoldsStore(location.address);
    }
    const QFileInfo file(location.address);
    // exists() follows a link and is false when its target is gone; isSymLink() still counts that
    // name as taken.
    return file.exists() || file.isSymLink();
}

std::int64_t storeSize(const StoreLocation& location) {
    return engine::storeSize(location.address);
}

} // namespace tw
