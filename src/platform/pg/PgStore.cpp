#include "platform/pg/PgStore.h"

#include "platform/Failure.h"
#include "platform/StoreShape.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgTransaction.h"
#include "platform/pg/SqlDialect.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::engine::pg {

namespace {

const QString kKey = QStringLiteral("rowid");

// Every row of a table holds its key as a column, which "*" names as well: only the key asked for
// first is seen, as the file's hidden rowid would be.
std::vector<int> shownColumns(const PgResult& result) {
    std::vector<int> columns;
    for (int c = 0; c < result.columnCount(); ++c) {
        if (c == 0 || result.columnName(c) != kKey) {
            columns.push_back(c);
        }
    }
    return columns;
}

void requireValueCount(const ServerStatement& statement, const std::vector<Variant>& params) {
    if (static_cast<std::size_t>(statement.values) != params.size()) {
        throw EngineError(wrongValueCount(statement.values, params.size()));
    }
}

/// The rows of a result as a statement of the engine reads them, the key columns left out.
class ShownRows {
public:
    void take(PgResult result) {
        m_columns = shownColumns(result);
        m_result.emplace(std::move(result));
    }
    bool has() const { return m_result.has_value(); }
    const PgResult& result() const { return *m_result; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    QString columnName(int column) const { return m_result->columnName(at(column)); }
    Variant value(int row, int column) const { return m_result->value(row, at(column)); }
    std::string_view text(int row, int column) const { return m_result->text(row, at(column)); }

private:
    int at(int column) const {
        if (column < 0 || column >= static_cast<int>(m_columns.size())) {
            throw EngineError(QStringLiteral("There is no column %1 in the result.").arg(column));
        }
        return m_columns[static_cast<std::size_t>(column)];
    }
    std::optional<PgResult> m_result;
    std::vector<int> m_columns;
};

/// A statement run once it has its values and is first read; its rows are then read from the
/// server's answer.
class PgStatement final : public DriverStatement {
public:
    PgStatement(const PgConnection& conn, ServerStatement statement)
        : m_conn(conn), m_statement(std::move(statement)) {}

    void bind(const std::vector<Variant>& params) override {
        requireValueCount(m_statement, params);
        m_params = params;
        m_bound = true;
    }

    bool step(const WrittenValues& written) override {
        ++m_row;
        return m_row < ran(written).result().rowCount();
    }

    int columnCount() const override { return columns().columnCount(); }
    QString columnName(int column) const override { return columns().columnName(column); }
    Variant value(int column) const override { return ran().value(m_row, column); }
    Cursor::Type type(int column) const override {
        const Variant v = value(column);
        return v.isNull() ? Cursor::Type::Null : v.isInteger() ? Cursor::Type::Integer : Cursor::Type::Text;
    }
    std::int64_t integer(int column) const override { return value(column).toInteger(); }
    std::string_view text(int column) const override { return ran().text(m_row, column); }

private:
    const ShownRows& ran(const WrittenValues& written = {}) const {
        if (!m_rows.has()) {
            requireValueCount(m_statement, m_params);
            m_rows.take(m_conn.exec(m_statement.sql, m_params, written));
        }
        return m_rows;
    }
    // Asked for before the statement has its values, the server says what it would return;
    // after, the statement runs, which answers the same in one exchange.
    const ShownRows& columns() const {
        if (m_rows.has() || m_bound) {
            return ran();
        }
        if (!m_shape.has()) {
            m_shape.take(m_conn.describe(m_statement.sql));
        }
        return m_shape;
    }

    const PgConnection& m_conn;
    ServerStatement m_statement;
    std::vector<Variant> m_params;
    bool m_bound = false;
    mutable ShownRows m_rows;
    mutable ShownRows m_shape;
    int m_row = -1;
};

/// A statement whose rows wait on the server in a cursor of their own and are fetched a chunk at a
/// time, so that a large result never lies whole in memory here. The cursor outlives the
/// transaction it began in, and the connection answers other statements between two chunks.
class PgChunkedStatement final : public DriverStatement {
public:
    static constexpr int kChunkRows = 1000;

    PgChunkedStatement(const PgConnection& conn, ServerStatement statement, QString name)
        : m_conn(conn), m_statement(std::move(statement)), m_name(std::move(name)) {}
    ~PgChunkedStatement() override {
        if (m_declared && m_conn.isOpen()) {
            try {
                m_conn.exec(QStringLiteral("CLOSE ") + m_name);
            } catch (...) {
                // a failed transaction took the cursor with it
            }
        }
    }
    PgChunkedStatement(const PgChunkedStatement&) = delete;
    PgChunkedStatement& operator=(const PgChunkedStatement&) = delete;

