/*
 * Offers stores to the program on top of a shared Connection: opening and creating them,
 * recordsets, cursors, single statements and transactions. Recordsets over a table read their rows
 * by the page through closures that hold the connection, while cursors step through one statement.
 * Both keep the Connection object alive on their own, even after the Database has dropped it. The
 * transaction calls check the connection's state first, and Transaction wraps them so that leaving
 * a scope without a commit rolls back.
 */
#include "platform/Engine.h"

#include "platform/Failure.h"
#include "platform/RecordsetImpl.h"
#include "platform/SqliteConnection.h"
#include "platform/pg/PgStore.h"
#include "platform/pg/ServerAddress.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tw::engine {

// ---------------------------------------------------------------------------------------------
// Database

Database::Database() = default;
Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
// With held set, Close() drops only this object's reference and leaves the connection open for its
// other users.
Database::Database(std::shared_ptr<Connection> conn, bool held) : m_conn(std::move(conn)), m_held(held) {}

namespace {

// What the combined first read yields: keys and rows run in parallel, names leave out the rowid
// and the count, and count stays 0 when no row comes back.
struct FirstPage {
    QStringList names;
    std::vector<std::int64_t> keys;
    std::vector<Row> rows;
    int count = 0;
};

/// Reads a statement whose columns are the rowid, the count of all rows and then the fields.
FirstPage readFirstPage(Statement& statement) {
    FirstPage first;
    const int columns = statement.columnCount();
    // The loop below takes columns 0 and 1 by position, so a statement of another shape is refused
    // before any row is read.
    if (columns < 2 || statement.columnName(0).compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0) {
        throw EngineError(QStringLiteral("An updatable query must select the rowid first."));
    }
    for (int c = 2; c < columns; ++c) {
        first.names << statement.columnName(c);
    }
    while (statement.step()) {
        Row row;
        row.rowid = statement.integer(0);
        // The count comes as a column of every row, so each pass overwrites it with the value the
        // current row carries.
        first.count = static_cast<int>(statement.integer(1));
        row.values.reserve(static_cast<std::size_t>(columns - 2));
        for (int c = 2; c < columns; ++c) {
            row.values.push_back(statement.value(c));
        }
        first.keys.push_back(row.rowid);
        first.rows.push_back(std::move(row));
    }
    return first;
}

} // namespace

// The parentheses make it a scalar subquery, which OpenRecordset() places as a column beside the
// rowid.
QString Connection::countSql(const QString& table, const QString& condition) const {
    return QStringLiteral("(SELECT COUNT(*) FROM ") + bracketed(table) +
           (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition) + QLatin1Char(')');
}

std::shared_ptr<Connection> connectAnyStore(const QString& pathOrAddress) {
    if (pg::isServerAddress(pathOrAddress)) {
        return pg::connectServerStore(pathOrAddress);
    }
    return connectStore(pathOrAddress);
}

Database Database::open(const QString& path) {
    return Database(connectAnyStore(path));
}

Database Database::create(const QString& path) {
    if (path.isEmpty()) {
        throw EngineError(QStringLiteral("A new store needs a file name."));
    }
    // O_EXCL makes the test for an existing file and the creation one step, so a file that appears
    // in the meantime is not overwritten. The empty file is then handed to connect().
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
        // The file is this call's own, made just above. Left behind, it would make the next
        // attempt fail as already existing.
        QFile::remove(path);
        throw;
    }
}

Recordset Database::OpenRecordset(const QString& tableName) {
    return OpenRecordset(Query::wholeTable(tableName));
}

