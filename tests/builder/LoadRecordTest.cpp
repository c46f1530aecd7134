/*
 * Tests the record list as a way to load, edit and delete records with mouse and keyboard. A press
 * on a row arms a drag and remembers its number; a drop on the number box shows that number and,
 * when a project is named, loads the record of that project and number. The first fixture stores
 * rows of two projects and lists Billing before a case starts, and its helpers turn rows and boxes
 * into mouse positions. Cases that depend on the store run on both kinds, pure mouse handling on
 * the file store. A separate fixture at the end covers the Delete key.
 */
#include "store/CustomErrorQueries.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

#include <QTest>

namespace tw::test {
namespace {

class LoadRecordTest : public MainWindowTest {
protected:
    /// The engine of the case's store; the cases run on both say so.
    virtual StoreKind storeKind() const { return StoreKind::File; }
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore(storeKind());
        // Billing and Payroll both get a row numbered 32766, so a load that went by the number
        // alone could pick the wrong one. The Billing row has its own texts and options, which
        // makes a loaded value distinguishable from a default.
        CustErrRecord r = sampleRecord(QStringLiteral("Billing"), 32766, QStringLiteral("PostInvoice"));
        r.CustErrMB1 = QStringLiteral("Posting failed ");
        r.CustErrMB3 = QStringLiteral("Billing title");
        setOtherOptions(r);
        insertRow(m_store, r);
        insertRows(m_store, QStringLiteral("Billing"), {32767});
        insertRow(m_store, sampleRecord(QStringLiteral("Payroll"), 32766, QStringLiteral("PayRun")));
        open();
        listProject(QStringLiteral("Billing"));
    }
    // Enter in the project box without a procedure name lists the project's rows.
    void listProject(const QString& name) {
        line("txtCustFunctionName")->clear();
        enterProject(name);
    }
    QWidget* viewport() const { return grid(1)->viewport(); }
    // Centre of the row's first cell, in viewport coordinates. The row must be in view for the
    // point to be of use.
    QPoint rowPoint(int row) const {
        const QRect cell = grid(1)->visualRect(grid(1)->model()->index(row, 0));
        return cell.center();
    }
    // Centre of a widget outside the grid, expressed in viewport coordinates; the result may lie
    // outside the viewport.
    QPoint over(QWidget* target) const {
        return viewport()->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    }
    // Types into a cell as a user does: the first key opens the editor, Enter stores it.
    void typeInCell(int row, int column, const QString& text) {
        QTableView* g = grid(1);
        g->setFocus();
        g->setCurrentIndex(g->model()->index(row, column));
        // The first key goes to the grid and the rest to whichever widget has the focus by then,
        // which is the editor just opened. The text needs at least one character, or no editor
        // opens and Return goes to the grid.
        QTest::keyClicks(g, text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
    }
    void drag(int row, QWidget* target) {
        // Move and release go to the viewport although they end over another widget, because in Qt
        // the widget that took the press keeps receiving the mouse until the button is released.
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(row));
        QTest::mouseMove(viewport(), rowPoint(row) + QPoint(0, 3));
        QTest::mouseMove(viewport(), over(target));
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, over(target));
        settle();
    }
};

/// The cases that read or write the store, run on each engine.
class LoadRecordOnStoreTest : public LoadRecordTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    StoreKind storeKind() const override { return GetParam(); }
};

