/*
 * Runs the same query on a file store and on a server store holding the same rows, and requires
 * the same fields and the same rows in the same order. The cases supply functions that build the
 * queries; the test seeds both stores, runs the query through each driver, and reduces the two
 * recordsets to plain text for comparison. Case is ignored in the cells where a query may return
 * either of several spellings of a project.
 */
#include "platform/Engine.h"
#include "store/CustomErrorQueries.h"
#include "store/StoreState.h"
#include "support/ServerTest.h"
#include "support/StoreRows.h"

namespace tw::test {
namespace {

/// One of the program's queries over "Custom Error Numbers", as the store layer writes it.
struct QueryCase {
    const char* name;
    // A plain function pointer, to which the captureless lambdas below convert; the query is
    // therefore built inside the running test and not during static initialisation.
    engine::Query (*make)();
    bool spellingMayDiffer; // DISTINCT keeps one spelling of a project, not always the same one
};

// Lets GoogleTest print the case by its name instead of its bytes.
void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.name;
}

// The record sources and look-ups of the window's commands, run through each engine's driver.
const QueryCase kQueries[] = {
    {"LowestNumber", [] { return queries::lowestNumber(Variant("billing")); }, false},
    {"LowestNumberOfNone", [] { return queries::lowestNumber(Variant("Nobody")); }, false},
    {"LowestNumberOfEmpty", [] { return queries::lowestNumber(Variant()); }, false},
    {"ProjectRows", [] { return queries::projectRows(Variant("BILLING")); }, true},
    {"PairRows", [] { return queries::pairRows(Variant("Billing"), 32766); }, true},
    {"DistinctProjects", [] { return queries::distinctProjects(); }, true},
};

class SameAnswersTest : public ServerTest, public ::testing::WithParamInterface<QueryCase> {};

// Copies the cells in row and column order. The column count comes from the field names, so a
// result without rows gives an empty list.
std::vector<std::vector<Variant>> rowsOf(const engine::Recordset& rs) {
    std::vector<std::vector<Variant>> rows;
    for (int r = 0; r < rs.rowCount(); ++r) {
        std::vector<Variant> row;
        for (int c = 0; c < static_cast<int>(rs.fieldNames().size()); ++c) {
            row.push_back(rs.value(r, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Turns cells into text so that the two drivers' values are compared by what they show. Row order
// is kept, so a different order counts as a difference. With folded set, every cell is lowercased,
// not just the project: "Billing" and "BILLING" both become "billing".
std::vector<std::vector<QString>> shown(std::vector<std::vector<Variant>> rows, bool folded) {
    std::vector<std::vector<QString>> out;
    for (const auto& row : rows) {
        std::vector<QString> cells;
        for (const Variant& v : row) {
            // Null gets a marker of its own, since as bare text it could pass for an empty cell.
            const QString text = v.isNull() ? QStringLiteral("<null>") : v.toText();
            cells.push_back(folded ? text.toLower() : text);
        }
        out.push_back(std::move(cells));
    }
    return out;
}

TEST_P(SameAnswersTest, TheServerAnswersAsTheFileDoes) {
    const QString file = makeStore();
    makeServerStore();
    const engine::pg::PgConnection conn = connect();
    // Rows as users leave them: one project in several spellings, gaps, a project of its own.
    const std::vector<std::pair<const char*, std::int64_t>> seeds{{"Billing", 32767}, {"BILLING", 32766},
                                                                  {"billing", 32760}, {"Shipping", 32767},
                                                                  {"a_b", 32767},     {"A-b", 32767}};
    // A look-up for "billing" has to cover three spellings, with 32760 as the lowest number. "a_b"
    // and "A-b" are separate projects whose relative order depends on how an engine collates
    // punctuation.
    for (const auto& [project, number] : seeds) {
        const CustErrRecord r = sampleRecord(QString::fromUtf8(project), number);
        insertRow(file, r);
        // The file gets its row through the store helper, the server through this statement. The
        // fourteen values must follow the order of the columns named here; a swapped pair would
        // make the stores differ before a query ran.
        conn.exec(QStringLiteral("INSERT INTO \"Custom Error Numbers\" (\"Project\", \"CustErrNum\", "
                                 "\"CustFunctionName\", \"CustErrStmt\", \"CustErrHandler\", \"CustErrMB1\", "
                                 "\"CustErrMB2\", \"CustErrMB3\", \"MB21\", \"MB22\", \"MB23\", \"MB24\", "
                                 "\"CustErrEDS\", \"CustErrEF\") "
                                 "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)"),
                  {r.Project, r.CustErrNum, Variant(r.CustFunctionName), Variant(r.CustErrStmt),
                   Variant(r.CustErrHandler), Variant(r.CustErrMB1), Variant(r.CustErrMB2), Variant(r.CustErrMB3),
                   Variant(r.MB21), Variant(r.MB22), Variant(r.MB23), Variant(r.MB24), Variant(r.CustErrEDS),
                   Variant(r.CustErrEF)});
    }
    // Built once and handed to both databases, so a difference in the answers comes from the
    // engines and not from the query.
    const engine::Query query = GetParam().make();

    engine::Database db = engine::Database::open(file);
    const engine::Recordset fromFile = db.OpenRecordset(query);
    engine::Database server = engine::Database::open(database());
    const engine::Recordset fromServer = server.OpenRecordset(query);

    // Names are compared without regard to case but in order, so a column that moved is caught.
    EXPECT_EQ(fromServer.fieldNames().join(u',').toLower(), fromFile.fieldNames().join(u',').toLower());
    EXPECT_EQ(shown(rowsOf(fromServer), GetParam().spellingMayDiffer),
              shown(rowsOf(fromFile), GetParam().spellingMayDiffer));
}
// The suffix of each test is the case's name, which therefore has to be unique in kQueries.
INSTANTIATE_TEST_SUITE_P(StoreQueries, SameAnswersTest, ::testing::ValuesIn(kQueries),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
