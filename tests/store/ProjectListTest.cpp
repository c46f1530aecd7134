/*
 * Checks the list of project names that a store keeps beside its rows, in [Project Names], with
 * triggers on the error number table. The yardstick throughout is a DISTINCT query over the rows:
 * the kept list must match it in entries, spelling and order. Tests write through raw SQLite and
 * through the engine, remove or alter the list and have it rebuilt, and read it while another
 * connection writes. Where the list cannot be built, the DISTINCT query must serve in its place.
 */
#include "store/ProjectList.h"
#include "platform/Engine.h"
#include "store/CustomErrorQueries.h"
#include "support/FakeSeams.h"
#include "support/RawSqlite.h"
#include "support/TempDirTest.h"
#include "ui/DataSource.h"
#include "ui/StorePaths.h"

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tw {
namespace {

using Names = std::vector<std::optional<QString>>;

const QString kKept = QStringLiteral("SELECT [Project] FROM [Project Names] ORDER BY [Project]");

/// The names as one line, NULL apart from the empty text, for comparing and for the report.
std::string line(const Names& names) {
    QStringList shown;
    for (const auto& n : names) {
        // Quotes set the empty text, shown as "", apart from a missing value, shown as NULL; a
        // name that reads NULL would be quoted too.
        shown << (n ? u'"' + *n + u'"' : QStringLiteral("NULL"));
    }
    return shown.join(u' ').toStdString();
}

class ProjectListTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_store = makeStore();
    }

    /// What the list showed before the store kept one: DISTINCT over every row.
    static Names distinct(sqlite3* db) { return test::columnRaw(db, queries::distinctProjects().sql); }

    /// A store as older versions made it, with rows and no kept list.
    void makeLegacy() {
        // The triggers sit on [Custom Error Numbers], so dropping the kept table alone would leave
        // them behind to act on the insert below.
        const test::RawDb db = test::openRaw(m_store);
        test::execRaw(db.get(), QStringLiteral("DROP TRIGGER [Project Names on insert]; DROP TRIGGER [Project Names "
                                               "on delete]; DROP TRIGGER [Project Names on update]; "
                                               "DROP TABLE [Project Names]"));
        // These five rows make four entries: 'demo' and 'DEMO' fall together, and NULL is an entry
        // of its own. 'DEMO' has the lower number, 1 against 2, and the tests expect its spelling.
        test::execRaw(db.get(), QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES "
                                               "('demo', 2), ('DEMO', 1), ('Billing', 5), ('Ärger', 3), (NULL, 1)"));
    }

    bool isCurrent() {
        engine::Database db = engine::Database::open(m_store);
        return projectlist::isCurrent(db);
    }

    QString m_store;
};

TEST_F(ProjectListTest, NewStoreKeepsAnEmptyCurrentList) {
    EXPECT_TRUE(isCurrent());
    const test::RawDb db = test::openRaw(m_store);
    EXPECT_TRUE(test::columnRaw(db.get(), kKept).empty());
}

// Another program's writes, in a random mix of inserts, deletes and updates over names that
// differ in case, NULLs and equal numbers: after each, the kept list is the DISTINCT list,
// spelling for spelling.
TEST_F(ProjectListTest, TriggersKeepTheDistinctListThroughAnyWrites) {
    const test::RawDb db = test::openRaw(m_store);
    // The empty text and nullptr are separate choices: the first becomes '' in the SQL, the second
    // NULL.
    const char* const projects[] = {"Demo", "DEMO", "demo", "Ärger", "ärger", "Billing", "", nullptr};
    // So few numbers make ties within a project frequent, which puts the choice between two
    // spellings to the test.
    const char* const numbers[] = {"1", "2", "3", "NULL"};
    auto project = [&](std::mt19937& r) {
        const char* p = projects[r() % std::size(projects)];
        return p ? QStringLiteral("'%1'").arg(QString::fromUtf8(p)) : QStringLiteral("NULL");
    };
    // The fixed seed repeats the same sequence of choices, so a failing step can be reached again.
    std::mt19937 random(7);
    // One row chosen by its place, so that the run is the same every time.
    auto anyRow = [&] {
        const int rows =
            test::columnRaw(db.get(), QStringLiteral("SELECT COUNT(*) FROM [Custom Error Numbers]")).front()->toInt();
        // With no rows the offset is 0 and the inner SELECT gives NULL; no rowid equals NULL, so
        // the statement changes nothing. The test for zero also keeps the remainder from dividing
        // by it.
        return QStringLiteral("(SELECT rowid FROM [Custom Error Numbers] ORDER BY rowid LIMIT 1 OFFSET %1)")
            .arg(rows == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(rows)));
    };
    // One transaction around all the steps spares a commit for each statement; the checks use the
    // same connection and so see the changes before the commit.
    test::execRaw(db.get(), QStringLiteral("BEGIN"));
    for (int step = 0; step < 400; ++step) {
        QString sql;
        // Two of the four choices insert, so rows tend to build up faster than the single delete
        // choice removes them.
        switch (random() % 4) {
        case 0:
        case 1:
            sql = QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (%1, %2)")
                      .arg(project(random), QLatin1String(numbers[random() % std::size(numbers)]));
            break;
        case 2:
            sql = QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE rowid = %1").arg(anyRow());
            break;
        default:
            sql = QStringLiteral("UPDATE [Custom Error Numbers] SET [Project] = %1, [CustErrNum] = %2 WHERE rowid = %3")
                      .arg(project(random), QLatin1String(numbers[random() % std::size(numbers)]), anyRow());
            break;
        }
        test::execRaw(db.get(), sql);
        // Comparing after each write, not once at the end, names the statement that broke the list
        // and catches an error that a later write would hide.
        ASSERT_EQ(line(test::columnRaw(db.get(), kKept)), line(distinct(db.get())))
            << "after step " << step << ": " << sql.toStdString();
    }
    test::execRaw(db.get(), QStringLiteral("COMMIT"));
}

