#pragma once

#include "platform/pg/PgConnection.h"

namespace tw::engine::pg {

/// A transaction on one server connection that rolls back when destroyed unless commit() ran.
/// Its destructor never throws.
class PgTransaction {
public:
    /// Begins the transaction with begin (BEGIN and its options), sent with its first statement;
    /// fails when one is already open on the connection.
    explicit PgTransaction(const PgConnection& conn, const QString& begin = QStringLiteral("BEGIN"));
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

    void commit();
    const PgConnection& connection() const { return m_conn; }

private:
    const PgConnection& m_conn;
    bool m_done = false;
};

/// Commits the transaction open on conn. Fails, the transaction then ended, when the server rolled it
/// back instead because one of its statements had failed.
void commitTransaction(const PgConnection& conn);

/// Within a transaction on conn, waits for and then takes the server's transaction-level lock on a
/// project's key, compared as given: the caller folds the name, so that every writer of the project
/// takes the same key. The server lets it go when the transaction ends, committed or not, so two
/// programs saving into one project take turns, on any machines.
void lockProjectName(const PgConnection& conn, const QString& project);
/// The same lock, taken with the transaction's next statement, in the same exchange with the
/// server: the statement after it runs once the lock is held, and sees what its last holder wrote.
void lockProjectNameAhead(const PgConnection& conn, const QString& project);

} // namespace tw::engine::pg
