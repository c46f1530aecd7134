/*
 * Checks that a project name typed in another case finds the stored project, for non-ASCII letters
 * as well as ASCII ones, on each engine in kBothStores. The cases enter a name in the window, then
 * look at the number proposed, the rows listed and, after saving or deleting, the rows in the
 * store. Exact spellings are counted by rowsSpelt, because a query could not tell them apart.
 */
#include "builder/DeleteRecord.h"
#include "builder/LoadRecord.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

namespace tw::test {
namespace {

// Names that differ only in the case of non-ASCII letters are one project, as ASCII ones are.
class ProjectSpellingTest : public MainWindowTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore(GetParam());
        insertRows(m_store, QStringLiteral("Ärger"), {32767, 32766});
        insertRows(m_store, QStringLiteral("Demo"), {32767});
        // Differs from Ärger by the accent, not by case. Were the two taken as one project, six
        // rows would be listed instead of two, and 32765 would already be taken.
        insertRows(m_store, QStringLiteral("Arger"), {32767, 32766, 32765, 32764});
        open();
    }
    // The procedure name is set before Return is pressed because it decides the outcome: with one
    // a new number is proposed, without one the rows are just listed.
    void enter(const QString& typed, const QString& procedure) {
        line("txtCustFunctionName")->setText(procedure);
        project()->lineEdit()->setText(typed);
        project()->setFocus();
        pressKey(project(), Qt::Key_Return);
        settle();
    }
    int listedRows() const { return grid(1)->model()->rowCount() - 1; } // without the new-row line
    /// Rows whose project is spelt exactly so, compared here: each engine compares without regard to case.
    int rowsSpelt(const QString& spelling) {
        engine::Database db = engine::Database::open(m_store);
        engine::Recordset rs =
            db.OpenRecordset(engine::Query::readOnly(QStringLiteral("SELECT [Project] FROM [Custom Error Numbers]")));
        int n = 0;
        for (; !rs.AtEOF(); rs.MoveNext()) {
            n += rs.Field(QStringLiteral("Project")).toText() == spelling ? 1 : 0;
        }
        return n;
    }
};

TEST_P(ProjectSpellingTest, OtherCaseGetsTheNextNumberAndSavesUnderTheStoredSpelling) {
    enter(QStringLiteral("ärger"), QStringLiteral("Scold"));

    EXPECT_TRUE(m_boxes.shown.empty());
    // Ärger holds 32767 and 32766, so the next number down is 32765.
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32765"));
    EXPECT_EQ(listedRows(), 2) << "the record list shows Ärger's rows";

    trigger("mnuSaveCopyExit");
    settle();
    EXPECT_TRUE(m_boxes.shown.empty());
    // The two rows inserted plus the saved one, which took the stored spelling instead of the
    // typed one.
    EXPECT_EQ(rowsSpelt(QStringLiteral("Ärger")), 3);
    EXPECT_EQ(rowsSpelt(QStringLiteral("ärger")), 0);
}

TEST_P(ProjectSpellingTest, AsciiCaseStillSharesTheNumbering) {
    enter(QStringLiteral("DEMO"), QStringLiteral("Show"));
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));
    EXPECT_EQ(listedRows(), 1);
    trigger("mnuSaveCopyExit");
    settle();
    // countRows finds the row under "demo", so the exact spelling is checked separately below.
    EXPECT_EQ(countRows(m_store, QStringLiteral("demo"), 32766), 1);
    EXPECT_EQ(rowsSpelt(QStringLiteral("Demo")), 2);
}

TEST_P(ProjectSpellingTest, NameWithNoStoredMatchIsUsedAsTyped) {
    enter(QStringLiteral("Öl"), QStringLiteral("Pour"));
    // A project without rows starts at the top of the range, and its name is saved with the
    // capital as typed.
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32767"));
    EXPECT_EQ(listedRows(), 0);
    trigger("mnuSaveCopyExit");
    settle();
    EXPECT_EQ(rowsSpelt(QStringLiteral("Öl")), 1);
}

TEST_P(ProjectSpellingTest, ListLoadAndDeleteFindTheStoredRows) {
    project()->lineEdit()->setText(QStringLiteral("ÄRGER"));
    project()->setFocus();
    pressKey(project(), Qt::Key_Return); // no procedure name: the record list
    settle();
    EXPECT_EQ(listedRows(), 2);

    // Loading is called directly, with the project and number it looks for set in the record and
    // the project in yet another spelling.
    record().Project = Variant(QStringLiteral("ärger"));
    record().CustErrNum = Variant(std::int64_t{32766});
    LoadErrorRecord(ctx());
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));

    project()->lineEdit()->setText(QStringLiteral("ärger"));
    m_boxes.answers = {answer::Yes};
    // Deletes the row just loaded, number 32766, once the question is answered with Yes.
    trigger("mnuDelete");
    ASSERT_EQ(m_boxes.shown.size(), 1u) << "only the confirmation";
    EXPECT_EQ(rowsSpelt(QStringLiteral("Ärger")), 1);
    // Seven rows were inserted, so six remain: one of Ärger, one of Demo and four of Arger.
    EXPECT_EQ(countAllRows(m_store), 6);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProjectSpellingTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
