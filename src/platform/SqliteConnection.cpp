/*
 * Opens store files through SQLite and runs statements on them. connectStore checks the path,
 * opens the file, sets the handle's options and then compares the tables with the expected shape.
 * SQL text passes through prepareSqlite, which takes a compiled statement out of the connection's
 * cache or compiles a new one. When the SqliteStatement goes, it is reset and returned to that
 * cache by giveBack. Statements hold a plain reference to their connection, so the connection
 * object must outlive them, even if it has been closed meanwhile.
 */
#include "platform/SqliteConnection.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace tw::engine {

// The type is asked before any value is read, because SQLite leaves the reported type undefined
// once a column has been converted.
Variant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return Variant::null();
    case SQLITE_INTEGER:
        return Variant(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(statement, column);
        // A whole float becomes an integer: 3.0 gives 3, while 2.5 goes on as text. The limit
        // stays under 2^63, about 9.223e18, beyond which the cast would be undefined; infinities
        // and NaN fail the first test.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
            return Variant(static_cast<std::int64_t>(d));
        }
        // The shortest form still reads back as the same double, so 0.1 gives "0.1" and not a long
        // tail of digits.
        return Variant(QString::number(d, 'g', QLocale::FloatingPointShortest));
    }
    default: {
        // Blobs land here as well as text. The pointer is fetched before the byte count, since
        // fetching may convert the value to UTF-8 and so change its length.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return Variant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

[[noreturn]] void fileMissing(const QString& path) {
    const QFileInfo info(path);
    throw EngineError(QStringLiteral("Could not find file %1. To make an empty store in that folder, run: "
                                     "trapwise-store create %2")
                          .arg(quoted(path), quoted(info.absolutePath())));
}

void requireFile(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone counts as missing too.
    if (path.isEmpty() || !info.exists()) {
        fileMissing(path);
    }
    if (info.isDir()) {
        throw EngineError(QStringLiteral("%1 is a folder, not a Trapwise store.").arg(quoted(path)));
    }
}

bool syncPath(const QString& path, bool directory) {
    // O_DIRECTORY makes the open fail when a folder was expected and something else is there.
    // Syncing a folder is what makes a newly created or renamed entry in it durable, not just the
    // file's contents.
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Lends out a statement for exactly one SQL text. The cache is keyed by the full UTF-8 text, so
// even a different blank compiles anew.
SqliteStatement SqliteConnection::prepareSqlite(const QString& sql) {
    // Throws on a closed connection before the cache is touched.
    sqlite3* db = handle();
    QByteArray text = sql.toUtf8();
    const auto cached = std::find_if(m_cache.begin(), m_cache.end(), [&](const auto& e) { return e.first == text; });
    if (cached != m_cache.end()) {
        StatementHandle statement = std::move(cached->second);
        // The entry leaves the cache while it is lent, so two live statements with the same text
        // never share one handle and its cursor; the second simply compiles its own.
        m_cache.erase(cached);
        return SqliteStatement(*this, std::move(text), std::move(statement));
    }
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // The length counts the closing zero byte, which spares SQLite a copy of the text. The
    // persistent flag tells it that the statement will be kept for long.
    const int rc = sqlite3_prepare_v3(db, text.constData(), static_cast<int>(text.size()) + 1,
                                      SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    StatementHandle statement(raw);
    check(rc);
    // Blank text or a lone comment prepares without an error but yields no statement.
    if (!statement) {
        throw EngineError(QStringLiteral("The query is empty."));
    }
    if (tail != nullptr && *tail != '\0') {
        // What follows may be blanks or a comment, which prepare to no statement at all.
        sqlite3_stmt* rest = nullptr;
        const int restRc = sqlite3_prepare_v2(db, tail, -1, &rest, nullptr);
        const StatementHandle restHandle(rest);
        // "SELECT 1; -- note" passes, because the rest prepares to nothing. "SELECT 1; SELECT 2"
        // fails, and so does a rest that does not parse.
        if (restRc != SQLITE_OK || restHandle) {
            throw EngineError(oneStatementOnly());
        }
    }
    return SqliteStatement(*this, std::move(text), std::move(statement));
}

// Called from the destructor of SqliteStatement, so nothing may escape. The statement must arrive
// already reset and with its bindings cleared, as the next borrower gets it as it is.
void SqliteConnection::giveBack(QByteArray sql, StatementHandle statement) noexcept {
    if (!m_db) {
        return; // closed meanwhile: the handle finalizes itself
    }
    try {
        m_cache.emplace_back(std::move(sql), std::move(statement));
        // Entries stand in the order they came back, so the front is the one returned longest ago.
        // With 16 kept, the 17th return finalizes the first.
        if (m_cache.size() > kCachedStatements) {
            m_cache.erase(m_cache.begin());
        }
    } catch (...) {
        // out of memory: the statement is simply not kept
    }
}

void SqliteConnection::run(const char* sql) {
    SqliteStatement statement = prepareSqlite(QString::fromUtf8(sql));
    // Rows are thrown away, but stepping to the end is needed for the statement to complete; a
    // failure throws from step().
    while (statement.step()) {
    }
}

namespace {

/// A statement of this driver as the engine's objects see it.
class SqliteDriverStatement final : public DriverStatement {
public:
    SqliteDriverStatement(SqliteConnection& conn, const QString& sql) : m_statement(conn.prepareSqlite(sql)) {}

    void bind(const std::vector<Variant>& params) override { m_statement.bind(params); }
    // SQLite would run a finished statement again from its start.
    bool step(const WrittenValues& written) override {
        // m_done is not cleared again, so going through the rows a second time takes a new
        // statement. When step() throws, it stays false.
        m_done = m_done || !m_statement.step(written);
        return !m_done;
    }
    int columnCount() const override { return sqlite3_column_count(m_statement.get()); }
    QString columnName(int column) const override {
        return QString::fromUtf8(sqlite3_column_name(m_statement.get(), column));
    }
    Variant value(int column) const override { return columnValue(m_statement.get(), column); }
    Cursor::Type type(int column) const override {
        switch (sqlite3_column_type(m_statement.get(), column)) {
        case SQLITE_NULL:
            return Cursor::Type::Null;
        case SQLITE_INTEGER:
            return Cursor::Type::Integer;
        default:
            return Cursor::Type::Text;
        }
    }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(m_statement.get(), column); }
    // The view points into SQLite's own memory: it ends with the next step, with a conversion of
    // the same column, or with the statement. Copy the bytes to keep them.
    std::string_view text(int column) const override {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
        // A NULL column gives an empty view, just like an empty text; type() tells the two apart.
        return bytes == nullptr
                   ? std::string_view()
                   : std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column)));
    }

private:
    SqliteStatement m_statement;
    bool m_done = false;
};

} // namespace

