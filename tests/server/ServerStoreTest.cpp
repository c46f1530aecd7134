#include "platform/Engine.h"
#include "store/CustomErrorQueries.h"
#include "store/ProjectList.h"
#include "store/ServerRows.h"
#include "store/ServerSchema.h"
#include "support/ServerTest.h"
#include "support/StoreRows.h"

namespace tw::test {
namespace {

class ServerStoreTest : public ServerTest {};

serverrows::RowValues row(const QString& project, std::int64_t number, const QString& procedure) {
    return {{QStringLiteral("CustFunctionName"), Variant(procedure)},
            {QStringLiteral("CustErrNum"), Variant(number)},
            {QStringLiteral("Project"), Variant(project)},
            {QStringLiteral("CustErrStmt"), Variant("s")},
            {QStringLiteral("CustErrHandler"), Variant("h")},
            {QStringLiteral("CustErrMB1"), Variant("m")},
            {QStringLiteral("CustErrMB2"), Variant(0)},
            {QStringLiteral("CustErrMB3"), Variant(project)},
            {QStringLiteral("MB21"), Variant(0)},
            {QStringLiteral("MB22"), Variant(0)},
            {QStringLiteral("MB23"), Variant(0)},
            {QStringLiteral("MB24"), Variant(0)},
            {QStringLiteral("CustErrEDS"), Variant(1)},
            {QStringLiteral("CustErrEF"), Variant(1)}};
}

TEST_F(ServerStoreTest, ADatabaseThatHoldsTheTablesIsNeverMadeAgain) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    serverrows::saveRow(conn, row(QStringLiteral("Billing"), 32767, QStringLiteral("CalcTotal")), true);
    const QString message = failureOf([&] { createServerStore(conn); });
    EXPECT_TRUE(message.contains(QStringLiteral("holds the tables already"))) << message.toStdString();
    EXPECT_EQ(serverrows::lowestNumber(conn, Variant("Billing")), Variant(32767)) << "the rows stay";
}

TEST_F(ServerStoreTest, OneRowPerProjectAndNumberWhateverTheCaseOfTheProject) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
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
    conn.exec(insert, {Variant("Shipping"), Variant(32767)});
    conn.exec(insert, {Variant("Billing"), Variant(32766)});
}

struct RangeCase {
    const char* name;
    const char* field;
    std::int64_t value;
    bool fits;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.field << '=' << c.value;
}

class ServerRangeTest : public ServerStoreTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ServerRangeTest, NumbersKeepTheWidthsOfTheStoreFile) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    const QString field = QString::fromUtf8(GetParam().field);
    const QString message = failureOf([&] {
        conn.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"%1\") VALUES ($1)").arg(field),
                  {Variant(GetParam().value)});
    });
    if (GetParam().fits) {
        EXPECT_EQ(message.toStdString(), "<no failure>");
    } else {
        // Worded as the file words it.
        const bool number = field == QLatin1String("CustErrNum");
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
    std::int64_t number = 32767;
    for (const QString& name : names) {
        insertRow(file, sampleRecord(name, number));
        serverrows::saveRow(conn, row(name, number, QStringLiteral("Proc")), false);
        --number;
    }
    // The list as the window's project box gets it, from each store.
    const auto listed = [](const QString& store) {
        engine::Database db = engine::Database::open(store);
        const engine::Recordset rs = db.OpenRecordset(projectlist::ensuredListQuery(db));
        QStringList names;
        for (int r = 0; r < rs.rowCount(); ++r) {
            names << rs.value(r, 0).toText().toLower();
        }
        return names;
    };
    const QStringList fileList = listed(file);
    EXPECT_EQ(fileList.size(), 13) << "three spellings of billing and two of emile are one project each";
    EXPECT_EQ(listed(database()), fileList);
    QStringList helperList;
    for (const QString& name : serverrows::projectList(conn)) {
        helperList << name.toLower();
    }
    EXPECT_EQ(helperList, fileList);
}

TEST_F(ServerStoreTest, ProjectsOfAnySpellingShareOneNumbering) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    serverrows::saveRow(conn, row(QStringLiteral("Billing"), 32767, QStringLiteral("CalcTotal")), true);
    serverrows::saveRow(conn, row(QStringLiteral("BILLING"), 32760, QStringLiteral("PrintInvoice")), true);
    EXPECT_EQ(serverrows::lowestNumber(conn, Variant("billing")), Variant(32760));
    EXPECT_TRUE(serverrows::lowestNumber(conn, Variant("Shipping")).isNull());
    EXPECT_EQ(serverrows::projectList(conn), QStringList{QStringLiteral("Billing")});
    EXPECT_EQ(serverrows::storedSpelling(conn, Variant("BILLING")), Variant("Billing"));
}

TEST_F(ServerStoreTest, SavingThePairAgainChangesItsRowAndAnotherProceduresNumberIsReported) {
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    using Outcome = serverrows::SaveResult::Outcome;
    EXPECT_EQ(serverrows::saveRow(conn, row("Billing", 32767, "CalcTotal"), true).outcome, Outcome::Saved);
    serverrows::RowValues changed = row("Billing", 32767, "CalcTotal");
    changed[5].second = Variant("changed");
    EXPECT_EQ(serverrows::saveRow(conn, changed, false).outcome, Outcome::Saved);

    const serverrows::SaveResult taken = serverrows::saveRow(conn, row("billing", 32767, "PrintInvoice"), true);
    EXPECT_EQ(taken.outcome, Outcome::NumberTaken);
    EXPECT_EQ(taken.holder, QStringLiteral("CalcTotal"));
    EXPECT_EQ(taken.next, std::optional<std::int64_t>(32766));

    const engine::pg::PgResult rows =
        conn.exec(QStringLiteral("SELECT \"CustFunctionName\", \"CustErrMB1\" FROM \"Custom Error Numbers\""));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, 0), Variant("CalcTotal"));
    EXPECT_EQ(rows.value(0, 1), Variant("changed"));
}

} // namespace
} // namespace tw::test
