#include "platform/pg/PgTransaction.h"

#include "platform/Failure.h"

namespace tw::engine::pg {

namespace {
// The first key of the program's advisory locks, so that they share no key with another program's
// single-key locks on the same server ("TWPS" in ASCII).
constexpr int kLockClass = 0x54575053;
} // namespace

PgTransaction::PgTransaction(const PgConnection& conn, const QString& begin) : m_conn(conn) {
    if (m_conn.inTransaction()) {
        throw EngineError(QStringLiteral("A transaction is already running on this database."));
    }
    m_conn.beginAhead(begin);
}

PgTransaction::~PgTransaction() {
    if (!m_done && !m_conn.dropUnsentTransaction() && m_conn.inTransaction()) {
        try {
            m_conn.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // a lost connection has rolled back on the server already
        }
    }
}

void PgTransaction::commit() {
    m_done = true;
    commitTransaction(m_conn);
}

void commitTransaction(const PgConnection& conn) {
    if (conn.dropUnsentTransaction()) {
        return; // nothing of it reached the server
    }
    // The server answers COMMIT of a failed transaction by rolling it back, and calls that no failure.
    if (conn.exec(QStringLiteral("COMMIT")).commandStatus() == QLatin1String("ROLLBACK")) {
        throw EngineError(QStringLiteral("The transaction was rolled back, not committed: one of its statements "
                                         "had failed, and nothing of it was stored."));
    }
}

namespace {

const QString kProjectLock = QStringLiteral("SELECT pg_advisory_xact_lock($1::int4, hashtext($2::text)), "
                                            "set_config('trapwise.project_key', $2::text, true)");

} // namespace

void lockProjectName(const PgConnection& conn, const QString& project) {
    // The key as given: the program folds it itself, more fully than the server's lower() would.
    // The rows this transaction writes are keyed by the same name (addProjectKey's trigger).
    conn.exec(kProjectLock, {Variant(kLockClass), Variant(project)});
}

void lockProjectNameAhead(const PgConnection& conn, const QString& project) {
    conn.sendAhead(kProjectLock, {Variant(kLockClass), Variant(project)});
}

} // namespace tw::engine::pg
