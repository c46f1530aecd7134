/*
 * Serves the engine's Connection calls from a PostgreSQL database. connectServerStore opens the
 * connection, checks the tables and adds what an older store lacks, then wraps it in a
 * PgStoreConnection. From there each SQL text goes through toServer before it is run or made into
 * a statement. Calls that write or commit first read open cursors to their end, while the start of
 * a transaction or savepoint is queued to travel with a later statement. Parts and reads nest on
 * two stacks, so they must be ended or undone in the reverse order of their beginning.
 */
#include "platform/pg/PgStore.h"

#include "platform/Failure.h"
#include "platform/StoreShape.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgProjectKey.h"
#include "platform/pg/PgProjectNames.h"
#include "platform/pg/PgStatements.h"
#include "platform/pg/PgTransaction.h"
#include "platform/pg/SqlDialect.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace tw::engine::pg {

namespace {

const QString kKey = QString::fromLatin1(kKeyColumn);

class PgStoreConnection final : public Connection {
public:
    // m_shown is taken from m_conn, as conn has been moved from by then; this needs m_conn to stay
    // declared before m_shown.
    PgStoreConnection(PgConnection conn, KeptNames kept)
        : m_conn(std::move(conn)), m_shown(m_conn.shown()), m_kept(kept) {}
    ~PgStoreConnection() override { close(); }
    PgStoreConnection(const PgStoreConnection&) = delete;
    PgStoreConnection& operator=(const PgStoreConnection&) = delete;

    const QString& path() const override { return m_shown; }
    // The server lets two connections write at once and serialises them itself.
    QString sameStoreKey() const override { return QString(); }
    bool isOpen() const override { return m_conn.isOpen(); }
    bool stillConnected() const override { return m_conn.stillConnected(); }
    void close() noexcept override { m_conn.close(); }
    bool onServer() const override { return true; }
    bool keepsProjectNames() const override { return m_kept.names; }
    QString countSql(const QString& table, const QString& condition) const override {
        // The kept count stands for the whole list only, so a count with a condition, or of
        // another table, is left to the base class.
        if (m_kept.count && condition.isEmpty() && table == QLatin1String("Project Names")) {
            return QStringLiteral("(SELECT n FROM \"Project Count\")");
        }
        return Connection::countSql(table, condition);
    }

    Statement prepare(const QString& sql) override {
        ServerStatement statement = toServer(sql);
        // Reads may run between the chunks of an open cursor; anything else may write, which the
        // cursor's read-only transaction would refuse.
        if (!readsOnly(statement.sql)) {
            writing();
        }
        return Statement(makeStatement(open(), std::move(statement)));
    }
    Statement prepareChunked(const QString& sql) override {
        // The number rises with each cursor, tw_rows_1 and then tw_rows_2, so that several can be
        // open in one transaction without a clash of names.
        return Statement(makeChunkedStatement(open(), toServer(sql), QStringLiteral("tw_rows_%1").arg(++m_cursors)));
    }
    long change(const QString& sql, const std::vector<Variant>& params, const WrittenValues& written) override {
        const ServerStatement statement = toServer(sql);
        // Checked before the cursors are drained, so that a call with the wrong number of values
        // fails without touching them or the server.
        requireValueCount(statement, params);
        writing();
        return open().run(statement.sql, params, written).affectedRows();
    }
    std::int64_t insert(const QString& sql, const std::vector<Variant>& params, const WrittenValues& written) override {
        const ServerStatement statement = toServer(sql);
        requireValueCount(statement, params);
        writing();
        // The new row's key comes back in the same answer as the insert. A statement that inserts
        // no row returns none, and reading the cell at 0, 0 then fails with EngineError.
        const PgResult result = open().run(statement.sql + QStringLiteral(" RETURNING ") + kKey, params, written);
        return result.value(0, 0).toInteger();
    }

