#pragma once

// What the engine's objects ask of a driver: a connection to one store and the statements run on
// it, in the program's own SQL (names in brackets, values bound as ?1, ?2 …). Each driver says it
// in its engine's words. Internal to the engine: nothing outside src/platform includes it.
#include "platform/Engine.h"
#include "platform/Variant.h"
#include "platform/WrittenValues.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tw::engine {

/// How long any wait for another program's lock lasts, on a file (its busy timeout) and on a server
/// (its lock_timeout), before the command fails as the store being in use.
inline constexpr int kBusyTimeoutMs = 5000;

/// One statement of a driver, read a row at a time.
class DriverStatement {
public:
    virtual ~DriverStatement() = default;
    virtual void bind(const std::vector<Variant>& params) = 0;
    /// True while a row is ready, false when done; fails with a sentence the user can act on.
    virtual bool step(const WrittenValues& written) = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // Of the current row.
    virtual Variant value(int column) const = 0;
    virtual Cursor::Type type(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    /// UTF-8, valid until the next step.
    virtual std::string_view text(int column) const = 0;
};

/// A statement as the engine's objects hold it.
class Statement {
public:
    explicit Statement(std::unique_ptr<DriverStatement> s) : m(std::move(s)) {}

    void bind(const std::vector<Variant>& params) { m->bind(params); }
    bool step(const WrittenValues& written = {}) { return m->step(written); }
    int columnCount() const { return m->columnCount(); }
    QString columnName(int column) const { return m->columnName(column); }
    Variant value(int column) const { return m->value(column); }
    Cursor::Type type(int column) const { return m->type(column); }
    std::int64_t integer(int column) const { return m->integer(column); }
    std::string_view text(int column) const { return m->text(column); }

private:
    std::unique_ptr<DriverStatement> m;
};

/// A connection to one store. Every row of a store table has a whole-number key, named rowid in
/// the program's SQL, that no change of the row's values alters.
class Connection {
public:
    virtual ~Connection() = default;

    /// The store as it may be shown: a file's path, or a server's address without its password.
    virtual const QString& path() const = 0;
    /// What two connections to the same store share, for refusing a transaction over both; empty
    /// where the engine lets two connections write at once.
    virtual QString sameStoreKey() const = 0;
    virtual bool isOpen() const = 0;
    /// Whether the connection can still be used, asked without waiting on a server.
    virtual bool stillConnected() const { return isOpen(); }
    virtual void close() noexcept = 0;
    virtual bool onServer() const = 0;
    /// Whether the server keeps the table of project names (a file's is checked by the store).
    virtual bool keepsProjectNames() const { return false; }
    /// A subquery that counts the rows of table meeting condition (none: every row); an engine may
    /// answer from a count it keeps.
    virtual QString countSql(const QString& table, const QString& condition) const;

    /// Fails when the connection is closed.
    virtual Statement prepare(const QString& sql) = 0;
    /// A statement for a result too large to hold at once: its rows are read as it steps, and the
    /// connection runs other statements meanwhile.
    virtual Statement prepareChunked(const QString& sql) { return prepare(sql); }
    /// Runs a statement that returns nothing and returns the rows it touched.
    virtual long change(const QString& sql, const std::vector<Variant>& params, const WrittenValues& written) = 0;
    /// Runs an INSERT of one row and returns the new row's key.
    virtual std::int64_t insert(const QString& sql, const std::vector<Variant>& params,
                                const WrittenValues& written) = 0;

    virtual bool inTransaction() const = 0;
    /// A transaction that will write: it waits for, and then keeps out, other writers.
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    /// For destructors and failure paths.
    virtual void rollbackQuietly() noexcept = 0;
    /// Until the transaction ends, holds a lock on the name that every other writer taking the same
    /// name, compared as given, waits for; from the transaction's next statement on at the latest.
    virtual void lockName(const QString& name) = 0;

    /// A part of the work that is undone alone when it fails, inside a transaction or not.
    virtual void beginPart() = 0;
    virtual void endPart() = 0;
    virtual void undoPart() noexcept = 0;

    /// Several reads that see one state of the store, inside a transaction or not; within a
    /// transaction, what the engine's transactions see.
    virtual void beginRead() { beginPart(); }
    virtual void endRead() { endPart(); }
    virtual void undoRead() noexcept { undoPart(); }

    /// Put after a table's name in a read of rows by key, to keep the engine on the key look-ups.
    virtual QString byKeyHint() const = 0;

    /// In the program's SQL, that the value before it is one of the whole numbers bound as the
    /// parameter-th value; numberList gives that value.
    virtual QString amongNumbers(int parameter) const = 0;
    virtual Variant numberList(const std::vector<std::int64_t>& numbers) const = 0;
    /// In the program's SQL, each distinct value of a text field once, letter case ignored, ascending,
    /// in the spelling of its first row by thenBy and then by key.
    virtual QString distinctFirstSql(const QString& table, const QString& field, const QString& thenBy) const = 0;
};

/// A part of the work that is undone unless released.
class Savepoint {
public:
    explicit Savepoint(Connection& conn) : m_conn(conn) { m_conn.beginPart(); }
    ~Savepoint() {
        if (!m_released && m_conn.isOpen()) {
            m_conn.undoPart();
        }
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release() {
        m_conn.endPart();
        m_released = true;
    }

private:
    Connection& m_conn;
    bool m_released = false;
};

/// Reads that see one state of the store until released.
class ConsistentRead {
public:
    explicit ConsistentRead(Connection& conn) : m_conn(conn) { m_conn.beginRead(); }
    ~ConsistentRead() {
        if (!m_released && m_conn.isOpen()) {
            m_conn.undoRead();
        }
    }
    ConsistentRead(const ConsistentRead&) = delete;
    ConsistentRead& operator=(const ConsistentRead&) = delete;
    void release() {
        m_conn.endRead();
        m_released = true;
    }

private:
    Connection& m_conn;
    bool m_released = false;
};

/// A path or name between single quotes, for messages.
QString quoted(const QString& path);
/// Names the code puts between brackets come from its own constants; refuses any that could
/// close the bracket early rather than quote it wrongly.
QString bracketed(const QString& name);
/// The text trimmed and ending in a full stop.
QString sentence(QString text);
/// A statement's text held a second statement.
QString oneStatementOnly();
/// A statement was given more or fewer values than it binds.
QString wrongValueCount(int needed, std::size_t given);

/// The connection while it is open; fails when the database has been closed.
Connection& live(const std::shared_ptr<Connection>& conn);

/// Opens the store a path or server address names.
std::shared_ptr<Connection> connectAnyStore(const QString& pathOrAddress);

} // namespace tw::engine
