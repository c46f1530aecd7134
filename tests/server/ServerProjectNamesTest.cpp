#include "platform/Engine.h"
#include "platform/pg/PgConnection.h"
#include "store/ProjectList.h"
#include "support/ServerTest.h"
#include "support/StoreRows.h"

#include <random>

namespace tw::test {
namespace {

// What the list showed before the server kept one: DISTINCT ON over every row.
const QString kDistinct = QStringLiteral("SELECT DISTINCT ON (\"Project\") \"Project\" FROM \"Custom Error Numbers\" "
                                         "ORDER BY \"Project\", \"CustErrNum\", rowid");
const QString kKept = QStringLiteral("SELECT \"Project\" FROM \"Project Names\" ORDER BY \"Project\"");

/// The count of names the list's triggers keep.
int keptCount(const engine::pg::PgConnection& conn) {
    return static_cast<int>(conn.exec(QStringLiteral("SELECT n FROM \"Project Count\"")).value(0, 0).toInteger());
}

/// A result's one column as one line, NULL apart from the empty text.
std::string line(const engine::pg::PgResult& r) {
    QStringList shown;
    for (int i = 0; i < r.rowCount(); ++i) {
        const Variant v = r.value(i, 0);
        shown << (v.isNull() ? QStringLiteral("NULL") : u'"' + v.toText() + u'"');
    }
    return shown.join(u' ').toStdString();
}

class ServerProjectNamesTest : public ServerTest {
protected:
    /// The names as the project box gets them.
    QStringList listed() {
        engine::Database db = engine::Database::open(database());
        const engine::Recordset rs = db.OpenRecordset(projectlist::ensuredListQuery(db));
        QStringList names;
        for (int r = 0; r < rs.rowCount(); ++r) {
            names << rs.value(r, 0).toText();
        }
        return names;
    }
};

// Another program's writes, in a random mix of inserts, deletes, updates and copies of many rows
// over names that differ in case, NULLs and equal numbers: after each, the kept list is the
// DISTINCT ON list, spelling for spelling.
TEST_F(ServerProjectNamesTest, TriggersKeepTheDistinctListThroughAnyWrites) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    // Without the unique rule on (project, number), so that equal numbers meet as in a file.
    conn.exec(QStringLiteral("DROP INDEX \"Project and number\""));
    conn.exec(QStringLiteral("DROP INDEX \"Project key and number\""));
    const char* const projects[] = {"Demo", "DEMO", "demo", "Ärger", "ärger", "Billing", "", nullptr};
    std::mt19937 random(7);
    const auto project = [&] {
        const char* p = projects[random() % std::size(projects)];
        return p ? Variant(QString::fromUtf8(p)) : Variant();
    };
    const auto number = [&] { return random() % 4 == 0 ? Variant() : Variant(static_cast<int>(random() % 3)); };
    const QString anyRow =
        QStringLiteral("(SELECT rowid FROM \"Custom Error Numbers\" ORDER BY rowid LIMIT 1 OFFSET "
                       "($3::bigint % GREATEST(1, (SELECT count(*) FROM \"Custom Error Numbers\"))))");
    const auto share = [&] { return Variant(static_cast<int>(random() % 1000)); };
    conn.exec(QStringLiteral("BEGIN"));
    for (int step = 0; step < 300; ++step) {
        QString sql;
        switch (random() % 5) {
        case 0:
        case 1:
            sql = QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\") VALUES ($1, $2)");
            conn.exec(sql, std::vector<Variant>{project(), number()});
            break;
        case 2:
            sql = QStringLiteral("DELETE FROM \"Custom Error Numbers\" WHERE rowid = ") + anyRow;
            conn.exec(QString(sql).replace(QLatin1String("$3"), QLatin1String("$1")), std::vector<Variant>{share()});
            break;
        case 3:
            sql = QStringLiteral("UPDATE \"Custom Error Numbers\" SET \"Project\" = $1, \"CustErrNum\" = $2 WHERE "
                                 "rowid = ") +
                  anyRow;
            conn.exec(sql, std::vector<Variant>{project(), number(), share()});
            break;
        default:
            // Many rows in one statement, of several projects at once.
            sql = QStringLiteral("UPDATE \"Custom Error Numbers\" SET \"CustErrNum\" = 2 - \"CustErrNum\" WHERE "
                                 "\"CustErrNum\" IS NOT NULL");
            conn.exec(sql);
            break;
        }
        ASSERT_EQ(line(conn.exec(kKept)), line(conn.exec(kDistinct)))
            << "after step " << step << ": " << sql.toStdString();
        ASSERT_EQ(keptCount(conn), conn.exec(kKept).rowCount()) << "after step " << step << ": " << sql.toStdString();
    }
    conn.exec(QStringLiteral("DELETE FROM \"Custom Error Numbers\" WHERE \"Project\" = 'demo'"));
    EXPECT_EQ(line(conn.exec(kKept)), line(conn.exec(kDistinct)));
    conn.exec(QStringLiteral("TRUNCATE \"Custom Error Numbers\""));
    EXPECT_EQ(line(conn.exec(kKept)), "");
    EXPECT_EQ(keptCount(conn), 0);
    conn.exec(QStringLiteral("COMMIT"));
}

