/*
 * Checks the lowest-number query for both its answer and its cost. Rows go in and answers come
 * back through the engine, while the plan and the step count come from a raw SQLite connection
 * running the same SQL text. The fixture makes the store before the test body runs, and its
 * helpers open their own connections on that file, so rows must be committed before they are
 * looked up. A parameterised suite then runs a table of stored rows through the same helpers.
 */
#include "store/CustomErrorQueries.h"
#include "platform/Engine.h"
#include "support/RawSqlite.h"
#include "support/TempDirTest.h"

#include <optional>
#include <ostream>
#include <vector>

namespace tw {
namespace {

using Numbers = std::vector<std::optional<int>>;

class LowestNumberTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_store = makeStore();
    }

    // Adds one row per number in a single transaction; an empty optional is stored as NULL. The
    // commit must come before the connection goes out of scope, since the look-ups open the file
    // afresh.
    void insert(const QString& project, const Numbers& numbers) {
        engine::Database db = engine::Database::open(m_store);
        engine::Transaction transaction(db);
        for (const std::optional<int>& n : numbers) {
            db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2)"),
                       {Variant(project), n ? Variant(*n) : Variant::null()});
        }
        transaction.commit();
    }

    Variant lowest(const QString& project) {
        engine::Database db = engine::Database::open(m_store);
        const engine::Recordset rs = db.OpenRecordset(queries::lowestNumber(Variant(project)));
        // A result without rows and a row holding NULL both come back as null, so a caller cannot
        // tell the two apart.
        return rs.RecordCount() == 0 ? Variant::null() : rs.Field(QStringLiteral("MinofCustErrNum"));
    }

    /// Virtual-machine steps the program's look-up takes for one project: a measure of the index
    /// entries it reads, free of timing.
    int stepsFor(const QString& project) const {
        const test::RawDb db = test::openRaw(m_store, SQLITE_OPEN_READONLY);
        // Only the SQL text is used here, so the null argument does not matter; the name is bound
        // by hand to parameter 1.
        const test::RawStatement s = test::prepareRaw(db.get(), queries::lowestNumber(Variant()).sql);
        const QByteArray name = project.toUtf8();
        sqlite3_bind_text(s.get(), 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        // The statement has to run to its end for the counter to cover the whole look-up.
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
        }
        return sqlite3_stmt_status(s.get(), SQLITE_STMTSTATUS_VM_STEP, 0);
    }

    QString m_store;
};

TEST_F(LowestNumberTest, PlanSearchesTheProjectIndexWithoutATemporaryTree) {
    const test::RawDb db = test::openRaw(m_store, SQLITE_OPEN_READONLY);
    const test::RawStatement plan =
        test::prepareRaw(db.get(), QStringLiteral("EXPLAIN QUERY PLAN ") + queries::lowestNumber(Variant()).sql);
    QStringList details;
    while (sqlite3_step(plan.get()) == SQLITE_ROW) {
        details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3)));
    }
    // Stops the test when the plan has no line, because details[0] is read next.
    ASSERT_EQ(details.size(), 1) << details.join(u'|').toStdString();
    EXPECT_EQ(details[0],
              QStringLiteral("SEARCH Custom Error Numbers USING COVERING INDEX Project and number (Project=?)"));
    EXPECT_FALSE(details.join(u'|').contains(QStringLiteral("TEMP B-TREE")));
}

TEST_F(LowestNumberTest, ReadsOneIndexEntryWhateverTheProjectsSize) {
    Numbers many;
    // Fills 400 numbers, from 32767 down to 32368, which is the 32767 - 399 expected below.
    for (int n = 32767; n > 32767 - 400; --n) {
        many.push_back(n);
    }
    insert(QStringLiteral("Big"), many);
    insert(QStringLiteral("Small"), {32767});

    // Reading every entry would cost more steps for 400 numbers than for one, so equal counts show
    // that the size has no effect.
    EXPECT_EQ(stepsFor(QStringLiteral("Big")), stepsFor(QStringLiteral("Small")));
    EXPECT_EQ(lowest(QStringLiteral("Big")).toInteger(), 32767 - 399);
}

struct LowestCase {
    const char* name;
    std::vector<std::pair<const char*, Numbers>> rows;
    const char* asked;
    std::optional<int> expected; // none: null, the project has no number
};

void PrintTo(const LowestCase& c, std::ostream* out) {
    *out << c.name;
}

class LowestNumberCases : public LowestNumberTest, public ::testing::WithParamInterface<LowestCase> {};

TEST_P(LowestNumberCases, GivesTheProjectsLowestNumberOrNull) {
    for (const auto& [project, numbers] : GetParam().rows) {
        insert(QString::fromUtf8(project), numbers);
    }
    const Variant got = lowest(QString::fromUtf8(GetParam().asked));
    if (GetParam().expected) {
        EXPECT_EQ(got.toInteger(), *GetParam().expected);
    } else {
        EXPECT_TRUE(got.isNull()) << got.toText().toStdString();
    }
}

// In CaseIgnored, rows under "Billing" and "BILLING" count as one project, so asking for "billing"
// gives 32765, the lower of the two. EmptyName shows that an empty name is a project of its own:
// it gives 32000 and not Billing's 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LowestNumberCases,
    ::testing::Values(LowestCase{"EmptyStore", {}, "Billing", std::nullopt},
                      LowestCase{"OtherProjectsOnly", {{"Payroll", {32767, 100}}}, "Billing", std::nullopt},
                      LowestCase{"GapsKept", {{"Billing", {32767, 32766, 32760}}}, "Billing", 32760},
                      LowestCase{"CaseIgnored", {{"Billing", {32767}}, {"BILLING", {32765}}}, "billing", 32765},
                      LowestCase{"NullNumbersSkipped", {{"Billing", {std::nullopt, 32700}}}, "Billing", 32700},
                      LowestCase{"OnlyNullNumbers", {{"Billing", {std::nullopt}}}, "Billing", std::nullopt},
                      LowestCase{"Negative", {{"Billing", {5, -32768, 0}}}, "Billing", -32768},
                      LowestCase{"EmptyName", {{"", {32000}}, {"Billing", {1}}}, "", 32000},
                      LowestCase{"QuoteInName", {{"O'Brien \"x\"", {4}}, {"O", {1}}}, "O'Brien \"x\"", 4}),
    [](const ::testing::TestParamInfo<LowestCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw
