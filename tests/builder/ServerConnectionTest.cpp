#include "platform/pg/PgConnection.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"
#include "support/StoreRows.h"

#include <QTest>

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
    /// The connections to the store's database but the one that asks.
    int windowsConnections() const {
        const engine::pg::PgConnection conn = engine::pg::PgConnection::open(m_store);
        return static_cast<int>(conn.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                         "current_database() AND pid <> pg_backend_pid()"))
                                    .value(0, 0)
                                    .toInteger());
    }
    /// Ends every connection to the store's database but the one that asks, and waits until the
    /// server has let them go.
    void dropTheWindowsConnections() {
        {
            const engine::pg::PgConnection conn = engine::pg::PgConnection::open(m_store);
            const engine::pg::PgResult ended = conn.exec(QStringLiteral(
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                "AND pid <> pg_backend_pid()"));
            ASSERT_GT(ended.rowCount(), 0) << "the window holds connections";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowsConnections() == 0; }, 10000));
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

    // A connection the server has ended is seen to be gone before it is used: the refresh
    // connects again and shows the new row, without a box.
    enterProject(QStringLiteral("Billing"));
    ASSERT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front().text.toStdString();
    EXPECT_EQ(listedRows(), 3);
    EXPECT_EQ(windowsConnections(), 1);
}

TEST_F(ServerConnectionTest, EveryCommandOfTheWindowGoesThroughOneConnection) {
    EXPECT_EQ(windowsConnections(), 1) << "opened: the lists and the catalogue";
    line("txtCustFunctionName")->clear();
    typeInto(line("txtCustFunctionName"), QStringLiteral("PrintInvoice"));
    enterProject(QStringLiteral("Billing"));
    ASSERT_EQ(line("txtCustErrNum")->text(), QStringLiteral("32765"));
    EXPECT_EQ(windowsConnections(), 1) << "Enter";
    trigger("mnuSaveCopyExit");
    settle();
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front().text.toStdString();
    EXPECT_EQ(countAllRows(m_store), 3);
    EXPECT_EQ(windowsConnections(), 1) << "Save, Copy, Exit";
}

} // namespace
} // namespace tw::test
