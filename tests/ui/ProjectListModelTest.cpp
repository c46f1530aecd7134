/*
 * Tests how ProjectListModel takes its rows from a DataSource. The fixture stores three projects,
 * one of them Null, and points the source at them without reading. The tests then call Refresh()
 * on the source and reload() on the model, in that order, because the model shows nothing new
 * until it is reloaded. A tester attached to the model aborts the run on a breach of Qt's item
 * model rules.
 */
#include "ui/ProjectListModel.h"

#include "store/ProjectList.h"
#include "support/TempDirTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>

namespace tw::test {
namespace {

class ProjectListModelTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_path = makeStore();
        add(Variant(QStringLiteral("Billing")));
        add(Variant::null());
        add(Variant(QStringLiteral("alpha")));
        m_source.setDatabaseName(m_path);
        m_source.setRecordSource(projectlist::keptListQuery());
    }
    void add(const Variant& project) {
        engine::Database db = engine::Database::open(m_path);
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, 1)"),
                   {project});
    }
    QStringList shown() const {
        QStringList names;
        for (int r = 0; r < m_model.rowCount(); ++r) {
            const QVariant v = m_model.data(m_model.index(r, 0));
            EXPECT_EQ(v, m_model.data(m_model.index(r, 0), Qt::EditRole));
            names << v.toString();
        }
        return names;
    }
    QString m_path;
    // Declared before the model, which is built from it, and so destroyed after it; the tester
    // comes last for the same reason.
    DataSource m_source{QStringLiteral("Data2")};
    ProjectListModel m_model{m_source};
    QAbstractItemModelTester m_tester{&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ProjectListModelTest, ShowsEachRowsProjectInTheListsOrderWithANullNameEmpty) {
    m_source.Refresh();
    m_model.reload();
    // alpha comes before Billing, so the order ignores case; by bytes, B (66) would precede a
    // (97).
    EXPECT_EQ(shown(), (QStringList{QString(), QStringLiteral("alpha"), QStringLiteral("Billing")}));
}

TEST_F(ProjectListModelTest, FollowsTheRowsOnlyWhenReloaded) {
    EXPECT_EQ(m_model.rowCount(), 0);
    m_source.Refresh();
    EXPECT_EQ(m_model.rowCount(), 0);
    m_model.reload();
    ASSERT_EQ(m_model.rowCount(), 3);

    add(Variant(QStringLiteral("Zeta")));
    // Set up before Refresh(), so the count of one also shows that Refresh() alone resets nothing.
    QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);
    m_source.Refresh();
    // The views still count three rows, and each of them reads a name.
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(shown().size(), 3);
    m_model.reload();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(shown().last(), QStringLiteral("Zeta"));
}

TEST_F(ProjectListModelTest, NamesReadStayAfterTheConnectionCloses) {
    m_source.Refresh();
    m_model.reload();
    m_source.closeDatabase();
    EXPECT_EQ(shown(), (QStringList{QString(), QStringLiteral("alpha"), QStringLiteral("Billing")}));
}

TEST_F(ProjectListModelTest, RowsWithoutAProjectFieldListNothing) {
    // The query gives one row, yet the model must list none rather than an empty name.
    m_source.setRecordSource(engine::Query::readOnly(QStringLiteral("SELECT 1 AS [Other]")));
    m_source.Refresh();
    m_model.reload();
    EXPECT_EQ(m_model.rowCount(), 0);
}

} // namespace
} // namespace tw::test
