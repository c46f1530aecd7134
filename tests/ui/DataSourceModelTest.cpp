#include "ui/DataSourceModel.h"
#include "store/CustomErrorQueries.h"
#include "store/StoreState.h"
#include "support/StoreRows.h"
#include "support/TempDirTest.h"
#include "ui/GridColumns.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace tw::test {
namespace {

class DataSourceModelTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_path = makeStore();
        insertRows(m_path, QStringLiteral("Billing"), {32767, 32766});
        m_source.setDatabaseName(m_path);
        m_source.setRecordSource(queries::projectRows(Variant(QStringLiteral("Billing"))));
        m_model.setNewRowDefaults([] {
            return std::vector<std::pair<QString, Variant>>{
                {QStringLiteral("Project"), Variant(QStringLiteral("Billing"))}};
        });
        m_source.Refresh();
    }
    QString m_path;
    DataSource m_source{QStringLiteral("Data1")};
    DataSourceModel m_model{m_source, recordListColumns(), recordListPermissions()};
    QAbstractItemModelTester m_tester{&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(DataSourceModelTest, ShowsTheRowsAndANewRowLine) {
    ASSERT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.data(m_model.index(0, 0)).toInt(), 32766);
    EXPECT_EQ(m_model.data(m_model.index(1, 1)).toString(), QStringLiteral("Proc"));
    EXPECT_TRUE(m_model.isNewRowLine(2));
    EXPECT_EQ(m_model.data(m_model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(DataSourceModelTest, EditsAddsAndDeletesGoToTheStore) {
    EXPECT_TRUE(m_model.setData(m_model.index(0, 1), QStringLiteral("Renamed")));
    EXPECT_EQ(m_model.data(m_model.index(0, 1)).toString(), QStringLiteral("Renamed"));

    EXPECT_TRUE(m_model.setData(m_model.index(2, 0), QStringLiteral("100")));
    EXPECT_EQ(m_model.rowCount(), 4);
    EXPECT_EQ(countRows(m_path, QStringLiteral("Billing"), 100), 1);

    EXPECT_TRUE(m_model.removeRows(0, 1));
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(countRows(m_path, QStringLiteral("Billing"), 32766), 0);
    EXPECT_EQ(countAllRows(m_path), 2);
}

TEST_F(DataSourceModelTest, ARefusedWriteChangesNothingAndIsAnnounced) {
    QSignalSpy failed(&m_model, &DataSourceModel::writeFailed);
    EXPECT_FALSE(m_model.setData(m_model.index(0, 0), QStringLiteral("abc")));
    EXPECT_FALSE(m_model.setData(m_model.index(2, 0), QStringLiteral("99999")));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(m_model.data(m_model.index(0, 0)).toInt(), 32766);
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(countAllRows(m_path), 2);
    // The row stays editable after a refusal.
    EXPECT_TRUE(m_model.setData(m_model.index(0, 0), QStringLiteral("32000")));
}

TEST_F(DataSourceModelTest, CatalogueOnlyUpdates) {
    DataSource catalogue(QStringLiteral("Data3"));
    catalogue.setDatabaseName(m_path);
    catalogue.setRecordSource(engine::Query::wholeTable(tw::kVBErrorsTable));
    DataSourceModel model(catalogue, catalogueColumns(), cataloguePermissions());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    catalogue.Refresh();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.isNewRowLine(0));
    EXPECT_FALSE(model.removeRows(0, 1));
}

} // namespace
} // namespace tw::test
