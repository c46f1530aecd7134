#include "store/ServerMaintenance.h"

#include "store/StoreState.h"

#include <algorithm>

namespace tw {

void compactServerStore(const engine::pg::PgConnection& conn, std::chrono::milliseconds lockWait) {
    // REINDEX waits for every transaction that holds the table; a client left idle inside one
    // would otherwise keep the window's command waiting without end. Zero would mean no bound.
    const long long wait = std::max<long long>(1, lockWait.count());
    conn.exec(QStringLiteral("SET lock_timeout = %1").arg(wait));
    for (const QString& table : {kCustomErrorsTable, kVBErrorsTable}) {
        // VACUUM runs outside any transaction, so each statement goes on its own.
        conn.exec(QStringLiteral("VACUUM (ANALYZE) \"%1\"").arg(table));
        conn.exec(QStringLiteral("REINDEX TABLE \"%1\"").arg(table));
    }
    conn.exec(QStringLiteral("RESET lock_timeout"));
}

} // namespace tw