// A store made before the server kept the list gains it when the program first connects, filled
// from the rows already there, and it is what the window then lists.
TEST_F(ServerProjectNamesTest, AnOlderStoreGainsTheListOnOpen) {
    makeServerStore();
    {
        const engine::pg::PgConnection conn = connect();
        conn.exec(QStringLiteral("DROP TABLE \"Project Names\""));
        conn.exec(QStringLiteral("DROP FUNCTION tw_project_names() CASCADE"));
    }
    insertRow(database(), sampleRecord(QStringLiteral("BILLING"), 32760));
    insertRow(database(), sampleRecord(QStringLiteral("Billing"), 32767));
    insertRow(database(), sampleRecord(QStringLiteral("Payroll"), 32767));

    EXPECT_EQ(listed(), (QStringList{QStringLiteral("BILLING"), QStringLiteral("Payroll")}));
    const engine::pg::PgConnection conn = connect();
    EXPECT_EQ(line(conn.exec(kKept)), line(conn.exec(kDistinct)));
    insertRow(database(), sampleRecord(QStringLiteral("Shipping"), 32767));
    EXPECT_EQ(line(conn.exec(kKept)), "\"BILLING\" \"Payroll\" \"Shipping\"") << "kept from then on";
}

// A store whose list was kept before its count was gains the count on open, and the window's list
// then reads it.
TEST_F(ServerProjectNamesTest, AListWithoutItsCountGainsItOnOpen) {
    makeServerStore();
    insertRow(database(), sampleRecord(QStringLiteral("Billing"), 32767));
    connect().exec(QStringLiteral("DROP TABLE \"Project Count\""));
    insertRow(database(), sampleRecord(QStringLiteral("Payroll"), 32767));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Billing"), QStringLiteral("Payroll")}));
    const engine::pg::PgConnection conn = connect();
    EXPECT_EQ(keptCount(conn), 2);
    insertRow(database(), sampleRecord(QStringLiteral("Shipping"), 32767));
    EXPECT_EQ(keptCount(conn), 3) << "kept from then on";
    EXPECT_EQ(listed().size(), 3);
}

// A role that may write rows but not change the store's shape still opens an older store, and
// still writes rows into a store that keeps the list.
TEST_F(ServerProjectNamesTest, ARoleWithoutRightsOnTheListStillWritesRows) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    conn.exec(QStringLiteral("DROP ROLE IF EXISTS tw_writer"));
    conn.exec(QStringLiteral("CREATE ROLE tw_writer"));
    conn.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON \"Custom Error Numbers\" TO tw_writer"));
    conn.exec(QStringLiteral("BEGIN"));
    conn.exec(QStringLiteral("SET LOCAL ROLE tw_writer"));
    conn.exec(
        QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\") VALUES ('Billing', 1)"));
    conn.exec(QStringLiteral("COMMIT"));
    conn.exec(QStringLiteral("REASSIGN OWNED BY tw_writer TO CURRENT_USER"));
    conn.exec(QStringLiteral("DROP OWNED BY tw_writer"));
    conn.exec(QStringLiteral("DROP ROLE tw_writer"));
    EXPECT_EQ(line(conn.exec(kKept)), "\"Billing\"");
}

} // namespace
} // namespace tw::test