// Chooses among three ways of reading. A query without a table is run as it stands and all its
// rows are read at once. A table query with a plain clause gets its count and first page from one
// statement and reads the remaining keys later. Any other table query reads all its keys now, then
// the first page, within one consistent read.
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
        const QString page = pageSql(query, RecordRows::kPageRows, conn.byKeyHint());
        const QString keysSql = QStringLiteral("SELECT rowid FROM ") + table + QLatin1Char(' ') + query.clause;
        // The closures run after this call has returned, so they hold the connection and copies of
        // the SQL and parameters instead of referring to query.
        KeyReader allKeys = [conn = m_conn, keysSql, params = query.params] {
            Statement statement = conn->prepare(keysSql);
            statement.bind(params);
            std::vector<std::int64_t> keys;
            while (statement.step()) {
                keys.push_back(statement.integer(0));
            }
            return keys;
        };
        // The page statement is prepared for a fixed number of keys, so a shorter page is filled
        // up with nulls. With two parameters and three wanted keys, the values are the two
        // parameters, the three keys, then nulls until there are kPageRows entries after the
        // parameters.
        const auto pageValues = [params = query.params](const std::vector<std::int64_t>& wanted) {
            std::vector<Variant> values = params;
            for (std::size_t i = 0; i < static_cast<std::size_t>(RecordRows::kPageRows); ++i) {
                values.push_back(i < wanted.size() ? Variant(wanted[i]) : Variant::null());
            }
            return values;
        };
        PageReader reader = [conn = m_conn, page, pageValues](const std::vector<std::int64_t>& wanted) {
            Statement statement = conn->prepare(page);
            statement.bind(pageValues(wanted));
            return readRows(statement, true);
        };
        // The count, the first keys and the first page in one read, so that they agree. Counting
        // costs a fraction of reading every key; the others are read when a later row is first
        // needed.
        if (plainClause(query.clause, nullptr)) {
            // One statement, one state of the table, one exchange with a server: the count rides
            // along with the first page's rows.
            Statement statement =
                conn.prepare(QStringLiteral("SELECT rowid, ") + conn.countSql(query.table, query.condition) +
                             QStringLiteral(" AS tw_count, * FROM ") + table + QLatin1Char(' ') + query.clause +
                             QStringLiteral(" LIMIT ?%1").arg(query.params.size() + 1));
            // The limit's placeholder is numbered after the query's own: with two parameters it is
            // ?3, and the page size is appended as the third value.
            std::vector<Variant> values = query.params;
            values.emplace_back(RecordRows::kPageRows);
            statement.bind(values);
            FirstPage first = readFirstPage(statement);
            // The keys are copied here because holdPage() below still needs them. They cover the
            // first page only, so the total count and the reader of all keys go along with them.
            impl->set = std::make_shared<RecordRows>(std::move(first.names), first.keys, std::move(reader), first.count,
                                                     std::move(allKeys));
            impl->set->holdPage(first.keys, std::move(first.rows));
        } else {
            // The keys and the page come from two statements here; the read held open around them
            // keeps a change in between from making them disagree.
            ConsistentRead read(conn);
            std::vector<std::int64_t> firstKeys = allKeys();
            // The first page's read names the fields as well, so that opening asks the store for them once.
            const std::vector<std::int64_t> firstPage(
                firstKeys.begin(), firstKeys.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                           firstKeys.size(), RecordRows::kPageRows)));
            // This runs even when there are no keys, with nulls in all key slots, so an empty
            // recordset still has its field names.
            Statement statement = conn.prepare(page);
            statement.bind(pageValues(firstPage));
            QStringList names = columnNames(statement, true);
            std::vector<Row> firstRows = readRows(statement, true);
            impl->set = std::make_shared<RecordRows>(std::move(names), std::move(firstKeys), std::move(reader));
            impl->set->holdPage(firstPage, std::move(firstRows));
            read.release();
        }
    }
    impl->goFirst();
    return Recordset(std::move(impl));
}

// ---------------------------------------------------------------------------------------------
// Cursor

struct Cursor::Impl {
    // The statement is prepared through the member conn, since c has been moved from by then; conn
    // must therefore stay declared before statement.
    Impl(std::shared_ptr<Connection> c, const QString& sql)
        : conn(std::move(c)), statement(conn->prepareChunked(sql)) {}
    // Declared after the connection, so it goes first.
    std::shared_ptr<Connection> conn;
    Statement statement;
};

