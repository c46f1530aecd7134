#pragma once

#include "platform/Variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

// The data access layer over a store file (SQLite) or a store on a server: engine, workspace,
// database, recordset. Every failure raises EngineError with a message a user can act on (or
// RuntimeError for a value that cannot be converted), worded alike on both. Values always reach the
// engine as bound parameters.
namespace tw::engine {

class Connection;

/// What a recordset is opened on. Table and clause texts come only from the program's own
/// constants; user values go into params.
struct Query {
    QString sql;
    std::vector<Variant> params;
    /// Set when every row comes from this one table: the recordset may then add, change and
    /// delete rows, and it holds only the keys of its rows, reading the rows as they are needed.
    QString table;
    /// For one table's rows: what follows the table's name, and the condition within it that a
    /// row must still meet when it is read.
    QString clause;
    QString condition;

    /// Every row of a table, updatable.
    static Query wholeTable(const QString& tableName);
    /// Rows of one table chosen by a clause of an optional WHERE and an optional ORDER BY, such as
    /// "WHERE [Project] = ?1 ORDER BY [CustErrNum]", updatable.
    static Query tableRows(const QString& tableName, const QString& clause, std::vector<Variant> params);
    /// Any query; the result cannot be changed through the recordset.
    static Query readOnly(const QString& sql, std::vector<Variant> params = {});
};

/// A set of rows with a current position, as the program's commands use them. On one table's rows
/// it is a keyset: it reads the keys of its rows, in order, when it opens and the rows themselves
/// a page at a time when they are first asked for, keeping only a bounded number in memory. A row
/// that another program has deleted meanwhile (or changed so that it no longer meets the query's
/// condition) reads as deleted; one it has changed reads with its new values once its page is
/// read. Other queries read all their rows when they open. Changes made through the recordset go
/// to the table at once on Update/Delete.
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
    /// Rows held, and the value of a cell, without moving the current row; reading a cell may read
    /// its page from the store, and fails as that read fails. A deleted row's cells are null.
    int rowCount() const;
    Variant value(int row, int column) const;
    /// Reads the rows at these positions (at most a page's worth: kPageRows) in one read, so that
    /// their cells are then read without asking the store; fails as that read fails.
    void readAhead(const std::vector<int>& rows) const;
    /// True for a row that has gone from the store since the keys were read.
    bool rowDeleted(int row) const;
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

/// A query's rows read one at a time, for results too large to hold at once; nothing can be
/// changed through it, and the database runs other statements while it is read. Holds its
/// database's connection (on a file, a read lock) until it goes; fails once the database is closed.
class Cursor {
public:
    enum class Type { Null, Integer, Text };

    Cursor();
    ~Cursor();
    Cursor(Cursor&&) noexcept;
    Cursor& operator=(Cursor&&) noexcept;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    /// Moves to the next row; false after the last. Fails with EngineError.
    bool next();
    int columnCount() const;
    QString columnName(int column) const;
    /// Of the current row. A value stored as neither integer nor null reads as text.
    Type type(int column) const;
    std::int64_t integer(int column) const;
    /// UTF-8, valid until the next call of next().
    std::string_view text(int column) const;

private:
    friend class Database;
    struct Impl;
    explicit Cursor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

/// A connection to the store. Closes when destroyed; recordsets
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

    /// Opens an existing store, shared, writable where the file and its folder allow. Never creates
    /// a file; fails with a message naming the file when it is missing, unreadable or not a store
    /// (its two tables missing, or something else under their names). A server address (see
    /// pg/ServerAddress.h) opens the store on that server.
    static Database open(const QString& path);
    /// Creates a new, empty database file and opens it. Fails when the file exists already.
    static Database create(const QString& path);

    Recordset OpenRecordset(const QString& tableName);
    Recordset OpenRecordset(const Query& query);
    /// The query's rows, read as the cursor moves.
    Cursor openCursor(const Query& query);
    /// Runs a statement that returns no rows.
    void Execute(const QString& sql, const std::vector<Variant>& params = {});
    void Close();
    bool isOpen() const;
    /// Open, and not dropped by the server meanwhile, asked without a trip to it.
    bool stillConnected() const;
    /// The file's path, or the server's address without its password.
    QString path() const;

