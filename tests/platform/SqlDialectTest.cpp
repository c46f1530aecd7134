#include "platform/pg/SqlDialect.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

namespace tw::engine::pg {
namespace {

struct DialectCase {
    const char* name;
    const char* file;
    const char* server; // nullptr: refused
};

void PrintTo(const DialectCase& c, std::ostream* os) {
    *os << c.file;
}

class SqlDialectTest : public ::testing::TestWithParam<DialectCase> {};

TEST_P(SqlDialectTest, CarriesTheStatementOverOrRefusesIt) {
    const QString file = QString::fromUtf8(GetParam().file);
    if (GetParam().server == nullptr) {
        EXPECT_TRUE(test::failureOf([&] {
                        serverSql(file);
                    }).startsWith(QStringLiteral("The statement cannot be run on a server store")));
    } else {
        EXPECT_EQ(serverSql(file).toStdString(), GetParam().server);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statements, SqlDialectTest,
    ::testing::Values(
        DialectCase{"Names", "SELECT [Project] FROM [Custom Error Numbers]",
                    "SELECT \"Project\" FROM \"Custom Error Numbers\""},
        DialectCase{"Values", "WHERE [Project] = ?1 AND [CustErrNum] = ?2",
                    "WHERE \"Project\" = $1 AND \"CustErrNum\" = $2"},
        DialectCase{"TwoDigitValue", "VALUES (?9, ?10, ?11)", "VALUES ($9, $10, $11)"},
        DialectCase{"TextsUnchanged", "SELECT '[x] ?1 \"y\"', 'it''s'", "SELECT '[x] ?1 \"y\"', 'it''s'"},
        DialectCase{"LowerCaseQuery", "select distinct [project] from [custom error numbers] order by project",
                    "select distinct \"Project\" from \"Custom Error Numbers\" order by \"Project\""},
        DialectCase{"OtherNamesAsWritten", "SELECT MIN([CustErrNum]) AS [MinofCustErrNum] FROM t WHERE projects > 1",
                    "SELECT MIN(\"CustErrNum\") AS \"MinofCustErrNum\" FROM t WHERE projects > 1"},
        DialectCase{"NamePartOfAWord", "SELECT xproject, project_x, mb21x", "SELECT xproject, project_x, mb21x"},
        DialectCase{"BareQuestionMark", "SELECT 1 WHERE ? IS NULL", nullptr},
        DialectCase{"UnclosedText", "SELECT 'open", nullptr}, DialectCase{"UnclosedName", "SELECT [open", nullptr},
        DialectCase{"EmptyName", "SELECT []", nullptr}, DialectCase{"QuoteInName", "SELECT [a\"b]", nullptr},
        DialectCase{"DoubleQuotedName", "SELECT \"Project\"", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::engine::pg
