#pragma once

// The SQLite driver's connection and statement, and the helpers the engine's objects share over
// them. Internal to the engine: nothing outside src/platform includes it.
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

inline constexpr int kBusyTimeoutMs = 5000;
inline constexpr std::size_t kCachedStatements = 16;

/// A path or name between single quotes, for messages.
QString quoted(const QString& path);
/// Names the code puts between brackets come from its own constants; refuses any that could
/// close the bracket early rather than quote it wrongly.
QString bracketed(const QString& name);
/// The text trimmed and ending in a full stop.
QString sentence(QString text);

/// Values being written, by field, so that a refusal can say which value was wrong.
struct WrittenValues {
    const QStringList* names = nullptr;
    const std::vector<Variant>* values = nullptr;

    std::optional<Variant> find(const QString& field) const {
        if (names == nullptr || values == nullptr) {
            return std::nullopt;
        }
        for (qsizetype i = 0; i < names->size() && i < static_cast<qsizetype>(values->size()); ++i) {
            if (names->at(i).compare(field, Qt::CaseInsensitive) == 0) {
                return (*values)[static_cast<std::size_t>(i)];
            }
        }
        return std::nullopt;
    }
};

/// Turns an SQLite failure into a sentence the user can act on.
QString describe(int rc, const QString& engineText, const QString& path, const WrittenValues& written);

/// A column of the current row as the store's value.
Variant columnValue(sqlite3_stmt* statement, int column);
/// Fails, naming the file, when path is no existing file.
void requireFile(const QString& path);
/// Flushes a file or folder to disk; false when it cannot.
bool syncPath(const QString& path, bool directory);

class Statement;

class Connection {
public:
    Connection(QString path, DbHandle db)
        : m_path(std::move(path)), m_file(QFileInfo(m_path).canonicalFilePath()), m_db(std::move(db)) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return m_path; }
    /// The file itself, whatever path reached it.
    const QString& file() const { return m_file; }
    bool isOpen() const { return m_db != nullptr; }

    sqlite3* handle() const {
        if (!m_db) {
            throw EngineError(QStringLiteral("The connection to the store %1 has been closed.").arg(quoted(m_path)));
        }
        return m_db.get();
    }

    void close() noexcept {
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

    Statement prepare(const QString& sql);
    void giveBack(QByteArray sql, StatementHandle statement) noexcept;

    /// Runs a fixed statement of the layer's own.
    void run(const char* sql);

    bool inTransaction() const { return m_db && sqlite3_get_autocommit(m_db.get()) == 0; }

private:
    QString m_path;
    QString m_file;
    DbHandle m_db;
    std::vector<std::pair<QByteArray, StatementHandle>> m_cache;
};

/// A prepared statement lent by its connection; reset and handed back when it goes, so no
/// statement keeps a read lock between calls.
class Statement {
public:
    Statement(Connection& conn, QByteArray sql, StatementHandle handle)
        : m_conn(conn), m_sql(std::move(sql)), m_handle(std::move(handle)) {}
    ~Statement() {
        sqlite3_reset(m_handle.get());
        sqlite3_clear_bindings(m_handle.get());
        m_conn.giveBack(std::move(m_sql), std::move(m_handle));
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&&) = delete;

    sqlite3_stmt* get() const { return m_handle.get(); }

    void bind(const std::vector<Variant>& params) {
        const int expected = sqlite3_bind_parameter_count(get());
        if (expected != static_cast<int>(params.size())) {
            throw EngineError(QStringLiteral("The query needs %1 values but was given %2.")
                                  .arg(expected)
                                  .arg(static_cast<qulonglong>(params.size())));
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
    Connection& m_conn;
    QByteArray m_sql;
    StatementHandle m_handle;
};

/// Opens SQLite on a file that exists.
std::shared_ptr<Connection> connect(const QString& path);
bool inWalMode(Connection& conn);
/// Opens the store itself: an existing file holding the program's two tables.
std::shared_ptr<Connection> connectStore(const QString& path);
/// The connection while it is open; fails when the database has been closed.
Connection& live(const std::shared_ptr<Connection>& conn);

} // namespace tw::engine
