#include "store/ProjectList.h"

#include "platform/Failure.h"
#include "store/CustomErrorQueries.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tw::projectlist {

namespace {

// sqlite_schema keeps the text of each statement as written here, which is how isCurrent()
// recognises its own objects.
const QString kTable = QStringLiteral("Project Names");
const QString kCreateTable =
    QStringLiteral("CREATE TABLE [Project Names] ([Project] TEXT COLLATE NOCASE UNIQUE) STRICT");

// A project's entry takes the spelling of the first of its rows in index order (number, then
// rowid), the row the DISTINCT over the index meets first, so the kept spelling is the one it
// shows. An entry that stays keeps its rowid, so that a list read by rowid while others write
// never sees a project of its own as deleted. Each test is asked once, never per row of the
// project, so that a write costs the same however many rows its project holds.
QString refresh(const char* row) {
    return QStringLiteral("UPDATE [Project Names] SET [Project] = (SELECT [Project] FROM [Custom Error Numbers] "
                          "WHERE [Project] IS %1.[Project] ORDER BY [CustErrNum], rowid LIMIT 1) "
                          "WHERE [Project] IS %1.[Project] AND EXISTS (SELECT 1 FROM [Custom Error Numbers] "
                          "WHERE [Project] IS %1.[Project]); "
                          "DELETE FROM [Project Names] WHERE [Project] IS %1.[Project] AND NOT EXISTS "
                          "(SELECT 1 FROM [Custom Error Numbers] WHERE [Project] IS %1.[Project]); "
                          "INSERT INTO [Project Names] ([Project]) SELECT (SELECT [Project] FROM "
                          "[Custom Error Numbers] WHERE [Project] IS %1.[Project] ORDER BY [CustErrNum], rowid "
                          "LIMIT 1) WHERE NOT EXISTS (SELECT 1 FROM [Project Names] WHERE [Project] IS %1.[Project]) "
                          "AND EXISTS (SELECT 1 FROM [Custom Error Numbers] WHERE [Project] IS %1.[Project]); ")
        .arg(QLatin1String(row));
}

struct Trigger {
    QString name;
    QString sql;
};

// The names that hold a letter beyond ASCII, the only ones a name can match under full case
// folding without the store's own comparison saying so, apart from ASCII ones looked up by key.
const QString kBeyondAscii = QStringLiteral("length(CAST([Project] AS BLOB)) > length([Project])");
const QString kBeyondAsciiServer = QStringLiteral("octet_length([Project]::text) > char_length([Project]::text)");
const QString kBeyondAsciiIndex = QStringLiteral("Project Names beyond ASCII");

// `find NUMBER` over every project looks the number up here; the index is harmless to older
// programs, and kept with the list since both come with the same version of the store.
const QString kNumberIndex = QStringLiteral("Error number");
const QString kNumberIndexSql = QStringLiteral("CREATE INDEX [Error number] ON [Custom Error Numbers] ([CustErrNum])");

QString beyondAsciiIndexSql() {
    return QStringLiteral("CREATE INDEX [%1] ON [Project Names] ([Project]) WHERE %2")
        .arg(kBeyondAsciiIndex, kBeyondAscii);
}

std::vector<Trigger> triggers() {
    return {
        {QStringLiteral("Project Names on insert"),
         QStringLiteral("CREATE TRIGGER [Project Names on insert] AFTER INSERT ON [Custom Error Numbers] BEGIN ") +
             refresh("new") + QStringLiteral("END")},
        {QStringLiteral("Project Names on delete"),
         QStringLiteral("CREATE TRIGGER [Project Names on delete] AFTER DELETE ON [Custom Error Numbers] BEGIN ") +
             refresh("old") + QStringLiteral("END")},
        {QStringLiteral("Project Names on update"),
         QStringLiteral("CREATE TRIGGER [Project Names on update] AFTER UPDATE OF [Project], [CustErrNum] ON "
                        "[Custom Error Numbers] BEGIN ") +
             refresh("old") + refresh("new") + QStringLiteral("END")},
    };
}

void drop(engine::Database& db) {
    for (const Trigger& t : triggers()) {
        db.Execute(QStringLiteral("DROP TRIGGER IF EXISTS [%1]").arg(t.name));
    }
    db.Execute(QStringLiteral("DROP TABLE IF EXISTS [Project Names]"));
}

} // namespace

