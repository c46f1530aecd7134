/*
 * Exercises the delete command of the window, from its checks on empty boxes to the removal of the
 * row and the reset that follows. The fixture stores three Billing rows and opens the window; a
 * case then brings the window into a filled state, queues the answers to the coming questions and
 * triggers the menu entry. Cases that stop before the store is touched run on the file store only,
 * the others on both kinds. Results are read from the store, the grid, the boxes and the record
 * behind them.
 */
#include "builder/DeleteRecord.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

namespace tw::test {
namespace {

class DeleteRecordTest : public MainWindowTest {
protected:
    /// The engine of the case's store; the cases run on both say so.
    virtual StoreKind storeKind() const { return StoreKind::File; }
    // GoogleTest calls this after construction, so the virtual call reaches the override of a
    // derived fixture. The rows have to be stored before the window opens.
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore(storeKind());
        insertRows(m_store, QStringLiteral("Billing"), {32767, 32766, 32765});
        open();
    }
    // A new handler for Billing, then the one to delete loaded by typing its number.
    void showRecord(std::int64_t number) {
        line("txtCustFunctionName")->setText(QStringLiteral("Proc"));
        project()->lineEdit()->setText(QStringLiteral("Billing"));
        project()->setFocus();
        pressKey(project(), Qt::Key_Return);
        settle();
        line("txtCustErrNum")->setText(QString::number(number));
        // Neither option 5 nor option 18 is among the choices a reset selects, so a reset that
        // leaves the options alone would be noticed.
        clickOption(5);
        clickOption(18);
    }
    int listedRows() const { return grid(1)->model()->rowCount() - 1; } // without the new-row line
    void expectOnlyMessage(const QString& text, QWidget* focus) {
        // A failed assertion leaves only this helper, before the first box is read from an empty
        // list; the calling case goes on.
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text, text);
        EXPECT_EQ(m_boxes.shown[0].buttons, 16);
        EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("Trapwise"));
        EXPECT_EQ(focused(), focus);
    }
};

/// The cases that read or write the store, run on each engine.
class DeleteRecordOnStoreTest : public DeleteRecordTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    StoreKind storeKind() const override { return GetParam(); }
};

TEST_F(DeleteRecordTest, EmptyProjectAsksForTheProjectFirst) {
    // Project and number are both empty here, so the message also shows which of the two is
    // checked first.
    trigger("mnuDelete");
    expectOnlyMessage(kNeedProjectMessage, project());
}

TEST_F(DeleteRecordTest, EmptyNumberAsksForTheNumber) {
    project()->lineEdit()->setText(QStringLiteral("Billing"));
    trigger("mnuDelete");
    expectOnlyMessage(kNeedNumberMessage, line("txtCustErrNum"));
}

TEST_P(DeleteRecordOnStoreTest, AnsweringNoChangesNothing) {
    showRecord(32766);
    // The answer has to be in place before the trigger, because the question is asked and answered
    // while the command runs.
    m_boxes.answers = {answer::No};
    trigger("mnuDelete");
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, kConfirmDeleteMessage);
    EXPECT_EQ(m_boxes.shown[0].buttons, 276);
    EXPECT_EQ(countAllRows(m_store), 3);
    EXPECT_EQ(listedRows(), 3);
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));
    // Option 5 was clicked while the window was being filled; finding it still selected shows that
    // No does not reset the options.
    EXPECT_EQ(selectedOption(1), 5);
}

TEST_P(DeleteRecordOnStoreTest, YesDeletesTheRowAndResetsTheWindowKeepingTheProject) {
    showRecord(32766);
    m_boxes.answers = {answer::Yes};
    trigger("mnuDelete");
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(countRows(m_store, QStringLiteral("Billing"), 32766), 0);
    EXPECT_EQ(countAllRows(m_store), 2);
    ASSERT_EQ(listedRows(), 2);
    // The grid is in ascending order, so without 32766 the remaining rows are 32765 and 32767.
    EXPECT_EQ(grid(1)->model()->data(grid(1)->model()->index(0, 0)).toInt(), 32765);
    EXPECT_EQ(grid(1)->model()->data(grid(1)->model()->index(1, 0)).toInt(), 32767);
    EXPECT_EQ(project()->currentText(), QStringLiteral("Billing"));
    for (const char* name : {"txtCustFunctionName", "txtCustErrNum", "txtCustErrStmt", "txtCustErrHandler",
                             "txtCustErrMB1", "txtCustErrMB3"}) {
        EXPECT_EQ(boxText(name), QString()) << name;
    }
    // Pairs of a frame and the option it must show after the reset.
    for (const auto& [frame, selected] : {std::pair{4, 14}, {5, 16}, {1, 1}, {2, 21}, {3, 11}, {6, 20}}) {
        EXPECT_EQ(selectedOption(frame), selected) << "Frame" << frame;
    }
    EXPECT_EQ(boxText("txtCustErrMB2"), QStringLiteral("0"));
    // The record is checked apart from the boxes, since a later save would work from it and stale
    // values there would not show in the window.
    EXPECT_EQ(record().CustErrEDS, 1);
    EXPECT_EQ(record().CustErrEF, 1);
    EXPECT_EQ(record().MB21, 0);
    EXPECT_EQ(record().CustErrMB2, 0);

    // A second delete in a row fails the number check.
    m_boxes.shown.clear();
    // The project survived the reset but the number did not, so the command passes the project
    // check and stops at the number without asking for confirmation.
    trigger("mnuDelete");
    expectOnlyMessage(kNeedNumberMessage, line("txtCustErrNum"));
}

TEST_P(DeleteRecordOnStoreTest, DeletingTheLowestNumberHandsItOutAgain) {
    showRecord(32765);
    m_boxes.answers = {answer::Yes};
    trigger("mnuDelete");
    // The reset emptied the procedure name, and Enter without one only lists the project. With
    // 32767 and 32766 left, the next number down is 32765 again.
    line("txtCustFunctionName")->setText(QStringLiteral("Next"));
    project()->setFocus();
    pressKey(project(), Qt::Key_Return);
    settle();
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32765"));
}

TEST_P(DeleteRecordOnStoreTest, FailuresAreReportedAndDeleteNothing) {
    // The first text is not a number at all; the second is one that no stored row has.
    for (const auto& [number, failure] : {std::pair{"12ab", "Type mismatch"}, {"32000", "No current record"}}) {
        SCOPED_TRACE(number);
        showRecord(0);
        line("txtCustErrNum")->setText(QString::fromUtf8(number));
        // Cleared on both passes, so that the count below covers one delete: the confirmation
        // first, then the failure.
        m_boxes.shown.clear();
        m_boxes.answers = {answer::Yes};
        trigger("mnuDelete");
        ASSERT_EQ(m_boxes.shown.size(), 2u);
        EXPECT_TRUE(m_boxes.shown[1].text.startsWith(QStringLiteral("Refer to Error number 32766 ")));
        EXPECT_TRUE(m_boxes.shown[1].text.contains(QString::fromUtf8(failure))) << m_boxes.shown[1].text.toStdString();
        EXPECT_EQ(m_boxes.shown[1].title, QStringLiteral("VB32Trapwise"));
        EXPECT_EQ(countAllRows(m_store), 3);
        // After a failure the typed text stays in its box, unlike after a successful delete.
        EXPECT_EQ(boxText("txtCustErrNum"), QString::fromUtf8(number));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DeleteRecordOnStoreTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