    void beginTransaction();
    /// Fails when nothing was stored: on a server, a transaction in which a statement failed is
    /// rolled back whole, where a file takes back the failed statement alone.
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;
    /// Within a transaction: waits until no other program's transaction holds a lock on the name
    /// (compared as given: callers fold it), then holds it until this transaction ends. On a server
    /// the wait is part of the transaction's next statement, sent in the same exchange, which then
    /// sees what the lock's last holder wrote. A file store's write transaction keeps out every
    /// other writer already.
    void lockName(const QString& name);
    /// True for a store on a server rather than in a file.
    bool onServer() const;
    /// Whether the server keeps the table of project names, found when the connection was made.
    bool keepsProjectNames() const;

    /// A condition for a query's text, that the value before it is one of numbers, and the value to
    /// bind for it as the parameter-th: each engine takes a list of values in its own form.
    struct NumberList {
        QString condition;
        Variant value;
    };
    NumberList amongNumbers(int parameter, const std::vector<std::int64_t>& numbers) const;
    /// Each distinct value of a text field of a table once, letter case ignored, ascending, in the
    /// spelling of the first of its rows by thenBy and then by key; read only. Fails when closed.
    Query distinctFirst(const QString& table, const QString& field, const QString& thenBy) const;

private:
    friend class Workspace;
    explicit Database(std::shared_ptr<Connection> conn, bool held = false);
    std::shared_ptr<Connection> m_conn;
    // A connection its workspace holds for the next command: Close lets go of it, and no more.
    bool m_held = false;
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
    /// Opens the store at path. A server store's connection is held for the workspace's next
    /// OpenDatabase of the same address, and made afresh when the server has dropped it meanwhile
    /// or a transaction is running on it.
    Database OpenDatabase(const QString& path);
    /// Starts a write transaction on every database this workspace has open. Fails when one is
    /// running already; a database that cannot begin rolls back those that did.
    void BeginTrans();
    /// Commits or rolls back what BeginTrans began; fails when BeginTrans was not called.
    void CommitTrans();
    void Rollback();

private:
    std::vector<std::weak_ptr<Connection>> m_opened;
    // One connection per server store, kept from command to command: connecting and checking the
    // store's shape cost a server more than most commands do.
    std::map<QString, std::shared_ptr<Connection>> m_held;
    bool m_inTransaction = false;
};

/// The points at which CompactInPlace has changed a file, in order; a test may stop it at each.
enum class CompactStep { ScratchMade, CopyWritten, CopyMoved, StoreWritten, CopyDeleted };
using CompactObserver = std::function<void(CompactStep)>;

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

    /// Checks the store, under its exclusive lock, and rebuilds its indexes from the rows. Fails,
    /// leaving the file as it was, when table data is damaged or another program has a
    /// transaction open on it.
    void RepairDatabase(const QString& path);
    /// Writes a compacted copy of source into destination, which must not exist.
    void CompactDatabase(const QString& source, const QString& destination);
    /// Compacts the store where it lies. Checks it (damaged table data fails) and rebuilds its
    /// indexes under its exclusive lock, writes a compacted copy into a fresh private folder beside temporary, checks
    /// the copy, gives it the name temporary, writes it over the store's content in one journaled transaction and
    /// deletes it. A crash at any moment leaves the old or the new content under the store's name; other connections,
    /// idle ones included, see the new content at their next read, and a link stays a link. Fails with the store
    /// unchanged when temporary exists, when another program has a transaction open, or when it writes to the store
    /// meanwhile.
    void CompactInPlace(const QString& path, const QString& temporary, const CompactObserver& observe = {});

private:
    std::unique_ptr<Workspace> m_workspace;
};

// Work on a whole store, by the engine its path or server address names (see pg/ServerAddress.h).

/// Checks and compacts the store where it lies. A file goes as DBEngine::CompactInPlace takes it,
/// through temporary; a server compacts its tables itself, with other clients connected, and
/// makes no file. Fails with EngineError, leaving the store's rows as they were.
void compactStore(const QString& pathOrAddress, const QString& temporary);
/// The bytes the store takes: the file, or both tables with their indexes on a server.
std::int64_t storeSize(const QString& pathOrAddress);
/// Makes the store's two tables, empty, in the database on the server the address names. Fails with
/// EngineError, making nothing, when that database holds either of them already.
void createServerStore(const QString& address);
/// True when the database on the server holds either of the store's tables.
bool serverHoldsStore(const QString& address);

} // namespace tw::engine