// Our own connections run the triggers too, under their stricter settings.
TEST_F(ProjectListTest, WritesThroughTheProgramsConnectionKeepTheList) {
    {
        engine::Database db = engine::Database::open(m_store);
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES ('billing', 2), "
                                  "('Billing', 1), ('Payroll', 1)"));
        // The name is matched without regard to case, so 'payroll' removes the row stored as
        // 'Payroll' and its entry must go.
        db.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [Project] = 'payroll'"));
        // This moves 'Billing' from 1 to 3, behind 'billing' at 2. The project stays, but its
        // first row is now the other spelling, so the entry must change to "billing".
        db.Execute(QStringLiteral("UPDATE [Custom Error Numbers] SET [CustErrNum] = 3 WHERE [CustErrNum] = 1"));
    }
    const test::RawDb db = test::openRaw(m_store);
    EXPECT_EQ(line(test::columnRaw(db.get(), kKept)), line({QStringLiteral("billing")}));
    EXPECT_EQ(line(test::columnRaw(db.get(), kKept)), line(distinct(db.get())));
}

TEST_F(ProjectListTest, StoreWithoutTheListGainsItWithTheSameEntries) {
    makeLegacy();
    // Makes sure the list is really missing, so that the later success is the work of ensure.
    ASSERT_FALSE(isCurrent());
    {
        engine::Database db = engine::Database::open(m_store);
        EXPECT_TRUE(projectlist::ensure(db));
    }
    EXPECT_TRUE(isCurrent());
    const test::RawDb db = test::openRaw(m_store);
    // NULL sorts first, and "Ärger" comes after "DEMO" because its first letter lies beyond ASCII.
    const Names expected{std::nullopt, QStringLiteral("Billing"), QStringLiteral("DEMO"), QStringLiteral("Ärger")};
    EXPECT_EQ(line(distinct(db.get())), line(expected));
    EXPECT_EQ(line(test::columnRaw(db.get(), kKept)), line(expected));
}

// One way of damaging the kept list; the SQL runs on a new store before the rows are added.
struct Alteration {
    const char* name;
    const char* sql;
};

void PrintTo(const Alteration& a, std::ostream* out) {
    *out << a.name;
}

class AlteredList : public ProjectListTest, public ::testing::WithParamInterface<Alteration> {};

// A list someone altered cannot be trusted: it is made again from the rows.
TEST_P(AlteredList, IsNotCurrentAndIsRebuiltFromTheRows) {
    {
        const test::RawDb db = test::openRaw(m_store);
        test::execRaw(db.get(), QString::fromUtf8(GetParam().sql));
        // The rows come after the damage, so a dropped or replaced insert trigger has already
        // missed them when the list is examined.
        test::execRaw(db.get(), QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES "
                                               "('Billing', 1), ('Payroll', 2)"));
    }
    EXPECT_FALSE(isCurrent());
    {
        engine::Database db = engine::Database::open(m_store);
        EXPECT_TRUE(projectlist::ensure(db));
    }
    EXPECT_TRUE(isCurrent());
    const test::RawDb db = test::openRaw(m_store);
    // Exactly the two projects with rows may remain. In StaleEntry this means that 'Gone' has to
    // disappear, so adding the missing names to the old list would not be enough.
    EXPECT_EQ(line(test::columnRaw(db.get(), kKept)), line({QStringLiteral("Billing"), QStringLiteral("Payroll")}));
}