    // Declared as soon as the values are known, so that a wrong query fails when it is opened.
    void bind(const std::vector<Variant>& params) override { declare(params); }

    bool step(const WrittenValues&) override {
        ++m_row;
        if (m_row < chunk().result().rowCount()) {
            return true;
        }
        if (m_lastChunk) {
            m_row = m_rows.result().rowCount();
            return false;
        }
        fetch();
        m_row = 0;
        return m_row < m_rows.result().rowCount();
    }

    int columnCount() const override { return chunk().columnCount(); }
    QString columnName(int column) const override { return chunk().columnName(column); }
    Variant value(int column) const override { return chunk().value(m_row, column); }
    Cursor::Type type(int column) const override {
        const Variant v = value(column);
        return v.isNull() ? Cursor::Type::Null : v.isInteger() ? Cursor::Type::Integer : Cursor::Type::Text;
    }
    std::int64_t integer(int column) const override { return value(column).toInteger(); }
    std::string_view text(int column) const override { return chunk().text(m_row, column); }

private:
    void declare(const std::vector<Variant>& params) const {
        requireValueCount(m_statement, params);
        m_conn.exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR ").arg(m_name) + m_statement.sql, params);
        m_declared = true;
    }
    const ShownRows& chunk() const {
        if (!m_rows.has()) {
            fetch();
        }
        return m_rows;
    }
    void fetch() const {
        if (!m_declared) {
            declare({});
        }
        m_rows.take(m_conn.exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kChunkRows).arg(m_name)));
        m_lastChunk = m_rows.result().rowCount() < kChunkRows;
    }

    const PgConnection& m_conn;
    ServerStatement m_statement;
    QString m_name;
    mutable bool m_declared = false;
    mutable ShownRows m_rows;
    mutable bool m_lastChunk = false;
    int m_row = -1;
};

class PgStoreConnection final : public Connection {
public:
    explicit PgStoreConnection(PgConnection conn) : m_conn(std::move(conn)), m_shown(m_conn.shown()) {}
    ~PgStoreConnection() override { close(); }
    PgStoreConnection(const PgStoreConnection&) = delete;
    PgStoreConnection& operator=(const PgStoreConnection&) = delete;

    const QString& path() const override { return m_shown; }
    // The server lets two connections write at once and serialises them itself.
    QString sameStoreKey() const override { return QString(); }
    bool isOpen() const override { return m_conn.isOpen(); }
    void close() noexcept override { m_conn.close(); }
    bool onServer() const override { return true; }

    Statement prepare(const QString& sql) override {
        return Statement(std::make_unique<PgStatement>(open(), toServer(sql)));
    }
    Statement prepareChunked(const QString& sql) override {
        return Statement(
            std::make_unique<PgChunkedStatement>(open(), toServer(sql), QStringLiteral("tw_rows_%1").arg(++m_cursors)));
    }
    long change(const QString& sql, const std::vector<Variant>& params, const WrittenValues& written) override {
        const ServerStatement statement = toServer(sql);
        requireValueCount(statement, params);
        return open().exec(statement.sql, params, written).affectedRows();
    }
    std::int64_t insert(const QString& sql, const std::vector<Variant>& params, const WrittenValues& written) override {
        const ServerStatement statement = toServer(sql);
        requireValueCount(statement, params);
        const PgResult result = open().exec(statement.sql + QStringLiteral(" RETURNING ") + kKey, params, written);
        return result.value(0, 0).toInteger();
    }

    bool inTransaction() const override { return m_conn.inTransaction(); }
    void beginWrite() override { open().exec(QStringLiteral("BEGIN")); }
    void commit() override { commitTransaction(open()); }
    void rollback() override { open().exec(QStringLiteral("ROLLBACK")); }
    void rollbackQuietly() noexcept override {
        try {
            if (m_conn.inTransaction()) {
                m_conn.exec(QStringLiteral("ROLLBACK"));
            }
        } catch (...) {
            // a lost connection has rolled back on the server already
        }
    }
    void lockName(const QString& name) override { lockProjectName(open(), name); }

