#include "store/StoreCopy.h"

#include "platform/Engine.h"
#include "platform/Failure.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgTransaction.h"
#include "store/StoreState.h"

#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace tw {

namespace {

struct Table {
    const QString& name;
    QStringList fields;
};

std::vector<Table> tables() {
    return {
        {kCustomErrorsTable,
         {QStringLiteral("Project"), QStringLiteral("CustFunctionName"), QStringLiteral("CustErrNum"),
          QStringLiteral("CustErrStmt"), QStringLiteral("CustErrHandler"), QStringLiteral("CustErrMB1"),
          QStringLiteral("CustErrMB2"), QStringLiteral("CustErrMB3"), QStringLiteral("MB21"), QStringLiteral("MB22"),
          QStringLiteral("MB23"), QStringLiteral("MB24"), QStringLiteral("CustErrEDS"), QStringLiteral("CustErrEF")}},
        {kVBErrorsTable, {QStringLiteral("VBErrorCode"), QStringLiteral("VBErrorText")}}};
}

using Rows = std::vector<std::vector<Variant>>;

// Every name here is one of the program's own; the quoting of each engine is applied to them.
QString fileList(const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) {
        quoted << QLatin1Char('[') + f + QLatin1Char(']');
    }
    return quoted.join(QStringLiteral(", "));
}

QString serverList(const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) {
        quoted << QLatin1Char('"') + f + QLatin1Char('"');
    }
    return quoted.join(QStringLiteral(", "));
}

void requireFile(const StoreLocation& at) {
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
        const engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
            QStringLiteral("SELECT %1 FROM [%2] ORDER BY rowid").arg(fileList(t.fields), t.name)));
        Rows rows;
        for (int r = 0; r < rs.rowCount(); ++r) {
            std::vector<Variant> row;
            for (int c = 0; c < t.fields.size(); ++c) {
                row.push_back(rs.value(r, c));
            }
            rows.push_back(std::move(row));
        }
        all.push_back(std::move(rows));
    }
    return all;
}

std::vector<Rows> readServer(const StoreLocation& from) {
    const engine::pg::PgConnection conn = engine::pg::PgConnection::open(from.address);
    // One snapshot for both tables.
    engine::pg::PgTransaction transaction(conn);
    conn.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    std::vector<Rows> all;
    for (const Table& t : tables()) {
        const engine::pg::PgResult r =
            conn.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY ctid").arg(serverList(t.fields), t.name));
        Rows rows;
        for (int i = 0; i < r.rowCount(); ++i) {
            std::vector<Variant> row;
            for (int c = 0; c < t.fields.size(); ++c) {
                row.push_back(r.value(i, c));
            }
            rows.push_back(std::move(row));
        }
        all.push_back(std::move(rows));
    }
    transaction.commit();
    return all;
}

[[noreturn]] void holdsRows(const StoreLocation& to) {
    throw EngineError(QStringLiteral("The store '%1' holds rows already; copying goes only into an empty store, "
                                     "so that no row is mixed with others.")
                          .arg(to.shown()));
}

void writeFile(const StoreLocation& to, const std::vector<Rows>& all) {
    requireFile(to);
    engine::Database db = engine::Database::open(to.address);
    engine::Transaction transaction(db);
    const std::vector<Table> ts = tables();
    for (const Table& t : ts) {
        const engine::Recordset count =
            db.OpenRecordset(engine::Query::readOnly(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(t.name)));
        if (count.value(0, 0).toInteger() != 0) {
            holdsRows(to);
        }
    }
    for (std::size_t i = 0; i < ts.size(); ++i) {
        QStringList marks;
        for (qsizetype c = 0; c < ts[i].fields.size(); ++c) {
            marks << QStringLiteral("?%1").arg(c + 1);
        }
        const QString insert = QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                                   .arg(ts[i].name, fileList(ts[i].fields), marks.join(QStringLiteral(", ")));
        for (const auto& row : all[i]) {
            db.Execute(insert, row);
        }
    }
    transaction.commit();
}

void writeServer(const StoreLocation& to, const std::vector<Rows>& all) {
    const engine::pg::PgConnection conn = engine::pg::PgConnection::open(to.address);
    engine::pg::PgTransaction transaction(conn);
    const std::vector<Table> ts = tables();
    // No other client adds a row between the check and the copy.
    conn.exec(QStringLiteral("LOCK TABLE \"%1\", \"%2\" IN EXCLUSIVE MODE").arg(ts[0].name, ts[1].name));
    for (const Table& t : ts) {
        if (conn.exec(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(t.name)).rowCount() != 0) {
            holdsRows(to);
        }
    }
    for (std::size_t i = 0; i < ts.size(); ++i) {
        QStringList marks;
        for (qsizetype c = 0; c < ts[i].fields.size(); ++c) {
            marks << QStringLiteral("$%1").arg(c + 1);
        }
        const QString insert = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                   .arg(ts[i].name, serverList(ts[i].fields), marks.join(QStringLiteral(", ")));
        for (const auto& row : all[i]) {
            conn.exec(insert, row);
        }
    }
    transaction.commit();
}

} // namespace

CopiedRows copyStore(const StoreLocation& from, const StoreLocation& to) {
    if (from.kind == to.kind && from.address == to.address) {
        throw EngineError(QStringLiteral("A store cannot be copied into itself."));
    }
    const std::vector<Rows> all = from.kind == StoreLocation::Kind::Server ? readServer(from) : readFile(from);
    if (to.kind == StoreLocation::Kind::Server) {
        writeServer(to, all);
    } else {
        writeFile(to, all);
    }
    return {static_cast<long>(all[0].size()), static_cast<long>(all[1].size())};
}

} // namespace tw
