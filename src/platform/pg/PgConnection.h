#pragma once

#include "platform/Variant.h"
#include "platform/WrittenValues.h"
#include "platform/pg/PgHandles.h"
#include "platform/pg/PgResult.h"

#include <QString>

#include <vector>

namespace tw::engine::pg {

/// A cursor open on a connection, which can read the rest of its rows at once when the transaction
/// it lives in has to end or to write.
class OpenCursor {
public:
    virtual void drain() const = 0;

protected:
    ~OpenCursor() = default;
};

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

    /// Runs a statement of the program's: within the transaction open on the connection, or else
    /// in one of its own, sent with it in one exchange, so that its wait for a lock is bounded as
    /// every transaction's is and no setting outlives it (a pooler may hand the next statement to
    /// another server connection).
    PgResult run(const QString& sql, const std::vector<Variant>& params = {}, const WrittenValues& written = {}) const;

    /// Holds sql back and sends it in the same exchange as the next statement that is executed:
    /// a statement whose answer nobody waits for then costs no trip to the server of its own. Its
    /// failure is reported by that next statement.
    void sendAhead(const QString& sql, const std::vector<Variant>& params = {}) const;
    /// Begins a transaction (begin is its BEGIN statement) whose wait for any lock ends as the
    /// file's busy timeout does, sent ahead of its first statement.
    void beginAhead(const QString& begin = QStringLiteral("BEGIN")) const;
    /// Forgets a transaction none of whose statements has been sent yet, which is the same as
    /// rolling it back without asking the server; false when the server has it already.
    bool dropUnsentTransaction() const noexcept;

    /// Cursors live in a transaction, which a pooler ends the session's hold on: one open is told
    /// to read its rest before its transaction ends or is made to write.
    void addCursor(const OpenCursor& cursor) const { m_cursors.push_back(&cursor); }
    void dropCursor(const OpenCursor& cursor) const noexcept { std::erase(m_cursors, &cursor); }
    void drainCursors() const;

    /// Whether the connection is still there, asked without a trip to the server: what it has sent
    /// meanwhile (its notice that it shut the connection, or the connection's end) is read first.
    bool stillConnected() const;

    /// The columns a statement would return, without running it: a result with no rows.
    PgResult describe(const QString& sql) const;

    /// False once closed, and once the server has dropped the connection: its owner then connects
    /// afresh instead of failing on it for good.
    bool isOpen() const;
    bool inTransaction() const;
    /// The address as it may be shown: without a password.
    const QString& shown() const { return m_shown; }
    void close() noexcept {
        m_conn.reset();
        m_ahead.clear();
        m_beginAhead = false;
    }

private:
    struct Outgoing {
        QString sql;
        std::vector<Variant> params;
    };

    PgConnection(detail::ConnHandle conn, QString shown) : m_conn(std::move(conn)), m_shown(std::move(shown)) {}
    /// Sends the statements held back and then batch in one exchange, and returns their answers
    /// in order; fails on the first statement that failed.
    std::vector<PgResult> exchange(std::vector<Outgoing> batch, const WrittenValues& written) const;

    detail::ConnHandle m_conn;
    QString m_shown;
    mutable std::vector<Outgoing> m_ahead;
    mutable bool m_beginAhead = false;
    mutable std::vector<const OpenCursor*> m_cursors;
};

} // namespace tw::engine::pg