TEST_P(LoadRecordOnStoreTest, DraggingARowOntoTheNumberBoxLoadsIt) {
    ASSERT_EQ(grid(1)->model()->data(grid(1)->model()->index(0, 0)).toInt(), 32766);
    drag(0, line("txtCustErrNum"));

    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(boxText("txtCustFunctionName"), QStringLiteral("PostInvoice"));
    EXPECT_EQ(project()->currentText(), QStringLiteral("Billing"));
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));
    EXPECT_EQ(boxText("txtCustErrStmt"), QStringLiteral("On Error GoTo err_32766"));
    EXPECT_EQ(boxText("txtCustErrHandler"), QStringLiteral("err_32766:"));
    EXPECT_EQ(boxText("txtCustErrMB1"), QStringLiteral("Posting failed "));
    EXPECT_EQ(boxText("txtCustErrMB3"), QStringLiteral("Billing title"));
    // The style is the sum of the four parts checked further down: 4 + 48 + 256 + 4096 = 4404.
    EXPECT_EQ(boxText("txtCustErrMB2"), QStringLiteral("4404"));
    for (const auto& [frame, selected] : {std::pair{4, 15}, {5, 17}, {1, 5}, {2, 9}, {3, 12}, {6, 19}}) {
        EXPECT_EQ(selectedOption(frame), selected) << "Frame" << frame;
    }
    // Boxes and record are checked separately, as loading has to fill both.
    const CustErrRecord& r = record();
    EXPECT_EQ(r.CustFunctionName, QStringLiteral("PostInvoice"));
    EXPECT_EQ(r.Project.toText(), QStringLiteral("Billing"));
    EXPECT_EQ(r.CustErrNum.toInteger(), 32766);
    EXPECT_EQ(r.CustErrMB1, QStringLiteral("Posting failed "));
    EXPECT_EQ(r.CustErrMB2, 4404);
    EXPECT_EQ(r.CustErrEDS, 0);
    EXPECT_EQ(r.CustErrEF, 2);
    EXPECT_EQ(r.MB21, 4);
    EXPECT_EQ(r.MB22, 48);
    EXPECT_EQ(r.MB23, 256);
    EXPECT_EQ(r.MB24, 4096);
    // The drop must end the drag, or a later move could carry on with it.
    EXPECT_FALSE(behaviour().DragArmed());
}

TEST_F(LoadRecordTest, PressAndReleaseWithoutMovingStartsNoDrag) {
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(1));
    EXPECT_TRUE(behaviour().DragArmed());
    // Row 1 is 32767, since the list is ascending. The release below ends the drag but keeps this
    // number.
    EXPECT_EQ(behaviour().DraggedErrNum(), 32767);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(1));
    EXPECT_FALSE(behaviour().DragArmed());
    EXPECT_EQ(behaviour().DraggedErrNum(), 32767);
    // Listing a project leaves the number box empty, so a text here would mean that the click had
    // counted as a drop.
    EXPECT_EQ(boxText("txtCustErrNum"), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LoadRecordTest, PressWhereNoDataRowLiesArmsNothing) {
    // This first click leaves 32766 as the remembered number; the press on empty space must
    // neither replace it nor arm a drag.
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    // Row 1 plus four row heights would be row 5, while the list ends with the new-row line at row
    // 2.
    const QPoint below = rowPoint(1) + QPoint(0, 4 * grid(1)->rowHeight(1)); // below the new-row line
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_FALSE(behaviour().DragArmed());
    EXPECT_EQ(behaviour().DraggedErrNum(), 32766);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, below);
}

TEST_F(LoadRecordTest, DropWithEmptyProjectBoxOnlyShowsTheNumber) {
    project()->lineEdit()->clear();
    // A marker text: it would be overwritten if the drop went on to load a record without a
    // project.
    line("txtCustErrStmt")->setText(QStringLiteral("kept"));
    drag(0, line("txtCustErrNum"));
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));
    EXPECT_EQ(boxText("txtCustErrStmt"), QStringLiteral("kept"));
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_P(LoadRecordOnStoreTest, TheProjectBoxDecidesWhichRecordIsLoaded) {
    // Setting the text does not list the project again, so the grid still shows Billing. The
    // lower-case spelling must find the rows stored under Payroll.
    project()->lineEdit()->setText(QStringLiteral("payroll"));
    drag(0, line("txtCustErrNum")); // Billing's 32766 row, dropped while the box names Payroll
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(boxText("txtCustFunctionName"), QStringLiteral("PayRun"));

    // Puts Billing back into the box and lists its rows, so that row 1 is 32767 again before the
    // box is changed once more.
    listProject(QStringLiteral("Billing"));
    project()->lineEdit()->setText(QStringLiteral("Payroll"));
    drag(1, line("txtCustErrNum")); // 32767: Payroll has none
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    // A number the project does not have is reported as a failure and not passed over in silence.
    EXPECT_TRUE(m_boxes.shown[0].text.startsWith(QStringLiteral("Refer to Error number 32762 ")));
    EXPECT_TRUE(m_boxes.shown[0].text.contains(QStringLiteral("No current record")));
    EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("VB32Trapwise"));
}

