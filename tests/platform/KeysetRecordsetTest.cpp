/*
 * Tests a recordset that holds row keys and reads the rows themselves a page at a time, together
 * with the row store behind it. Most tests fill a table in shuffled order, open one project's
 * rows, then write through a second connection, a clone or the recordset and compare what each
 * position shows. A held key keeps its place after its row is gone, while a row deleted before its
 * key was read drops out and later rows move up. The RecordRows tests at the end use lambdas in
 * place of a database, so they can count reads and cached rows.
 */
#include "platform/Engine.h"
#include "platform/RecordRows.h"
#include "store/CustomErrorQueries.h"
#include "support/StoreCaseTest.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace tw::engine {
namespace {

using test::failureOf;
using test::kBothStores;
using test::StoreKind;

// Most sizes here follow the page size, but the fixed numbers do not: 101 must lie past the first
// page and 151 within three pages, which holds for pages of 51 to 100 rows.
constexpr int kPage = RecordRows::kPageRows;
const QString kNumber = QStringLiteral("CustErrNum");
const QString kFunction = QStringLiteral("CustFunctionName");

/// A project whose rows hold the numbers 1..rows, stored in a shuffled order as over years of
/// use, with another project's rows between them; the row of number lastStored is stored last.
class KeysetCases : public test::StoreCaseTest {
protected:
    // The fixed seed repeats the same shuffle on each run. A lastStored other than 0 must be one
    // of 1..rows, as the swap uses what find returns, and no multiple of three, or the other
    // project's row would be stored after it.
    void fill(int rows, int lastStored = 0) {
        std::vector<int> numbers(static_cast<std::size_t>(rows));
        std::iota(numbers.begin(), numbers.end(), 1);
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(11));
        if (lastStored > 0) {
            std::iter_swap(std::find(numbers.begin(), numbers.end(), lastStored), numbers.end() - 1);
        }
        Database db = Database::open(store());
        Transaction t(db);
        for (const int n : numbers) {
            insert(db, QStringLiteral("Big"), n);
            // Multiples of three exist in both projects, so a query or write that forgot the
            // project would meet a second row: 7 rows for Big bring 2 for Other.
            if (n % 3 == 0) {
                insert(db, QStringLiteral("Other"), n);
            }
        }
        t.commit();
    }

    void insert(Database& db, const QString& project, int number) {
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], [CustFunctionName]) "
                                  "VALUES (?1, ?2, ?3)"),
                   {Variant(project), Variant(number), Variant(functionOf(number))});
    }

    static QString functionOf(int number) { return QStringLiteral("Fn%1").arg(number); }

    Recordset openBig(Database& db) { return db.OpenRecordset(queries::projectRows(Variant(QStringLiteral("Big")))); }

    // Rows count from 0 and numbers from 1, so after an untouched fill row 99 holds number 100.
    static std::int64_t numberAt(const Recordset& rs, int row) {
        return rs.value(row, rs.fieldIndex(kNumber)).toInteger();
    }
};

