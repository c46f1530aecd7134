/*
 * Copies a store through memory: the source is read completely into lists of rows, which are then
 * written to the target in one transaction. In between, the rows are plain Variants, so a file or
 * a server can stand on either side, and Dialect covers how the two differ in quoting and
 * parameter marks. Readers, writers and the final counts share one order of lists: the two tables
 * at 0 and 1, the templates at 2. The writers check that the target is empty before the first
 * insert and commit last.
 */
#include "store/StoreCopy.h"

#include "platform/Engine.h"
#include "platform/Failure.h"
#include "platform/StoreShape.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgTransaction.h"
#include "platform/pg/SqlDialect.h"
#include "store/HandlerTemplates.h"

#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace tw {

namespace {

// One order of fields serves both the SELECT and the INSERT, which is what brings each value back
// to its own column.
struct Table {
    QString name;
    QStringList fields;
};

// The order of this list is the order of the row lists. The code below counts on two entries,
// custom errors first and VB codes second, because index 2 belongs to the templates.
std::vector<Table> tables() {
    std::vector<Table> ts;
    for (const engine::ExpectedTable& t : engine::kStoreTables) {
        Table table{QString::fromLatin1(t.name), {}};
        for (const char* f : t.fields) {
            table.fields << QString::fromLatin1(f);
        }
        ts.push_back(std::move(table));
    }
    return ts;
}

using Rows = std::vector<std::vector<Variant>>;

// Kept beside the two tables when a template was ever set; copied after them.
Table templatesTable() {
    // Kept out of tables() because a store may lack this table; callers test for it before they
    // select from it.
    Table t{templates::kTable, {}};
    for (const char* f : templates::kFields) {
        t.fields << QString::fromLatin1(f);
    }
    return t;
}

/// How each engine quotes a name and marks a parameter.
struct Dialect {
    QChar open;
    QChar close;
    QChar parameter;

    // Every name here is one of the program's own.
    QString quoted(const QString& name) const { return open + name + close; }

    QString list(const QStringList& fields) const {
        QStringList quotedFields;
        for (const QString& f : fields) {
            quotedFields << quoted(f);
        }
        return quotedFields.join(QStringLiteral(", "));
    }