TEST_P(LoadRecordOnStoreTest, ARowAddedInTheGridWithEmptyFieldsFailsToLoad) {
    QTableView* g = grid(1);
    // The new-row line is at index 2, after the two Billing records. The added row keeps that
    // index although 100 is the lowest number, so the second cell and the drag can use it too.
    const int newRow = g->model()->rowCount() - 1;
    typeInCell(newRow, 0, QStringLiteral("100"));
    typeInCell(newRow, 1, QStringLiteral("Typed"));
    ASSERT_TRUE(m_boxes.shown.empty()) << m_boxes.shown[0].text.toStdString();
    EXPECT_EQ(countRows(m_store, QStringLiteral("Billing"), 100), 1);

    // A marker for the procedure box, to tell whether the failed load got as far as the window.
    line("txtCustFunctionName")->setText(QStringLiteral("before"));
    drag(newRow, line("txtCustErrNum"));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, QStringLiteral("Refer to Error number 32762 Invalid use of Null"));
    // The fields read before the empty one stay in the record; the window was not reached.
    EXPECT_EQ(record().CustFunctionName, QStringLiteral("Typed"));
    EXPECT_EQ(boxText("txtCustFunctionName"), QStringLiteral("before"));
    // The drop shows the number before the record is read, so it stays in the box although loading
    // fails.
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("100"));
}

TEST_P(LoadRecordOnStoreTest, GridEditsAreStoredAndRefusalsReported) {
    QTableView* g = grid(1);
    typeInCell(0, 1, QStringLiteral("Renamed"));
    // A connection of its own reads what was really stored, not what the grid displays.
    engine::Database db = engine::Database::open(m_store);
    EXPECT_EQ(db.OpenRecordset(queries::pairRows(Variant(QStringLiteral("Billing")), 32766))
                  .Field(QStringLiteral("CustFunctionName"))
                  .toText(),
              QStringLiteral("Renamed"));

    // A refused number is reported under its field name, and both the cell and the stored row keep
    // 32766.
    typeInCell(0, 0, QStringLiteral("99999"));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.contains(QStringLiteral("CustErrNum"))) << m_boxes.shown[0].text.toStdString();
    EXPECT_EQ(g->model()->data(g->model()->index(0, 0)).toInt(), 32766);
    EXPECT_EQ(countRows(m_store, QStringLiteral("Billing"), 32766), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, LoadRecordOnStoreTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

class RecordGridDeleteTest : public MainWindowTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(RecordGridDeleteTest, DeleteKeyRemovesTheCurrentRowAfterConfirmation) {
    makeStore(GetParam());
    insertRows(m_store, QStringLiteral("Billing"), {32767, 32766});
    open();
    enterProject(QStringLiteral("Billing"));
    QTableView* g = grid(1);
    g->setFocus();
    // The current cell is in the third column, so the key has to act on the row whichever cell is
    // current.
    g->setCurrentIndex(g->model()->index(0, 2));
    // One answer per key press: the first press must leave both rows, the second removes 32766.
    m_boxes.answers = {answer::No, answer::Yes};
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(countAllRows(m_store), 2);
    QTest::keyClick(g, Qt::Key_Delete);
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("Trapwise"));
    EXPECT_EQ(countRows(m_store, QStringLiteral("Billing"), 32766), 0);
    EXPECT_EQ(countAllRows(m_store), 1);
    // The grid drops the deleted row without being listed again, so 32767 moves up to row 0.
    EXPECT_EQ(g->model()->data(g->model()->index(0, 0)).toInt(), 32767);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordGridDeleteTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
