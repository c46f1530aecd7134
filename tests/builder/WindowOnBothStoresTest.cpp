/*
 * Takes one handler through the whole window on each kind of store: the project list is read, a
 * number is given, the handler is saved and copied, and a second window lists the result. The
 * store is filled before the window opens, because the project list is read at the load.
 */
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

namespace tw::test {
namespace {

class WindowOnBothStoresTest : public MainWindowTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(WindowOnBothStoresTest, NumbersSavesAndListsOnTheStoreInUse) {
    const StoreOfKind store(GetParam(), dir());
    insertRow(store.address(), sampleRecord(QStringLiteral("Payroll"), 32767));
    open();
    EXPECT_EQ(project()->count(), 1) << "the project list is read from the store in use";

    typeInto(line("txtCustFunctionName"), QStringLiteral("Payslip"));
    // Lower case on purpose: the stored Payroll row with 32767 must still be found, which makes
    // the next number 32766.
    enterProject(QStringLiteral("payroll"));
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));
    trigger("mnuSaveCopyExit");
    settle();
    EXPECT_TRUE(m_boxes.shown.empty()) << (m_boxes.shown.empty() ? QString() : m_boxes.shown[0].text).toStdString();
    EXPECT_EQ(countRows(store.address(), QStringLiteral("Payroll"), 32766), 1);
    EXPECT_TRUE(clipboardText().contains(QStringLiteral("err_32766")));

    open();
    enterProject(QStringLiteral("Payroll"));
    const QAbstractItemModel& rows = *grid(1)->model();
    // The project's two rows in number order, then the grid's row for a new record.
    ASSERT_EQ(rows.rowCount(), 3);
    QStringList numbers;
    // Stops short of the third row, the empty one for a new record. Number cells are known by
    // their first digits, so the test does not depend on the column order.
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < rows.columnCount(); ++c) {
            const QString cell = rows.index(r, c).data().toString();
            if (cell.startsWith(QLatin1String("327"))) {
                numbers << cell;
            }
        }
    }
    EXPECT_EQ(numbers, QStringList({QStringLiteral("32766"), QStringLiteral("32767")}));
}

INSTANTIATE_TEST_SUITE_P(Engines, WindowOnBothStoresTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