    QString insert(const Table& t) const {
        QStringList marks;
        for (qsizetype c = 0; c < t.fields.size(); ++c) {
            // Marks count from 1 in the order of the fields: three fields give ?1, ?2, ?3 for a
            // file and $1, $2, $3 for a server.
            marks << parameter + QString::number(c + 1);
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(t.name), list(t.fields), marks.join(QStringLiteral(", ")));
    }
};

constexpr Dialect kFile{u'[', u']', u'?'};
constexpr Dialect kServer{u'"', u'"', u'$'};

/// Every row of a result, a value for each of the table's fields.
template <typename Result> Rows rowsOf(const Result& result, const Table& t) {
    // A template because the two engines' results share no type here, only rowCount() and value().
    // Values are taken by position, so the query must select exactly the table's fields in their
    // order.
    Rows rows;
    for (int r = 0; r < result.rowCount(); ++r) {
        std::vector<Variant> row;
        for (int c = 0; c < t.fields.size(); ++c) {
            row.push_back(result.value(r, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void requireFile(const StoreLocation& at) {
    // Runs before the engine is asked to open the path, so that a missing store gives advice on
    // how to make one.
    if (!QFileInfo::exists(at.address)) {
        throw EngineError(
            QStringLiteral("There is no store '%1'; make one with trapwise-store create first.").arg(at.shown()));
    }
}

std::vector<Rows> readFile(const StoreLocation& from) {
    requireFile(from);
    engine::Database db = engine::Database::open(from.address);
    std::vector<Rows> all;
    for (const Table& t : tables()) {
        // Rows are read by rowid and later inserted in that same order, so the copy keeps the
        // sequence of the source.
        all.push_back(rowsOf(
            db.OpenRecordset(engine::Query::readOnly(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(kFile.list(t.fields), kFile.quoted(t.name)))),
            t));
    }
    const Table t = templatesTable();
    const bool kept =
        db.OpenRecordset(engine::Query::readOnly(templates::existsStatement(false), {Variant(t.name)})).rowCount() > 0;
    // Without a templates table an empty list is added all the same, so index 2 exists for every
    // source and the writers can test it.
    all.push_back(
        kept ? rowsOf(db.OpenRecordset(engine::Query::readOnly(
                          QStringLiteral("SELECT %1 FROM %2").arg(kFile.list(t.fields), kFile.quoted(t.name)))),
                      t)
             : Rows{});
    return all;
}

/// Refuses a database without the store's tables, saying how to make them; a store made before
/// rows had their key gains it, so that the rows are read in the order they were written.
void requireServerStore(const StoreLocation& at) {
    // Closed again at once, because the callers go on with a PgConnection of their own.
    engine::Database::open(at.address).Close();
}

std::vector<Rows> readServer(const StoreLocation& from) {
    requireServerStore(from);
    const engine::pg::PgConnection conn = engine::pg::PgConnection::open(from.address);
    // One snapshot for both tables.
    engine::pg::PgTransaction transaction(conn, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    std::vector<Rows> all;
    for (const Table& t : tables()) {
        all.push_back(rowsOf(
            conn.exec(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(kServer.list(t.fields), kServer.quoted(t.name))),
            t));
    }
    // Still inside the snapshot, so the templates belong to the same moment as the two tables.
    const Table t = templatesTable();
    const bool kept =
        conn.exec(engine::pg::serverSql(templates::existsStatement(true)), {Variant(t.name)}).rowCount() > 0;
    all.push_back(
        kept
            ? rowsOf(conn.exec(QStringLiteral("SELECT %1 FROM %2").arg(kServer.list(t.fields), kServer.quoted(t.name))),
                     t)
            : Rows{});
    // Nothing was written; this only ends the read-only transaction.
    transaction.commit();
    return all;
}

// The writers call this before their first insert, while their transaction is open, so the refusal
// leaves no rows behind.
[[noreturn]] void holdsRows(const StoreLocation& to) {
    throw CopyRefused(QStringLiteral("The store '%1' holds rows already; copying goes only into an empty store, "
                                     "so that no row is mixed with others.")
                          .arg(to.shown()));
}

void writeFile(const StoreLocation& to, const std::vector<Rows>& all) {
    requireFile(to);
    engine::Database db = engine::Database::open(to.address);
    // Begun before the counts, so that the check for rows and the inserts belong to one
    // transaction.
    engine::Transaction transaction(db);
    const std::vector<Table> ts = tables();
    for (const Table& t : ts) {
        const engine::Recordset count = db.OpenRecordset(
            engine::Query::readOnly(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kFile.quoted(t.name))));
        if (count.value(0, 0).toInteger() != 0) {
            holdsRows(to);
        }
    }
    const Table t = templatesTable();
    const bool keeps =
        db.OpenRecordset(engine::Query::readOnly(templates::existsStatement(false), {Variant(t.name)})).rowCount() > 0;
    // An empty templates table is accepted. The test of keeps must come first, since counting rows
    // in a table that does not exist would fail.
    if (keeps &&
        db.OpenRecordset(engine::Query::readOnly(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kFile.quoted(t.name))))
                .value(0, 0)
                .toInteger() != 0) {
        holdsRows(to);
    }
    for (std::size_t i = 0; i < ts.size(); ++i) {
        const QString insert = kFile.insert(ts[i]);
        for (const auto& row : all[i]) {
            db.Execute(insert, row);
        }
    }
    // A store without templates gains no table of them.
    if (!all[2].empty()) {
        // This runs even when an empty templates table is there already, so the statement has to
        // accept an existing table.
        db.Execute(templates::createStatement(false));
    }
    for (const auto& row : all[2]) {
        db.Execute(kFile.insert(t), row);
    }
    transaction.commit();
}

void writeServer(const StoreLocation& to, const std::vector<Rows>& all) {
    requireServerStore(to);
    const engine::pg::PgConnection conn = engine::pg::PgConnection::open(to.address);
    engine::pg::PgTransaction transaction(conn);
    const std::vector<Table> ts = tables();
    // No other client adds a row between the check and the copy.
    conn.exec(QStringLiteral("LOCK TABLE %1, %2 IN EXCLUSIVE MODE")
                  .arg(kServer.quoted(ts[0].name), kServer.quoted(ts[1].name)));
    // EXCLUSIVE mode lets other clients go on reading but makes their writes wait until this
    // transaction ends, so a table found empty here stays empty for the copy.
    for (const Table& t : ts) {
        // One row is enough to refuse, and LIMIT 1 spares the server a count of the whole table.
        if (conn.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(kServer.quoted(t.name))).rowCount() != 0) {
            holdsRows(to);
        }
    }
    const Table t = templatesTable();
    // Locking a missing table is an error that would spoil the whole transaction, so the table's
    // existence is tested first.
    if (conn.exec(engine::pg::serverSql(templates::existsStatement(true)), {Variant(t.name)}).rowCount() > 0) {
        conn.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(kServer.quoted(t.name)));
        if (conn.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(kServer.quoted(t.name))).rowCount() != 0) {
            holdsRows(to);
        }
    }
    for (std::size_t i = 0; i < ts.size(); ++i) {
        const QString insert = kServer.insert(ts[i]);
        for (const auto& row : all[i]) {
            conn.exec(insert, row);
        }
    }
    if (!all[2].empty()) {
        // PostgreSQL creates tables within the transaction, so one made here disappears again if a
        // later insert fails.
        conn.exec(templates::createStatement(true));
    }
    for (const auto& row : all[2]) {
        conn.exec(kServer.insert(t), row);
    }
    transaction.commit();
}

} // namespace

CopiedRows copyStore(const StoreLocation& from, const StoreLocation& to) {
    // Addresses compare as text. The same store under another spelling gets past this line and
    // meets the writers' check for rows.
    if (from.kind == to.kind && from.address == to.address) {
        throw CopyRefused(QStringLiteral("A store cannot be copied into itself."));
    }
    // The whole source is in memory before the target is opened, so a failure to read leaves the
    // target untouched. Memory use grows with the size of the store.
    const std::vector<Rows> all = from.kind == StoreLocation::Kind::Server ? readServer(from) : readFile(from);
    if (to.kind == StoreLocation::Kind::Server) {
        writeServer(to, all);
    } else {
        writeFile(to, all);
    }
    // Reached only after the target's commit; the counts are those of the rows read, in the order
    // of the lists.
    return {static_cast<long>(all[0].size()), static_cast<long>(all[1].size()), static_cast<long>(all[2].size())};
}

} // namespace tw
