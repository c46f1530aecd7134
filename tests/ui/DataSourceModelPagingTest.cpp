/*
 * Checks that a table model over a data source serves a result of several pages and copes with
 * rows that change or vanish behind its back. SetUp fills a store, points the source at it and
 * refreshes; the tests then read cells through the model after a second connection has changed the
 * data or the source's own has closed. The rows are numbered from 1 in the order shown, so row
 * index r holds number r + 1.
 */
#include "platform/Engine.h"
#include "platform/RecordRows.h"
#include "store/CustomErrorQueries.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"
#include "ui/DataSourceModel.h"
#include "ui/GridColumns.h"

#include <QAbstractItemModelTester>

#include <numeric>

namespace tw::test {
namespace {

constexpr int kRows = 3 * engine::RecordRows::kPageRows;

/// The record list over a project of three pages of rows.
class DataSourceModelPagingTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_path = makeStore();
        std::vector<std::int64_t> numbers(kRows);
        std::iota(numbers.begin(), numbers.end(), 1);
        insertRows(m_path, QStringLiteral("Billing"), numbers);
        m_source.setDatabaseName(m_path);
        m_source.setRecordSource(queries::projectRows(Variant(QStringLiteral("Billing"))));
        m_source.Refresh();
    }

    // Runs one statement over a connection of its own, so the change does not pass through
    // m_source.
    void elsewhere(const QString& sql) {
        engine::Database other = engine::Database::open(m_path);
        other.Execute(sql);
    }

    QString m_path;
    // Declared before the model and the tester, which are built on it; destruction runs in
    // reverse, so the source outlives both.
    DataSource m_source{QStringLiteral("Data1")};
    DataSourceModel m_model{m_source, recordListColumns(), recordListPermissions()};
    QAbstractItemModelTester m_tester{&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(DataSourceModelPagingTest, CountsEveryRowAtOnceAndShowsTheLastOne) {
    ASSERT_EQ(m_model.dataRowCount(), kRows);
    EXPECT_EQ(m_model.data(m_model.index(kRows - 1, 0)).toInt(), kRows);
    EXPECT_EQ(m_model.data(m_model.index(0, 0)).toInt(), 1);
}

TEST_F(DataSourceModelPagingTest, ARowDeletedElsewhereShowsAsDeletedAndCannotBeEditedOrDragged) {
    ASSERT_EQ(m_model.data(m_model.index(70, 0)).toInt(), 71); // scrolled past the first page: every key held
    elsewhere(QStringLiteral("DELETE FROM [Custom Error Numbers] WHERE [CustErrNum] = 150"));
    elsewhere(
        QStringLiteral("UPDATE [Custom Error Numbers] SET [CustFunctionName] = 'Renamed' WHERE [CustErrNum] = 151"));

    // Index 149 is number 150, the deleted row: it keeps its place and reads as deleted in every
    // column.
    for (int column = 0; column < m_model.columnCount(); ++column) {
        EXPECT_EQ(m_model.data(m_model.index(149, column)).toString(), QStringLiteral("#Deleted")) << column;
    }
    EXPECT_FALSE(m_model.data(m_model.index(149, 0), Qt::EditRole).isValid()) << "no number to drag";
    EXPECT_FALSE(m_model.flags(m_model.index(149, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m_model.setData(m_model.index(149, 1), QStringLiteral("x")));
    // Index 150 is number 151; its new name shows although no refresh came after the update.
    EXPECT_EQ(m_model.data(m_model.index(150, 1)).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(m_model.data(m_model.index(148, 0)).toInt(), 149);
    EXPECT_EQ(countAllRows(m_path), kRows - 1);
}

TEST_F(DataSourceModelPagingTest, AClosedConnectionShowsUnreadRowsEmptyAndARefreshShowsThemAgain) {
    m_source.closeDatabase();
    EXPECT_EQ(m_model.data(m_model.index(0, 0)).toInt(), 1) << "the first page was read at the refresh";
    // The last page was not read before the connection closed, so the cell is an invalid variant.
    EXPECT_FALSE(m_model.data(m_model.index(kRows - 1, 0)).isValid());
    m_source.Refresh();
    EXPECT_EQ(m_model.data(m_model.index(kRows - 1, 0)).toInt(), kRows);
}

} // namespace
} // namespace tw::test
