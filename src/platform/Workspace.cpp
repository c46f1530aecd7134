/*
 * Hands out databases and runs one transaction across the connections a workspace has opened.
 * OpenDatabase records each new connection weakly in m_opened, and BeginTrans, CommitTrans and
 * Rollback walk that list. A transaction starts on the connections open at BeginTrans, so
 * databases meant to take part must be opened before it. Server connections are also held strongly
 * by address, to be used again.
 */
#include "platform/Engine.h"

#include "platform/Driver.h"
#include "platform/Failure.h"
#include "platform/pg/ServerAddress.h"

#include <optional>

namespace tw::engine {

// ---------------------------------------------------------------------------------------------
// Workspace

Database Workspace::OpenDatabase(const QString& path) {
    // Connections whose last owner is gone are dropped here, which keeps the list from growing
    // with every file opened.
    std::erase_if(m_opened, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
    std::shared_ptr<Connection>* held = pg::isServerAddress(path) ? &m_held[path] : nullptr;
    // A file's connection costs little; a held one stays with its transaction's owner.
    if (held == nullptr || (*held && (*held)->inTransaction())) {
        Database db = Database::open(path);
        m_opened.push_back(db.m_conn);
        return db;
    }
    // Replaces a held connection that the server has ended, so the caller gets a working one.
    // Reuse adds nothing to m_opened, where the connection is already listed.
    if (!*held || !(*held)->stillConnected()) {
        *held = connectAnyStore(path);
        m_opened.push_back(*held);
    }
    return Database(*held, true);
}

void Workspace::BeginTrans() {
    if (m_inTransaction) {
        throw EngineError(QStringLiteral("A transaction is already running in this workspace."));
    }
    // Strong references keep these connections alive until all have begun or been undone.
    std::vector<std::shared_ptr<Connection>> open;
    for (const auto& weak : m_opened) {
        if (auto conn = weak.lock(); conn && conn->isOpen()) {
            open.push_back(std::move(conn));
        }
    }
    // SQLite lets one connection write a file at a time: a second write transaction on the same
    // file would wait for the first, which this same thread holds.
    for (std::size_t i = 0; i < open.size(); ++i) {
        for (std::size_t j = i + 1; j < open.size(); ++j) {
            // An empty key never counts as a match, so such connections are not compared.
            if (!open[i]->sameStoreKey().isEmpty() && open[i]->sameStoreKey() == open[j]->sameStoreKey()) {
                throw EngineError(QStringLiteral("A transaction cannot cover two connections to the store %1; "
                                                 "close one of them first.")
                                      .arg(quoted(open[j]->path())));
            }
        }
    }
    std::vector<std::shared_ptr<Connection>> begun;
    try {
        for (const auto& conn : open) {
            conn->beginWrite();
            begun.push_back(conn);
        }
    } catch (...) {
        // All or none: those already begun are rolled back quietly, so that the original error is
        // the one that reaches the caller.
        for (const auto& conn : begun) {
            conn->rollbackQuietly();
        }
        throw;
    }
    // Set last, so after a failed start BeginTrans can be called again.
    m_inTransaction = true;
}

void Workspace::CommitTrans() {
    if (!m_inTransaction) {
        throw EngineError(QStringLiteral("There is no transaction to commit: BeginTrans was not called."));
    }
    for (const auto& weak : m_opened) {
        const auto conn = weak.lock();
        // Asks each connection for its present state; one opened since BeginTrans with no
        // transaction of its own is passed over.
        if (conn && conn->inTransaction()) {
            conn->commit();
        }
    }
    // Not reached when a commit throws: the workspace then still counts as in a transaction, and
    // Rollback can undo the connections not yet committed.
    m_inTransaction = false;
}

void Workspace::Rollback() {
    if (!m_inTransaction) {
        throw EngineError(QStringLiteral("There is no transaction to roll back: BeginTrans was not called."));
    }
    // Cleared before the work, so the workspace leaves its transaction even when a connection
    // fails to roll back.
    m_inTransaction = false;
    std::optional<EngineError> first;
    for (const auto& weak : m_opened) {
        const auto conn = weak.lock();
        if (conn && conn->inTransaction()) {
            try {
                conn->rollback();
            } catch (const EngineError& e) {
                // One failure must not keep the remaining connections from rolling back; the first
                // is kept and thrown after the loop.
                if (!first) {
                    first = e;
                }
            }
        }
    }
    if (first) {
        throw *first;
    }
}

// ---------------------------------------------------------------------------------------------
// DBEngine

DBEngine::DBEngine() : m_workspace(std::make_unique<Workspace>()) {}
DBEngine::~DBEngine() = default;

// The reference belongs to the engine and is valid only as long as the engine lives.
Workspace& DBEngine::Workspaces(int index) {
    if (index != 0) {
        throw EngineError(
            QStringLiteral("Item not found in this collection: there is no workspace %1; only workspace 0 exists.")
                .arg(index));
    }
    return *m_workspace;
}

} // namespace tw::engine
