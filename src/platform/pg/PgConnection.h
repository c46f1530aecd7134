#pragma once

#include "platform/Variant.h"
#include "platform/WrittenValues.h"
#include "platform/pg/PgHandles.h"
#include "platform/pg/PgResult.h"

#include <QString>

#include <vector>

namespace tw::engine::pg {

/// One connection to a server store. Authentication is libpq's own (~/.pgpass, a service file,
/// peer, SCRAM): the program never holds a password. Closes when destroyed.
class PgConnection {
public:
    /// Connects to the server an address names (see ServerAddress.h). Fails with EngineError,
    /// naming the address without its password, when the server cannot be reached or refuses.
    static PgConnection open(const QString& address);

    /// Runs one statement with every value bound as a parameter ($1, $2 …), never spliced into
    /// its text. Fails with EngineError carrying a sentence a user can act on, naming a refused
    /// value from written.
    PgResult exec(const QString& sql, const std::vector<Variant>& params = {}, const WrittenValues& written = {}) const;

    /// The columns a statement would return, without running it: a result with no rows.
    PgResult describe(const QString& sql) const;

    /// False once closed, and once the server has dropped the connection: its owner then connects
    /// afresh instead of failing on it for good.
    bool isOpen() const;
    bool inTransaction() const;
    /// The address as it may be shown: without a password.
    const QString& shown() const { return m_shown; }
    void close() noexcept { m_conn.reset(); }

private:
    PgConnection(detail::ConnHandle conn, QString shown) : m_conn(std::move(conn)), m_shown(std::move(shown)) {}
    detail::ConnHandle m_conn;
    QString m_shown;
};

} // namespace tw::engine::pg
