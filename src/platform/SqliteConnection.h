#pragma once

// The SQLite driver's connection and statement, and the helpers the engine's objects share over
// them. Internal to the engine: nothing outside src/platform includes it.
#include "platform/Driver.h"
#include "platform/Engine.h"
#include "platform/Failure.h"
#include "platform/SqliteHandles.h"
#include "platform/StoreShape.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tw::engine {

using detail::DbHandle;
using detail::StatementHandle;

inline constexpr std::size_t kCachedStatements = 16;

/// Turns an SQLite failure into a sentence the user can act on.
QString describe(int rc, const QString& engineText, const QString& path, const WrittenValues& written);

/// A column of the current row as the store's value.
Variant columnValue(sqlite3_stmt* statement, int column);
/// Fails, naming the file, when path is no existing file.
void requireFile(const QString& path);
/// Flushes a file or folder to disk; false when it cannot.
bool syncPath(const QString& path, bool directory);

class SqliteStatement;

/// The SQLite driver's connection: one store file.
class SqliteConnection final : public Connection {
public:
    SqliteConnection(QString path, DbHandle db)
        : m_path(std::move(path)), m_file(QFileInfo(m_path).canonicalFilePath()), m_db(std::move(db)) {}
    ~SqliteConnection() override { close(); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    const QString& path() const override { return m_path; }
    /// The file itself, whatever path reached it.
    const QString& file() const { return m_file; }
    bool isOpen() const override { return m_db != nullptr; }
    bool onServer() const override { return false; }
    QString sameStoreKey() const override { return m_file; }

    sqlite3* handle() const {
        if (!m_db) {
            throw EngineError(QStringLiteral("The connection to the store %1 has been closed.").arg(quoted(m_path)));
        }
        return m_db.get();
    }

    void close() noexcept override {
        m_cache.clear(); // statements first: SQLite closes only a handle with none left
        m_db.reset();
    }

    [[noreturn]] void fail(int rc, const WrittenValues& written = {}) const {
        const QString engineText =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db.get())) : QString::fromUtf8(sqlite3_errstr(rc));
        throw EngineError(describe(rc, engineText, m_path, written));
    }

    void check(int rc, const WrittenValues& written = {}) const {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
            fail(rc, written);
        }
    }

    /// A statement of SQLite's own, for the work only this driver does.
    SqliteStatement prepareSqlite(const QString& sql);
    void giveBack(QByteArray sql, StatementHandle statement) noexcept;

    /// Runs a fixed statement of the layer's own.
    void run(const char* sql);

    Statement prepare(const QString& sql) override;
    long change(const QString& sql, const std::vector<Variant>& params, const WrittenValues& written) override;
    std::int64_t insert(const QString& sql, const std::vector<Variant>& params, const WrittenValues& written) override;

    bool inTransaction() const override { return m_db && sqlite3_get_autocommit(m_db.get()) == 0; }
    void beginWrite() override { run("BEGIN IMMEDIATE"); }
    void commit() override { run("COMMIT"); }
    void rollback() override { run("ROLLBACK"); }
    void rollbackQuietly() noexcept override {
        if (m_db) {
            sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    // A write transaction holds the whole file already.
    void lockName(const QString&) override {}
    void beginPart() override { run("SAVEPOINT tw_write"); }
    void endPart() override { run("RELEASE tw_write"); }
    void undoPart() noexcept override {
        if (m_db) {
            sqlite3_exec(m_db.get(), "ROLLBACK TO tw_write; RELEASE tw_write", nullptr, nullptr, nullptr);
        }
    }
    QString byKeyHint() const override { return QStringLiteral(" NOT INDEXED"); }
    // A list of numbers is bound as one JSON array, read back through json_each.
    QString amongNumbers(int parameter) const override;
    Variant numberList(const std::vector<std::int64_t>& numbers) const override;
    QString distinctFirstSql(const QString& table, const QString& field, const QString& thenBy) const override;

private:
    QString m_path;
    QString m_file;
    DbHandle m_db;
    std::vector<std::pair<QByteArray, StatementHandle>> m_cache;
};

/// A prepared statement lent by its connection; reset and handed back when it goes, so no
/// statement keeps a read lock between calls.
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& conn, QByteArray sql, StatementHandle handle)
        : m_conn(conn), m_sql(std::move(sql)), m_handle(std::move(handle)) {}
    ~SqliteStatement() {
        sqlite3_reset(m_handle.get());
        sqlite3_clear_bindings(m_handle.get());
        m_conn.giveBack(std::move(m_sql), std::move(m_handle));
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&&) = delete;

    sqlite3_stmt* get() const { return m_handle.get(); }

    void bind(const std::vector<Variant>& params) {
        const int expected = sqlite3_bind_parameter_count(get());
        if (expected != static_cast<int>(params.size())) {
            throw EngineError(wrongValueCount(expected, params.size()));
        }
        for (int i = 0; i < expected; ++i) {
            const Variant& v = params[static_cast<std::size_t>(i)];
            int rc = SQLITE_OK;
            switch (v.kind()) {
            case Variant::Kind::Empty:
            case Variant::Kind::Null:
                rc = sqlite3_bind_null(get(), i + 1);
                break;
            case Variant::Kind::Integer:
                rc = sqlite3_bind_int64(get(), i + 1, static_cast<sqlite3_int64>(v.toInteger()));
                break;
            case Variant::Kind::Text: {
                const QByteArray utf8 = v.toText().toUtf8();
                rc = sqlite3_bind_text64(get(), i + 1, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
            m_conn.check(rc);
        }
    }

    /// True while a row is ready, false when done; fails with the translated message.
    bool step(const WrittenValues& written = {}) {
        const int rc = sqlite3_step(get());
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        m_conn.fail(rc, written);
    }

private:
    SqliteConnection& m_conn;
    QByteArray m_sql;
    StatementHandle m_handle;
};

/// Opens SQLite on a file that exists.
std::shared_ptr<SqliteConnection> connect(const QString& path);
bool inWalMode(SqliteConnection& conn);
/// Opens the store itself: an existing file holding the program's two tables.
std::shared_ptr<SqliteConnection> connectStore(const QString& path);

} // namespace tw::engine