class KeysetRecordsetTest : public KeysetCases, public ::testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override {
        KeysetCases::SetUp();
        useStore(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, KeysetRecordsetTest, kBothStores, test::storeKindName);

// ---------------------------------------------------------------------------------------------
// Paging across the end, at sizes around the page.

class KeysetPagingTest : public KeysetCases, public ::testing::WithParamInterface<std::tuple<int, StoreKind>> {
protected:
    void SetUp() override {
        KeysetCases::SetUp();
        useStore(std::get<1>(GetParam()));
    }
};

TEST_P(KeysetPagingTest, WalksEveryRowInOrderAndStopsAtTheEnd) {
    const int rows = std::get<0>(GetParam());
    fill(rows);
    Database db = Database::open(store());
    Recordset rs = openBig(db);

    ASSERT_EQ(rs.RecordCount(), rows);
    EXPECT_EQ(rs.AtBOF(), rows == 0);
    std::vector<std::int64_t> walked;
    while (!rs.AtEOF()) {
        walked.push_back(rs.Field(kNumber).toInteger());
        EXPECT_EQ(rs.Field(kFunction).toText(), functionOf(static_cast<int>(walked.back())));
        rs.MoveNext();
    }
    // The rows were stored shuffled, so equality with 1..rows shows the order and also that no row
    // is lost or repeated where two pages meet.
    std::vector<std::int64_t> expected(static_cast<std::size_t>(rows));
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(walked, expected);
    // The walk ended past the last row, where a further step and a field read both fail. With 0
    // rows that state holds from the start.
    EXPECT_EQ(failureOf([&] { rs.MoveNext(); }), QStringLiteral("No current record."));
    EXPECT_EQ(failureOf([&] { rs.Field(kNumber); }), QStringLiteral("No current record."));

    // Straight to the last row and past it, as the grid asks.
    if (rows > 0) {
        EXPECT_EQ(numberAt(rs, rows - 1), rows);
    }
    // The last valid index is rows - 1, so this is the first one out of range, and the message
    // names it as it was passed.
    EXPECT_EQ(failureOf([&] { rs.value(rows, 0); }), QStringLiteral("There is no cell at row %1, column 0.").arg(rows));
}

// The sizes around one page catch a boundary that is off by one; 3 * kPage + 8 gives three full
// pages and a short last one.
INSTANTIATE_TEST_SUITE_P(Sizes, KeysetPagingTest,
                         ::testing::Combine(::testing::Values(0, 1, kPage - 1, kPage, kPage + 1, 3 * kPage + 8),
                                            kBothStores),
                         [](const auto& info) {
                             return test::crossedName(info, "Rows" + std::to_string(std::get<0>(info.param)));
                         });

// ---------------------------------------------------------------------------------------------
// Another program's writes between pages.

TEST_P(KeysetRecordsetTest, ARowDeletedAndOneChangedElsewhereBetweenPagesShowAsDeletedAndAsTheirNewValues) {
    fill(3 * kPage);
    Database db = Database::open(store());
    Recordset rs = openBig(db);
    ASSERT_EQ(numberAt(rs, 0), 1);                     // the first page is read
    ASSERT_EQ(numberAt(rs, 3 * kPage - 1), 3 * kPage); // and the last, as Ctrl+End does: every key is held
    {
        // Number 101 sits in row 100 and number 102 in row 101. Their keys are held, but this test
        // has not asked for either row before these writes.
        Database other = Database::open(store());
        other.Execute(
            QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [Project] = 'Big' AND [CustErrNum] = 101"));
        other.Execute(QStringLiteral("UPDATE [Custom Error Numbers] SET [CustFunctionName] = 'Changed' "
                                     "WHERE [Project] = 'Big' AND [CustErrNum] = 102"));
    }

    EXPECT_EQ(rs.RecordCount(), 3 * kPage) << "the keys stay as they were read";
    EXPECT_TRUE(rs.rowDeleted(100));
    EXPECT_TRUE(rs.value(100, rs.fieldIndex(kNumber)).isNull());
    EXPECT_FALSE(rs.rowDeleted(101));
    EXPECT_EQ(rs.value(101, rs.fieldIndex(kFunction)).toText(), QStringLiteral("Changed"));
    // Its neighbours keep their own values: nothing shifts into the deleted row's place.
    EXPECT_EQ(numberAt(rs, 99), 100);
    EXPECT_EQ(numberAt(rs, 102), 103);

    // A deleted row can still be made current. Reading, editing and deleting fail there, yet
    // MoveNext steps on to row 101, which holds number 102.
    rs.setAbsolutePosition(100);
    const QString gone = QStringLiteral("The row was deleted by another program meanwhile.");
    EXPECT_EQ(failureOf([&] { rs.Field(kNumber); }), gone);
    EXPECT_EQ(failureOf([&] { rs.Edit(); }), gone);
    EXPECT_EQ(failureOf([&] { rs.Delete(); }), gone);
    rs.MoveNext();
    EXPECT_EQ(rs.Field(kNumber), Variant(102));
}

TEST_P(KeysetRecordsetTest, ARowDeletedElsewhereBeforeItsKeyWasReadLeavesTheListAndItsLastPlaceReadsAsDeleted) {
    fill(3 * kPage);
    Database db = Database::open(store());
    Recordset rs = openBig(db); // counts the rows, reads the first page of keys and rows
    {
        Database other = Database::open(store());
        other.Execute(
            QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [Project] = 'Big' AND [CustErrNum] = 101"));
    }

    ASSERT_EQ(rs.RecordCount(), 3 * kPage) << "the count stays as it was read";
    // The first page was read before the deletion and is unaffected. The keys read after it lack
    // 101, so row 100 holds 102 and the highest number lands in row 3 * kPage - 2. The unchanged
    // count leaves one last place without a key, which reads as deleted.
    EXPECT_EQ(numberAt(rs, kPage - 1), kPage);
    EXPECT_EQ(numberAt(rs, 99), 100);
    EXPECT_EQ(numberAt(rs, 100), 102);
    EXPECT_EQ(numberAt(rs, 3 * kPage - 2), 3 * kPage);
    EXPECT_TRUE(rs.rowDeleted(3 * kPage - 1));
}

TEST_P(KeysetRecordsetTest, AKeyThatAnotherProgramsInsertTookOverNeverShowsThatRow) {
    // The row stored last holds the highest rowid, which SQLite hands out again once it is gone.
    fill(3 * kPage, 151);
    Database db = Database::open(store());
    Recordset rs = openBig(db);
    ASSERT_EQ(numberAt(rs, kPage), kPage + 1); // a row past the first page: every key is held
    {
        Database other = Database::open(store());
        const auto rowidOf = [&](const QString& where) {
            Recordset found = other.OpenRecordset(
                Query::readOnly(QStringLiteral("SELECT rowid AS [id] FROM [Custom Error Numbers] ") + where));
            return found.Field(QStringLiteral("id"));
        };
        const Variant freed = rowidOf(QStringLiteral("WHERE [Project] = 'Big' AND [CustErrNum] = 151"));
        other.Execute(
            QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [Project] = 'Big' AND [CustErrNum] = 151"));
        if (onServer()) {
            // A server hands out no key twice, but another program may give a row its key itself.
            other.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] (rowid, [Project], [CustErrNum]) "
                                         "VALUES (?1, 'Other', 999)"),
                          {freed});
        } else {
            insert(other, QStringLiteral("Other"), 999);
        }
        // With a different rowid the checks below would only show a plain deletion and prove
        // nothing about a key in use again.
        ASSERT_EQ(rowidOf(QStringLiteral("WHERE [CustErrNum] = 999")), freed)
            << "the new row should take the freed rowid";
    }

    // Row 150 still holds the key that now belongs to number 999 of the other project. Fetching by
    // key alone would show that row, so the recordset's own condition has to apply as well.
    EXPECT_TRUE(rs.rowDeleted(150));
    EXPECT_TRUE(rs.value(150, rs.fieldIndex(kNumber)).isNull());
}

// ---------------------------------------------------------------------------------------------
// Clones, searches and edits across pages.

TEST_P(KeysetRecordsetTest, CloneAndFindFirstReachRowsOnLaterPagesWithoutMovingTheOriginal) {
    fill(3 * kPage);
    Database db = Database::open(store());
    Recordset rs = openBig(db);
    Recordset clone = rs.Clone();

    // The search ignores case, so fn17 finds Fn17.
    clone.FindFirst(kFunction, QStringLiteral("fn17"));
    ASSERT_FALSE(clone.NoMatch());
    EXPECT_EQ(clone.Field(kNumber), Variant(17));
    clone.FindFirst(kFunction, QStringLiteral("Fn150"));
    ASSERT_FALSE(clone.NoMatch());
    EXPECT_EQ(clone.AbsolutePosition(), 149);
    EXPECT_EQ(rs.AbsolutePosition(), 0);

    clone.FindFirst(kFunction, QStringLiteral("Fn1000"));
    EXPECT_TRUE(clone.NoMatch());
    EXPECT_EQ(clone.AbsolutePosition(), 149) << "a failed search does not move";

    // A change through the clone is what the original reads; a deletion closes up under both.
    clone.Edit();
    clone.SetField(kFunction, "ViaClone");
    clone.Update();
    EXPECT_EQ(rs.value(149, rs.fieldIndex(kFunction)).toText(), QStringLiteral("ViaClone"));
    // The original is put on number 151, one row after the clone's 150. When 150 goes, the
    // original's position drops from 150 to 149 so that it stays on the same row.
    rs.setAbsolutePosition(150);
    clone.Delete();
    EXPECT_EQ(rs.RecordCount(), 3 * kPage - 1);
    EXPECT_EQ(rs.AbsolutePosition(), 149);
    EXPECT_EQ(rs.Field(kNumber), Variant(151));
    EXPECT_EQ(numberAt(rs, 149), 151);
}

TEST_P(KeysetRecordsetTest, EditingARowOnALaterPageStoresItAndShowsIt) {
    fill(3 * kPage);
    Database db = Database::open(store());
    Recordset rs = openBig(db);

    rs.setAbsolutePosition(2 * kPage + 5);
    rs.Edit();
    rs.SetField(kFunction, "Edited");
    rs.Update();

    EXPECT_EQ(rs.Field(kFunction).toText(), QStringLiteral("Edited"));
    EXPECT_EQ(rs.Field(kNumber), Variant(2 * kPage + 6));
    EXPECT_EQ(numberAt(rs, 2 * kPage + 4), 2 * kPage + 5);
    // A second connection shows what was stored, not what the recordset keeps in memory. The
    // condition names no project, so a row of the other project changed by mistake would raise the
    // count.
    Database other = Database::open(store());
    Recordset seen = other.OpenRecordset(Query::tableRows(QStringLiteral("Custom Error Numbers"),
                                                          QStringLiteral("WHERE [CustFunctionName] = 'Edited'"), {}));
    ASSERT_EQ(seen.RecordCount(), 1);
    EXPECT_EQ(seen.Field(kNumber), Variant(2 * kPage + 6));
    EXPECT_EQ(seen.Field(QStringLiteral("Project")).toText(), QStringLiteral("Big"));
}

TEST_P(KeysetRecordsetTest, ARowAddedThroughTheRecordsetJoinsItsEnd) {
    // The last of these rows lies alone on the second page, past the keys read at opening. The
    // added row must come after it, in row kPage + 1, not directly behind the keys held so far.
    fill(kPage + 1);
    Database db = Database::open(store());
    Recordset rs = openBig(db);
    rs.AddNew();
    rs.SetField(QStringLiteral("Project"), "Big");
    rs.SetField(kNumber, 500);
    rs.Update();
    ASSERT_EQ(rs.RecordCount(), kPage + 2);
    EXPECT_EQ(numberAt(rs, kPage + 1), 500);
    EXPECT_EQ(numberAt(rs, kPage), kPage + 1);
}

// ---------------------------------------------------------------------------------------------
// The rows in memory stay bounded whatever the number of keys.

TEST(RecordRowsTest, KeysReadLaterKeepTheHeldOnesInPlaceAndFillTheCount) {
    // later is what the second read of keys returns. expected lists the number shown in each
    // place, 0 for a deleted one; key 2 of the first case is corrected further down.
    struct Case {
        std::vector<std::int64_t> later;
        std::vector<std::int64_t> expected;
    };
    // Held: 1, 2, 3 of 6. Key 2 deleted and 7 added meanwhile; then most rows deleted meanwhile.
    for (const Case& c : {Case{{1, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}}, Case{{1, 2}, {1, 2, 0, 0, 0, 0}}}) {
        int reads = 0;
        // Three keys are held for a count of 6, and a page is 2 rows. The first lambda fetches
        // rows by key and leaves out those that are gone; the second reads the keys again once a
        // place past the held ones is needed.
        RecordRows rows(
            {QStringLiteral("n")}, {1, 2, 3},
            [&](const std::vector<std::int64_t>& wanted) {
                std::vector<Row> found;
                for (const std::int64_t k : wanted) {
                    if (std::find(c.later.begin(), c.later.end(), k) != c.later.end()) {
                        found.push_back(Row{k, {Variant(k)}, false});
                    }
                }
                return found;
            },
            6,
            [&] {
                ++reads;
                return c.later;
            },
            2);
        ASSERT_EQ(rows.size(), 6);
        EXPECT_EQ(rows.row(0)->values.front(), Variant(1));
        EXPECT_EQ(reads, 0) << "the first page needs no more keys";
        std::vector<std::int64_t> shown;
        for (int i = 0; i < rows.size(); ++i) {
            const auto r = rows.row(i);
            shown.push_back(r->deleted ? 0 : r->values.front().toInteger());
        }
        // One read of the keys has to do for all later places, even when it cannot fill them, as
        // with {1, 2}.
        EXPECT_EQ(reads, 1);
        std::vector<std::int64_t> expected = c.expected;
        // Six later keys mark the first case. Keys 1, 2 and 3 keep their places, 4, 5 and 6 fill
        // the count and 7 is left out; key 2 has no row any more and shows as 0.
        if (c.later.size() == 6) {
            expected[1] = 0; // held, and gone from the store
        }
        EXPECT_EQ(shown, expected);
    }
}

TEST(RecordRowsTest, ReadsOnlyThePagesAskedForAndKeepsABoundedNumber) {
    constexpr int kKeys = 10000;
    std::vector<std::int64_t> keys(kKeys);
    std::iota(keys.begin(), keys.end(), 1);
    std::vector<std::size_t> requests;
    RecordRows rows({QStringLiteral("n")}, keys, [&](const std::vector<std::int64_t>& wanted) {
        requests.push_back(wanted.size());
        std::vector<Row> found;
        for (const std::int64_t k : wanted) {
            if (k % 1000 != 0) { // every thousandth row has gone
                found.push_back(Row{k, {Variant(k * 10)}, false});
            }
        }
        return found;
    });

    // Row 10 * kPage + 5 carries key 10 * kPage + 6 and ten times that as its value. Asking for it
    // reads the whole page, so the page's last row then comes from memory.
    EXPECT_EQ(rows.row(10 * kPage + 5)->values.front(), Variant(std::int64_t{10 * kPage + 6} * 10));
    EXPECT_EQ(rows.rowsRead(), kPage);
    EXPECT_EQ(rows.row(11 * kPage - 1)->values.front(), Variant(std::int64_t{11 * kPage} * 10));
    EXPECT_EQ(requests.size(), 1U) << "one page read once";
    // Row 999 holds key 1000, the first one the lambda leaves out.
    EXPECT_TRUE(rows.row(999)->deleted);

    // The bound is checked after each row, not just at the end of the walk, and a deleted row must
    // still report its key.
    for (int i = 0; i < kKeys; ++i) {
        const auto r = rows.row(i);
        ASSERT_EQ(r->rowid, keys[static_cast<std::size_t>(i)]);
        ASSERT_LE(rows.cachedCount(), static_cast<std::size_t>(RecordRows::kCachedRows));
    }
    EXPECT_EQ(rows.cached(0), nullptr) << "the oldest pages made room";
    EXPECT_NE(rows.cached(kKeys - 1), nullptr);
}

} // namespace
} // namespace tw::engine
