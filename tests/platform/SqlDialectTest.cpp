/*
 * Checks how a statement in the file store's dialect becomes one for the server: bracketed names
 * get double quotes, ?N becomes $N, and texts and comments pass unchanged. What cannot be carried
 * over is refused with a message, and so is a second statement. The table covers both results
 * through one test; the second statement has a test of its own because its message differs.
 */
#include "platform/pg/SqlDialect.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

namespace tw::engine::pg {
namespace {

struct DialectCase {
    const char* name;
    const char* file;
    const char* server; // nullptr: refused
    // This is the highest number and not a count: ?2 used twice gives 2, and ?9, ?10, ?11 give 11.
    int values = 0;     // the highest ?N
};

void PrintTo(const DialectCase& c, std::ostream* os) {
    *os << c.file;
}

class SqlDialectTest : public ::testing::TestWithParam<DialectCase> {};

TEST_P(SqlDialectTest, CarriesTheStatementOverOrRefusesIt) {
    const QString file = QString::fromUtf8(GetParam().file);
    if (GetParam().server == nullptr) {
        // Only the start of the message is compared, so the rest may differ from case to case.
        EXPECT_TRUE(test::failureOf([&] {
                        serverSql(file);
                    }).startsWith(QStringLiteral("The statement cannot be run on a server store")));
    } else {
        const ServerStatement carried = toServer(file);
        EXPECT_EQ(carried.sql.toStdString(), GetParam().server);
        EXPECT_EQ(carried.values, GetParam().values);
    }
}

// PostgreSQL compares quoted names with their case, so known names get their stored spelling:
// project becomes "Project", quoted or not. Other names keep theirs, and a known name inside a
// longer word, as in project_x, is left alone. A closing semicolon is dropped together with the
// comment and blanks after it.
INSTANTIATE_TEST_SUITE_P(
    Statements, SqlDialectTest,
    ::testing::Values(
        DialectCase{"Names", "SELECT [Project] FROM [Custom Error Numbers]",
                    "SELECT \"Project\" FROM \"Custom Error Numbers\""},
        DialectCase{"Values", "WHERE [Project] = ?1 AND [CustErrNum] = ?2",
                    "WHERE \"Project\" = $1 AND \"CustErrNum\" = $2", 2},
        DialectCase{"TwoDigitValue", "VALUES (?9, ?10, ?11)", "VALUES ($9, $10, $11)", 11},
        DialectCase{"ValueTwice", "WHERE a = ?2 OR b = ?2", "WHERE a = $2 OR b = $2", 2},
        DialectCase{"TextsUnchanged", "SELECT '[x] ?1 \"y\"', 'it''s'", "SELECT '[x] ?1 \"y\"', 'it''s'"},
        DialectCase{"LowerCaseQuery", "select distinct [project] from [custom error numbers] order by project",
                    "select distinct \"Project\" from \"Custom Error Numbers\" order by \"Project\""},
        DialectCase{"OtherNamesAsWritten", "SELECT MIN([CustErrNum]) AS [MinofCustErrNum] FROM t WHERE projects > 1",
                    "SELECT MIN(\"CustErrNum\") AS \"MinofCustErrNum\" FROM t WHERE projects > 1"},
        DialectCase{"NamePartOfAWord", "SELECT xproject, project_x, mb21x", "SELECT xproject, project_x, mb21x"},
        DialectCase{"BareQuestionMark", "SELECT 1 WHERE ? IS NULL", nullptr},
        DialectCase{"UnclosedText", "SELECT 'open", nullptr}, DialectCase{"UnclosedName", "SELECT [open", nullptr},
        DialectCase{"EmptyName", "SELECT []", nullptr}, DialectCase{"QuoteInName", "SELECT [a\"b]", nullptr},
        DialectCase{"DoubleQuotedName", "SELECT \"project\", \"Other\"", "SELECT \"Project\", \"Other\""},
        DialectCase{"CommentsUnchanged", "SELECT 1 -- it's [x] ?1\n/* 'y' */", "SELECT 1 -- it's [x] ?1\n/* 'y' */"},
        DialectCase{"TrailingSemicolon", "DELETE FROM [VB Error Codes]; -- emptied\n ",
                    "DELETE FROM \"VB Error Codes\""},
        DialectCase{"UnclosedComment", "SELECT 1 /* open", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlDialectSecondStatementTest, IsRefusedWhereverItHides) {
    // Comments after a semicolon do not end the search for more text, and a semicolon inside
    // quotes separates nothing: in the third statement it is the one after the text that counts.
    for (const char* sql : {"DELETE FROM t; DROP TABLE t", "SELECT 1;/* x */SELECT 2", "SELECT ';' ; SELECT 2",
                            "SELECT 1; -- one\nSELECT 2"}) {
        EXPECT_EQ(test::failureOf([&] { toServer(QString::fromUtf8(sql)); }),
                  QStringLiteral("Only one statement can be run at a time."))
            << sql;
    }
}

} // namespace
} // namespace tw::engine::pg
