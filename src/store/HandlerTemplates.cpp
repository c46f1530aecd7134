/*
 * Reads and writes templates by a scope key, which scopeOf derives from the project, so that
 * lookup, replacement and removal agree on what counts as the same project. The readers and clear
 * ask first whether the table exists, because a store gains it only with the first set. Both set
 * and clear change the table inside a transaction of their own.
 */
#include "store/HandlerTemplates.h"

#include "store/ProjectSpelling.h"

namespace tw::templates {

namespace {

// The key of a template: the project's folded name, so that every spelling of it finds the same one;
// the empty text for the store as a whole, which no project can be.
Variant scopeOf(const std::optional<QString>& project) {
    // An empty name folds to the empty text too, and so means the store's own template here.
    return Variant(project ? foldedProjectName(*project) : QString());
}

bool exists(engine::Database& db) {
    const engine::Recordset rs =
        db.OpenRecordset(engine::Query::readOnly(existsStatement(db.onServer()), {Variant(kTable)}));
    return rs.rowCount() > 0;
}

std::optional<QString> read(engine::Database& db, const Variant& scope) {
    const engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
        QStringLiteral("SELECT [Template] FROM [Handler Templates] WHERE [Scope] = ?1"), {scope}));
    if (rs.rowCount() == 0) {
        return std::nullopt;
    }
    return rs.value(0, 0).toText();
}

} // namespace

QString createStatement(bool onServer) {
    return onServer ? QStringLiteral("CREATE TABLE IF NOT EXISTS \"Handler Templates\" (\"Scope\" text COLLATE \"C\" "
                                     "PRIMARY KEY, \"Project\" text, \"Template\" text NOT NULL)")
                    : QStringLiteral("CREATE TABLE IF NOT EXISTS [Handler Templates] ([Scope] TEXT NOT NULL PRIMARY "
                                     "KEY, [Project] TEXT, [Template] TEXT NOT NULL) STRICT");
}

QString existsStatement(bool onServer) {
    return onServer ? QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND "
                                     "tablename = ?1")
                    : QStringLiteral("SELECT 1 FROM sqlite_schema WHERE [type] = 'table' AND [name] = ?1");
}

std::optional<QString> forProject(engine::Database& db, const QString& project) {
    if (!exists(db)) {
        return std::nullopt;
    }
    // An empty project already has the store's scope, so this look-up would only repeat the one
    // below.
    if (!project.isEmpty()) {
        if (auto own = read(db, scopeOf(project))) {
            return own;
        }
    }
    return read(db, scopeOf(std::nullopt));
}

std::optional<QString> kept(engine::Database& db, const std::optional<QString>& project) {
    if (!exists(db)) {
        return std::nullopt;
    }
    return read(db, scopeOf(project));
}

void set(engine::Database& db, const std::optional<QString>& project, const QString& text) {
    // Making the table and writing the row commit together, so a failed write leaves no new table
    // behind.
    engine::Transaction transaction(db);
    // Two first sets on a server would both make the table; the second waits for the first.
    db.lockName(kTable);
    db.Execute(createStatement(db.onServer()));
    // The conflict target is the primary key: setting "Abc" and then "ABC" leaves one row, with
    // Project "ABC" and the newer text.
    db.Execute(QStringLiteral("INSERT INTO [Handler Templates] ([Scope], [Project], [Template]) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT ([Scope]) DO UPDATE SET [Project] = excluded.[Project], "
                              "[Template] = excluded.[Template]"),
               {scopeOf(project), project ? Variant(*project) : Variant::null(), Variant(text)});
    transaction.commit();
}

bool clear(engine::Database& db, const std::optional<QString>& project) {
    if (!exists(db)) {
        return false;
    }
    engine::Transaction transaction(db);
    // Read before the delete and in the same transaction, since the row is gone afterwards.
    const bool had = read(db, scopeOf(project)).has_value();
    db.Execute(QStringLiteral("DELETE FROM [Handler Templates] WHERE [Scope] = ?1"), {scopeOf(project)});
    transaction.commit();
    return had;
}

} // namespace tw::templates