Cursor::Cursor() = default;
// Defaulted here, where Impl is a complete type, because a unique_ptr needs that to delete it.
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;
Cursor::Cursor(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

bool Cursor::next() {
    Impl& impl = objectOf(m);
    // The cursor's own reference keeps the Connection object alive after Database::Close() has
    // closed it, so each step checks that it is still open.
    if (!impl.conn->isOpen()) {
        throw EngineError(
            QStringLiteral("The connection to the store %1 has been closed.").arg(quoted(impl.conn->path())));
    }
    return impl.statement.step();
}

int Cursor::columnCount() const {
    return objectOf(m).statement.columnCount();
}

QString Cursor::columnName(int column) const {
    return objectOf(m).statement.columnName(column);
}

Cursor::Type Cursor::type(int column) const {
    return objectOf(m).statement.type(column);
}

std::int64_t Cursor::integer(int column) const {
    return objectOf(m).statement.integer(column);
}

// A string_view owns no bytes, so a caller that keeps the text beyond the current row has to copy
// it.
std::string_view Cursor::text(int column) const {
    return objectOf(m).statement.text(column);
}

Cursor Database::openCursor(const Query& query) {
    // The returned reference is not needed, as the cursor takes a share of the connection itself.
    live(m_conn);
    auto impl = std::make_unique<Cursor::Impl>(m_conn, query.sql);
    impl->statement.bind(query.params);
    return Cursor(std::move(impl));
}

void Database::Execute(const QString& sql, const std::vector<Variant>& params) {
    Statement statement = live(m_conn).prepare(sql);
    statement.bind(params);
    // One step runs a statement that yields nothing; a row coming back shows that it was a query,
    // which belongs in OpenRecordset() or openCursor().
    if (statement.step()) {
        throw EngineError(QStringLiteral("Execute runs only statements that return no rows."));
    }
}

void Database::lockName(const QString& name) {
    Connection& conn = live(m_conn);
    if (!conn.inTransaction()) {
        throw EngineError(QStringLiteral("A name is locked only within a transaction."));
    }
    conn.lockName(name);
}

Database::NumberList Database::amongNumbers(int parameter, const std::vector<std::int64_t>& numbers) const {
    const Connection& conn = live(m_conn);
    // The condition and the value to bind to it come from the same connection, so the form of the
    // list matches what the condition expects.
    return {conn.amongNumbers(parameter), conn.numberList(numbers)};
}

Query Database::distinctFirst(const QString& table, const QString& field, const QString& thenBy) const {
    return Query::readOnly(live(m_conn).distinctFirstSql(table, field, thenBy));
}

bool Database::onServer() const {
    // Without a connection this and the other state queries answer false, and path() an empty
    // string, so they can be asked after Close().
    return m_conn && m_conn->onServer();
}

bool Database::keepsProjectNames() const {
    return m_conn && m_conn->keepsProjectNames();
}

void Database::Close() {
    // A second call finds no connection and does nothing. Closing one that is not held also ends
    // it for the recordsets and cursors that share it.
    if (m_conn) {
        if (!m_held) {
            m_conn->close();
        }
        m_conn.reset();
    }
}

bool Database::stillConnected() const {
    return m_conn && m_conn->stillConnected();
}

bool Database::isOpen() const {
    return m_conn && m_conn->isOpen();
}

QString Database::path() const {
    return m_conn ? m_conn->path() : QString();
}

void Database::beginTransaction() {
    Connection& conn = live(m_conn);
    // Transactions do not nest: a second begin throws and leaves the running one as it was.
    if (conn.inTransaction()) {
        throw EngineError(QStringLiteral("A transaction is already running on this database."));
    }
    conn.beginWrite();
}

void Database::commitTransaction() {
    Connection& conn = live(m_conn);
    if (!conn.inTransaction()) {
        throw EngineError(QStringLiteral("There is no transaction to commit."));
    }
    conn.commit();
}

void Database::rollbackTransaction() {
    Connection& conn = live(m_conn);
    if (!conn.inTransaction()) {
        throw EngineError(QStringLiteral("There is no transaction to roll back."));
    }
    conn.rollback();
}

bool Database::inTransaction() const {
    return m_conn && m_conn->inTransaction();
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database& db) : m_db(db) {
    // If this throws because a transaction is already running, the object was never constructed,
    // so its destructor does not run and the outer transaction is not rolled back.
    m_db.beginTransaction();
}

Transaction::~Transaction() {
    // The second test covers a transaction that was already ended directly on the database, where
    // rollbackTransaction() would throw.
    if (!m_done && m_db.inTransaction()) {
        // A destructor is noexcept by default, so an exception leaving it would end the program.
        try {
            m_db.rollbackTransaction();
        } catch (...) {
            // closing the connection rolls back as well; nothing more can be done here
        }
    }
}

void Transaction::commit() {
    m_db.commitTransaction();
    // Set only after the commit has succeeded; when it throws, the destructor still rolls back
    // whatever is running.
    m_done = true;
}

} // namespace tw::engine