    // A savepoint exists only within a transaction; outside one, the part is a transaction.
    void beginPart() override {
        const bool own = !m_conn.inTransaction();
        open().exec(own ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT tw_write"));
        m_parts.push_back(own);
    }
    void endPart() override {
        if (takePart()) {
            commitTransaction(open());
        } else {
            open().exec(QStringLiteral("RELEASE SAVEPOINT tw_write"));
        }
    }
    void undoPart() noexcept override {
        try {
            if (takePart()) {
                rollbackQuietly();
            } else {
                m_conn.exec(QStringLiteral("ROLLBACK TO SAVEPOINT tw_write"));
                m_conn.exec(QStringLiteral("RELEASE SAVEPOINT tw_write"));
            }
        } catch (...) {
            // the transaction around it rolls back as a whole when it ends
        }
    }
    // Within a transaction its statements see what they see; outside, a read-only transaction
    // that sees one snapshot throughout.
    void beginRead() override {
        const bool own = !m_conn.inTransaction();
        if (own) {
            open().exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        }
        m_reads.push_back(own);
    }
    void endRead() override {
        if (takeRead()) {
            commitTransaction(open());
        }
    }
    void undoRead() noexcept override {
        if (takeRead()) {
            rollbackQuietly();
        }
    }
    QString byKeyHint() const override { return QString(); }

private:
    const PgConnection& open() const {
        if (!m_conn.isOpen()) {
            throw EngineError(QStringLiteral("The connection to the store %1 has been closed.").arg(quoted(m_shown)));
        }
        return m_conn;
    }
    bool takeRead() {
        if (m_reads.empty()) {
            return false;
        }
        const bool own = m_reads.back();
        m_reads.pop_back();
        return own;
    }
    bool takePart() {
        if (m_parts.empty()) {
            return false;
        }
        const bool own = m_parts.back();
        m_parts.pop_back();
        return own;
    }

    PgConnection m_conn;
    QString m_shown;
    std::vector<bool> m_parts;
    std::vector<bool> m_reads;
    std::uint64_t m_cursors = 0;
};

/// The fields of a table of the connection's schema, none when it has no such table. Read from the
/// catalogue itself: the standard's views of it cost a command's opening several milliseconds.
QStringList columnsOf(const PgConnection& conn, const QString& table) {
    const PgResult r =
        conn.exec(QStringLiteral("SELECT a.attname FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class "
                                 "c ON c.oid = a.attrelid WHERE c.relnamespace = "
                                 "current_schema()::regnamespace AND c.relname = $1 AND a.attnum > 0 "
                                 "AND NOT a.attisdropped ORDER BY a.attnum"),
                  {Variant(table)});
    QStringList names;
    for (int i = 0; i < r.rowCount(); ++i) {
        names << r.value(i, 0).toText();
    }
    return names;
}

/// Refuses a database without the program's tables; gives a table without the key column one.
void requireServerStoreShape(const PgConnection& conn) {
    for (const ExpectedTable& expected : kStoreTables) {
        const QString table = QString::fromLatin1(expected.name);
        const QStringList fields = columnsOf(conn, table);
        if (fields.isEmpty()) {
            throw EngineError(QStringLiteral("The server store '%1' has no table '%2'. To make the store's tables "
                                             "there, run: trapwise-store create --store SERVER")
                                  .arg(conn.shown(), table));
        }
        for (const char* field : expected.fields) {
            if (!fields.contains(QLatin1String(field))) {
                throw EngineError(QStringLiteral("The server store '%1' is not a Trapwise store: the table '%2' has "
                                                 "no field '%3'.")
                                      .arg(conn.shown(), table, QLatin1String(field)));
            }
        }
        if (!fields.contains(kKey)) {
            PgTransaction transaction(conn);
            conn.exec(QStringLiteral("LOCK TABLE \"%1\" IN ACCESS EXCLUSIVE MODE").arg(table));
            if (!columnsOf(conn, table).contains(kKey)) {
                conn.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN rowid bigint GENERATED BY DEFAULT AS IDENTITY "
                                         "PRIMARY KEY")
                              .arg(table));
            }
            transaction.commit();
        }
    }
}

} // namespace

std::shared_ptr<Connection> connectServerStore(const QString& address) {
    PgConnection conn = PgConnection::open(address);
    requireServerStoreShape(conn);
    return std::make_shared<PgStoreConnection>(std::move(conn));
}

} // namespace tw::engine::pg