void create(engine::Database& db) {
    db.Execute(kCreateTable);
    db.Execute(beyondAsciiIndexSql());
    db.Execute(QStringLiteral("DROP INDEX IF EXISTS [Error number]"));
    db.Execute(kNumberIndexSql);
    db.Execute(QStringLiteral("INSERT INTO [Project Names] ([Project]) ") + queries::distinctProjects().sql);
    for (const Trigger& t : triggers()) {
        db.Execute(t.sql);
    }
}

bool isCurrent(engine::Database& db) {
    if (db.onServer()) {
        return db.keepsProjectNames();
    }
    std::vector<std::pair<QString, QString>> own{
        {kTable, kCreateTable}, {kBeyondAsciiIndex, beyondAsciiIndexSql()}, {kNumberIndex, kNumberIndexSql}};
    for (Trigger& t : triggers()) {
        own.emplace_back(std::move(t.name), std::move(t.sql));
    }
    const engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
        QStringLiteral("SELECT [name], [sql] FROM sqlite_schema WHERE [type] IN ('table', 'index', 'trigger') AND "
                       "[name] IN (?1, ?2, ?3, ?4, ?5, ?6)"),
        {Variant(own[0].first), Variant(own[1].first), Variant(own[2].first), Variant(own[3].first),
         Variant(own[4].first), Variant(own[5].first)}));
    if (rs.rowCount() != static_cast<int>(own.size())) {
        return false;
    }
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString name = rs.value(r, 0).toText();
        const QString sql = rs.value(r, 1).toText();
        const bool same =
            std::any_of(own.cbegin(), own.cend(), [&](const auto& o) { return o.first == name && o.second == sql; });
        if (!same) {
            return false;
        }
    }
    return true;
}

bool ensure(engine::Database& db) {
    if (db.onServer()) {
        // The server gains its table when a connection is made.
        return db.keepsProjectNames();
    }
    try {
        if (isCurrent(db)) {
            return true;
        }
        engine::Transaction transaction(db);
        // Another program may have made it while this one waited for the write lock.
        if (!isCurrent(db)) {
            drop(db);
            create(db);
        }
        transaction.commit();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

engine::Query keptListQuery() {
    // Read by key as it is shown, so that the list costs the same at any number of projects.
    return engine::Query::tableRows(kTable, QStringLiteral("ORDER BY [Project]"), {});
}

engine::Query listQuery(engine::Database& db, bool kept) {
    return kept ? keptListQuery() : queries::distinctProjects(db);
}

engine::Query entryQuery(bool kept, const Variant& project) {
    return engine::Query::readOnly(kept ? QStringLiteral("SELECT [Project] FROM [Project Names] WHERE [Project] = ?1")
                                        : QStringLiteral("SELECT [Project] FROM [Custom Error Numbers] WHERE "
                                                         "[Project] = ?1 ORDER BY [CustErrNum], rowid LIMIT 1"),
                                   {queries::boundProject(project)});
}

engine::Query beyondAsciiQuery(const engine::Database& db) {
    return engine::Query::readOnly(QStringLiteral("SELECT [Project] FROM [Project Names] WHERE %1 ORDER BY [Project]")
                                       .arg(db.onServer() ? kBeyondAsciiServer : kBeyondAscii));
}

engine::Query ensuredListQuery(engine::Database& db) {
    const bool kept = ensure(db);
    return listQuery(db, kept);
}

} // namespace tw::projectlist