Statement SqliteConnection::prepare(const QString& sql) {
    return Statement(std::make_unique<SqliteDriverStatement>(*this, sql));
}

// Steps to the end so that a statement which also returns rows is completed before the count is
// read. The count covers the rows changed directly, not those changed by triggers.
long SqliteConnection::change(const QString& sql, const std::vector<Variant>& params, const WrittenValues& written) {
    SqliteStatement statement = prepareSqlite(sql);
    statement.bind(params);
    while (statement.step(written)) {
    }
    return static_cast<long>(sqlite3_changes64(handle()));
}

// A single step is enough, since SQLite makes all of an INSERT's changes before it hands out a
// first row. The row id belongs to the connection, so it is read before another statement can
// insert.
std::int64_t SqliteConnection::insert(const QString& sql, const std::vector<Variant>& params,
                                      const WrittenValues& written) {
    SqliteStatement statement = prepareSqlite(sql);
    statement.bind(params);
    statement.step(written);
    return sqlite3_last_insert_rowid(handle());
}

/// Opens SQLite on a file that exists.
std::shared_ptr<SqliteConnection> connect(const QString& path) {
    // An absolute path also keeps SQLite from giving a special meaning to a name such as
    // ":memory:".
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    sqlite3* raw = nullptr;
    // A connection is used by one thread only; SQLite's own mutex would cost every column read.
    const int rc = sqlite3_open_v2(file.constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite may hand back a handle even when opening fails, so it gets its owner before the
    // result is looked at and is closed when the throw leaves.
    DbHandle db(raw);
    if (rc != SQLITE_OK) {
        // Without a handle there is no connection to ask for a message, so the text comes from the
        // code alone.
        const QString engineText =
            db ? QString::fromUtf8(sqlite3_errmsg(db.get())) : QString::fromUtf8(sqlite3_errstr(rc));
        throw EngineError(describe(rc, engineText, path, {}));
    }
    // describe() needs the extended codes to tell a failed CHECK from a wrong datatype; the
    // primary code is the same for both.
    sqlite3_extended_result_codes(db.get(), 1);
    // Double-quoted words must never turn into strings; a store's schema runs no side effects.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Defensive mode refuses SQL that could damage the file on purpose, such as direct writes to
    // shadow tables.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // A locked file is tried again for this many milliseconds before SQLITE_BUSY reaches the
    // caller.
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    auto conn = std::make_shared<SqliteConnection>(path, std::move(db));
    // Read now, so that a file that is no database fails at open and not at the first query.
    conn->run("PRAGMA schema_version");
    return conn;
}

bool inWalMode(SqliteConnection& conn) {
    SqliteStatement mode = conn.prepareSqlite(QStringLiteral("PRAGMA journal_mode"));
    return mode.step() && columnValue(mode.get(), 0).toText().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

/// Refuses a file whose two names are anything but stored tables with the program's fields: a
/// view or virtual table in their place would run whatever its author chose at every read.
void requireStoreShape(SqliteConnection& conn) {
    // Throws on every call, so each check below may count on the earlier ones having passed.
    auto refuse = [&](const QString& why) {
        throw EngineError(QStringLiteral("The file %1 is not a Trapwise store: %2.").arg(quoted(conn.path()), why));
    };
    for (const ExpectedTable& expected : kStoreTables) {
        const QString name = QString::fromLatin1(expected.name);
        QString type;
        std::int64_t rootPage = 0;
        {
            // The inner block ends the lookup before the next query starts, which resets it and
            // hands it back to the cache.
            SqliteStatement entry = conn.prepareSqlite(
                QStringLiteral("SELECT [type], [rootpage] FROM [sqlite_schema] WHERE [name] = ?1 COLLATE NOCASE"));
            entry.bind({Variant(name)});
            if (entry.step()) {
                type = columnValue(entry.get(), 0).toText();
                rootPage = sqlite3_column_int64(entry.get(), 1);
            }
        }
        if (type.isEmpty()) {
            refuse(QStringLiteral("it has no table '%1'").arg(name));
        }
        // SQLite lists a virtual table with type "table" too, but without a root page: its
        // rootpage is 0 or NULL, and NULL reads as 0. Views show by their type.
        if (type != QLatin1String("table") || rootPage <= 0) {
            refuse(QStringLiteral("'%1' is a %2, not a table")
                       .arg(name, type == QLatin1String("table") ? QStringLiteral("virtual table") : type));
        }
        QStringList fields;
        {
            SqliteStatement columns = conn.prepareSqlite(QStringLiteral("SELECT [name] FROM pragma_table_info(?1)"));
            columns.bind({Variant(name)});
            while (columns.step()) {
                fields << columnValue(columns.get(), 0).toText();
            }
        }
        for (const char* field : expected.fields) {
            // Fields beyond the expected ones are accepted; only a missing one is refused.
            if (!fields.contains(QLatin1String(field), Qt::CaseInsensitive)) {
                refuse(QStringLiteral("the table '%1' has no field '%2'").arg(name, QLatin1String(field)));
            }
        }
    }
}

/// Opens the store itself: an existing file holding the program's two tables.
std::shared_ptr<SqliteConnection> connectStore(const QString& path) {
    // Checked first so that a missing file or a folder gets its own message instead of SQLite's
    // general failure to open. If the shape is refused later, the connection closes as the
    // exception leaves.
    requireFile(path);
    std::shared_ptr<SqliteConnection> conn = connect(path);
    requireStoreShape(*conn);
    return conn;
}

// Parameter 3 gives "IN (SELECT [value] FROM json_each(?3))". One parameter serves a list of any
// length, so the SQL text stays the same and the cached statement fits again.
QString SqliteConnection::amongNumbers(int parameter) const {
    return QStringLiteral("IN (SELECT [value] FROM json_each(?%1))").arg(parameter);
}

// Builds the value that amongNumbers() reads: 4 and 7 give "[4,7]". No numbers give "[]", which
// matches no row.
Variant SqliteConnection::numberList(const std::vector<std::int64_t>& numbers) const {
    QByteArray list = "[";
    for (const std::int64_t number : numbers) {
        if (list.size() > 1) {
            list += ',';
        }
        list += QByteArray::number(static_cast<qlonglong>(number));
    }
    list += ']';
    return Variant(QString::fromLatin1(list));
}

QString SqliteConnection::distinctFirstSql(const QString& table, const QString& field, const QString&) const {
    // DISTINCT walks the index on (field, thenBy), whose entries follow the key within equal values,
    // and keeps the first row of each value it meets.
    return QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY %1").arg(bracketed(field), bracketed(table));
}

// Turns a shared connection into a usable reference, or throws when it is null or closed. The
// reference does not keep the connection alive; the caller's pointer must.
Connection& live(const std::shared_ptr<Connection>& conn) {
    if (!conn || !conn->isOpen()) {
        throw EngineError(QStringLiteral("The database has been closed."));
    }
    return *conn;
}

} // namespace tw::engine
