#include "platform/Engine.h"
#include "platform/Failure.h"
#include "support/TempDirTest.h"

namespace tw::engine {
namespace {

class EngineCursorTest : public test::TempDirTest {};

TEST_F(EngineCursorTest, ReadsTheRowsOneByOneWithTheirTypes) {
    Database db = Database::open(makeStore());
    db.Execute(
        QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2), (?3, NULL)"),
        {Variant(QStringLiteral("\u00c4rger")), Variant(32767), Variant(QStringLiteral("B"))});

    Cursor rows = db.openCursor(Query::readOnly(
        QStringLiteral("SELECT [Project], [CustErrNum] FROM [Custom Error Numbers] WHERE [Project] <> ?1 ORDER BY 1"),
        {Variant(QStringLiteral("none"))}));

    EXPECT_EQ(rows.columnCount(), 2);
    EXPECT_EQ(rows.columnName(1), QStringLiteral("CustErrNum"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.type(0), Cursor::Type::Text);
    EXPECT_EQ(rows.text(0), "B");
    EXPECT_EQ(rows.type(1), Cursor::Type::Null);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.text(0), "\xc3\x84rger");
    EXPECT_EQ(rows.type(1), Cursor::Type::Integer);
    EXPECT_EQ(rows.integer(1), 32767);
    EXPECT_FALSE(rows.next());
}

TEST_F(EngineCursorTest, AWrongQueryFailsWithTheEnginesMessage) {
    Database db = Database::open(makeStore());
    EXPECT_THROW(db.openCursor(Query::readOnly(QStringLiteral("SELECT [Nothing] FROM [Custom Error Numbers]"))),
                 tw::EngineError);
}

} // namespace
} // namespace tw::engine
