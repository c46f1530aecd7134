/*
 * Moves a cursor over a set of rows and adds, changes and deletes rows of one table through it.
 * The rows sit in a RecordRows that clones share, while the place, the edit buffer and the search
 * result belong to each cursor. A change starts with AddNew or Edit, collects values through
 * SetField and reaches the store in Update; moving the cursor before that drops it. The current
 * row is remembered by key as well as by position, so a cursor finds its row again after another
 * cursor has removed rows before it.
 */
#include "platform/Engine.h"

#include "platform/Failure.h"
#include "platform/RecordsetImpl.h"

#include <algorithm>
#include <optional>

namespace tw::engine {

// A const at namespace scope is private to its source file by default; the extern declarations in
// RecordsetImpl.h are what let other files use these.
const QString kNoCurrentRecord = QStringLiteral("No current record.");
const QString kRecordDeleted = QStringLiteral("Record is deleted.");
const QString kDeletedElsewhere = QStringLiteral("The row was deleted by another program meanwhile.");

/// The names of a statement's columns; with rowids, the first column is the rowid and is left out.
QStringList columnNames(Statement& statement, bool withRowid) {
    const int columns = statement.columnCount();
    if (withRowid &&
        (columns < 1 || statement.columnName(0).compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0)) {
        throw EngineError(QStringLiteral("An updatable query must select the rowid first."));
    }
    QStringList names;
    for (int c = withRowid ? 1 : 0; c < columns; ++c) {
        names << statement.columnName(c);
    }
    return names;
}

/// Reads every row of a statement; with rowids, the first column is the rowid.
std::vector<Row> readRows(Statement& statement, bool withRowid) {
    // Values are stored from the first field on, so they line up with the names from columnNames:
    // the columns rowid, a, b give two values, with a at 0.
    const int columns = statement.columnCount();
    const int first = withRowid ? 1 : 0;
    std::vector<Row> rows;
    while (statement.step()) {
        Row row;
        if (withRowid) {
            row.rowid = statement.integer(0);
        }
        row.values.reserve(static_cast<std::size_t>(columns - first));
        for (int c = first; c < columns; ++c) {
            row.values.push_back(statement.value(c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

/// The statement that reads one page of a keyed recordset: its rows by rowid, each only while it
/// still meets the recordset's condition, so that a key another program's insert has taken over
/// never shows that program's row. NOT INDEXED keeps the planner on the rowid look-ups.
QString pageSql(const Query& query, int keyParams, const QString& byKeyHint) {
    QString sql =
        QStringLiteral("SELECT rowid, * FROM ") + bracketed(query.table) + byKeyHint + QStringLiteral(" WHERE ");
    if (!query.condition.isEmpty()) {
        // The brackets keep an OR inside the condition from taking in the key test: without them,
        // "a = 1 OR b = 2" would let rows with a = 1 through whatever their key.
        sql += QLatin1Char('(') + query.condition + QStringLiteral(") AND ");
    }
    QStringList marks;
    // The keys are numbered after the query's own parameters: with one of those and three keys,
    // the list is ?2, ?3, ?4.
    const auto firstKey = static_cast<int>(query.params.size()) + 1;
    for (int i = 0; i < keyParams; ++i) {
        marks << QStringLiteral("?%1").arg(firstKey + i);
    }
    return sql + QStringLiteral("rowid IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// These are defaulted here rather than in the class because a unique_ptr can destroy Impl only
// where its definition is known.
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

// Close leaves no state behind, so methods that use it check first. The plain queries further
// down, such as isOpen and rowCount, answer for a closed recordset instead of throwing.
#define TW_REQUIRE_OPEN()                                                                                              \
    if (!m) {                                                                                                          \
        recordsetClosed();                                                                                             \
    }

// No place exists before the first row, so this is true only for an empty set. Right after the
// only row is deleted, both this and AtEOF are false, until MoveNext leaves the deleted place.
bool Recordset::AtBOF() const {
    TW_REQUIRE_OPEN();
    return m->size() == 0 && m->where != Impl::Where::OnDeleted;
}

bool Recordset::AtEOF() const {
    TW_REQUIRE_OPEN();
    return m->where == Impl::Where::AfterLast || (m->size() == 0 && m->where != Impl::Where::OnDeleted);
}

// Rows found deleted by another program keep their places and still count here; only a delete
// through a cursor lowers the number.
long Recordset::RecordCount() const {
    TW_REQUIRE_OPEN();
    return static_cast<long>(m->size());
}

Variant Recordset::Field(const QString& name) const {
    TW_REQUIRE_OPEN();
    const int c = m->requireColumn(name);
    // During an edit the buffer answers, so values just set can be read back before Update, and
    // the unset fields of a new row read as null.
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
    // The mark, not a comparison of values, decides what Update writes: setting a field to the
    // value it already has still writes it.
    m->touched[static_cast<std::size_t>(c)] = true;
}

// Needs no current row and leaves the cursor where it is.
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
    // Comes before cancelEdit, so an edit already under way survives when there is no current row
    // to change.
    const std::shared_ptr<const Row> row = m->currentRow();
    m->cancelEdit();
    m->buffer = row->values;
    m->touched.assign(m->buffer.size(), false);
    // Update finds the row by this key, not by its position, which may shift when another cursor
    // deletes.
    m->editKey = row->rowid;
    m->editMode = Impl::EditMode::Editing;
}

void Recordset::Update() {
    TW_REQUIRE_OPEN();
    if (m->editMode == Impl::EditMode::None) {
        throw EngineError(QStringLiteral("There is no row being added or changed: use AddNew or Edit first."));
    }
    m->requireUpdatable();
    Connection& conn = *m->conn;
    const QStringList& fieldNames = m->set->names();

    QStringList names;
    std::vector<Variant> values;
    // Only the fields set are written. A new row thus gets the table's defaults for the others,
    // and a changed row keeps what another program has stored in them meanwhile.
    for (std::size_t i = 0; i < m->touched.size(); ++i) {
        if (m->touched[i]) {
            names << fieldNames[static_cast<qsizetype>(i)];
            values.push_back(m->buffer[i]);
        }
    }
    const WrittenValues written{&names, &values};

    // Each write reads the stored row back in the same statement, so the rows hold what the table
    // holds; one statement needs no part of its own unless a transaction must outlive its failure.
    std::optional<Savepoint> part;
    if (conn.inTransaction()) {
        part.emplace(conn);
    }
    std::optional<Row> stored;
    if (m->editMode == Impl::EditMode::Adding) {
        QString sql = QStringLiteral("INSERT INTO ") + bracketed(m->table);
        if (names.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList fields;
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i) {
                fields << bracketed(names[i]);
                marks << QStringLiteral("?%1").arg(i + 1);
            }
            sql += QStringLiteral(" (%1) VALUES (%2)")
                       .arg(fields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        stored = m->writeReturning(sql, values, written);
        if (!stored) {
            throw EngineError(QStringLiteral("The store did not take the new row."));
        }
    } else if (names.isEmpty()) {
        // With no field set there is nothing to write, but the row is still read afresh, which
        // fails if it has gone.
        stored = m->reread(m->editKey);
    } else {
        QStringList sets;
        for (qsizetype i = 0; i < names.size(); ++i) {
            sets << QStringLiteral("%1 = ?%2").arg(bracketed(names[i])).arg(i + 1);
        }
        std::vector<Variant> params = values;
        // The key goes last to match its number: with two fields set, they are ?1 and ?2 and the
        // key is ?3.
        params.emplace_back(m->editKey);
        stored = m->writeReturning(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                       .arg(bracketed(m->table), sets.join(QStringLiteral(", ")))
                                       .arg(names.size() + 1),
                                   params, written);
        if (!stored) {
            throw EngineError(kDeletedElsewhere);
        }
    }
    // Reached only once the row has been written or read back, since each failure above leaves by
    // an exception.
    if (part) {
        part->release();
    }

    if (m->editMode == Impl::EditMode::Adding) {
        // The new row joins at the end for all cursors, but this cursor does not move to it.
        m->set->append(std::move(*stored));
    } else {
        // Through the shared rows, so that every cursor over them sees the change.
        m->set->replace(std::move(*stored));
    }
    // Comes last, so that after a failed write the buffer is still there to correct and try again,
    // or to drop with CancelUpdate.
    m->cancelEdit();
}

void Recordset::CancelUpdate() {
    TW_REQUIRE_OPEN();
    m->cancelEdit();
}

void Recordset::Delete() {
    TW_REQUIRE_OPEN();
    m->requireUpdatable();
    const std::shared_ptr<const Row> row = m->currentRow();
    m->cancelEdit();
    // The store goes first: if it refuses, the shared rows still hold the row and the cursor stays
    // on it.
    live(m->conn).change(QStringLiteral("DELETE FROM ") + bracketed(m->table) + QStringLiteral(" WHERE rowid = ?1"),
                         {Variant(row->rowid)}, {});
    m->set->remove(m->index);
    // currentRow has brought index up to date, so it now names the follower: with position 2 of
    // five deleted, the former position 3 lies at 2.
    m->where = Impl::Where::OnDeleted;
}

void Recordset::MoveFirst() {
    TW_REQUIRE_OPEN();
    // A pending edit is dropped even when the move then fails.
    m->cancelEdit();
    if (m->size() == 0) {
        throw EngineError(kNoCurrentRecord);
    }
    m->goTo(0);
}

// Stepping off the last row is allowed and leads to AfterLast; a further step from there throws.
void Recordset::MoveNext() {
    TW_REQUIRE_OPEN();
    m->cancelEdit();
    int next = 0;
    switch (m->where) {
    case Impl::Where::AfterLast:
        throw EngineError(kNoCurrentRecord);
    case Impl::Where::OnDeleted:
        // The follower has already moved into the deleted row's place, so adding one would skip
        // it.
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

// Clones hold their own references to the connection and the rows, so they stay usable.
void Recordset::Close() {
    m.reset();
}

Recordset Recordset::Clone() const {
    TW_REQUIRE_OPEN();
    auto impl = std::make_unique<Impl>();
    impl->conn = m->conn;
    impl->set = m->set;
    impl->table = m->table;
    // The clone starts at the first row, not at this cursor's place, and takes over no pending
    // edit.
    impl->goFirst();
    return Recordset(std::move(impl));
}

// Searches from the first row, wherever the cursor is. Without a match, the cursor and a pending
// edit stay as they were.
void Recordset::FindFirst(const QString& fieldName, const QString& prefix) {
    TW_REQUIRE_OPEN();
    const auto c = static_cast<std::size_t>(m->requireColumn(fieldName));
    for (int i = 0; i < m->size(); ++i) {
        // Rows come a page at a time: with pages of 64, a search through 200 uncached rows makes
        // four reads.
        const std::shared_ptr<const Row> row = m->set->row(i);
        if (row->deleted) {
            continue;
        }
        const Variant& v = row->values[c];
        if (!v.isNull() && !v.isEmpty() && v.toText().startsWith(prefix, Qt::CaseInsensitive)) {
            m->cancelEdit();
            m->goTo(i);
            m->noMatch = false;
            return;
        }
    }
    m->noMatch = true;
}

// Tells of the last FindFirst only; moving the cursor does not reset it.
bool Recordset::NoMatch() const {
    TW_REQUIRE_OPEN();
    return m->noMatch;
}

bool Recordset::isOpen() const {
    return m != nullptr;
}

// The same conditions as requireUpdatable, answered without throwing.
bool Recordset::isUpdatable() const {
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
void requireCell(const RecordRows& rows, int row, int column) {
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.names().size()) {
        throw EngineError(QStringLiteral("There is no cell at row %1, column %2.").arg(row).arg(column));
    }
}
} // namespace

// Reads stored values without moving the cursor, and does not show a pending edit. A deleted row
// has no values to index, hence the null.
Variant Recordset::value(int row, int column) const {
    TW_REQUIRE_OPEN();
    requireCell(*m->set, row, column);
    const std::shared_ptr<const Row> r = m->set->row(row);
    return r->deleted ? Variant::null() : r->values[static_cast<std::size_t>(column)];
}

void Recordset::readAhead(const std::vector<int>& rows) const {
    TW_REQUIRE_OPEN();
    // Rows held whole have no reader to call. For keyed rows, one call reads at most a page's
    // worth, and value() fetches what is left when asked.
    if (m->set->keyed()) {
        m->set->readAt(rows);
    }
}

bool Recordset::rowDeleted(int row) const {
    TW_REQUIRE_OPEN();
    requireCell(*m->set, row, 0);
    // Answers from the cached row when there is one, so a deletion by another program after that
    // read does not show here.
    return m->set->row(row)->deleted;
}

// Gives -1 past the last row, on a deleted row, or when another cursor has removed the current
// one.
int Recordset::AbsolutePosition() const {
    TW_REQUIRE_OPEN();
    return m->locate();
}

void Recordset::setAbsolutePosition(int row) {
    TW_REQUIRE_OPEN();
    // Checked before cancelEdit, so a position out of range leaves a pending edit alone.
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

} // namespace tw::engine
