#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

#include <QStringList>

namespace tw::test {
namespace {

class ProjectListTest : public MainWindowTest {
protected:
    /// The engine of the case's store; the cases run on both say so.
    virtual StoreKind storeKind() const { return StoreKind::File; }
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore(storeKind());
        insertRows(m_store, QStringLiteral("Alpha"), {32767});
        insertRows(m_store, QStringLiteral("Beta"), {32767, 32766});
        open();
        ASSERT_TRUE(m_boxes.shown.empty());
    }
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < project()->count(); ++i) {
            names << project()->itemText(i);
        }
        return names;
    }
};

/// The cases that read or write the store, run on each engine.
class ProjectListOnStoreTest : public ProjectListTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    StoreKind storeKind() const override { return GetParam(); }
};

TEST_P(ProjectListOnStoreTest, RefillingTheListKeepsWhatTheUserTyped) {
    ASSERT_EQ(listed(), (QStringList{"Alpha", "Beta"}));
    for (const QString& typed : {QStringLiteral("Gamma"), QStringLiteral("Al"), QStringLiteral("beta")}) {
        SCOPED_TRACE(typed.toStdString());
        project()->lineEdit()->setText(typed);
        trigger("mnuCompactRepair"); // refills the list from the store
        settle();
        EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front().text.toStdString();
        EXPECT_EQ(listed(), (QStringList{"Alpha", "Beta"}));
        EXPECT_EQ(project()->currentText(), typed);
        EXPECT_EQ(record().Project.toText(), typed);
    }
}

TEST_P(ProjectListOnStoreTest, AProjectStaysListedAfterItsLastRowIsDeleted) {
    project()->lineEdit()->setText(QStringLiteral("Alpha"));
    line("txtCustErrNum")->setText(QStringLiteral("32767"));
    m_boxes.answers = {answer::Yes};
    trigger("mnuDelete");
    settle();
    ASSERT_EQ(m_boxes.shown.size(), 1u) << "only the question";
    EXPECT_EQ(countRows(m_store, QStringLiteral("Alpha"), 32767), 0);
    // The list is the one loaded with the window; the deletion does not reload it.
    EXPECT_EQ(listed(), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(project()->currentText(), QStringLiteral("Alpha"));
}

INSTANTIATE_TEST_SUITE_P(Engines, ProjectListOnStoreTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
