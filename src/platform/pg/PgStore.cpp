#include "platform/pg/PgStore.h"

#include "platform/Failure.h"
#include "platform/StoreShape.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgTransaction.h"
#include "platform/pg/SqlDialect.h"

#include <optional>
#include <utility>
#include <vector>

namespace tw::engine::pg {

namespace {

const QString kKey = QStringLiteral("rowid");

/// A statement run when it is first stepped; its rows are then read from the server's answer.
class PgStatement final : public DriverStatement {
public:
    PgStatement(const PgConnection& conn, QString sql) : m_conn(conn), m_sql(std::move(sql)) {}

    void bind(const std::vector<Variant>& params) override { m_params = params; }

    bool step(const WrittenValues&) override {
        ++m_row;
        return m_row < ran().m_result->rowCount();
    }

    int columnCount() const override { return static_cast<int>(shape().m_columns.size()); }
    QString columnName(int column) const override {
        const PgStatement& s = shape();
        return (s.m_result ? *s.m_result : *s.m_shape).columnName(at(column));
    }
    Variant value(int column) const override { return ran().m_result->value(m_row, at(column)); }
    Cursor::Type type(int column) const override {
        const Variant v = value(column);
        return v.isNull() ? Cursor::Type::Null : v.isInteger() ? Cursor::Type::Integer : Cursor::Type::Text;
    }
    std::int64_t integer(int column) const override { return value(column).toInteger(); }
    std::string_view text(int column) const override { return ran().m_result->text(m_row, at(column)); }

private:
    // Runs at the first step.
    const PgStatement& ran() const {
        if (!m_result) {
            m_result.emplace(m_conn.exec(m_sql, m_params));
            m_columns = shown(*m_result);
        }
        return *this;
    }
    // The columns may be asked for before the statement has its values: the server then says
    // what it would return.
    const PgStatement& shape() const {
        if (!m_result && !m_shape) {
            m_shape.emplace(m_conn.describe(m_sql));
            m_columns = shown(*m_shape);
        }
        return *this;
    }
    // Every row of a table holds its key as a column, which "*" names as well: only the key asked
    // for first is seen, as the file's hidden rowid would be.
    static std::vector<int> shown(const PgResult& result) {
        std::vector<int> columns;
        for (int c = 0; c < result.columnCount(); ++c) {
            if (c == 0 || result.columnName(c) != kKey) {
                columns.push_back(c);
            }
        }
        return columns;
    }
    int at(int column) const {
        if (column < 0 || column >= static_cast<int>(m_columns.size())) {
            throw EngineError(QStringLiteral("There is no column %1 in the result.").arg(column));
        }
        return m_columns[static_cast<std::size_t>(column)];
    }

    const PgConnection& m_conn;
    QString m_sql;
    std::vector<Variant> m_params;
    mutable std::optional<PgResult> m_result;
    mutable std::optional<PgResult> m_shape;
    mutable std::vector<int> m_columns;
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
        return Statement(std::make_unique<PgStatement>(open(), serverSql(sql)));
    }
    long change(const QString& sql, const std::vector<Variant>& params, const WrittenValues&) override {
        return open().exec(serverSql(sql), params).affectedRows();
    }
    std::int64_t insert(const QString& sql, const std::vector<Variant>& params, const WrittenValues&) override {
        const PgResult result = open().exec(serverSql(sql) + QStringLiteral(" RETURNING ") + kKey, params);
        return result.value(0, 0).toInteger();
    }

    bool inTransaction() const override { return m_conn.inTransaction(); }
    void beginWrite() override { open().exec(QStringLiteral("BEGIN")); }
    void commit() override { open().exec(QStringLiteral("COMMIT")); }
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
        const bool own = takePart();
        open().exec(own ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT tw_write"));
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
    QString byKeyHint() const override { return QString(); }

private:
    const PgConnection& open() const {
        if (!m_conn.isOpen()) {
            throw EngineError(QStringLiteral("The connection to the server store '%1' has been closed.").arg(m_shown));
        }
        return m_conn;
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
};

QStringList columnsOf(const PgConnection& conn, const QString& table) {
    const PgResult r = conn.exec(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                                "table_schema = current_schema() AND table_name = $1"),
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
