#pragma once

// Pieces the benchmarks of a server store share: a throw-away server, and bare libpq beside the engine.
#include "platform/pg/PgHandles.h"

#include <QString>

#include <libpq-fe.h>

#include <string>

namespace bench {

/// The throw-away server TRAPWISE_BENCH_SERVER names, or one of this program's own in a fresh folder
/// of /tmp named after folderPrefix, stopped however the program ends. No address when none could
/// be started. withPooler asks for its pooler in transaction mode too: TRAPWISE_BENCH_POOLER's, or
/// the one scripts/test-server starts in front of its own server.
class OwnServer {
public:
    explicit OwnServer(const char* folderPrefix, bool withPooler = false);
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;
    ~OwnServer();
    const QString& address() const { return m_address; }
    /// Empty unless the pooler was asked for and is there.
    const QString& poolerAddress() const { return m_poolerAddress; }

private:
    QString m_address;
    QString m_poolerAddress;
    std::string m_dir;
};

using Raw = tw::engine::pg::detail::ConnHandle;
using RawResult = tw::engine::pg::detail::ResultHandle;

/// A bare connection; aborts when there is none.
Raw rawConnection(const QString& address);
/// One statement, its values untyped as the engine sends them so that the server plans both alike;
/// aborts when it fails.
RawResult rawExec(PGconn* c, const char* sql, int n = 0, const char* const* values = nullptr);

} // namespace bench
