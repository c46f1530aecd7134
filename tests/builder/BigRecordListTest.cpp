/*
 * Drives the window over a project of a thousand rows, once per store kind. The fixture fills the
 * store, opens the window, types the project and presses Enter, so a case starts with the grid
 * already listed. One case then works at the far end of the list and loads a record from there;
 * the other scrolls away and lists the project again.
 */
#include "platform/Engine.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

#include <QScrollBar>
#include <QTest>

namespace tw::test {
namespace {

constexpr int kRows = 1000;

/// The record list of a project far longer than a screen, used as a user does: Enter, Ctrl+End,
/// a row from the end dragged onto the number box, Enter again.
class BigRecordListTest : public MainWindowTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore(GetParam());
        {
            // The block closes the transaction and the database before the window opens the same
            // store.
            engine::Database db = engine::Database::open(m_store);
            engine::Transaction t(db);
            // With 1000 rows the numbers run from 31768 to 32767; the grid sorts them ascending,
            // so 31768 is row 0 and 32767 is row 999.
            for (int n = 32768 - kRows; n <= 32767; ++n) {
                db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum], "
                                          "[CustFunctionName], [CustErrStmt], [CustErrHandler], [CustErrMB1], "
                                          "[CustErrMB2], [CustErrMB3], [MB21], [MB22], [MB23], [MB24], [CustErrEDS], "
                                          "[CustErrEF]) VALUES ('Big', ?1, ?2, 'On Error GoTo err_1', 'err_1:', "
                                          "'Refer to Error number 1 ', 0, 'Big', 0, 0, 0, 0, 1, 1)"),
                           {Variant(n), Variant(QStringLiteral("Proc%1").arg(n))});
            }
            t.commit();
        }
        open();
        typeInto(project(), QStringLiteral("Big"));
        pressKey(project(), Qt::Key_Return);
        settle();
    }
    QModelIndex cell(int row) const { return grid(1)->model()->index(row, 0); }
};

TEST_P(BigRecordListTest, CtrlEndReachesTheLastRowAndItsDragLoadsIt) {
    QTableView* g = grid(1);
    ASSERT_EQ(g->model()->rowCount(), kRows + 1); // with the new-row line
    g->setFocus();
    pressKey(g, Qt::Key_End, Qt::ControlModifier);
    settle();
    // Rows count from 0, so index 1000 is the new-row line, one below the last record.
    EXPECT_EQ(g->currentIndex().row(), kRows);

    const QModelIndex last = cell(kRows - 1);
    // The current row is now the new-row line, so the record above it is scrolled into view before
    // its rectangle is used as a place to press.
    g->scrollTo(last);
    const QPoint from = g->visualRect(last).center();
    ASSERT_TRUE(g->viewport()->rect().contains(from));
    QWidget* viewport = g->viewport();
    QLineEdit* number = line("txtCustErrNum");
    // The number box lies outside the grid, so its centre goes through global coordinates into
    // those of the viewport, which receives the whole drag.
    const QPoint target = viewport->mapFromGlobal(number->mapToGlobal(number->rect().center()));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(0, 3));
    QTest::mouseMove(viewport, target);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, target);
    settle();

    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32767"));
    EXPECT_EQ(record().CustErrNum.toText(), QStringLiteral("32767"));
    EXPECT_EQ(boxText("txtCustFunctionName"), QStringLiteral("Proc32767"));
}

TEST_P(BigRecordListTest, ARefreshedListStartsAtItsFirstRow) {
    QTableView* g = grid(1);
    g->scrollToBottom();
    // Without this check a list too short to scroll would pass the test for 0 below.
    ASSERT_GT(g->verticalScrollBar()->value(), 0);
    pressKey(project(), Qt::Key_Return);
    settle();
    EXPECT_EQ(g->verticalScrollBar()->value(), 0);
    EXPECT_EQ(g->model()->data(cell(0)).toInt(), 32768 - kRows);
}

INSTANTIATE_TEST_SUITE_P(Engines, BigRecordListTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
