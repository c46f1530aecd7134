/*
 * Gives table-and-cursor access to stores kept as SQLite files. A path is opened into a
 * Connection, which Database, Recordset, Cursor and Workspace then refer to; Connection::prepare
 * lends a Statement from a small cache, and the Statement's destructor hands it back. A Recordset
 * over one table reads its keys first and its rows by key a page at a time, collects AddNew or
 * Edit values in a buffer, and writes them in Update under a savepoint before touching the rows it
 * shares with its clones. SQLite's failures pass through describe and leave as EngineError
 * sentences. The last part checks, mends and compacts a store, and there the order of locking,
 * copying, comparing and writing back keeps another program's change from being lost.
 */
#include "platform/Engine.h"

#include "platform/Failure.h"
#include "platform/Files.h"
#include "platform/RecordRows.h"
#include "platform/SqliteHandles.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tw::engine {

namespace {

using detail::DbHandle;
using detail::StatementHandle;

// Handed to sqlite3_busy_timeout in connect: a lock that is still held after five seconds comes
// back as SQLITE_BUSY, which describe words as the store being in use.
constexpr int kBusyTimeoutMs = 5000;
// Bounds only the idle statements in Connection::m_cache; those lent out at the moment are not
// counted.
constexpr std::size_t kCachedStatements = 16;

QString quoted(const QString& path) {
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

/// Names the code puts between brackets come from its own constants; refuse any that could
/// close the bracket early rather than quote it wrongly.
QString bracketed(const QString& name) {
    // Inside brackets SQLite has no way to escape a closing bracket, so a name such as a]b cannot
    // be written in this form at all.
    if (name.isEmpty() || name.contains(QLatin1Char(']'))) {
        throw EngineError(QStringLiteral("The name %1 cannot be used for a table or field.").arg(quoted(name)));
    }
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString sentence(QString text) {
    // Trimming comes first, so that a text ending in a full stop and a line break does not get a
    // second stop.
    text = text.trimmed();
    if (!text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    return text;
}

// Both ends are inclusive. rangeMessage reads these only to word a refusal the store has already
// made; changing a number here does not change what can be stored.
struct FieldRange {
    const char* field;
    qint64 low;
    qint64 high;
};

// The widths the schema's CHECK constraints enforce, for messages that name them.
constexpr FieldRange kRanges[] = {
    {"CustErrNum", -32768, 32767},
    {"CustErrMB2", -2147483648LL, 2147483647},
    {"MB21", -2147483648LL, 2147483647},
    {"MB22", -2147483648LL, 2147483647},
    {"MB23", -2147483648LL, 2147483647},
    {"MB24", -2147483648LL, 2147483647},
    {"CustErrEDS", -2147483648LL, 2147483647},
    {"CustErrEF", -2147483648LL, 2147483647},
    {"VBErrorCode", -2147483648LL, 2147483647},
};

/// Values being written, by field, so that a refusal can say which value was wrong.
struct WrittenValues {
    // Both lists are borrowed, run in parallel, and must outlive the step they are passed to. Null
    // pointers, the default, mean that no values are known, and messages then leave the value out.
    const QStringList* names = nullptr;
    const std::vector<Variant>* values = nullptr;

    std::optional<Variant> find(const QString& field) const {
        if (names == nullptr || values == nullptr) {
            return std::nullopt;
        }
        // Stops at the shorter list, so a name without a value is treated as not written. Field
        // names match without regard to letter case, as they do in SQLite.
        for (qsizetype i = 0; i < names->size() && i < static_cast<qsizetype>(values->size()); ++i) {
            if (names->at(i).compare(field, Qt::CaseInsensitive) == 0) {
                return (*values)[static_cast<std::size_t>(i)];
            }
        }
        return std::nullopt;
    }
};

// Text is quoted and a number is not, so a message can tell the text '12' from the number 12. The
// two valueless kinds both show as (null).
QString shownValue(const Variant& v) {
    if (v.isText()) {
        return quoted(v.toText());
    }
    if (v.isInteger()) {
        return v.toText();
    }
    return QStringLiteral("(null)");
}

// Builds the sentence from what is known: field, limits and offending value if the field was among
// those written, field and limits if it was not, and the field alone if kRanges does not list it.
// Writing 40000 to CustErrNum gives the value 40000, the field and the limits -32768 to 32767.
QString rangeMessage(const QString& field, const WrittenValues& written) {
    for (const FieldRange& r : kRanges) {
        if (field.compare(QLatin1String(r.field), Qt::CaseInsensitive) == 0) {
            const QString rule = QStringLiteral("it must be a whole number from %1 to %2.").arg(r.low).arg(r.high);
            if (const auto v = written.find(field)) {
                return QStringLiteral("The value %1 for field '%2' is out of range: %3")
                    .arg(shownValue(*v), QLatin1String(r.field), rule);
            }
            return QStringLiteral("A value for field '%1' is out of range: %2").arg(QLatin1String(r.field), rule);
        }
    }
    return QStringLiteral("A value for field '%1' is outside the range the store allows.").arg(field);
}

/// Turns an SQLite failure into a sentence the user can act on.
QString describe(int rc, const QString& engineText, const QString& path, const WrittenValues& written) {
    // These patterns follow the wording of SQLite's own messages, and the first also relies on the
    // schema naming its constraints as a field followed by the word range: "CHECK constraint
    // failed: CustErrNum range" captures CustErrNum. A message that does not match falls through
    // to a more general sentence.
    static const QRegularExpression checkRe(QStringLiteral("^CHECK constraint failed: (.+) range$"));
    static const QRegularExpression datatypeRe(QStringLiteral("^cannot store (\\w+) value in (\\w+) column (.+)$"));
    static const QRegularExpression noTableRe(QStringLiteral("^no such table: (?:main\\.)?(.+)$"));
    static const QRegularExpression noColumnRe(QStringLiteral("^no such column: (.+)$"));

    // The low byte is the primary result code and the higher bits refine it. SQLITE_BUSY_SNAPSHOT,
    // 517, is 5 + 2 * 256, so it lands on SQLITE_BUSY here. Cases that need the finer code compare
    // the whole rc.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("The store %1 is in use by another program; try again in a moment.").arg(quoted(path));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("The file %1 is damaged or is not a Trapwise store.").arg(quoted(path));
    case SQLITE_READONLY: {
        // SQLite reports the same primary code for a read-only file and for a folder in which it
        // cannot make its journal, so the file system is asked which of the two it is, the file
        // first.
        const QFileInfo file(path);
        if (!file.isWritable()) {
            return QStringLiteral("The store %1 cannot be changed: the file is read-only.").arg(quoted(path));
        }
        if (rc == SQLITE_READONLY_DIRECTORY || !QFileInfo(file.absolutePath()).isWritable()) {
            return QStringLiteral("The store %1 cannot be changed: its folder %2 is read-only.")
                .arg(quoted(path), quoted(file.absolutePath()));
        }
        // Neither the file nor the folder looks read-only from here, so the sentence leaves both
        // possibilities open.
        return QStringLiteral("The store %1 cannot be changed: the file or its folder is read-only.").arg(quoted(path));
    }
    case SQLITE_CANTOPEN:
        return QStringLiteral("The store %1 could not be opened; check that it exists and that you may read and "
                              "write it and its folder.")
            .arg(quoted(path));
    case SQLITE_FULL:
        return QStringLiteral("The disk holding the store %1 is full; free some space and try again.")
            .arg(quoted(path));
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("You are not allowed to use the store %1.").arg(quoted(path));
    case SQLITE_IOERR:
        return QStringLiteral("Reading or writing the store %1 failed (%2); check the disk and try again.")
            .arg(quoted(path), engineText);
    case SQLITE_CONSTRAINT: {
        if (rc == SQLITE_CONSTRAINT_CHECK) {
            const auto m = checkRe.match(engineText);
            if (m.hasMatch()) {
                return rangeMessage(m.captured(1), written);
            }
        }
        if (rc == SQLITE_CONSTRAINT_DATATYPE) {
            const auto m = datatypeRe.match(engineText);
            if (m.hasMatch()) {
                const QString column = m.captured(3);
                // SQLite names the column as table.field; the part after the last dot is kept.
                // With no dot, lastIndexOf gives -1, and mid(0) keeps the whole text.
                const QString field = column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
                const QString needs = m.captured(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
                                          ? QStringLiteral("a whole number")
                                          : QStringLiteral("a text");
                if (const auto v = written.find(field)) {
                    return QStringLiteral("The field '%1' needs %2; %3 is not one.").arg(field, needs, shownValue(*v));
                }
                return QStringLiteral("The field '%1' needs %2.").arg(field, needs);
            }
        }
        // Reached by the other constraints and by CHECK or datatype messages the patterns did not
        // recognise, so the engine's own words are passed on.
        return QStringLiteral("The row breaks a rule of the store: %1").arg(sentence(engineText));
    }
    default:
        break;
    }
    // Missing tables and fields share the general SQLITE_ERROR code, so only the message text can
    // tell them apart, and it is examined once the switch has found nothing more specific.
    if (const auto m = noTableRe.match(engineText); m.hasMatch()) {
        return QStringLiteral("The store %1 has no table '%2'.").arg(quoted(path), m.captured(1));
    }
    if (const auto m = noColumnRe.match(engineText); m.hasMatch()) {
        return QStringLiteral("Item not found in this collection: there is no field named '%1'.").arg(m.captured(1));
    }
    return QStringLiteral("The database engine reported: %1").arg(sentence(engineText));
}

// Converts by the type the value actually has in this row, not by the column's declared type. The
// type is asked before any reading call, because SQLite leaves it undefined after a conversion.
Variant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return Variant::null();
    case SQLITE_INTEGER:
        return Variant(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(statement, column);
        // A real number without a fraction becomes an integer: 3.0 gives 3, while 2.5 goes on to
        // become the text 2.5. The limit lies just under 2 to the power 63, about 9.223e18,
        // because casting a larger double to a 64-bit integer is undefined.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
            return Variant(static_cast<std::int64_t>(d));
        }
        // The shortest form that reads back as the same number, so 0.1 is shown as 0.1 and not
        // with a tail of digits.
        return Variant(QString::number(d, 'g', QLocale::FloatingPointShortest));
    }
    default: {
        // Text and blobs both end here and are read as UTF-8. The text is fetched before its
        // length, so that the byte count belongs to the UTF-8 form; the length also keeps any zero
        // bytes inside the value.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return Variant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

// Names the absolute folder even when the path was relative, so that the suggested command works
// from any directory.
[[noreturn]] void fileMissing(const QString& path) {
    const QFileInfo info(path);
    throw EngineError(QStringLiteral("Could not find file %1. To make an empty store in that folder, run: "
                                     "trapwise-store create %2")
                          .arg(quoted(path), quoted(info.absolutePath())));
}

void requireFile(const QString& path) {
    const QFileInfo info(path);
    // An empty path is tested on its own, and a link whose target is gone counts as missing,
    // because exists follows links.
    if (path.isEmpty() || !info.exists()) {
        fileMissing(path);
    }
    if (info.isDir()) {
        throw EngineError(QStringLiteral("%1 is a folder, not a Trapwise store.").arg(quoted(path)));
    }
}

// Forces a file's contents, or with directory set a folder's list of names, to the disk. A new
// file needs both: syncing the file alone does not ensure that its name survives a power loss.
// False means that the open or the sync failed.
bool syncPath(const QString& path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection: one SQLite handle, its lock and its prepared statements.

class Statement;

// Owns the SQLite handle and the idle statements prepared on it. Objects holding a shared_ptr keep
// this object alive, but close may drop the handle earlier, so code reaches SQLite through
// handle(), which then throws, or asks isOpen first.
class Connection {
public:
    // m_file is computed from the member m_path, not from the moved-from parameter, which works
    // only while m_path is declared before it. The canonical form resolves links, so BeginTrans
    // can recognise one file reached by two paths.
    Connection(QString path, DbHandle db)
        : m_path(std::move(path)), m_file(QFileInfo(m_path).canonicalFilePath()), m_db(std::move(db)) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return m_path; }
    /// The file itself, whatever path reached it.
    const QString& file() const { return m_file; }
    bool isOpen() const { return m_db != nullptr; }

    // Throws after close instead of returning null, so callers may pass the result straight to
    // SQLite.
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

    // With a live handle the message is that of the latest call on it, so fail must come before
    // any other SQLite call on this connection. Without one, only the general text for rc is
    // available.
    [[noreturn]] void fail(int rc, const WrittenValues& written = {}) const {
        const QString engineText =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db.get())) : QString::fromUtf8(sqlite3_errstr(rc));
        throw EngineError(describe(rc, engineText, m_path, written));
    }

    // Row and done are the two successes of a step and are let through along with OK.
    void check(int rc, const WrittenValues& written = {}) const {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
            fail(rc, written);
        }
    }

    Statement prepare(const QString& sql);
    void giveBack(QByteArray sql, StatementHandle statement) noexcept;

    /// Runs a fixed statement of the layer's own.
    void run(const char* sql);

    // SQLite leaves autocommit mode for a BEGIN and also for a savepoint opened outside a
    // transaction, so this is true during either. It turns false as well when SQLite rolls a
    // transaction back by itself after an error.
    bool inTransaction() const { return m_db && sqlite3_get_autocommit(m_db.get()) == 0; }

private:
    QString m_path;
    QString m_file;
    DbHandle m_db;
    // Idle statements in the order they were given back, the oldest at the front. A statement is
    // taken out while it is lent, so its handle is never in two hands.
    std::vector<std::pair<QByteArray, StatementHandle>> m_cache;
};

/// A prepared statement lent by its connection; reset and handed back when it goes, so no
/// statement keeps a read lock between calls.
class Statement {
public:
    // Keeps a plain reference to the connection, which the destructor uses, so the Connection must
    // outlive every Statement made from it.
    Statement(Connection& conn, QByteArray sql, StatementHandle handle)
        : m_conn(conn), m_sql(std::move(sql)), m_handle(std::move(handle)) {}
    ~Statement() {
        // The reset's result is ignored: it repeats the error of the last step, which step has
        // already thrown. Clearing the bindings frees the copied texts and keeps the next borrower
        // from inheriting old values.
        sqlite3_reset(m_handle.get());
        sqlite3_clear_bindings(m_handle.get());
        m_conn.giveBack(std::move(m_sql), std::move(m_handle));
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // With no move allowed, there is one destructor run per loan. Returning a Statement by value
    // from prepare still works, because the object is built directly in the caller's variable.
    Statement(Statement&&) = delete;

    sqlite3_stmt* get() const { return m_handle.get(); }

    void bind(const std::vector<Variant>& params) {
        // SQLite reports the highest parameter number, not the number of marks, so a query that
        // uses ?1 twice needs one value. The count is checked because SQLite would silently treat
        // an unbound parameter as NULL.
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
            // The store knows one kind of missing value, so an Empty variant is written as NULL
            // and comes back from columnValue as Null.
            case Variant::Kind::Empty:
            case Variant::Kind::Null:
                // SQLite numbers parameters from 1, while params starts at 0.
                rc = sqlite3_bind_null(get(), i + 1);
                break;
            case Variant::Kind::Integer:
                rc = sqlite3_bind_int64(get(), i + 1, static_cast<sqlite3_int64>(v.toInteger()));
                break;
            case Variant::Kind::Text: {
                // The UTF-8 copy ends with this block, before the statement is stepped, so
                // SQLITE_TRANSIENT makes SQLite take a copy of its own.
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
        // A Statement can be stepped again after a row. On failure the message is read at once
        // from the handle, with written supplying the values for constraint messages.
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

// Takes an idle statement with the same text from the cache or compiles a new one. It refuses a
// closed connection, an empty text, and a text holding more than one statement.
Statement Connection::prepare(const QString& sql) {
    sqlite3* db = handle();
    QByteArray text = sql.toUtf8();
    // The comparison is on exact bytes, so the same query with different spacing is compiled
    // separately. Keeping values in parameters and out of the text is what makes the cache hit.
    const auto cached = std::find_if(m_cache.begin(), m_cache.end(), [&](const auto& e) { return e.first == text; });
    if (cached != m_cache.end()) {
        StatementHandle statement = std::move(cached->second);
        // Removed before it is lent: a second prepare of the same text while the first is in use
        // then compiles its own handle and does not disturb the first one's rows.
        m_cache.erase(cached);
        return Statement(*this, std::move(text), std::move(statement));
    }
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // The length includes the closing zero byte, which spares SQLite a copy of the text. The tail
    // pointer points into text, so text must not be moved before the tail has been examined.
    const int rc = sqlite3_prepare_v3(db, text.constData(), static_cast<int>(text.size()) + 1,
                                      SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    StatementHandle statement(raw);
    check(rc);
    // Blanks or a lone comment compile without error but yield no statement.
    if (!statement) {
        throw EngineError(QStringLiteral("The query is empty."));
    }
    if (tail != nullptr && *tail != '\0') {
        // What follows may be blanks or a comment, which prepare to no statement at all.
        sqlite3_stmt* rest = nullptr;
        // Compiling the remainder settles whether it matters: after "DELETE FROM a;" a comment
        // gives neither an error nor a statement and is accepted, while "DELETE FROM b" gives a
        // statement and is refused. A remainder that does not compile is refused too.
        const int restRc = sqlite3_prepare_v2(db, tail, -1, &rest, nullptr);
        const StatementHandle restHandle(rest);
        if (restRc != SQLITE_OK || restHandle) {
            throw EngineError(QStringLiteral("Only one statement can be run at a time."));
        }
    }
    return Statement(*this, std::move(text), std::move(statement));
}

// Called from Statement's destructor, after the reset, so nothing may escape from it.
void Connection::giveBack(QByteArray sql, StatementHandle statement) noexcept {
    if (!m_db) {
        return; // closed meanwhile: the handle finalizes itself
    }
    try {
        m_cache.emplace_back(std::move(sql), std::move(statement));
        // The seventeenth idle statement pushes out the one that was returned longest ago. Since a
        // reused statement re-enters at the back, frequently used ones stay.
        if (m_cache.size() > kCachedStatements) {
            m_cache.erase(m_cache.begin());
        }
    } catch (...) {
        // out of memory: the statement is simply not kept
    }
}

void Connection::run(const char* sql) {
    Statement statement = prepare(QString::fromUtf8(sql));
    while (statement.step()) {
    }
}

namespace {

/// Opens SQLite on a file that exists.
std::shared_ptr<Connection> connect(const QString& path) {
    // An absolute path begins with a slash, so SQLite cannot take a file named :memory: for its
    // special in-memory name.
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    sqlite3* raw = nullptr;
    // A connection is used by one thread only; SQLite's own mutex would cost every column read.
    const int rc = sqlite3_open_v2(file.constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually returns a handle even when opening fails; owning it before rc is looked at
    // closes it on the error path and keeps its message readable until then. Without
    // SQLITE_OPEN_CREATE, a missing file is an error and not a new database.
    DbHandle db(raw);
    if (rc != SQLITE_OK) {
        const QString engineText =
            db ? QString::fromUtf8(sqlite3_errmsg(db.get())) : QString::fromUtf8(sqlite3_errstr(rc));
        throw EngineError(describe(rc, engineText, path, {}));
    }
    // describe compares whole codes such as SQLITE_CONSTRAINT_CHECK, which arrive only while
    // extended codes are on.
    sqlite3_extended_result_codes(db.get(), 1);
    // Double-quoted words must never turn into strings; a store's schema runs no side effects.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Turns off SQL features that can damage the file directly, such as writing to the schema
    // table.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Set before the first read below, so that opening a store also waits out another program's
    // short lock.
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    auto conn = std::make_shared<Connection>(path, std::move(db));
    // Read now, so that a file that is no database fails at open and not at the first query.
    conn->run("PRAGMA schema_version");
    return conn;
}

bool inWalMode(Connection& conn) {
    Statement mode = conn.prepare(QStringLiteral("PRAGMA journal_mode"));
    return mode.step() && columnValue(mode.get(), 0).toText().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

// The least a store must contain. Further tables and fields are accepted; requireStoreShape
// refuses only what is missing or is not a stored table.
struct ExpectedTable {
    const char* name;
    std::initializer_list<const char*> fields;
};

// rowCounts walks this list too, and its counts are compared by position, so both sides of a
// comparison must use the same order.
const ExpectedTable kStoreTables[] = {
    {"Custom Error Numbers",
     {"Project", "CustFunctionName", "CustErrNum", "CustErrStmt", "CustErrHandler", "CustErrMB1", "CustErrMB2",
      "CustErrMB3", "MB21", "MB22", "MB23", "MB24", "CustErrEDS", "CustErrEF"}},
    {"VB Error Codes", {"VBErrorCode", "VBErrorText"}},
};

/// Refuses a file whose two names are anything but stored tables with the program's fields: a
/// view or virtual table in their place would run whatever its author chose at every read.
void requireStoreShape(Connection& conn) {
    // Always throws, so the code after each call may rely on the condition that was tested.
    auto refuse = [&](const QString& why) {
        throw EngineError(QStringLiteral("The file %1 is not a Trapwise store: %2.").arg(quoted(conn.path()), why));
    };
    for (const ExpectedTable& expected : kStoreTables) {
        const QString name = QString::fromLatin1(expected.name);
        QString type;
        std::int64_t rootPage = 0;
        {
            // The inner block ends the statement before anything is refused or the next query
            // starts. The name is compared without letter case because SQLite resolves table names
            // that way.
            Statement entry = conn.prepare(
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
        // Views have no root page, and a virtual table is listed with type table but root page 0,
        // so both conditions are needed to accept only a table with pages of its own.
        if (type != QLatin1String("table") || rootPage <= 0) {
            refuse(QStringLiteral("'%1' is a %2, not a table")
                       .arg(name, type == QLatin1String("table") ? QStringLiteral("virtual table") : type));
        }
        QStringList fields;
        {
            Statement columns = conn.prepare(QStringLiteral("SELECT [name] FROM pragma_table_info(?1)"));
            columns.bind({Variant(name)});
            while (columns.step()) {
                fields << columnValue(columns.get(), 0).toText();
            }
        }
        for (const char* field : expected.fields) {
            if (!fields.contains(QLatin1String(field), Qt::CaseInsensitive)) {
                refuse(QStringLiteral("the table '%1' has no field '%2'").arg(name, QLatin1String(field)));
            }
        }
    }
}

/// Opens the store itself: an existing file holding the program's two tables.
std::shared_ptr<Connection> connectStore(const QString& path) {
    // The file is checked first so that a missing store or a folder gets its own sentence and not
    // SQLite's general cannot-open error.
    requireFile(path);
    std::shared_ptr<Connection> conn = connect(path);
    requireStoreShape(*conn);
    return conn;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Query

Query Query::wholeTable(const QString& tableName) {
    // The rowid comes first because columnNames, readRows and the paging depend on it: it is the
    // key by which rows are later reread, updated and deleted. Naming the table is also what makes
    // the recordset updatable.
    return Query{QStringLiteral("SELECT rowid, * FROM ") + bracketed(tableName), {}, tableName, QString(), QString()};
}

namespace {

/// True for a clause of only an optional WHERE and an optional ORDER BY; condition takes the WHERE's
/// condition (empty without one).
bool plainClause(const QString& clause, QString* condition) {
    // For "WHERE [MB21] = ?1 ORDER BY [Project]" the first group takes "[MB21] = ?1"; an empty
    // clause matches with an empty condition; a clause that starts with LIMIT does not match. The
    // dot also matches line breaks, so clauses may span lines.
    static const QRegularExpression parts(QStringLiteral(R"(^\s*(?:WHERE\s+(.*?))?\s*(?:ORDER\s+BY\s+.*)?$)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = parts.match(clause);
    if (condition != nullptr) {
        *condition = m.hasMatch() ? m.captured(1).trimmed() : QString();
    }
    return m.hasMatch();
}

} // namespace

// Keeps the clause whole for reading keys in order and the condition apart for counting and for
// rereading pages. If the clause is not of the plain form, the condition stays empty and
// OpenRecordset reads all keys at once.
Query Query::tableRows(const QString& tableName, const QString& clause, std::vector<Variant> params) {
    QString condition;
    plainClause(clause, &condition);
    return Query{QStringLiteral("SELECT rowid, * FROM ") + bracketed(tableName) + QLatin1Char(' ') + clause,
                 std::move(params), tableName, clause, condition};
}

// The empty table name marks the rows as not belonging to one table: OpenRecordset then reads them
// all immediately, and requireUpdatable refuses changes.
Query Query::readOnly(const QString& sql, std::vector<Variant> params) {
    return Query{sql, std::move(params), QString(), QString(), QString()};
}

// ---------------------------------------------------------------------------------------------
// Recordset

namespace {

const QString kNoCurrentRecord = QStringLiteral("No current record.");
const QString kRecordDeleted = QStringLiteral("Record is deleted.");
const QString kDeletedElsewhere = QStringLiteral("The row was deleted by another program meanwhile.");

/// The names of a statement's columns; with rowids, the first column is the rowid and is left out.
QStringList columnNames(Statement& statement, bool withRowid) {
    const int columns = sqlite3_column_count(statement.get());
    // A query that promises rowids is checked by its first column's name, because any other first
    // column would be taken for the key and later writes would hit the wrong rows.
    if (withRowid && (columns < 1 || QString::fromUtf8(sqlite3_column_name(statement.get(), 0))
                                             .compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0)) {
        throw EngineError(QStringLiteral("An updatable query must select the rowid first."));
    }
    QStringList names;
    for (int c = withRowid ? 1 : 0; c < columns; ++c) {
        names << QString::fromUtf8(sqlite3_column_name(statement.get(), c));
    }
    return names;
}

/// Reads every row of a statement; with rowids, the first column is the rowid.
std::vector<Row> readRows(Statement& statement, bool withRowid) {
    // Drains the statement, so all its rows are in memory afterwards. Values are stored without
    // the rowid, which keeps their positions equal to those in columnNames.
    const int columns = sqlite3_column_count(statement.get());
    const int first = withRowid ? 1 : 0;
    std::vector<Row> rows;
    while (statement.step()) {
        Row row;
        if (withRowid) {
            row.rowid = sqlite3_column_int64(statement.get(), 0);
        }
        row.values.reserve(static_cast<std::size_t>(columns - first));
        for (int c = first; c < columns; ++c) {
            row.values.push_back(columnValue(statement.get(), c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

/// The statement that reads one page of a keyed recordset: its rows by rowid, each only while it
/// still meets the recordset's condition, so that a key another program's insert has taken over
/// never shows that program's row. NOT INDEXED keeps the planner on the rowid look-ups.
QString pageSql(const Query& query, int keyParams) {
    QString sql =
        QStringLiteral("SELECT rowid, * FROM ") + bracketed(query.table) + QStringLiteral(" NOT INDEXED WHERE ");
    // The parentheses keep an OR inside the condition from escaping the key test: without them, a
    // OR b AND rowid IN (...) would let through every row meeting a.
    if (!query.condition.isEmpty()) {
        sql += QLatin1Char('(') + query.condition + QStringLiteral(") AND ");
    }
    QStringList marks;
    // Keys are numbered after the query's own values: with two values in the condition, which uses
    // ?1 and ?2, the first key is ?3. The page reader must bind in that same order.
    const auto firstKey = static_cast<int>(query.params.size()) + 1;
    for (int i = 0; i < keyParams; ++i) {
        marks << QStringLiteral("?%1").arg(firstKey + i);
    }
    return sql + QStringLiteral("rowid IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

/// A savepoint that undoes its work unless released; safe inside and outside a transaction.
class Savepoint {
public:
    // Savepoints of the same name may nest, since SQLite applies RELEASE and ROLLBACK TO to the
    // most recent one. Outside a transaction this one starts its own.
    explicit Savepoint(Connection& conn) : m_conn(conn) { m_conn.run("SAVEPOINT tw_write"); }
    ~Savepoint() {
        if (!m_released && m_conn.isOpen()) {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow to
            // end it. sqlite3_exec is used because run can throw, which a destructor must not do.
            sqlite3_exec(m_conn.handle(), "ROLLBACK TO tw_write; RELEASE tw_write", nullptr, nullptr, nullptr);
        }
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release() {
        // For an outermost savepoint the release is a commit and can fail. The flag is set only
        // afterwards, so a failed release is still undone by the destructor.
        m_conn.run("RELEASE tw_write");
        m_released = true;
    }

private:
    Connection& m_conn;
    bool m_released = false;
};

} // namespace

// One cursor over a set of rows. The connection and the rows are shared with clones, while the
// position, the search result and the pending edit belong to this cursor alone.
struct Recordset::Impl {
    // OnDeleted is kept apart from AfterLast because after Delete there is no current row, yet
    // MoveNext must still reach the row that followed.
    enum class Where { OnRow, AfterLast, OnDeleted };
    enum class EditMode { None, Adding, Editing };

    std::shared_ptr<Connection> conn;
    std::shared_ptr<RecordRows> set;
    QString table;

    Where where = Where::AfterLast;
    int index = 0; // the row, or for OnDeleted the row that followed the deleted one
    // The key identifies the current row when another cursor's deletion has shifted the positions;
    // index is then only a hint of where to look.
    std::int64_t currentKey = 0;
    bool noMatch = false;

    EditMode editMode = EditMode::None;
    // While editing, buffer and touched have one entry for each field in set->names(), in the same
    // order. Both are empty when no edit is pending.
    std::vector<Variant> buffer;
    std::vector<bool> touched;
    // Fixed by Edit, so that Update writes to the row that was being edited.
    std::int64_t editKey = 0;

    int size() const { return set->size(); }

    // The row must exist, so callers check against size() first. Position and key are set
    // together, because locate needs both.
    void goTo(int row) {
        where = Where::OnRow;
        index = row;
        currentKey = set->key(row);
    }
    void goFirst() {
        if (size() == 0) {
            goAfterLast();
        } else {
            goTo(0);
        }
    }
    void goAfterLast() { where = Where::AfterLast; }

    /// Where the current row now lies (another cursor may have deleted rows), or -1.
    int locate() const { return where == Where::OnRow ? set->find(currentKey, index) : -1; }

    /// The current row; fails when there is none or it has gone from the store.
    std::shared_ptr<const Row> currentRow() {
        // locate fails for three different reasons: standing after the last row, having deleted
        // the row here, or having lost it to another cursor. The first gets the message for no
        // record, the other two the one for a deleted record.
        const int at = locate();
        if (at < 0) {
            throw EngineError(where == Where::AfterLast ? kNoCurrentRecord : kRecordDeleted);
        }
        // Refreshes the hint, and Delete relies on it: after this call index is the row's true
        // position.
        index = at;
        std::shared_ptr<const Row> row = set->row(at);
        // The row still has its place in the set, but the store no longer returned it when its
        // page was read.
        if (row->deleted) {
            throw EngineError(kDeletedElsewhere);
        }
        return row;
    }

    // If a query yields two columns of the same name, the first is found. Callers test for -1 or
    // go through requireColumn.
    int column(const QString& name) const {
        const QStringList& names = set->names();
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    int requireColumn(const QString& name) const {
        const int c = column(name);
        if (c < 0) {
            throw EngineError(
                QStringLiteral("Item not found in this collection: there is no field named '%1'.").arg(name));
        }
        return c;
    }

    // Comes before each write. An empty table name means that there is no rowid to write by.
    void requireUpdatable() const {
        if (table.isEmpty()) {
            throw EngineError(QStringLiteral("The rows of this query cannot be changed: it is not one table."));
        }
        conn->handle(); // fails when the connection is closed
    }

    // Drops the pending values without touching the store or the cursor's position. Moving and
    // deleting call it too, so an edit that was not updated is lost there.
    void cancelEdit() {
        editMode = EditMode::None;
        buffer.clear();
        touched.clear();
        editKey = 0;
    }

    /// Reads one stored row back, so the rows hold what the table holds.
    Row reread(std::int64_t rowid) {
        Statement statement = conn->prepare(QStringLiteral("SELECT rowid, * FROM ") + bracketed(table) +
                                            QStringLiteral(" WHERE rowid = ?1"));
        statement.bind({Variant(rowid)});
        // The star expands to the table's fields as they are now, while values are addressed by
        // the positions known at opening. A different number of fields would shift those
        // positions, so the row is refused.
        if (columnNames(statement, true).size() != set->names().size()) {
            throw EngineError(QStringLiteral("The table '%1' was changed by another program meanwhile.").arg(table));
        }
        std::vector<Row> fresh = readRows(statement, true);
        if (fresh.empty()) {
            throw EngineError(kDeletedElsewhere);
        }
        return std::move(fresh.front());
    }
};

// These are defaulted here and not in the header because destroying or moving the unique_ptr needs
// Impl's full definition.
Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::Recordset(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

namespace {
[[noreturn]] void recordsetClosed() {
    throw EngineError(QStringLiteral("The recordset has been closed."));
}
} // namespace

// Close and a move both leave m null. The members that use this check throw in that state, whereas
// the small queries such as isOpen and rowCount answer with a neutral value.
#define TW_REQUIRE_OPEN()                                                                                              \
    if (!m) {                                                                                                          \
        recordsetClosed();                                                                                             \
    }

// No move goes before the first row, so this is true only for an empty set. Right after the only
// row is deleted it is still false, until MoveNext leaves the deleted place.
bool Recordset::AtBOF() const {
    TW_REQUIRE_OPEN();
    return m->size() == 0 && m->where != Impl::Where::OnDeleted;
}

bool Recordset::AtEOF() const {
    TW_REQUIRE_OPEN();
    // An empty set counts as being at the end, except right after Delete, when a MoveNext is still
    // due.
    return m->where == Impl::Where::AfterLast || (m->size() == 0 && m->where != Impl::Where::OnDeleted);
}

long Recordset::RecordCount() const {
    TW_REQUIRE_OPEN();
    return static_cast<long>(m->size());
}

// During AddNew or Edit this returns the pending value, so a caller reads back what it has set. In
// AddNew, a field not yet set reads as null.
Variant Recordset::Field(const QString& name) const {
    TW_REQUIRE_OPEN();
    const int c = m->requireColumn(name);
    if (m->editMode != Impl::EditMode::None) {
        return m->buffer[static_cast<std::size_t>(c)];
    }
    return m->currentRow()->values[static_cast<std::size_t>(c)];
}

void Recordset::SetField(const QString& name, const Variant& value) {
    TW_REQUIRE_OPEN();
    const int c = m->requireColumn(name);
    if (m->editMode == Impl::EditMode::None) {
        throw EngineError(QStringLiteral("A field can be set only after AddNew or Edit."));
    }
    m->buffer[static_cast<std::size_t>(c)] = value;
    // Marks the field as written even if the value equals the old one. Update sends only marked
    // fields to the store.
    m->touched[static_cast<std::size_t>(c)] = true;
}

// Needs no current row, and leaves the cursor where it was. An edit already pending is discarded
// without being written.
void Recordset::AddNew() {
    TW_REQUIRE_OPEN();
    m->requireUpdatable();
    m->cancelEdit();
    const auto n = static_cast<std::size_t>(m->set->names().size());
    m->buffer.assign(n, Variant::null());
    m->touched.assign(n, false);
    m->editMode = Impl::EditMode::Adding;
}

void Recordset::Edit() {
    TW_REQUIRE_OPEN();
    m->requireUpdatable();
    // Fetched before cancelEdit, so that when there is no current row the call fails and an edit
    // already pending survives.
    const std::shared_ptr<const Row> row = m->currentRow();
    m->cancelEdit();
    // A copy, so the shared rows that other cursors see stay unchanged until Update has succeeded.
    m->buffer = row->values;
    m->touched.assign(m->buffer.size(), false);
    m->editKey = row->rowid;
    m->editMode = Impl::EditMode::Editing;
}

// Writes the touched fields, reads the stored row back, makes it final, and only then changes the
// rows in memory. An exception before the release undoes the write and leaves the buffer in place,
// so the user can correct the value and call Update again.
void Recordset::Update() {
    TW_REQUIRE_OPEN();
    if (m->editMode == Impl::EditMode::None) {
        throw EngineError(QStringLiteral("There is no row being added or changed: use AddNew or Edit first."));
    }
    m->requireUpdatable();
    Connection& conn = *m->conn;
    const QStringList& fieldNames = m->set->names();

    // Leaving out untouched fields lets an INSERT take the table's defaults and keeps an UPDATE
    // from overwriting what another program has changed in other fields of the row.
    QStringList names;
    std::vector<Variant> values;
    for (std::size_t i = 0; i < m->touched.size(); ++i) {
        if (m->touched[i]) {
            names << fieldNames[static_cast<qsizetype>(i)];
            values.push_back(m->buffer[i]);
        }
    }
    // Points at the two local lists, which stay unchanged until the step that may need them for
    // its message has run.
    const WrittenValues written{&names, &values};

    // Covers the write and the reread together: if the row cannot be read back, the write is
    // undone too. The statements sit in inner blocks and are therefore reset before the release.
    Savepoint savepoint(conn);
    std::int64_t rowid = 0;
    if (m->editMode == Impl::EditMode::Adding) {
        QString sql = QStringLiteral("INSERT INTO ") + bracketed(m->table);
        if (names.isEmpty()) {
            // An INSERT with an empty field list is not valid SQL, so a row with nothing set takes
            // this form.
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList fields;
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i) {
                fields << bracketed(names[i]);
                // Two touched fields A and B give "([A], [B]) VALUES (?1, ?2)", matching the order
                // of values.
                marks << QStringLiteral("?%1").arg(i + 1);
            }
            sql += QStringLiteral(" (%1) VALUES (%2)")
                       .arg(fields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        Statement statement = conn.prepare(sql);
        statement.bind(values);
        statement.step(written);
        // Read straight after the INSERT, because the next insert on this connection would replace
        // it.
        rowid = sqlite3_last_insert_rowid(conn.handle());
    } else {
        rowid = m->editKey;
        // An Edit in which nothing was set writes nothing, but still goes on to refresh the row
        // from the store.
        if (!names.isEmpty()) {
            QStringList sets;
            for (qsizetype i = 0; i < names.size(); ++i) {
                sets << QStringLiteral("%1 = ?%2").arg(bracketed(names[i])).arg(i + 1);
            }
            // The key takes the number after the fields: with two fields set they are ?1 and ?2,
            // and the rowid is ?3. It is appended to params last for that reason.
            Statement statement = conn.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                                   .arg(bracketed(m->table), sets.join(QStringLiteral(", ")))
                                                   .arg(names.size() + 1));
            std::vector<Variant> params = values;
            params.emplace_back(rowid);
            statement.bind(params);
            statement.step(written);
            // SQLite counts a matched row even if its values did not change, so zero means that
            // the rowid no longer exists.
            if (sqlite3_changes(conn.handle()) == 0) {
                throw EngineError(kDeletedElsewhere);
            }
        }
    }
    // The stored row can differ from the buffer: the table may fill in defaults or convert a value
    // to the field's type.
    Row stored = m->reread(rowid);
    savepoint.release();

    if (m->editMode == Impl::EditMode::Adding) {
        m->set->append(std::move(stored));
    } else {
        // Through the shared rows, so that every cursor over them sees the change.
        m->set->replace(std::move(stored));
    }
    // Comes last because the branch above still needs editMode, and because an earlier failure
    // must keep the edit pending.
    m->cancelEdit();
}

void Recordset::CancelUpdate() {
    TW_REQUIRE_OPEN();
    m->cancelEdit();
}

void Recordset::Delete() {
    TW_REQUIRE_OPEN();
    m->requireUpdatable();
    // Holding the row keeps its rowid available after cancelEdit, and currentRow has just set
    // index to its true position.
    const std::shared_ptr<const Row> row = m->currentRow();
    m->cancelEdit();
    {
        Statement statement = m->conn->prepare(QStringLiteral("DELETE FROM ") + bracketed(m->table) +
                                               QStringLiteral(" WHERE rowid = ?1"));
        statement.bind({Variant(row->rowid)});
        statement.step();
    }
    // Runs only after the store has accepted the deletion. The rows are shared, so clones lose the
    // row as well and find their own place again through locate.
    m->set->remove(m->index);
    // index is left alone and now names the follower: after deleting row 3, the former row 4 is at
    // 3, and MoveNext goes there.
    m->where = Impl::Where::OnDeleted;
}

void Recordset::MoveFirst() {
    TW_REQUIRE_OPEN();
    m->cancelEdit();
    if (m->size() == 0) {
        throw EngineError(kNoCurrentRecord);
    }
    m->goTo(0);
}

// Discards a pending edit, then works out the next position from the state the cursor is in.
// Stepping off the last row is allowed and leads to AfterLast; another step from there fails.
void Recordset::MoveNext() {
    TW_REQUIRE_OPEN();
    m->cancelEdit();
    int next = 0;
    switch (m->where) {
    case Impl::Where::AfterLast:
        throw EngineError(kNoCurrentRecord);
    case Impl::Where::OnDeleted:
        next = m->index;
        break;
    case Impl::Where::OnRow: {
        const int at = m->locate();
        next = at < 0 ? m->index : at + 1; // gone under another cursor: its follower is at its place
        break;
    }
    }
    if (next < m->size()) {
        m->goTo(next);
    } else {
        m->goAfterLast();
    }
}

// Releases only this cursor's hold on the rows and the connection; clones go on working. Later
// calls that need an open recordset then throw.
void Recordset::Close() {
    m.reset();
}

// The clone sees the same rows, including later changes made through either cursor, but starts at
// the first row with no pending edit and no failed search.
Recordset Recordset::Clone() const {
    TW_REQUIRE_OPEN();
    auto impl = std::make_unique<Impl>();
    impl->conn = m->conn;
    impl->set = m->set;
    impl->table = m->table;
    impl->goFirst();
    return Recordset(std::move(impl));
}

// Searches from the first row, whatever the current position, and may load page after page on the
// way. Numbers are compared by their digits, so the prefix 12 finds 1204. Nulls never match, not
// even an empty prefix.
void Recordset::FindFirst(const QString& fieldName, const QString& prefix) {
    TW_REQUIRE_OPEN();
    const auto c = static_cast<std::size_t>(m->requireColumn(fieldName));
    for (int i = 0; i < m->size(); ++i) {
        const std::shared_ptr<const Row> row = m->set->row(i);
        if (row->deleted) {
            continue;
        }
        const Variant& v = row->values[c];
        if (!v.isNull() && !v.isEmpty() && v.toText().startsWith(prefix, Qt::CaseInsensitive)) {
            // Only a hit discards the pending edit and moves the cursor; a miss leaves both as
            // they were and sets noMatch.
            m->cancelEdit();
            m->goTo(i);
            m->noMatch = false;
            return;
        }
    }
    m->noMatch = true;
}

// False until a FindFirst has missed; the next one that succeeds clears it.
bool Recordset::NoMatch() const {
    TW_REQUIRE_OPEN();
    return m->noMatch;
}

bool Recordset::isOpen() const {
    return m != nullptr;
}

bool Recordset::isUpdatable() const {
    // The connection is asked as well, since closing the Database makes its recordsets read-only
    // without closing them.
    return m && !m->table.isEmpty() && m->conn->isOpen();
}

QStringList Recordset::fieldNames() const {
    return m ? m->set->names() : QStringList();
}

int Recordset::fieldIndex(const QString& name) const {
    return m ? m->column(name) : -1;
}

int Recordset::rowCount() const {
    return m ? m->size() : 0;
}

namespace {
// Checks both ends of both indexes, because value uses them to index a vector directly.
void requireCell(const RecordRows& rows, int row, int column) {
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.names().size()) {
        throw EngineError(QStringLiteral("There is no cell at row %1, column %2.").arg(row).arg(column));
    }
}
} // namespace

Variant Recordset::value(int row, int column) const {
    TW_REQUIRE_OPEN();
    requireCell(*m->set, row, column);
    const std::shared_ptr<const Row> r = m->set->row(row);
    // Reads the shared rows, not the edit buffer, so a grid shows pending values only after
    // Update. A row that has gone from the store reads as nulls.
    return r->deleted ? Variant::null() : r->values[static_cast<std::size_t>(column)];
}

bool Recordset::rowDeleted(int row) const {
    TW_REQUIRE_OPEN();
    // Column 0 stands in for a column, so in effect only the row number is tested.
    requireCell(*m->set, row, 0);
    return m->set->row(row)->deleted;
}

// Counts from 0, and gives -1 after the last row, on a deleted row, or when another cursor has
// deleted the row.
int Recordset::AbsolutePosition() const {
    TW_REQUIRE_OPEN();
    return m->locate();
}

void Recordset::setAbsolutePosition(int row) {
    TW_REQUIRE_OPEN();
    // The range is tested before the edit is cancelled, so a wrong position costs the user
    // nothing.
    if (row < 0 || row >= m->size()) {
        throw EngineError(QStringLiteral("There is no row at position %1.").arg(row));
    }
    m->cancelEdit();
    m->goTo(row);
}

bool Recordset::isEditing() const {
    return m && m->editMode == Impl::EditMode::Editing;
}

bool Recordset::isAdding() const {
    return m && m->editMode == Impl::EditMode::Adding;
}
#undef TW_REQUIRE_OPEN

// ---------------------------------------------------------------------------------------------
// Database

Database::Database() = default;
Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::Database(std::shared_ptr<Connection> conn) : m_conn(std::move(conn)) {}

namespace {
// Covers both ways of being closed: this Database has let go of its connection, or the shared
// connection was closed.
Connection& live(const std::shared_ptr<Connection>& conn) {
    if (!conn || !conn->isOpen()) {
        throw EngineError(QStringLiteral("The database has been closed."));
    }
    return *conn;
}
} // namespace

Database Database::open(const QString& path) {
    return Database(connectStore(path));
}

// Makes an empty file, which SQLite accepts as a database without tables. It opens it with connect
// and not connectStore, whose check would refuse it for lacking the store's tables; creating them
// is left to the caller.
Database Database::create(const QString& path) {
    if (path.isEmpty()) {
        throw EngineError(QStringLiteral("A new store needs a file name."));
    }
    // O_EXCL makes the test for an existing file and the creation one step, so a file that appears
    // at the same moment is not overwritten. The umask still narrows the permissions.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            throw EngineError(
                QStringLiteral("The file %1 already exists; a new store is never written over it.").arg(quoted(path)));
        }
        throw EngineError(QStringLiteral("The file %1 could not be created: %2.")
                              .arg(quoted(path), QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    try {
        return Database(connect(path));
    } catch (...) {
        // The file was made by this call, so it can be removed on failure; left behind, it would
        // block the next attempt with the already-exists message.
        QFile::remove(path);
        throw;
    }
}

Recordset Database::OpenRecordset(const QString& tableName) {
    return OpenRecordset(Query::wholeTable(tableName));
}

// Chooses between two ways of reading: a query without a table is read whole, and one over a table
// is opened by its keys, with rows fetched by page. Either way the cursor starts on the first row,
// or after the last if there is none.
Recordset Database::OpenRecordset(const Query& query) {
    Connection& conn = live(m_conn);
    auto impl = std::make_unique<Recordset::Impl>();
    impl->conn = m_conn;
    impl->table = query.table;
    if (query.table.isEmpty()) {
        Statement statement = conn.prepare(query.sql);
        statement.bind(query.params);
        QStringList names = columnNames(statement, false);
        impl->set = std::make_shared<RecordRows>(std::move(names), readRows(statement, false));
    } else {
        // Only the keys are read now; the rows follow a page at a time as they are asked for.
        const QString table = bracketed(query.table);
        // The number of key marks is the same for each page, so all pages share one statement text
        // and hit the statement cache.
        const QString page = pageSql(query, RecordRows::kPageRows);
        QStringList names;
        {
            // Prepared but not stepped: the column names are known without reading a row.
            Statement statement = conn.prepare(page);
            names = columnNames(statement, true);
        }
        const QString keysSql = QStringLiteral("SELECT rowid FROM ") + table + QLatin1Char(' ') + query.clause;
        // Holds its own reference to the connection and a copy of the parameters, because it may
        // run long after this function has returned. If the connection has been closed by then,
        // prepare throws.
        KeyReader allKeys = [conn = m_conn, keysSql, params = query.params] {
            Statement statement = conn->prepare(keysSql);
            statement.bind(params);
            std::vector<std::int64_t> keys;
            while (statement.step()) {
                keys.push_back(sqlite3_column_int64(statement.get(), 0));
            }
            return keys;
        };
        PageReader reader = [conn = m_conn, page, params = query.params](const std::vector<std::int64_t>& wanted) {
            Statement statement = conn->prepare(page);
            std::vector<Variant> values = params;
            for (std::size_t i = 0; i < static_cast<std::size_t>(RecordRows::kPageRows); ++i) {
                // A short page is filled up with NULL, because rowid IN (..., NULL) finds no extra
                // row. With fewer keys wanted than a page holds, the remaining marks thus have no
                // effect.
                values.push_back(i < wanted.size() ? Variant(wanted[i]) : Variant::null());
            }
            statement.bind(values);
            return readRows(statement, true);
        };
        // The count, the first keys and the first page in one read, so that they agree. Counting
        // costs a fraction of reading every key; the others are read when a later row is first
        // needed.
        Savepoint read(conn);
        // Counting and adding a LIMIT both need a clause of this plain form. For other clauses the
        // keys are read in full, and their number is the count.
        if (plainClause(query.clause, nullptr)) {
            int count = 0;
            {
                Statement statement =
                    conn.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                                 (query.condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + query.condition));
                statement.bind(query.params);
                if (statement.step()) {
                    count = static_cast<int>(sqlite3_column_int64(statement.get(), 0));
                }
            }
            std::vector<std::int64_t> firstKeys;
            {
                // The limit is bound after the query's own values: with one value it is ?2. The
                // clause's ORDER BY is kept, so these are the first keys in the final order.
                Statement statement = conn.prepare(keysSql + QStringLiteral(" LIMIT ?%1").arg(query.params.size() + 1));
                std::vector<Variant> values = query.params;
                values.emplace_back(RecordRows::kPageRows);
                statement.bind(values);
                while (statement.step()) {
                    firstKeys.push_back(sqlite3_column_int64(statement.get(), 0));
                }
            }
            impl->set = std::make_shared<RecordRows>(std::move(names), std::move(firstKeys), std::move(reader), count,
                                                     std::move(allKeys));
        } else {
            impl->set = std::make_shared<RecordRows>(std::move(names), allKeys(), std::move(reader));
        }
        if (impl->set->size() > 0) {
            // The result is not used; the call loads the first page while the savepoint still
            // holds the snapshot.
            impl->set->row(0);
        }
        read.release();
    }
    impl->goFirst();
    return Recordset(std::move(impl));
}

// ---------------------------------------------------------------------------------------------
// Cursor

struct Cursor::Impl {
    // The statement is prepared from the member conn, because the parameter c has already been
    // moved from. The members must therefore stay in this order for construction as well as for
    // destruction.
    Impl(std::shared_ptr<Connection> c, const QString& sql) : conn(std::move(c)), statement(conn->prepare(sql)) {}
    // Declared after the connection, so it goes first.
    std::shared_ptr<Connection> conn;
    Statement statement;
};

Cursor::Cursor() = default;
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;
Cursor::Cursor(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

// Moves to the next row and returns false at the end. The reading methods below apply to the row
// this last returned true for.
bool Cursor::next() {
    return objectOf(m).statement.step();
}

int Cursor::columnCount() const {
    return sqlite3_column_count(objectOf(m).statement.get());
}

QString Cursor::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(objectOf(m).statement.get(), column));
}

// Only null and integer are told apart; real numbers and blobs are reported as Text and are to be
// read with text. Unlike columnValue, a stored 3.0 is not turned into an integer here.
Cursor::Type Cursor::type(int column) const {
    switch (sqlite3_column_type(objectOf(m).statement.get(), column)) {
    case SQLITE_NULL:
        return Type::Null;
    case SQLITE_INTEGER:
        return Type::Integer;
    default:
        return Type::Text;
    }
}

// SQLite converts other types: a null gives 0, so callers that must tell the two apart ask type
// first.
std::int64_t Cursor::integer(int column) const {
    return sqlite3_column_int64(objectOf(m).statement.get(), column);
}

std::string_view Cursor::text(int column) const {
    sqlite3_stmt* statement = objectOf(m).statement.get();
    // The view points into SQLite's own memory and ends with the next step or with the cursor. The
    // text is fetched before the length, so the length is that of the UTF-8 form. A null becomes
    // an empty view.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return bytes == nullptr
               ? std::string_view()
               : std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

Cursor Database::openCursor(const Query& query) {
    live(m_conn);
    // The Impl holds a share of the connection object, so the cursor can still hand its statement
    // back after the Database has gone.
    auto impl = std::make_unique<Cursor::Impl>(m_conn, query.sql);
    impl->statement.bind(query.params);
    return Cursor(std::move(impl));
}

void Database::Execute(const QString& sql, const std::vector<Variant>& params) {
    Statement statement = live(m_conn).prepare(sql);
    statement.bind(params);
    if (statement.step()) {
        throw EngineError(QStringLiteral("Execute runs only statements that return no rows."));
    }
}

// Closes the connection for everyone who shares it, recordsets included, and does not wait for the
// last reference. Calling it again does nothing.
void Database::Close() {
    if (m_conn) {
        m_conn->close();
        m_conn.reset();
    }
}

bool Database::isOpen() const {
    return m_conn && m_conn->isOpen();
}

QString Database::path() const {
    return m_conn ? m_conn->path() : QString();
}

void Database::beginTransaction() {
    Connection& conn = live(m_conn);
    if (conn.inTransaction()) {
        throw EngineError(QStringLiteral("A transaction is already running on this database."));
    }
    // IMMEDIATE takes the write lock at the start, so a store in use is reported here and not at
    // some later write in the middle of the work.
    conn.run("BEGIN IMMEDIATE");
}

void Database::commitTransaction() {
    Connection& conn = live(m_conn);
    if (!conn.inTransaction()) {
        throw EngineError(QStringLiteral("There is no transaction to commit."));
    }
    conn.run("COMMIT");
}

void Database::rollbackTransaction() {
    Connection& conn = live(m_conn);
    if (!conn.inTransaction()) {
        throw EngineError(QStringLiteral("There is no transaction to roll back."));
    }
    conn.run("ROLLBACK");
}

bool Database::inTransaction() const {
    return m_conn && m_conn->inTransaction();
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database& db) : m_db(db) {
    // If this throws, the object was never built and its destructor does not run, so nothing is
    // rolled back by mistake. The Database must outlive the Transaction.
    m_db.beginTransaction();
}

Transaction::~Transaction() {
    // The second test covers a transaction that has already ended another way, through Close or
    // through SQLite rolling back after an error.
    if (!m_done && m_db.inTransaction()) {
        try {
            m_db.rollbackTransaction();
        } catch (...) {
            // closing the connection rolls back as well; nothing more can be done here
        }
    }
}

void Transaction::commit() {
    m_db.commitTransaction();
    // Set only after the commit has succeeded, so a commit that throws still leads to the rollback
    // in the destructor.
    m_done = true;
}

// ---------------------------------------------------------------------------------------------
// Workspace

Database Workspace::OpenDatabase(const QString& path) {
    Database db = Database::open(path);
    // The workspace keeps weak references, so it never holds a store open. Expired ones are
    // dropped here, so the list does not grow with each opening.
    std::erase_if(m_opened, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
    m_opened.push_back(db.m_conn);
    return db;
}

// Starts a write transaction on each open connection of the workspace, or on none. The connections
// are locked into strong references first, so none can disappear midway. A database opened later
// is not part of the transaction.
void Workspace::BeginTrans() {
    if (m_inTransaction) {
        throw EngineError(QStringLiteral("A transaction is already running in this workspace."));
    }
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
            // Compares the canonical file, so two paths that reach one store through a link are
            // recognised as the same.
            if (open[i]->file() == open[j]->file()) {
                throw EngineError(QStringLiteral("A transaction cannot cover two connections to the store %1; "
                                                 "close one of them first.")
                                      .arg(quoted(open[j]->path())));
            }
        }
    }
    std::vector<std::shared_ptr<Connection>> begun;
    try {
        for (const auto& conn : open) {
            conn->run("BEGIN IMMEDIATE");
            begun.push_back(conn);
        }
    } catch (...) {
        // One store could not be locked, so the transactions already begun are ended before the
        // error goes on. sqlite3_exec does not throw, so one failure cannot stop the others.
        for (const auto& conn : begun) {
            sqlite3_exec(conn->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
    m_inTransaction = true;
}

// Commits the stores one after another. If one fails, the error leaves the loop with
// m_inTransaction still set, so the caller can try again or call Rollback; stores already
// committed are no longer in a transaction and are passed over.
void Workspace::CommitTrans() {
    if (!m_inTransaction) {
        throw EngineError(QStringLiteral("There is no transaction to commit: BeginTrans was not called."));
    }
    for (const auto& weak : m_opened) {
        const auto conn = weak.lock();
        if (conn && conn->inTransaction()) {
            conn->run("COMMIT");
        }
    }
    m_inTransaction = false;
}

void Workspace::Rollback() {
    if (!m_inTransaction) {
        throw EngineError(QStringLiteral("There is no transaction to roll back: BeginTrans was not called."));
    }
    // Cleared before the work, so the workspace can begin anew even if a rollback fails.
    m_inTransaction = false;
    std::optional<EngineError> first;
    for (const auto& weak : m_opened) {
        const auto conn = weak.lock();
        if (conn && conn->inTransaction()) {
            try {
                conn->run("ROLLBACK");
            } catch (const EngineError& e) {
                // The loop goes on after a failure so that each store gets its rollback; the first
                // error is kept and thrown at the end.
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

// The index exists for callers that address workspaces by number; anything but 0 is refused.
Workspace& DBEngine::Workspaces(int index) {
    if (index != 0) {
        throw EngineError(
            QStringLiteral("Item not found in this collection: there is no workspace %1; only workspace 0 exists.")
                .arg(index));
    }
    return *m_workspace;
}

namespace {

/// What PRAGMA quick_check finds: damaged pages and table data, not the agreement of indexes with
/// their tables, which indexesOutOfStep looks at for a fraction of a full check's cost.
QStringList checkProblems(Connection& conn) {
    QStringList problems;
    // The argument stops the check after 20 problems, which is plenty, as damaged shows only
    // three.
    Statement statement = conn.prepare(QStringLiteral("PRAGMA quick_check(20)"));
    while (statement.step()) {
        // One result may hold several lines under a "*** in database main ***" heading.
        const QStringList lines = columnValue(statement.get(), 0).toText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            // A healthy store yields the single line ok, so an empty list means that nothing was
            // found.
            if (line.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0 && !line.startsWith(QLatin1String("***"))) {
                problems << line.trimmed();
            }
        }
    }
    return problems;
}

[[noreturn]] void damaged(const QString& path, const QStringList& problems) {
    // With five problems the message holds the first three, joined by semicolons, and then "and
    // more".
    constexpr qsizetype kShown = 3;
    QString detail = problems.mid(0, kShown).join(QStringLiteral("; "));
    if (problems.size() > kShown) {
        detail += QStringLiteral("; and more");
    }
    throw EngineError(QStringLiteral("The store %1 is damaged and cannot be repaired: %2.").arg(quoted(path), detail));
}

/// Checks the store (or fails with the damage found), translating SQLite's refusal of a page it
/// cannot read into the same message.
void requireSound(Connection& conn, const QString& shownPath) {
    QStringList problems;
    try {
        problems = checkProblems(conn);
    } catch (const EngineError& e) {
        // A file too damaged to be checked makes the check itself throw; its sentence then becomes
        // the one problem listed.
        problems << e.text();
    }
    if (!problems.isEmpty()) {
        damaged(shownPath, problems);
    }
}

/// An identifier from the store's own schema, quoted so that any name stays one name.
QString identifier(const QString& name) {
    // Doubling an inner quote is SQL's own escape: a"b becomes "a""b". Unlike bracketed, this form
    // can carry any name, which index and field names read from a file may need.
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

/// An order-free digest of the (columns, rowid) tuples a statement yields.
struct Digest {
    std::uint64_t rows = 0;
    // Row hashes are added with wrap-around, so the order does not matter, which is needed because
    // an index yields its rows in another order than the table. Adding also counts repeated rows,
    // where an exclusive or would cancel them in pairs.
    std::uint64_t sum = 0;

    bool operator==(const Digest&) const = default;

    static Digest of(Statement& statement) {
        Digest digest;
        const int columns = sqlite3_column_count(statement.get());
        while (statement.step()) {
            std::uint64_t h = 1469598103934665603ULL; // FNV-1a over each value's type and bytes
            const auto mix = [&h](const unsigned char* bytes, int size) {
                for (int i = 0; i < size; ++i) {
                    h = (h ^ bytes[i]) * 1099511628211ULL;
                }
            };
            for (int c = 0; c < columns; ++c) {
                const auto type = static_cast<unsigned char>(sqlite3_column_type(statement.get(), c));
                // Mixing in the type first keeps a null apart from an empty text, and the number 1
                // apart from the text 1.
                mix(&type, 1);
                if (type == SQLITE_INTEGER) {
                    const sqlite3_int64 v = sqlite3_column_int64(statement.get(), c);
                    mix(reinterpret_cast<const unsigned char*>(&v), static_cast<int>(sizeof v));
                } else if (type != SQLITE_NULL) {
                    // For an empty value SQLite may return a null pointer, but the size is then 0
                    // and mix reads nothing.
                    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement.get(), c));
                    mix(bytes, sqlite3_column_bytes(statement.get(), c));
                }
            }
            ++digest.rows;
            digest.sum += h;
        }
        return digest;
    }
};

/// Finds the indexes whose entries disagree with their table's rows, which quick_check does not
/// look at, by a digest of both sides: a scan each, far cheaper than integrity_check or rebuilding
/// every index. An index that cannot be compared this way (on expressions, or partial) is listed.
QStringList indexesOutOfStep(Connection& conn) {
    struct Index {
        QString name;
        QString table;
        bool partial = false;
    };
    std::vector<Index> indexes;
    {
        Statement list = conn.prepare(QStringLiteral("SELECT i.[name], i.[tbl_name], p.[partial] FROM [sqlite_schema] "
                                                     "AS i, pragma_index_list(i.[tbl_name]) AS p "
                                                     "WHERE i.[type] = 'index' AND p.[name] = i.[name]"));
        while (list.step()) {
            indexes.push_back(Index{columnValue(list.get(), 0).toText(), columnValue(list.get(), 1).toText(),
                                    sqlite3_column_int(list.get(), 2) != 0});
        }
    }
    QStringList outOfStep;
    for (const Index& index : indexes) {
        QStringList columns;
        bool comparable = !index.partial;
        {
            Statement info = conn.prepare(QStringLiteral("SELECT [name] FROM pragma_index_info(?1) ORDER BY [seqno]"));
            info.bind({Variant(index.name)});
            while (info.step()) {
                // SQLite gives no name for an indexed expression, so there is no column to select
                // from both sides.
                if (sqlite3_column_type(info.get(), 0) == SQLITE_NULL) {
                    comparable = false;
                } else {
                    columns << identifier(columnValue(info.get(), 0).toText());
                }
            }
        }
        if (!comparable || columns.isEmpty()) {
            // Listed without comparison, so mendIndexes rebuilds it in any case; that costs time
            // but loses nothing.
            outOfStep << index.name;
            continue;
        }
        const QString select = QStringLiteral("SELECT %1, rowid FROM %2 ")
                                   .arg(columns.join(QStringLiteral(", ")), identifier(index.table));
        // NOT INDEXED makes SQLite read the table itself, and INDEXED BY forces the index. The
        // query asks only for the indexed columns and the rowid, which the index holds itself, so
        // the second scan shows the index's entries and not the table's.
        Statement fromTable = conn.prepare(select + QStringLiteral("NOT INDEXED"));
        Statement fromIndex = conn.prepare(select + QStringLiteral("INDEXED BY ") + identifier(index.name));
        if (!(Digest::of(fromTable) == Digest::of(fromIndex))) {
            outOfStep << index.name;
        }
    }
    return outOfStep;
}

/// Rebuilds from the rows every index that disagrees with them; an index holds nothing of its own.
void mendIndexes(Connection& conn) {
    // The whole list is built before the first REINDEX, so no scan is open while indexes are
    // rebuilt. Callers run this inside an exclusive transaction, so nobody can change rows between
    // the comparison and the rebuilding.
    for (const QString& name : indexesOutOfStep(conn)) {
        Statement statement = conn.prepare(QStringLiteral("REINDEX ") + identifier(name));
        statement.step();
    }
}

/// The rows each of the store's two tables holds.
std::vector<std::int64_t> rowCounts(Connection& conn) {
    std::vector<std::int64_t> counts;
    for (const ExpectedTable& table : kStoreTables) {
        Statement count = conn.prepare(QStringLiteral("SELECT count(*) FROM ") + bracketed(QLatin1String(table.name)));
        counts.push_back(count.step() ? sqlite3_column_int64(count.get(), 0) : -1);
    }
    return counts;
}

[[noreturn]] void inUse(const QString& path) {
    // The busy sentence does not use the engine's text, so an empty one is passed. Throwing it
    // directly lets callers report a lock without an SQLite error on the handle.
    throw EngineError(describe(SQLITE_BUSY, QString(), path, {}));
}

/// A transaction of the layer's own, rolled back unless committed.
class OwnTransaction {
public:
    // The begin text chooses the lock: plain BEGIN takes none until the first read, while BEGIN
    // EXCLUSIVE keeps other writers out from the start.
    OwnTransaction(Connection& conn, const char* begin) : m_conn(conn) { m_conn.run(begin); }
    ~OwnTransaction() {
        // After a successful commit there is no transaction left and nothing happens. After a
        // failed one it is still open and is rolled back here, without throwing.
        if (m_conn.inTransaction()) {
            sqlite3_exec(m_conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    OwnTransaction(const OwnTransaction&) = delete;
    OwnTransaction& operator=(const OwnTransaction&) = delete;
    void commit() { m_conn.run("COMMIT"); }

private:
    Connection& m_conn;
};

/// The file change counter of the store's header, read from the file itself. Every transaction
/// that changes a file in rollback-journal mode advances it; valid while a lock is held.
std::uint32_t changeCounter(Connection& conn) {
    sqlite3_file* file = nullptr;
    unsigned char bytes[4] = {};
    // Reads four bytes at offset 24 of the file, where SQLite's file format keeps the counter,
    // through SQLite's own file object and past its page cache. A short read is an error too.
    if (sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr || file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK) {
        throw EngineError(QStringLiteral("The header of the store %1 could not be read; check the disk and try again.")
                              .arg(quoted(conn.path())));
    }
    // The counter is stored with the highest byte first: bytes 0, 0, 1, 2 give 1 * 256 + 2 = 258.
    // Widening each byte to unsigned 32 bits first keeps the shift by 24 from overflowing a signed
    // int.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

/// The change counter as the store stands now, under a read lock of its own.
std::uint32_t committedChangeCounter(Connection& conn) {
    OwnTransaction read(conn, "BEGIN");
    conn.run("SELECT count(*) FROM [sqlite_schema]"); // takes the read lock until the transaction ends
    // The value is read before read is destroyed, so the lock is still held at that moment.
    return changeCounter(conn);
}

void refuseExisting(const QString& destination) {
    const QFileInfo target(destination);
    // exists follows links and is false for a link whose target is gone, so links are tested
    // separately.
    if (target.exists() || target.isSymLink()) {
        throw EngineError(
            QStringLiteral("The file %1 already exists; compacting needs a destination that does not exist yet.")
                .arg(quoted(destination)));
    }
}

/// Writes a compacted copy of conn's database into destination, a name nobody else can have made,
/// and syncs it: VACUUM INTO leaves its output unsynced.
void vacuumInto(Connection& conn, const QString& destination) {
    // SQLite refuses VACUUM inside a transaction, so callers must have ended theirs. Whatever was
    // written before a failure is removed, so no partial copy stays behind.
    try {
        Statement statement = conn.prepare(QStringLiteral("VACUUM INTO ?1"));
        statement.bind({Variant(destination)});
        statement.step();
    } catch (const EngineError&) {
        QFile::remove(destination);
        throw;
    }
    // The file is synced before its folder, so the name does not become lasting ahead of the
    // contents.
    if (!syncPath(destination, false) || !syncPath(QFileInfo(destination).absolutePath(), true)) {
        // Taken before the removal, which may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(destination);
        throw EngineError(
            QStringLiteral("The compacted copy %1 could not be written to disk: %2.").arg(quoted(destination), reason));
    }
}

/// A fresh directory only this user can enter, made beside the store, removed with what the
/// compaction left in it.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const QString& besideName) {
        // mkdtemp replaces the six X characters in place, so pattern holds the real name
        // afterwards. Lying beside the final name keeps the folder on the same file system, where
        // the copy can later be moved by a rename.
        QByteArray pattern = QFile::encodeName(besideName) + ".XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw EngineError(QStringLiteral("A private folder for the compacted copy could not be made beside %1: %2.")
                                  .arg(quoted(besideName), QString::fromLocal8Bit(std::strerror(errno))));
        }
        m_path = QFile::decodeName(pattern);
    }
    ~ScratchDirectory() {
        // The file must go first, because rmdir removes only an empty folder. Failures are
        // ignored, since a destructor cannot report them.
        if (!m_file.isEmpty()) {
            ::unlink(QFile::encodeName(m_path + QLatin1Char('/') + m_file).constData());
        }
        ::rmdir(QFile::encodeName(m_path).constData());
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Remembers the one file the destructor is to delete and returns its full path. Calling it
    // with an empty name makes the destructor leave files alone, as CompactInPlace does once the
    // copy has been moved out.
    QString file(const QString& name) {
        m_file = name;
        return m_path + QLatin1Char('/') + name;
    }

private:
    QString m_path;
    QString m_file;
};

struct BackupFinisher {
    // Used when writeInto leaves early: finishing an incomplete backup rolls back what it wrote to
    // the store. The result is dropped here; the successful path finishes by hand to see it.
    void operator()(sqlite3_backup* backup) const noexcept { sqlite3_backup_finish(backup); }
};

/// Writes source's pages over the store's, in one journaled transaction of the store, provided
/// no other program has changed the store since its change counter read expected.
void writeInto(Connection& store, Connection& source, std::uint32_t expected) {
    std::unique_ptr<sqlite3_backup, BackupFinisher> backup(
        sqlite3_backup_init(store.handle(), "main", source.handle(), "main"));
    // A backup that cannot start leaves its error on the destination connection, which is the
    // store.
    if (!backup) {
        store.fail(sqlite3_errcode(store.handle()));
    }
    // No pages yet: this takes the store's exclusive lock and keeps it for the copy.
    int rc = sqlite3_backup_step(backup.get(), 0);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        inUse(store.path());
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        store.fail(rc);
    }
    // Compared only now that the lock is held: no other program can write between this test and
    // the copy.
    if (changeCounter(store) != expected) {
        inUse(store.path()); // written meanwhile: the copy lacks that change; finishing early keeps it
    }
    // A negative count copies all remaining pages in one go, so success is SQLITE_DONE and nothing
    // less.
    rc = sqlite3_backup_step(backup.get(), -1);
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            inUse(store.path());
        }
        store.fail(rc);
    }
    // release gives up ownership first, so the deleter does not finish the backup a second time.
    rc = sqlite3_backup_finish(backup.release());
    store.check(rc);
}

} // namespace

// Works under one exclusive transaction: damage in the pages makes it fail with nothing changed,
// and index rebuilding takes effect as a whole at the commit or not at all.
void DBEngine::RepairDatabase(const QString& path) {
    const std::shared_ptr<Connection> conn = connectStore(path);
    OwnTransaction exclusive(*conn, "BEGIN EXCLUSIVE");
    requireSound(*conn, path);
    mendIndexes(*conn);
    exclusive.commit();
}

void DBEngine::CompactDatabase(const QString& source, const QString& destination) {
    if (destination.isEmpty()) {
        throw EngineError(QStringLiteral("Compacting needs the name of a new file."));
    }
    const std::shared_ptr<Connection> conn = connectStore(source);
    refuseExisting(destination);
    // The source is only read; the compacted database is written under the new name. An absolute
    // path keeps SQLite from giving a special meaning to a name such as :memory:.
    vacuumInto(*conn, QFileInfo(destination).absoluteFilePath());
}

// Makes the store sound, notes its row counts and change counter, writes a compacted copy in a
// private folder, confirms that nothing was written meanwhile and no row is missing, moves the
// copy to the temporary name, and copies its pages back over the store. The temporary file is
// deleted only after the store is written.
void DBEngine::CompactInPlace(const QString& path, const QString& temporary, const CompactObserver& observe) {
    const auto step = [&](CompactStep s) {
        if (observe) {
            observe(s);
        }
    };
    const std::shared_ptr<Connection> store = connectStore(path);
    if (temporary.isEmpty()) {
        throw EngineError(QStringLiteral("Compacting needs the name of a new file."));
    }
    refuseExisting(temporary);
    // The change counter that proves nobody wrote meanwhile is kept in rollback-journal mode only.
    if (inWalMode(*store)) {
        try {
            // Leaving WAL mode needs the store to itself. SQLite may answer with an error or just
            // keep the old mode, so the mode is asked again below.
            store->run("PRAGMA journal_mode=DELETE");
        } catch (const EngineError&) {
            inUse(path);
        }
        if (inWalMode(*store)) {
            inUse(path);
        }
    }
    // Declared outside the block because the copy is compared with it later.
    std::vector<std::int64_t> rows;
    {
        // Another program's open transaction makes this wait, then fail with nothing changed.
        OwnTransaction exclusive(*store, "BEGIN EXCLUSIVE");
        requireSound(*store, path);
        // The copy takes the store's index entries as they are, so they are made sound first.
        mendIndexes(*store);
        // Committed before the copy, because VACUUM INTO cannot run inside a transaction. The
        // counter is read afterwards, so this commit is not mistaken for another program's change.
        exclusive.commit();
    }
    std::uint32_t counter = 0;
    {
        // The counter and the rows as one snapshot, to which the copy is held.
        OwnTransaction read(*store, "BEGIN");
        // Counting comes first because it takes the read lock under which the counter may be read;
        // the surrounding transaction keeps that lock for both.
        rows = rowCounts(*store);
        counter = changeCounter(*store);
    }
    const QFileInfo target(temporary);
    // Declared before the connection to the copy, so on leaving, that connection goes first and
    // the folder is cleaned up after it.
    ScratchDirectory scratch(target.absoluteFilePath());
    step(CompactStep::ScratchMade);
    const QString copyPath = scratch.file(target.fileName());
    vacuumInto(*store, copyPath);
    step(CompactStep::CopyWritten);
    // Another write in between advances the counter, and the copy may then lack it. writeInto
    // repeats the test under its lock, for a write that lands after this one.
    if (committedChangeCounter(*store) != counter) {
        inUse(path); // a write landed while the copy was made
    }
    // Written by SQLite from checked pages and synced: what remains to check is that every row
    // arrived, which costs a fraction of reading the copy through again.
    const std::shared_ptr<Connection> copy = connect(copyPath);
    // Compares the counts table by table, in the order of kStoreTables.
    if (rowCounts(*copy) != rows) {
        throw EngineError(QStringLiteral("The compacted copy of the store %1 lacks rows; the store is left as it was.")
                              .arg(quoted(path)));
    }
    // Opened before it takes the shared name: whatever lies under that name later is never read.
    renameNoReplace(copyPath, target.absoluteFilePath());
    // The file has left the private folder, so the destructor must no longer look for it there; it
    // removes just the folder.
    scratch.file(QString());
    step(CompactStep::CopyMoved);
    try {
        // On failure the copy under the temporary name is removed and the error goes on; the
        // backup's own transaction is rolled back when it is finished early.
        writeInto(*store, *copy, counter);
    } catch (...) {
        ::unlink(QFile::encodeName(target.absoluteFilePath()).constData());
        throw;
    }
    step(CompactStep::StoreWritten);
    // Closed before its file is deleted, so no open connection is left on a file that has no name.
    copy->close();
    deleteFile(target.absoluteFilePath());
    // Makes the deletion itself last, so the temporary name does not reappear after a power loss.
    syncDirectory(target.absolutePath());
    step(CompactStep::CopyDeleted);
}

} // namespace tw::engine