// TriggerReplaced and TableReplaced keep the expected names but change what is behind them, so a
// check by name alone would not notice them.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlteredList,
    ::testing::Values(Alteration{"TriggerDropped", "DROP TRIGGER [Project Names on insert]"},
                      Alteration{"TriggerReplaced", "DROP TRIGGER [Project Names on insert]; CREATE TRIGGER [Project "
                                                    "Names on insert] AFTER INSERT ON [Custom Error Numbers] BEGIN "
                                                    "SELECT 1; END"},
                      Alteration{"TableReplaced", "DROP TABLE [Project Names]; CREATE TABLE [Project Names] "
                                                  "([Project] TEXT)"},
                      Alteration{"StaleEntry", "DROP TRIGGER [Project Names on delete]; INSERT INTO [Project Names] "
                                               "VALUES ('Gone')"}),
    [](const ::testing::TestParamInfo<Alteration>& info) { return std::string(info.param.name); });

TEST_F(ProjectListTest, UnwritableStoreIsLeftAsItIsAndListedFromItsRows) {
    makeLegacy();
    engine::Database db = engine::Database::open(m_store);
    db.Execute(QStringLiteral("PRAGMA query_only = 1"));

    // The refused write must not surface as a failure here; the caller still gets a query it can
    // open.
    const engine::Query query = projectlist::ensuredListQuery(db);

    EXPECT_FALSE(projectlist::isCurrent(db));
    EXPECT_EQ(query.sql, queries::distinctProjects(db).sql);
    // Four entries come from the five rows, as 'demo' and 'DEMO' share one.
    EXPECT_EQ(db.OpenRecordset(query).rowCount(), 4);
}

TEST_F(ProjectListTest, LoadProjectListGivesTheStoreTheListAndShowsIt) {
    makeLegacy();
    DataSource d1(QStringLiteral("Data1")), d2(QStringLiteral("Data2")), d3(QStringLiteral("Data3"));
    DataSources data{d1, d2, d3};
    // Only the second source gets a database name, and it is the one whose recordset is examined
    // below.
    d2.setDatabaseName(m_store);
    test::ScriptedBoxes boxes;

    LoadProjectList(data, boxes);

    // Giving an older store its list happens without any message to the user.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(isCurrent());
    // Stops here when no recordset was opened, since the loop below goes through the pointer.
    ASSERT_NE(d2.Recordset(), nullptr);
    QStringList shown;
    for (int r = 0; r < d2.Recordset()->rowCount(); ++r) {
        const Variant v = d2.Recordset()->value(r, d2.Recordset()->fieldIndex(QStringLiteral("Project")));
        shown << (v.isNull() ? QStringLiteral("NULL") : v.toText());
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("NULL"), QStringLiteral("Billing"), QStringLiteral("DEMO"),
                                  QStringLiteral("Ärger")}));
}

TEST_F(ProjectListTest, TheListReadByKeyKeepsEveryEntryWhileOtherProgramsWrite) {
    const test::RawDb raw = test::openRaw(m_store);
    // More projects than one page of the list, so that later entries are read after the writes.
    QStringList values;
    for (int p = 0; p < 150; ++p) {
        // Padding to three digits, P000 to P149, makes the text order the same as the number
        // order, so entry 149 is P149.
        values << QStringLiteral("('P%1', 100)").arg(p, 3, 10, QLatin1Char('0'));
    }
    test::execRaw(raw.get(), QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES ") +
                                 values.join(u','));
    engine::Database db = engine::Database::open(m_store);
    const engine::Recordset list = db.OpenRecordset(projectlist::ensuredListQuery(db));
    // Opening the recordset fixes its 150 entries; the writes below go through the other
    // connection while it stays open.
    ASSERT_EQ(list.rowCount(), 150);

    // Another program writes every project: a new first row in another spelling, a row added and
    // one deleted.
    test::execRaw(raw.get(),
                  QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) "
                                 "SELECT lower([Project]), 1 FROM [Custom Error Numbers]; "
                                 "INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) "
                                 "SELECT [Project], 200 FROM [Custom Error Numbers] WHERE [CustErrNum] = 100; "
                                 "DELETE FROM [Custom Error Numbers] WHERE [CustErrNum] = 100"));

    // Each project had its only original row deleted, yet its entry must still be found, because
    // rows numbered 1 and 200 have taken its place.
    for (int r = 0; r < list.rowCount(); ++r) {
        ASSERT_FALSE(list.rowDeleted(r)) << "entry " << r;
    }
    // The first page was read before the writes; the later ones show the new spelling.
    EXPECT_EQ(list.value(149, 0).toText(), QStringLiteral("p149"));
    // Now each project has "p..." at 1 and "P..." at 200, so the kept list must have followed the
    // change to the lower-case spelling.
    EXPECT_EQ(line(test::columnRaw(raw.get(), kKept)), line(distinct(raw.get())));
}

} // namespace
} // namespace tw
