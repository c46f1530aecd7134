/*
 * Checks the rules that a store on a PostgreSQL server has to keep: tables made once, one row for
 * each project and number, the same number ranges as the store file, and the same project list.
 * Each test calls makeServerStore() before it connects, since that gives the database its tables.
 * Rows then go in by one of two roads: through engine::Database, with bracketed names and ?1
 * parameters, or straight through a PgConnection, with quoted names and $1. The second road puts
 * the server's own rules to the test, without the engine's translation in between.
 */
#include "platform/Engine.h"
#include "platform/pg/PgMaintenance.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectList.h"
#include "store/ProjectSpelling.h"
#include "support/ServerTest.h"
#include "support/StoreRows.h"

namespace tw::test {
namespace {

class ServerStoreTest : public ServerTest {};

/// A project's lowest number, read as the window reads it.
Variant lowestNumber(const QString& store, const Variant& project) {
    engine::Database db = engine::Database::open(store);
    return db.OpenRecordset(queries::lowestNumber(project)).value(0, 0);
}

TEST_F(ServerStoreTest, ADatabaseThatHoldsTheTablesIsNeverMadeAgain) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    insertRow(database(), sampleRecord(QStringLiteral("Billing"), 32767, QStringLiteral("CalcTotal")));
    // failureOf hands back the text of the failure, or "<no failure>" when the call succeeds, so a
    // creation that went through would fail the check below.
    const QString message = failureOf([&] { createServerStore(conn); });
    EXPECT_TRUE(message.contains(QStringLiteral("holds the tables already"))) << message.toStdString();
    // A project without rows reads as null here, so 32767 shows that the row outlived the refused
    // creation.
    EXPECT_EQ(lowestNumber(database(), Variant("Billing")), Variant(32767)) << "the rows stay";
}

TEST_F(ServerStoreTest, OneRowPerProjectAndNumberWhateverTheCaseOfTheProject) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    // Sent straight to the server, so a refusal comes from the table's own rule and not from a
    // check made by the program before it writes.
    const QString insert = QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\") "
                                          "VALUES ($1, $2)");
    conn.exec(insert, {Variant("Billing"), Variant(32767)});
    EXPECT_EQ(failureOf([&] {
                  conn.exec(insert, {Variant("BILLING"), Variant(32767)});
              }).toStdString(),
              "Another row of the project already holds that error number.");
    EXPECT_EQ(failureOf([&] {
                  conn.exec(insert, {Variant("billing"), Variant(32767)});
              }).toStdString(),
              "Another row of the project already holds that error number.");
    // The rule is on the pair: the same number under another project goes in, and so does another
    // number under the same project. A failure in either line would fail the test.
    conn.exec(insert, {Variant("Shipping"), Variant(32767)});
    conn.exec(insert, {Variant("Billing"), Variant(32766)});
}

/// A store made before rows had their project's key: the column, its trigger and index gone.
void makeOlder(const engine::pg::PgConnection& conn) {
    // The trigger has to go first, because PostgreSQL refuses to drop a function that a trigger
    // still depends on. Dropping the column takes the index on it along.
    conn.exec(QStringLiteral("DROP TRIGGER \"Project key\" ON \"Custom Error Numbers\""));
    conn.exec(QStringLiteral("DROP FUNCTION tw_project_key()"));
    conn.exec(QStringLiteral("ALTER TABLE \"Custom Error Numbers\" DROP COLUMN project_key"));
}

// The parameter says how the first row came to be: true for a store stripped of its key column and
// then opened again, false for a store made with it.
class ProjectKeyTest : public ServerStoreTest, public ::testing::WithParamInterface<bool> {};

// The server's own folding takes "Straße" and "STRASSE" as two names; the program takes them as
// one, and so does the server's rule once rows carry the key their writer locked.
TEST_P(ProjectKeyTest, RowsWrittenUnderTheProjectsLockAreOnePerFoldedNameAndNumber) {
    const bool older = GetParam();
    makeServerStore();
    const QString insert =
        QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2)");
    if (older) {
        const engine::pg::PgConnection conn = connect();
        makeOlder(conn);
        // With the trigger and column gone, this row carries no key at all. It stands for the rows
        // an older store already holds when the program opens it.
        conn.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\") VALUES ($1, $2)"),
                  {Variant(QString::fromUtf8("Straße")), Variant(32767)});
    } else {
        engine::Database db = engine::Database::open(database());
        engine::Transaction first(db);
        // The lock is taken inside the transaction and before the insert, as the row gets its key
        // from the name its writer locked. Without it the row would be keyed by the server's own
        // folding, which keeps "ß" apart from "SS".
        lockProject(db, Variant(QString::fromUtf8("Straße")));
        db.Execute(insert, {Variant(QString::fromUtf8("Straße")), Variant(32767)});
        first.commit();
    }

    // For the older store, the key must be back by the time of the insert below, and on the row
    // already there too, or the second spelling would be let in.
    engine::Database db = engine::Database::open(database());
    EXPECT_EQ(db.OpenRecordset(QStringLiteral("Custom Error Numbers")).fieldIndex(QStringLiteral("project_key")), -1)
        << "the key stays hidden";
    engine::Transaction second(db);
    // Both names fold to "strasse", so this writer locks the same key as the first one and its row
    // meets the row that holds 32767.
    lockProject(db, Variant(QStringLiteral("STRASSE")));
    EXPECT_EQ(failureOf([&] {
                  db.Execute(insert, {Variant(QStringLiteral("STRASSE")), Variant(32767)});
              }).toStdString(),
              "Another row of the project already holds that error number.");
}

