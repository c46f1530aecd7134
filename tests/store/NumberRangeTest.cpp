/*
 * Checks the ends of the whole-number ranges that the engine accepts when a record is added. Each
 * case adds one record with a single numeric field set, catches the failure of Update if there is
 * one, and reads the table again. A value in range must be stored unchanged; one outside must give
 * the exact message and leave no row.
 */
#include "platform/Engine.h"
#include "support/CaseNames.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tw {
namespace {

const QString kTable = QStringLiteral("Custom Error Numbers");

struct RangeCase {
    const char* field;
    // Wider than the fields under test, so that it can hold values one past the 32-bit ends.
    std::int64_t value;
    const char* refusal; // the range the message names, or nullptr when the value is stored
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.field << '=' << c.value;
}

class NumberRangeTest : public test::TempDirTest, public ::testing::WithParamInterface<RangeCase> {};

// The store takes every value of a field's width, its two ends included, and nothing beyond them.
TEST_P(NumberRangeTest, TheStoreHoldsExactlyTheFieldsWidth) {
    const RangeCase& c = GetParam();
    const QString store = makeStore();
    engine::Database db = engine::Database::open(store);
    engine::Recordset rs = db.OpenRecordset(kTable);
    rs.AddNew();
    rs.SetField(QStringLiteral("Project"), Variant(QStringLiteral("Demo")));
    rs.SetField(QString::fromLatin1(c.field), Variant(c.value));
    const QString failure = test::failureOf([&] { rs.Update(); });
    // A refused Update can leave the new record pending, so it is dropped before the recordset is
    // closed.
    if (rs.isAdding()) {
        rs.CancelUpdate();
    }
    rs.Close();

    // A second recordset reads what the table holds, not what was left in the one used for
    // editing.
    const engine::Recordset stored = db.OpenRecordset(kTable);
    if (c.refusal == nullptr) {
        EXPECT_EQ(failure, QStringLiteral("<no failure>"));
        ASSERT_EQ(stored.RecordCount(), 1);
        EXPECT_EQ(stored.Field(QString::fromLatin1(c.field)).toInteger(), c.value);
    } else {
        // For 32768 in CustErrNum the text reads: The value 32768 for field 'CustErrNum' is out of
        // range: it must be a whole number from -32768 to 32767.
        EXPECT_EQ(failure, QStringLiteral("The value %1 for field '%2' is out of range: it must be a whole number %3.")
                               .arg(c.value)
                               .arg(QLatin1String(c.field), QLatin1String(c.refusal)));
        EXPECT_EQ(stored.RecordCount(), 0);
    }
}

constexpr const char* kSixteen = "from -32768 to 32767";
constexpr const char* kThirtyTwo = "from -2147483648 to 2147483647";

// Each end is tested in pairs, the last value that fits and the first that does not, such as 32767
// and 32768.
INSTANTIATE_TEST_SUITE_P(
    Ends, NumberRangeTest,
    ::testing::Values(RangeCase{"CustErrNum", -32769, kSixteen}, RangeCase{"CustErrNum", -32768, nullptr},
                      RangeCase{"CustErrNum", 32767, nullptr}, RangeCase{"CustErrNum", 32768, kSixteen},
                      RangeCase{"MB22", -2147483649LL, kThirtyTwo}, RangeCase{"MB22", -2147483648LL, nullptr},
                      RangeCase{"MB22", 2147483647LL, nullptr}, RangeCase{"MB22", 2147483648LL, kThirtyTwo}),
    [](const auto& info) {
        // Test names may not contain a minus sign, so the number goes through caseName first.
        return std::string(info.param.field) + '_' + test::caseName(std::to_string(info.param.value));
    });

} // namespace
} // namespace tw
