/*
 * Checks dragging a row of the record list onto the error number box, which loads that record, and
 * dropping it elsewhere, which loads nothing. SetUp lists three rows of one project; startDrag
 * presses on a row and moves off it, and dropAt moves to the target and releases. The cases then
 * compare the boxes, the record and the application's override cursor, which is set only while a
 * drag is under way.
 */
#include "support/MainWindowTest.h"
#include "ui/Icons.h"

#include <QTest>

#include <functional>
#include <ostream>
#include <string>

namespace tw::test {
namespace {

/// The record list of a project whose rows lie at both ends of the numbers' range.
class RecordDragTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore();
        // The lowest and highest values of a signed 16-bit number, and one between. The list is
        // ascending, so Bottom is row 0, Middle row 1 and Top row 2.
        insertRow(m_store, sampleRecord(QStringLiteral("Billing"), -32768, QStringLiteral("Bottom")));
        insertRow(m_store, sampleRecord(QStringLiteral("Billing"), 32766, QStringLiteral("Middle")));
        insertRow(m_store, sampleRecord(QStringLiteral("Billing"), 32767, QStringLiteral("Top")));
        open();
        // With a procedure name filled, Return would start a new record instead of only listing
        // the rows.
        line("txtCustFunctionName")->clear();
        project()->lineEdit()->setText(QStringLiteral("Billing"));
        project()->setFocus();
        pressKey(project(), Qt::Key_Return);
        settle();
        ASSERT_EQ(grid(1)->model()->rowCount(), 4); // three rows and the new-row line
    }
    QWidget* viewport() const { return grid(1)->viewport(); }
    QPoint rowPoint(int row) const { return grid(1)->visualRect(grid(1)->model()->index(row, 0)).center(); }
    /// Presses on a row and moves the pointer off it: the drag has begun.
    void startDrag(int row) {
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(row));
        QTest::mouseMove(viewport(), rowPoint(row) + QPoint(0, 3));
    }
    /// Moves to a point given in the coordinates of a widget of the window and releases there.
    void dropAt(QWidget* on, QPoint where) {
        // The widget that got the press keeps getting the mouse events until the release, even
        // outside its area. The target is therefore converted through global coordinates into
        // those of the viewport.
        const QPoint at = viewport()->mapFromGlobal(on->mapToGlobal(where));
        QTest::mouseMove(viewport(), at);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    void drag(int row, QWidget* on, QPoint where) {
        startDrag(row);
        dropAt(on, where);
    }
};

TEST_F(RecordDragTest, RowsAtBothEndsOfTheRangeDragAndLoad) {
    for (const auto& [row, number, function] : {std::tuple{0, "-32768", "Bottom"}, std::tuple{2, "32767", "Top"}}) {
        SCOPED_TRACE(number);
        QLineEdit* box = line("txtCustErrNum");
        drag(row, box, box->rect().center());
        EXPECT_TRUE(m_boxes.shown.empty());
        EXPECT_EQ(boxText("txtCustErrNum"), QLatin1String(number));
        EXPECT_EQ(boxText("txtCustFunctionName"), QLatin1String(function));
        // The record behind the window must follow too, not only the boxes.
        EXPECT_EQ(record().CustErrNum.toText(), QLatin1String(number));
    }
}

struct Outside {
    const char* name;
    // A widget covers 0 to width() - 1 across and 0 to height() - 1 down, so -1, width() and
    // height() are the first points outside it.
    std::function<QPoint(const QWidget& numberBox)> where; // in the number box's coordinates
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages; without
// it the parameter would appear as raw bytes.
void PrintTo(const Outside& o, std::ostream* os) {
    *os << o.name;
}

class DropOutsideTest : public RecordDragTest, public ::testing::WithParamInterface<Outside> {};

TEST_P(DropOutsideTest, ADropBesideTheNumberBoxLoadsNothingAndRestoresThePointer) {
    // Text that loading a record would replace, so its survival shows that nothing was loaded.
    line("txtCustErrStmt")->setText(QStringLiteral("kept"));
    QLineEdit* box = line("txtCustErrNum");
    drag(1, box, GetParam().where(*box));
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(boxText("txtCustErrNum"), QString());
    EXPECT_EQ(boxText("txtCustFunctionName"), QString());
    EXPECT_EQ(boxText("txtCustErrStmt"), QStringLiteral("kept"));
    EXPECT_EQ(record().CustFunctionName, QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Places, DropOutsideTest,
    ::testing::Values(Outside{"JustRightOfTheBox", [](const QWidget& b) { return QPoint(b.width(), b.height() / 2); }},
                      Outside{"JustLeftOfTheBox", [](const QWidget& b) { return QPoint(-1, b.height() / 2); }},
                      Outside{"JustAboveTheBox", [](const QWidget& b) { return QPoint(b.width() / 2, -1); }},
                      Outside{"JustBelowTheBox", [](const QWidget& b) { return QPoint(b.width() / 2, b.height()); }},
                      Outside{"OnTheStatementBox",
                              [](const QWidget& b) {
                                  const QWidget* statement =
                                      b.window()->findChild<QWidget*>(QStringLiteral("txtCustErrStmt"));
                                  // The two boxes are different widgets, so the point goes through
                                  // global coordinates to be expressed in those of the number box.
                                  return b.mapFromGlobal(statement->mapToGlobal(statement->rect().center()));
                              }}),
    [](const ::testing::TestParamInfo<Outside>& info) { return std::string(info.param.name); });

TEST_F(RecordDragTest, TheHandShowsWhileDraggingAndThePointerComesBackAfterEveryDrop) {
    QLineEdit* box = line("txtCustErrNum");
    // The third turn shows that a drop beside the box leaves nothing behind that hinders the next
    // drag.
    for (const bool onTheBox : {true, false, true}) {
        SCOPED_TRACE(onTheBox ? "on the box" : "beside it");
        ASSERT_EQ(QApplication::overrideCursor(), nullptr);
        startDrag(1);
        // Stops here if no cursor is set, since the next line reads through the pointer.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), handDragCursor().shape());
        // The miss lands a full box height above the top edge.
        dropAt(box, onTheBox ? box->rect().center() : QPoint(box->width() / 2, -box->height()));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Row 1 was dragged each time, and its number is 32766.
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));
}

} // namespace
} // namespace tw::test