    bool inTransaction() const override { return m_conn.inTransaction(); }
    void beginWrite() override {
        // Draining ends a read-only transaction that a cursor opened for itself; the new one must
        // not begin inside it.
        writing();
        open().beginAhead();
    }
    void commit() override {
        // A cursor declared within this transaction ends with it, so the rows it still holds are
        // fetched into memory first.
        writing();
        commitTransaction(open());
    }
    void rollback() override {
        // A transaction whose BEGIN is still queued is undone by dropping it; only one the server
        // knows of needs a ROLLBACK.
        if (!m_conn.dropUnsentTransaction()) {
            open().exec(QStringLiteral("ROLLBACK"));
        }
    }
    void rollbackQuietly() noexcept override {
        try {
            if (!m_conn.dropUnsentTransaction() && m_conn.inTransaction()) {
                m_conn.exec(QStringLiteral("ROLLBACK"));
            }
        } catch (...) {
            // a lost connection has rolled back on the server already
        }
    }
    void lockName(const QString& name) override {
        // The trigger on "Custom Error Numbers" keys a row by the name its transaction holds, so
        // the lock has to come before the rows it is meant for, in the same transaction.
        writing();
        lockProjectNameAhead(open(), name);
    }

    // A savepoint exists only within a transaction; outside one, the part is a transaction.
    void beginPart() override {
        // This must come before inTransaction is asked: draining can end a cursor's own
        // transaction, which would otherwise be taken for the caller's and make this part a
        // savepoint in a read-only one.
        writing();
        const bool own = !m_conn.inTransaction();
        if (own) {
            open().beginAhead();
        } else {
            // Nested parts share this one name. The server keeps the older savepoints, and RELEASE
            // and ROLLBACK TO act on the newest.
            open().sendAhead(QStringLiteral("SAVEPOINT tw_write"));
        }
        // Recorded last, so that a start that throws leaves no entry for a later endPart or
        // undoPart to take.
        m_parts.push_back(own);
    }
    void endPart() override {
        writing();
        if (takePart()) {
            commitTransaction(open());
        } else {
            // Sent with the transaction's next statement, at the latest its COMMIT.
            open().sendAhead(QStringLiteral("RELEASE SAVEPOINT tw_write"));
        }
    }
    void undoPart() noexcept override {
        try {
            if (takePart()) {
                rollbackQuietly();
            } else {
                // ROLLBACK TO undoes the work but leaves the savepoint standing. The RELEASE
                // removes it, so that the name means the enclosing part's savepoint again.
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
            open().beginAhead(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        }
        m_reads.push_back(own);
    }
    void endRead() override {
        // Only the read that began the transaction ends it; one that joined a transaction leaves
        // it to its owner. Draining first saves the rows of cursors opened during the read.
        if (takeRead()) {
            writing();
            commitTransaction(open());
        }
    }
    void undoRead() noexcept override {
        if (takeRead()) {
            rollbackQuietly();
        }
    }
    QString byKeyHint() const override { return QString(); }
    // A list of numbers is bound as one array value, which the server types by the column it meets.
    QString amongNumbers(int parameter) const override { return QStringLiteral("= ANY(?%1)").arg(parameter); }
    Variant numberList(const std::vector<std::int64_t>& numbers) const override {
        // Builds the text of a server array: 3 and 17 give {3,17}. The opening brace is already
        // one character, hence the test for more than 1. No numbers give {}, which = ANY matches
        // with no row.
        QByteArray list = "{";
        for (const std::int64_t number : numbers) {
            if (list.size() > 1) {
                list += ',';
            }
            list += QByteArray::number(static_cast<qlonglong>(number));
        }
        list += '}';
        return Variant(QString::fromLatin1(list));
    }
    QString distinctFirstSql(const QString& table, const QString& field, const QString& thenBy) const override {
        // DISTINCT ON keeps the first row of each group in the given order, so the field itself
        // must lead the ORDER BY; thenBy and then rowid settle which row's spelling is shown.
        return QStringLiteral("SELECT DISTINCT ON (%1) %1 FROM %2 ORDER BY %1, %3, rowid")
            .arg(bracketed(field), bracketed(table), bracketed(thenBy));
    }

private:
    // A cursor's transaction is read only, and ends with it: one open reads its rest first.
    void writing() { m_conn.drainCursors(); }
    static bool readsOnly(const QString& sql) {
        // Case and leading blanks do not matter. A text that opens otherwise, with a parenthesis
        // for instance, counts as a write, which costs prepare no more than an early drain.
        const QString start = sql.trimmed().left(6);
        return start.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 ||
               start.left(4).compare(QLatin1String("WITH"), Qt::CaseInsensitive) == 0;
    }
    const PgConnection& open() const {
        // Checked here so that a call on a closed store fails with the store's name.
        if (!m_conn.isOpen()) {
            throw EngineError(QStringLiteral("The connection to the store %1 has been closed.").arg(quoted(m_shown)));
        }
        return m_conn;
    }
    bool takeRead() {
        // With nothing begun the answer is the same as for a read that joined a transaction, so an
        // unmatched endRead or undoRead ends nothing.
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

    // The statements made by prepare and prepareChunked hold a reference to this member, and a
    // chunked one uses it in its destructor, so this object must outlive them.
    PgConnection m_conn;
    QString m_shown;
    KeptNames m_kept;
    // One entry per open part, innermost last: true when the part began the transaction, false
    // when it is a savepoint. m_reads does the same for reads, with false for one that joined a
    // transaction.
    std::vector<bool> m_parts;
    std::vector<bool> m_reads;
    std::uint64_t m_cursors = 0;
};

/// The fields of a table of the connection's schema, none when it has no such table. Read from the
/// catalogue itself: the standard's views of it cost a command's opening several milliseconds.
QStringList columnsOf(const PgConnection& conn, const QString& table) {
    // Positive attnum leaves out the server's system columns. A dropped column keeps its entry in
    // the catalogue, so it is excluded by its flag.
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

/// The fields of every table of the store, by table, in one read.
std::map<QString, QStringList> storeColumns(const PgConnection& conn) {
    QStringList marks;
    std::vector<Variant> tables;
    for (const ExpectedTable& expected : kStoreTables) {
        tables.emplace_back(QString::fromLatin1(expected.name));
        // Numbered after the name is added, so the marks and the values stay in step: the first
        // table gets $1::text, the second $2::text.
        marks << QStringLiteral("$%1::text").arg(tables.size());
    }
    const PgResult r = conn.exec(
        QStringLiteral("SELECT c.relname, a.attname FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class "
                       "c ON c.oid = a.attrelid WHERE c.relnamespace = current_schema()::regnamespace AND "
                       "c.relname IN (%1) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.relname, a.attnum")
            .arg(marks.join(QStringLiteral(", "))),
        tables);
    // A table the database lacks gets no entry, which is how requireServerStoreShape tells that it
    // is missing.
    std::map<QString, QStringList> columns;
    for (int i = 0; i < r.rowCount(); ++i) {
        columns[r.value(i, 0).toText()] << r.value(i, 1).toText();
    }
    return columns;
}

/// Refuses a database without the program's tables; gives a table without the key column one.
void requireServerStoreShape(const PgConnection& conn) {
    const std::map<QString, QStringList> columns = storeColumns(conn);
    for (const ExpectedTable& expected : kStoreTables) {
        const QString table = QString::fromLatin1(expected.name);
        const auto found = columns.find(table);
        const QStringList fields = found == columns.end() ? QStringList() : found->second;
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
            // The fields were read before the lock was held, and another client may have added the
            // column since. Asking again under the lock lets two clients open an older store at
            // once and the column still be added once.
            if (!columnsOf(conn, table).contains(kKey)) {
                conn.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN rowid bigint GENERATED BY DEFAULT AS IDENTITY "
                                         "PRIMARY KEY")
                              .arg(table));
            }
            transaction.commit();
        }
        if (table == QLatin1String("Custom Error Numbers") && !fields.contains(QLatin1String(kProjectKeyColumn))) {
            PgTransaction transaction(conn);
            conn.exec(QStringLiteral("LOCK TABLE \"%1\" IN ACCESS EXCLUSIVE MODE").arg(table));
            // Asked again under the lock for the same reason as the key column; addProjectKey
            // itself relies on its caller's transaction and lock.
            if (!columnsOf(conn, table).contains(QLatin1String(kProjectKeyColumn))) {
                addProjectKey(conn);
            }
            transaction.commit();
        }
    }
}

} // namespace

std::shared_ptr<Connection> connectServerStore(const QString& address) {
    PgConnection conn = PgConnection::open(address);
    // Has to come before ensureProjectNames, whose list is filled in the order of rowid, a column
    // that an older store may gain only here. A database that is no store is also refused before a
    // list is made in it.
    requireServerStoreShape(conn);
    const KeptNames kept = ensureProjectNames(conn);
    return std::make_shared<PgStoreConnection>(std::move(conn), kept);
}

} // namespace tw::engine::pg
