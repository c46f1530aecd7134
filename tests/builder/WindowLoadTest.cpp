/*
 * Checks what opening the window does to its data sources, lists, record and messages, with a
 * store in place, with none, and with a server database that does not exist. Without a usable
 * store the window still opens and reports each attempt in a box of its own. Closing it leaves the
 * record alone, while opening it again fills the record from the fresh window.
 */
#include "support/MainWindowTest.h"
#include "support/ServerTest.h"
#include "support/StoreOfKind.h"

#include <QFileInfo>

namespace tw::test {
namespace {

class WindowLoadTest : public MainWindowTest {};

// m_store is only a path here, as no store was made. One box in all means that the project list is
// the one thing to report the missing file.
TEST_F(WindowLoadTest, WithoutAStoreTheProjectListFailsAloneAndStaysEmpty) {
    open();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text,
              QStringLiteral("Refer to Error number 32764 Could not find file '%1'. To make an empty store in that "
                             "folder, run: trapwise-store create '%2'")
                  .arg(m_store, QFileInfo(m_store).absolutePath()));
    EXPECT_EQ(m_boxes.shown[0].buttons, 0);
    EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("VB32Trapwise"));
    EXPECT_EQ(project()->count(), 0);
    EXPECT_FALSE(QFile::exists(m_store)) << "the program never creates a store";
}

TEST_F(WindowLoadTest, AServerStoreThatCannotBeReachedIsNamedWithoutItsPassword) {
    const QString secret = QStringLiteral("Sekr1tPw");
    // The address has to be chosen before open(), as the load already tries to connect. The
    // password is added to it so that any message quoting the whole address would give it away.
    const StoreChoice chosen(addressOfDatabase(testServerAddress(), QStringLiteral("tw_no_such_store")) +
                             QStringLiteral(" password=") + secret);
    open();
    typeInto(line("txtCustFunctionName"), QStringLiteral("CalcTotal"));
    enterProject(QStringLiteral("Billing"));
    trigger("mnuSaveCopyExit");
    settle();
    // The list at the load, the new handler's look-up (which then fills nothing) and the save each
    // report it.
    ASSERT_EQ(m_boxes.shown.size(), 3u);
    // Every box is searched, since each comes from a different command and could quote the address
    // in its own way.
    for (const auto& box : m_boxes.shown) {
        EXPECT_TRUE(box.text.contains(QStringLiteral("tw_no_such_store"))) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(secret)) << box.text.toStdString();
    }
    EXPECT_TRUE(m_boxes.shown.front().text.startsWith(QStringLiteral("Refer to Error number 32764 ")));
    EXPECT_TRUE(m_boxes.shown.back().text.startsWith(QStringLiteral("Refer to Error number 32759 ")));
    EXPECT_FALSE(m_state.store.DatabaseShown.contains(secret));
    EXPECT_TRUE(m_state.store.DatabaseShown.contains(QStringLiteral("tw_no_such_store")));
}

TEST_F(WindowLoadTest, EnterThatCannotListTheRowsReportsAndSendsNoTab) {
    open();
    // Drops the report of the load, so the one box counted below belongs to the Enter key.
    m_boxes.shown.clear();
    project()->setFocus();
    project()->lineEdit()->setText(QStringLiteral("Billing"));
    pressKey(project(), Qt::Key_Return);
    settle();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.startsWith(QStringLiteral("Refer to Error number 32754 ")));
    EXPECT_EQ(m_boxes.shown[0].buttons, 0);
    EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("VB32Trapwise"));
    // A Tab sent after Enter would have moved the focus on, so its staying here shows that none
    // was sent.
    EXPECT_EQ(focused(), project());
}

TEST_F(WindowLoadTest, LoadPointsTheSourcesAtTheStoreAndRunsTheListAndCatalogue) {
    makeStore();
    insertRows(m_store, QStringLiteral("Billing"), {32767});
    open();
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(m_state.store.DatabasePath, m_store);
    EXPECT_EQ(m_state.store.SystemDbPath, path(QStringLiteral("Tallowin.dll")));
    EXPECT_EQ(m_state.store.DBEngine.SystemDB, m_state.store.SystemDbPath);
    EXPECT_EQ(m_state.store.DBEngine.DefaultUser, QStringLiteral("Admin"));
    for (DataSource* d : {&behaviour().Data1(), &behaviour().Data2(), &behaviour().Data3()}) {
        EXPECT_EQ(d->DatabaseName(), m_store) << d->objectName().toStdString();
    }
    // The load connects Data2 and Data3. Data1 is only pointed at the store: with no record source
    // it has nothing to run, and no project has been entered yet.
    EXPECT_TRUE(behaviour().Data2().isConnected());
    EXPECT_TRUE(behaviour().Data3().isConnected());
    EXPECT_FALSE(behaviour().Data1().RecordSource().has_value());
    EXPECT_EQ(project()->count(), 1);
    EXPECT_EQ(grid(2)->model()->rowCount(), 0);
    EXPECT_EQ(grid(1)->model()->rowCount(), 0);
}

TEST_F(WindowLoadTest, ReopeningGivesTheDesignDefaultsWhileTheRecordLivesOn) {
    makeStore();
    open();
    typeInto(line("txtCustFunctionName"), QStringLiteral("Kept"));
    clickOption(6);
    window()->close();
    settle();
    ASSERT_TRUE(window() == nullptr);
    // Has to be read before the window opens again, because opening overwrites the record.
    EXPECT_EQ(record().CustFunctionName, QStringLiteral("Kept"));
    open();
    EXPECT_EQ(boxText("txtCustFunctionName"), QString());
    // Option 6 was clicked before the close; the new window is back at option 1 of that group.
    EXPECT_EQ(selectedOption(1), 1);
    EXPECT_EQ(boxText("txtCustErrMB2"), QStringLiteral("0"));
    // The record takes what the fresh window shows.
    EXPECT_EQ(record().CustFunctionName, QString());
    EXPECT_EQ(record().MB21, 0);
}

} // namespace
} // namespace tw::test
