#pragma once

#include "platform/Variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The data access layer over SQLite: engine, workspace, database, recordset. Every failure
// raises EngineError with a message a user can act on (or RuntimeError for a value that cannot
// be converted). Values always reach SQLite as bound parameters.
namespace tw::engine {

class Connection;
struct RowSet;

/// What a recordset is opened on. Table and clause texts come only from the program's own
/// constants; user values go into params.
struct Query {
    QString sql;
    std::vector<Variant> params;
    /// Set when every row comes from this one table: the recordset may then add, change and
    /// delete rows.
    QString table;

    /// Every row of a table, updatable.
    static Query wholeTable(const QString& tableName);
    /// Rows of one table chosen by a clause such as "WHERE [Project] = ?1 ORDER BY [CustErrNum]",
    /// updatable.
    static Query tableRows(const QString& tableName, const QString& clause, std::vector<Variant> params);
    /// Any query; the result cannot be changed through the recordset.
    static Query readOnly(const QString& sql, std::vector<Variant> params = {});
};

/// A set of rows with a current position, as the program's commands use them. The rows are read
/// when the recordset opens; changes made through it go to the table at once on Update/Delete.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // EOF is a macro of the C library, hence the At prefix.
    bool AtBOF() const;
    bool AtEOF() const;
    long RecordCount() const;

    /// The named field of the current row (or of the row being added or changed); names match
    /// without regard to case. Fails when there is no current row or no such field.
    Variant Field(const QString& name) const;
    /// Sets a field of the row being added or changed (after AddNew or Edit).
    void SetField(const QString& name, const Variant& value);

    void AddNew();
    void Edit();
    /// Stores the row begun by AddNew or Edit. Nothing is written when it fails; the row stays
    /// in edit so the caller may correct it or CancelUpdate.
    void Update();
    void CancelUpdate();
    /// Deletes the current row from the table at once.
    void Delete();
    void MoveFirst();
    void MoveNext();
    void Close();

    /// A second cursor over the same rows, positioned on the first row.
    Recordset Clone() const;
    /// Finds the first row whose field begins with prefix, letter case ignored, every character
    /// literal. Moves there on success; NoMatch() tells the outcome.
    void FindFirst(const QString& fieldName, const QString& prefix);
    bool NoMatch() const;

    // Direct access for the grid and list models.
    bool isOpen() const;
    bool isUpdatable() const;
    QStringList fieldNames() const;
    /// Index of the named field, or -1.
    int fieldIndex(const QString& name) const;
    /// Rows held, and the value of a cell, without moving the current row.
    int rowCount() const;
    Variant value(int row, int column) const;
    int AbsolutePosition() const;
    void setAbsolutePosition(int row);
    bool isEditing() const;
    bool isAdding() const;

private:
    friend class Database;
    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

/// A connection to the store. While open it holds a shared lock on the store's lock file, so
/// that repair and compact can tell that the store is in use. Closes when destroyed; recordsets
/// opened on it keep the connection until they go too, so a recordset never outlives its
/// database. Close() ends it at once: its recordsets still read the rows they hold but write no more.
class Database {
public:
    Database();
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Opens an existing store, shared and writable. Never creates a file; fails with a message
    /// naming the file when it is missing, unreadable or not a store.
    static Database open(const QString& path);
    /// Creates a new, empty database file and opens it. Fails when the file exists already.
    static Database create(const QString& path);

    Recordset OpenRecordset(const QString& tableName);
    Recordset OpenRecordset(const Query& query);
    /// Runs a statement that returns no rows.
    void Execute(const QString& sql, const std::vector<Variant>& params = {});
    void Close();
    bool isOpen() const;
    QString path() const;

    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;

private:
    friend class Workspace;
    explicit Database(std::shared_ptr<Connection> conn);
    std::shared_ptr<Connection> m_conn;
};

/// A write transaction on one database that rolls back when destroyed unless commit() ran.
/// Its destructor never throws.
class Transaction {
public:
    /// Begins the transaction (BEGIN IMMEDIATE); fails when one is already open.
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

/// A session of the engine: opens databases and runs transactions over those it opened.
class Workspace {
public:
    Database OpenDatabase(const QString& path);
    /// Starts a write transaction on every database this workspace has open. Fails when one is
    /// running already; a database that cannot begin rolls back those that did.
    void BeginTrans();
    /// Commits or rolls back what BeginTrans began; fails when BeginTrans was not called.
    void CommitTrans();
    void Rollback();

private:
    std::vector<std::weak_ptr<Connection>> m_opened;
    bool m_inTransaction = false;
};

/// Keeps a store closed to every other connection, of this process and of others, for as long as
/// it lives: from repair through compact to putting the copy in the store's place.
class StoreLock {
public:
    ~StoreLock();
    StoreLock(StoreLock&&) noexcept;
    StoreLock& operator=(StoreLock&&) noexcept;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    /// The store it holds.
    QString path() const;

private:
    friend class DBEngine;
    struct Impl;
    explicit StoreLock(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

/// The engine: its three login settings and its first workspace. SQLite has no accounts, so the
/// settings are kept and checked by nothing; access is governed by the file's permissions.
class DBEngine {
public:
    DBEngine();
    ~DBEngine();
    DBEngine(const DBEngine&) = delete;
    DBEngine& operator=(const DBEngine&) = delete;

    QString SystemDB;
    QString DefaultUser;
    QString DefaultPassword;

    /// Only item 0 exists; any other index fails.
    Workspace& Workspaces(int index);

    /// Checks the store and mends damage confined to indexes. Fails, leaving the file as it was,
    /// when table data is damaged, and when any connection (of this or another process) holds it.
    void RepairDatabase(const QString& path);
    /// Writes a compacted copy of source into destination, which must not exist. Fails, leaving
    /// both files as they were, when it does or when any connection holds the source.
    void CompactDatabase(const QString& source, const QString& destination);

    /// Closes the store to every other connection until the lock goes. Fails, as repair does,
    /// when the store is missing or any connection holds it.
    StoreLock LockStore(const QString& path);
    /// As above, on a store that the caller holds locked.
    void RepairDatabase(const QString& path, const StoreLock& held);
    void CompactDatabase(const QString& source, const QString& destination, const StoreLock& held);

private:
    std::unique_ptr<Workspace> m_workspace;
};

/// The lock file that guards a store: its path with "-lock" appended.
QString lockFilePath(const QString& storePath);

} // namespace tw::engine
