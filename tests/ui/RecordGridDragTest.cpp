/*
 * Drags with the mouse from the first row of the record grid and checks what stays selected
 * afterwards. The fixture stores four records for one project, opens the window and enters the
 * project, so that the grid is filled. The mouse events go to the grid's viewport, so each point
 * is given in viewport coordinates. A last test, on the plain window fixture, checks that a simple
 * click still makes a cell current.
 */
#include "support/MainWindowTest.h"

#include <QItemSelectionModel>
#include <QTest>

#include <string>

namespace tw::test {
namespace {

enum class DropOn { NumberBox, AnotherRow };

void PrintTo(DropOn d, std::ostream* os) {
    *os << (d == DropOn::NumberBox ? "OnTheNumberBox" : "OnAnotherRow");
}

class RecordGridDragTest : public MainWindowTest, public ::testing::WithParamInterface<DropOn> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore();
        insertRows(m_store, QStringLiteral("Billing"), {32767, 32766, 32765, 32764});
        open();
        enterProject(QStringLiteral("Billing"));
        // The drag crosses rows 0 to 3, so with fewer than four rows some points would have no
        // cell.
        ASSERT_GE(grid(1)->model()->rowCount(), 4);
    }
    QWidget* viewport() const { return grid(1)->viewport(); }
    QPoint cell(int row, int column) const {
        return grid(1)->visualRect(grid(1)->model()->index(row, column)).center();
    }
    // Goes through screen coordinates; the result may lie outside the viewport when the target is
    // another widget.
    QPoint over(QWidget* target) const {
        return viewport()->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    }
};

TEST_P(RecordGridDragTest, ADragSelectsNoRangeAndLeavesOnlyTheDraggedRowsCellCurrent) {
    const int dragged = 0;
    const QPoint from = cell(dragged, 1);
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // Across the other rows and columns, as a user's drag goes.
    for (const QPoint p : {from + QPoint(0, 3), cell(1, 2), cell(2, 3), cell(3, 4)}) {
        QTest::mouseMove(viewport(), p);
    }
    const QPoint drop = GetParam() == DropOn::NumberBox ? over(line("txtCustErrNum")) : cell(3, 4);
    QTest::mouseMove(viewport(), drop);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, drop);
    settle();

    const QModelIndexList selected = grid(1)->selectionModel()->selectedIndexes();
    EXPECT_LE(selected.size(), 1);
    for (const QModelIndex& index : selected) {
        EXPECT_EQ(index.row(), dragged);
    }
    const QModelIndex current = grid(1)->currentIndex();
    // Having no current cell is accepted too; a valid one must still be in row 0, not where the
    // mouse was let go.
    EXPECT_TRUE(!current.isValid() || current.row() == dragged) << "current row " << current.row();
    if (GetParam() == DropOn::NumberBox) {
        // The records went in from 32767 down, but row 0 holds the lowest number, so dragging it
        // puts 32764 in the box.
        EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32764"));
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, RecordGridDragTest, ::testing::Values(DropOn::NumberBox, DropOn::AnotherRow),
                         [](const ::testing::TestParamInfo<DropOn>& info) {
                             return std::string(info.param == DropOn::NumberBox ? "OnTheNumberBox" : "OnAnotherRow");
                         });

TEST_F(MainWindowTest, AClickWithoutADragStillMakesTheCellCurrent) {
    makeStore();
    insertRows(m_store, QStringLiteral("Billing"), {32767, 32766});
    open();
    enterProject(QStringLiteral("Billing"));
    QTableView* g = grid(1);
    const QPoint p = g->visualRect(g->model()->index(1, 2)).center();
    // Press and release fall on the same point, so no drag starts.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(g->currentIndex(), g->model()->index(1, 2));
}

} // namespace
} // namespace tw::test
