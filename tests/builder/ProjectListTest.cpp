#include "support/MainWindowTest.h"

#include <QStringList>

namespace tw::test {
namespace {

class ProjectListTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore();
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

TEST_F(ProjectListTest, RefillingTheListKeepsWhatTheUserTyped) {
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

TEST_F(ProjectListTest, AProjectStaysListedAfterItsLastRowIsDeleted) {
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

} // namespace
} // namespace tw::test