INSTANTIATE_TEST_SUITE_P(Stores, ProjectKeyTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "OpenedOlder" : "MadeNew"); });

struct RangeCase {
    const char* name;
    const char* field;
    // 64 bits wide, since some cases lie just outside what 32 bits hold, such as 2147483648.
    std::int64_t value;
    bool fits;
};

// GoogleTest finds this by the type's namespace and uses it to describe a failing case; without it
// the struct would be shown as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.field << '=' << c.value;
}

class ServerRangeTest : public ServerStoreTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ServerRangeTest, NumbersKeepTheWidthsOfTheStoreFile) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    const QString field = QString::fromUtf8(GetParam().field);
    const QString message = failureOf([&] {
        // A column name cannot be a bound parameter, so it is put into the text; arg() replaces %1
        // and leaves $1 for the server.
        conn.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"%1\") VALUES ($1)").arg(field),
                  {Variant(GetParam().value)});
    });
    if (GetParam().fits) {
        EXPECT_EQ(message.toStdString(), "<no failure>");
    } else {
        // Worded as the file words it.
        const bool number = field == QLatin1String("CustErrNum");
        // CustErrNum has a 16-bit range and the other fields tried here a 32-bit one. So 32768 is
        // refused for CustErrNum with "from -32768 to 32767", while CustErrMB2 takes values up to
        // 2147483647.
        EXPECT_EQ(message,
                  QStringLiteral("A value for field '%1' is out of range: it must be a whole number from %2 to %3.")
                      .arg(field, number ? QStringLiteral("-32768") : QStringLiteral("-2147483648"),
                           number ? QStringLiteral("32767") : QStringLiteral("2147483647")));
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, ServerRangeTest,
                         ::testing::Values(RangeCase{"NumberHighest", "CustErrNum", 32767, true},
                                           RangeCase{"NumberAbove", "CustErrNum", 32768, false},
                                           RangeCase{"NumberLowest", "CustErrNum", -32768, true},
                                           RangeCase{"NumberBelow", "CustErrNum", -32769, false},
                                           RangeCase{"StyleAbove", "CustErrMB2", 2147483648LL, false},
                                           RangeCase{"StyleHighest", "CustErrMB2", 2147483647LL, true},
                                           RangeCase{"ExitBelow", "CustErrEF", -2147483649LL, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// On ASCII names; beyond ASCII the server folds letters as its database's locale does, where the
// file folds none (the program's own saves fold them either way: ProjectSpelling).
TEST_F(ServerStoreTest, TheProjectListAgreesWithTheStoreFile) {
    const QStringList names{
        QStringLiteral("billing"), QStringLiteral("Billing"), QStringLiteral("BILLING"), QStringLiteral("a_b"),
        QStringLiteral("A-b"),     QStringLiteral("Zeta"),    QStringLiteral("alpha"),   QStringLiteral("[x]"),
        QStringLiteral("Emile"),   QStringLiteral("eMILE"),   QStringLiteral("z"),       QStringLiteral("~tilde"),
        QStringLiteral("O'Brien"), QStringLiteral(""),        QStringLiteral("10"),      QStringLiteral("9")};
    const QString file = makeStore();
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    // Every row gets a number of its own, 32767 down to 32752 for the 16 names, so the rule of one
    // row per project and number does not refuse the spellings that differ in case.
    std::int64_t number = 32767;
    for (const QString& name : names) {
        insertRow(file, sampleRecord(name, number));
        insertRow(database(), sampleRecord(name, number));
        --number;
    }
    // The list as the window's project box gets it, from each store.
    const auto listed = [](const QString& store) {
        engine::Database db = engine::Database::open(store);
        const engine::Recordset rs = db.OpenRecordset(projectlist::ensuredListQuery(db));
        QStringList names;
        for (int r = 0; r < rs.rowCount(); ++r) {
            // Lower case leaves the choice of spelling out of the comparison; what has to agree is
            // which projects are listed and in what order.
            names << rs.value(r, 0).toText().toLower();
        }
        return names;
    };
    const QStringList fileList = listed(file);
    // 16 names, less two for the further spellings of billing and one for emile, make 13.
    EXPECT_EQ(fileList.size(), 13) << "three spellings of billing and two of emile are one project each";
    EXPECT_EQ(listed(database()), fileList);
}

TEST_F(ServerStoreTest, ProjectsOfAnySpellingShareOneNumbering) {
    makeServerStore();
    insertRow(database(), sampleRecord(QStringLiteral("Billing"), 32767, QStringLiteral("CalcTotal")));
    insertRow(database(), sampleRecord(QStringLiteral("BILLING"), 32760, QStringLiteral("PrintInvoice")));
    // Asked for in a spelling neither row uses: the lower of 32767 and 32760 is found across both.
    EXPECT_EQ(lowestNumber(database(), Variant("billing")), Variant(32760));
    EXPECT_TRUE(lowestNumber(database(), Variant("Shipping")).isNull());
    engine::Database db = engine::Database::open(database());
    const engine::Recordset list = db.OpenRecordset(projectlist::ensuredListQuery(db));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.value(0, 0), Variant("BILLING")) << "the spelling of the project's lowest number";
    EXPECT_EQ(storedProjectSpelling(db, Variant("billing")), Variant("BILLING"));
}

} // namespace
} // namespace tw::test
