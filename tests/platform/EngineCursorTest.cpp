/*
 * Tests forward reading of query results through Cursor, on a store of each kind in kBothStores.
 * The cases cover column types and nulls, the error text for an unknown field, and a long read
 * during which the same Database runs other statements. A cursor starts before its first row, so
 * next must return true before values are read.
 */
#include "platform/Engine.h"
#include "platform/Failure.h"
#include "support/StoreCaseTest.h"

namespace tw::engine {
namespace {

using test::StoreKind;

class EngineCursorTest : public test::StoreCaseTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override {
        StoreCaseTest::SetUp();
        useStore(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, EngineCursorTest, test::kBothStores, test::storeKindName);

TEST_P(EngineCursorTest, ReadsTheRowsOneByOneWithTheirTypes) {
    Database db = Database::open(store());
    // Three values fill two rows: ?1 and ?2 give the first, ?3 the second, whose number is a
    // literal NULL.
    db.Execute(
        QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2), (?3, NULL)"),
        {Variant(QStringLiteral("\u00c4rger")), Variant(32767), Variant(QStringLiteral("B"))});

    Cursor rows = db.openCursor(Query::readOnly(
        QStringLiteral("SELECT [Project], [CustErrNum] FROM [Custom Error Numbers] WHERE [Project] <> ?1 ORDER BY 1"),
        {Variant(QStringLiteral("none"))}));

    EXPECT_EQ(rows.columnCount(), 2);
    EXPECT_EQ(rows.columnName(1), QStringLiteral("CustErrNum"));
    // Row B comes first although it was inserted second, since the expected order places the
    // umlaut after the plain letter.
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.type(0), Cursor::Type::Text);
    EXPECT_EQ(rows.text(0), "B");
    EXPECT_EQ(rows.type(1), Cursor::Type::Null);
    ASSERT_TRUE(rows.next());
    // text gives UTF-8 bytes: U+00C4 becomes C3 84.
    EXPECT_EQ(rows.text(0), "\xc3\x84rger");
    EXPECT_EQ(rows.type(1), Cursor::Type::Integer);
    EXPECT_EQ(rows.integer(1), 32767);
    EXPECT_FALSE(rows.next());
}

TEST_P(EngineCursorTest, AWrongQueryFailsWithTheEnginesMessage) {
    Database db = Database::open(store());
    EXPECT_EQ(test::failureOf([&] {
                  db.openCursor(Query::readOnly(QStringLiteral("SELECT [Nothing] FROM [Custom Error Numbers]")));
              }),
              QStringLiteral("Item not found in this collection: there is no field named 'Nothing'."));
}

// A result of thousands of rows, read while the same database answers other statements, as the
// register's export writes each row it reads.
TEST_P(EngineCursorTest, AManyRowedResultIsReadWhileTheDatabaseRunsOtherStatements) {
    constexpr int kRows = 2500;
    Database db = Database::open(store());
    {
        // One transaction holds the 2500 inserts, so they are committed together rather than one
        // by one.
        Transaction t(db);
        for (int n = 0; n < kRows; ++n) {
            db.Execute(QStringLiteral("INSERT INTO [VB Error Codes] ([VBErrorCode], [VBErrorText]) VALUES (?1, ?2)"),
                       {Variant(n), Variant(QStringLiteral("Text %1").arg(n))});
        }
        t.commit();
    }

    Cursor rows = db.openCursor(
        Query::readOnly(QStringLiteral("SELECT [VBErrorCode], [VBErrorText] FROM [VB Error Codes] ORDER BY 1")));
    int read = 0;
    while (rows.next()) {
        ASSERT_EQ(rows.integer(0), read);
        ASSERT_EQ(rows.text(1), QStringLiteral("Text %1").arg(read).toStdString());
        // True at rows 999 and 1999, so the cursor is interrupted twice and must then go on with
        // rows 1000 and 2000.
        if (read % 1000 == 999) {
            const Recordset count =
                db.OpenRecordset(Query::readOnly(QStringLiteral("SELECT COUNT(*) AS [n] FROM [Custom Error Numbers]")));
            // Still zero the second time because the delete below empties the table after each
            // insert.
            ASSERT_EQ(count.Field(QStringLiteral("n")), Variant(0));
            db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2)"),
                       {Variant(QStringLiteral("Seen")), Variant(read)});
            db.Execute(QStringLiteral("DELETE FROM [Custom Error Numbers]"));
        }
        ++read;
    }
    EXPECT_EQ(read, kRows);
    // Asking again past the end must keep giving false.
    EXPECT_FALSE(rows.next());
}

} // namespace
} // namespace tw::engine
