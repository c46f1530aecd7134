/*
 * Checks that editing the number column of the record list cannot leave two rows of a project with
 * the same number. Four edits, on the new-row line or an existing row, run on both kinds of store.
 * The edit goes straight to the grid's model, and its result is compared with the message shown
 * and the rows stored.
 */
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

#include <ostream>

namespace tw::test {
namespace {

// Payroll holds 32767 and 32766; the record list shows 32766, 32767 and the new-row line.
constexpr int kNewRowLine = 2;

struct GridNumberCase {
    const char* name;
    int row;
    const char* typed;
    bool refused;
    friend void PrintTo(const GridNumberCase& c, std::ostream* os) { *os << c.name; }
};

const GridNumberCase kGridNumberCases[] = {
    {"NewRowWithATakenNumber", kNewRowLine, "32767", true},
    {"CellGivenAnotherRowsNumber", 0, "32767", true},
    {"NewRowWithAFreeNumber", kNewRowLine, "100", false},
    {"CellKeepingItsOwnNumber", 0, "32766", false},
};

class GridNumberOnceTest : public MainWindowTest,
                           public ::testing::WithParamInterface<std::tuple<GridNumberCase, StoreKind>> {};

TEST_P(GridNumberOnceTest, AGridEditNeverGivesANumberToASecondRow) {
    const auto& [c, kind] = GetParam();
    const StoreOfKind store(kind, dir());
    insertRows(store.address(), QStringLiteral("Payroll"), {32767, 32766});
    open();
    enterProject(QStringLiteral("Payroll"));
    QAbstractItemModel& rows = *grid(1)->model();
    // Two records and the new-row line; the row indexes in the cases depend on this.
    ASSERT_EQ(rows.rowCount(), 3);

    // The model reports through its return value whether the edit was stored, so no cell editor is
    // needed.
    const bool written = rows.setData(rows.index(c.row, 0), QString::fromLatin1(c.typed));

    EXPECT_EQ(written, !c.refused);
    ASSERT_EQ(m_boxes.shown.size(), c.refused ? 1U : 0U);
    if (c.refused) {
        EXPECT_TRUE(m_boxes.shown[0].text.contains(QStringLiteral("32767"))) << m_boxes.shown[0].text.toStdString();
        // A refusal must leave both records as they were, with nothing added or renumbered.
        EXPECT_EQ(countAllRows(store.address()), 2);
        EXPECT_EQ(countRows(store.address(), QStringLiteral("Payroll"), 32767), 1);
        EXPECT_EQ(countRows(store.address(), QStringLiteral("Payroll"), 32766), 1);
        EXPECT_EQ(rows.rowCount(), 3);
    } else {
        const std::int64_t number = QString::fromLatin1(c.typed).toLongLong();
        // For the row that is given its own 32766 again, a count of 1 shows that a row is not
        // taken for its own duplicate.
        EXPECT_EQ(countRows(store.address(), QStringLiteral("Payroll"), number), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GridNumberOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kGridNumberCases), kBothStores), [](const auto& info) {
                             // The store suffix keeps the names unique, since each edit appears
                             // once per store.
                             return std::string(std::get<0>(info.param).name) + onStore(std::get<1>(info.param));
                         });

} // namespace
} // namespace tw::test
