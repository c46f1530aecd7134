#include "platform/pg/PgStatements.h"

#include "platform/Failure.h"
#include "platform/pg/PgProjectKey.h"

#include <optional>
#include <string_view>
#include <utility>

namespace tw::engine::pg {

void requireValueCount(const ServerStatement& statement, const std::vector<Variant>& params) {
    if (static_cast<std::size_t>(statement.values) != params.size()) {
        throw EngineError(wrongValueCount(statement.values, params.size()));
    }
}

namespace {

// Every row of a table holds its key as a column, which "*" names as well: only the key asked for
// first is seen, as the file's hidden rowid would be. The project key is never seen.
std::vector<int> shownColumns(const PgResult& result) {
    std::vector<int> columns;
    for (int c = 0; c < result.columnCount(); ++c) {
        const QString name = result.columnName(c);
        if ((c == 0 || name != QLatin1String(kKeyColumn)) && name != QLatin1String(kProjectKeyColumn)) {
            columns.push_back(c);
        }
    }
    return columns;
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
            m_rows.take(m_conn.run(m_statement.sql, m_params, written));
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
/// time, so that a large result never lies whole in memory here. The cursor lives in a transaction:
/// the one open on the connection, or a read-only one of its own, ended with the last chunk, so
/// that no state is left on the server between transactions (which a pooler would hand to another
/// client). Between two chunks the connection answers other reads within it.
class PgChunkedStatement final : public DriverStatement, private OpenCursor {
public:
    static constexpr int kChunkRows = 1000;

    PgChunkedStatement(const PgConnection& conn, ServerStatement statement, QString name)
        : m_conn(conn), m_statement(std::move(statement)), m_name(std::move(name)) {}
    ~PgChunkedStatement() override {
        m_conn.dropCursor(*this);
        if (m_declared && m_conn.isOpen()) {
            try {
                finish();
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
            finish();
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
        m_ownTransaction = !m_conn.inTransaction();
        if (m_ownTransaction) {
            m_conn.beginAhead(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        }
        // Declared and its first chunk fetched in one exchange with the server.
        m_conn.sendAhead(QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(m_name) + m_statement.sql, params);
        m_declared = true;
        m_conn.addCursor(*this);
        try {
            fetch();
        } catch (...) {
            m_declared = false;
            m_conn.dropCursor(*this);
            if (m_ownTransaction && !m_conn.dropUnsentTransaction() && m_conn.inTransaction()) {
                m_conn.exec(QStringLiteral("ROLLBACK"));
            }
            throw;
        }
    }
    // The rows not yet fetched, read now, kept here until they are stepped to.
    void drain() const override {
        if (!m_declared) {
            return;
        }
        m_drained.emplace(m_conn.exec(QStringLiteral("FETCH ALL FROM ") + m_name));
        finish();
    }
    /// Lets the cursor go: with its own transaction, which ends; else within the caller's.
    void finish() const {
        if (!m_declared) {
            return;
        }
        m_declared = false;
        m_conn.dropCursor(*this);
        if (!m_ownTransaction) {
            if (m_conn.inTransaction()) {
                m_conn.exec(QStringLiteral("CLOSE ") + m_name);
            }
        } else if (m_conn.inTransaction()) {
            m_conn.exec(QStringLiteral("COMMIT"));
        }
    }
    const ShownRows& chunk() const {
        if (!m_rows.has()) {
            fetch();
        }
        return m_rows;
    }
    void fetch() const {
        if (m_drained) {
            m_rows.take(std::move(*m_drained));
            m_drained.reset();
            m_lastChunk = true;
            return;
        }
        if (!m_declared) {
            declare({}); // which fetches the first chunk
            return;
        }
        m_rows.take(m_conn.exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kChunkRows).arg(m_name)));
        m_lastChunk = m_rows.result().rowCount() < kChunkRows;
        if (m_lastChunk) {
            finish(); // its transaction holds nothing the rows still need
        }
    }

    const PgConnection& m_conn;
    ServerStatement m_statement;
    QString m_name;
    mutable bool m_declared = false;
    mutable bool m_ownTransaction = false;
    mutable std::optional<PgResult> m_drained;
    mutable ShownRows m_rows;
    mutable bool m_lastChunk = false;
    int m_row = -1;
};

} // namespace

std::unique_ptr<DriverStatement> makeStatement(const PgConnection& conn, ServerStatement statement) {
    return std::make_unique<PgStatement>(conn, std::move(statement));
}

std::unique_ptr<DriverStatement> makeChunkedStatement(const PgConnection& conn, ServerStatement statement,
                                                      QString name) {
    return std::make_unique<PgChunkedStatement>(conn, std::move(statement), std::move(name));
}

} // namespace tw::engine::pg
