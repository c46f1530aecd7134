#pragma once

// The recordset's state, shared by the recordset and the database that opens it. Internal to the
// engine.
#include "platform/Driver.h"
#include "platform/Failure.h"
#include "platform/RecordRows.h"

#include <optional>

namespace tw::engine {

extern const QString kNoCurrentRecord;
extern const QString kRecordDeleted;
extern const QString kDeletedElsewhere;

/// True for a clause of only an optional WHERE and an optional ORDER BY; condition takes the WHERE's
/// condition (empty without one).
bool plainClause(const QString& clause, QString* condition);

/// The names of a statement's columns; with rowids, the first column is the rowid and is left out.
QStringList columnNames(Statement& statement, bool withRowid);
/// Reads every row of a statement; with rowids, the first column is the rowid.
std::vector<Row> readRows(Statement& statement, bool withRowid);
/// The statement that reads one page of a keyed recordset.
QString pageSql(const Query& query, int keyParams, const QString& byKeyHint);

struct Recordset::Impl {
    enum class Where { OnRow, AfterLast, OnDeleted };
    enum class EditMode { None, Adding, Editing };

    std::shared_ptr<Connection> conn;
    std::shared_ptr<RecordRows> set;
    QString table;

    Where where = Where::AfterLast;
    int index = 0; // the row, or for OnDeleted the row that followed the deleted one
    std::int64_t currentKey = 0;
    bool noMatch = false;

    EditMode editMode = EditMode::None;
    std::vector<Variant> buffer;
    std::vector<bool> touched;
    std::int64_t editKey = 0;

    int size() const { return set->size(); }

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
        const int at = locate();
        if (at < 0) {
            throw EngineError(where == Where::AfterLast ? kNoCurrentRecord : kRecordDeleted);
        }
        index = at;
        std::shared_ptr<const Row> row = set->row(at);
        if (row->deleted) {
            throw EngineError(kDeletedElsewhere);
        }
        return row;
    }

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

    void requireUpdatable() const {
        if (table.isEmpty()) {
            throw EngineError(QStringLiteral("The rows of this query cannot be changed: it is not one table."));
        }
        if (!conn->isOpen()) {
            throw EngineError(
                QStringLiteral("The connection to the store %1 has been closed.").arg(quoted(conn->path())));
        }
    }

    void cancelEdit() {
        editMode = EditMode::None;
        buffer.clear();
        touched.clear();
        editKey = 0;
    }

    /// Runs a write of at most one row that returns the row as stored: the recordset's fields, named,
    /// so that fields another program has added meanwhile change nothing. Nothing when it wrote none.
    std::optional<Row> writeReturning(const QString& sql, const std::vector<Variant>& params,
                                      const WrittenValues& written) {
        QStringList fields{QStringLiteral("rowid")};
        for (const QString& name : set->names()) {
            fields << bracketed(name);
        }
        Statement statement = conn->prepare(sql + QStringLiteral(" RETURNING ") + fields.join(QStringLiteral(", ")));
        statement.bind(params);
        std::optional<Row> row;
        // The first step runs the write, and so is the one that names a refused value.
        while (statement.step(written)) {
            if (!row) {
                row.emplace();
                row->rowid = statement.integer(0);
                for (int c = 1; c < statement.columnCount(); ++c) {
                    row->values.push_back(statement.value(c));
                }
            }
        }
        return row;
    }

    /// Reads one stored row back, so the rows hold what the table holds.
    Row reread(std::int64_t rowid) {
        Statement statement = conn->prepare(QStringLiteral("SELECT rowid, * FROM ") + bracketed(table) +
                                            QStringLiteral(" WHERE rowid = ?1"));
        statement.bind({Variant(rowid)});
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

} // namespace tw::engine
