#include "platform/pg/PgConnection.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

namespace tw::test {
namespace {

/// The window over a server store whose server drops every connection the window holds, as a
/// restarted server or an administrator does.
class ServerConnectionTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore(StoreKind::Server);
        insertRows(m_store, QStringLiteral("Billing"), {32767, 32766});
        open();
    }
    /// Ends every connection to the store's database but the one that asks.
    void dropTheWindowsConnections() {
        const engine::pg::PgConnection conn = engine::pg::PgConnection::open(m_store);
        const engine::pg::PgResult ended = conn.exec(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                           "AND pid <> pg_backend_pid()"));
        ASSERT_GT(ended.rowCount(), 0) << "the window holds connections";
    }
    int listedRows() const { return grid(1)->model()->rowCount() - 1; }
};

TEST_F(ServerConnectionTest, AListWhoseConnectionTheServerDroppedConnectsAgainAtItsNextRefresh) {
    line("txtCustFunctionName")->clear();
    enterProject(QStringLiteral("Billing"));
    ASSERT_EQ(listedRows(), 2);
    dropTheWindowsConnections();
    insertRows(m_store, QStringLiteral("Billing"), {32765});
    m_boxes.shown.clear();

    // The first refresh meets the dropped connection and says so; the next one connects again.
    enterProject(QStringLiteral("Billing"));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.startsWith(QStringLiteral("Refer to Error number 32754 ")));
    m_boxes.shown.clear();
    enterProject(QStringLiteral("Billing"));
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front().text.toStdString();
    EXPECT_EQ(listedRows(), 3);
}

} // namespace
} // namespace tw::test
