#pragma once

// Pieces the benchmarks of a server store share: a throw-away server, and bare libpq beside the engine.
#include "platform/pg/PgHandles.h"

#include <QString>

#include <libpq-fe.h>

#include <string>

namespace bench {

/// The throw-away server TRAPWISE_BENCH_SERVER names, or one of this program's own in a fresh folder
/// of /tmp named after folderPrefix, stopped however the program ends. No address when none could
/// be started.
class OwnServer {
public:
    explicit OwnServer(const char* folderPrefix);
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;
    ~OwnServer();
    const QString& address() const { return m_address; }

private:
    QString m_address;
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
