/*
 * Checks the project combo box of the main window: its drop-down list, its type-ahead, and what
 * Enter, Tab, Delete, Backspace and a double click do to it. SetUp fills a store and then opens
 * the window, so that the list has rows to come from. The cases send key and mouse events and
 * compare the text shown, the selected part, the prefix in m_state.TypedPrefix and
 * record().Project. The parameterized suite repeats its cases for the engines in kBothStores,
 * while the plain fixture stays on the File engine.
 */
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

#include <QAbstractItemView>
#include <QTest>

namespace tw::test {
namespace {

class ProjectBoxTest : public MainWindowTest {
protected:
    /// The engine of the case's store; the cases run on both say so.
    virtual StoreKind storeKind() const { return StoreKind::File; }
    void SetUp() override {
        MainWindowTest::SetUp();
        // SetUp runs after construction, so this virtual call reaches the override of the
        // parameterized suite and picks that case's engine.
        makeStore(storeKind());
        // The numbers go in out of order, so the ascending order expected after Enter cannot come
        // from the order of insertion.
        insertRows(m_store, QStringLiteral("Billing"), {32767, 32760, 32766});
        // A second spelling of one project: the six names inserted here must give five list
        // entries.
        insertRows(m_store, QStringLiteral("BILLING"), {32765});
        insertRows(m_store, QStringLiteral("alpha"), {32767});
        insertRows(m_store, QStringLiteral("O'Brien"), {32767});
        insertRows(m_store, QStringLiteral("Star*Project"), {32767});
        insertRows(m_store, QStringLiteral("100%_done"), {32767});
        open();
    }
    // Holds only what was typed, without the completed rest that the box shows.
    QString prefix() const { return m_state.TypedPrefix; }
    QString shown() const { return project()->currentText(); }
    QString selected() const { return project()->lineEdit()->selectedText(); }
    QStringList listed() const {
        QStringList items;
        for (int i = 0; i < project()->count(); ++i) {
            items << project()->itemText(i);
        }
        return items;
    }
};

/// The cases that read or write the store, run on each engine.
class ProjectBoxOnStoreTest : public ProjectBoxTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    StoreKind storeKind() const override { return GetParam(); }
};

TEST_P(ProjectBoxOnStoreTest, ListHoldsEachProjectOnceInOrderIgnoringCase) {
    ASSERT_EQ(listed().size(), 5);
    EXPECT_EQ(listed()[0], QStringLiteral("100%_done"));
    EXPECT_EQ(listed()[1], QStringLiteral("alpha"));
    // Either stored spelling, Billing or BILLING, may stand for the project, so the case is left
    // open.
    EXPECT_EQ(listed()[2].toLower(), QStringLiteral("billing"));
    EXPECT_EQ(listed()[3], QStringLiteral("O'Brien"));
    EXPECT_EQ(listed()[4], QStringLiteral("Star*Project"));
}

TEST_P(ProjectBoxOnStoreTest, TheDropDownShowsTheListAndAClickedNameFillsTheBox) {
    project()->showPopup();
    QAbstractItemView* list = project()->view();
    // The popup and its closing need the event loop, so both are waited for rather than checked at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    ASSERT_EQ(list->model()->rowCount(), 5);
    const QModelIndex name = list->model()->index(3, 0);
    EXPECT_EQ(name.data().toString(), QStringLiteral("O'Brien"));
    // visualRect gives viewport coordinates, so the row has to be scrolled into view for its
    // centre to be clickable.
    list->scrollTo(name);
    const QPoint at = list->visualRect(name).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
    EXPECT_EQ(shown(), QStringLiteral("O'Brien"));
    EXPECT_EQ(record().Project, Variant(QStringLiteral("O'Brien")));
}

TEST_F(ProjectBoxTest, OnlyItsOwnTypeAheadCompletesWhatIsTyped) {
    // An editable QComboBox brings a QCompleter of its own, which would complete the text a second
    // time beside the type-ahead.
    EXPECT_EQ(project()->completer(), nullptr);
    EXPECT_EQ(project()->lineEdit()->completer(), nullptr);
}

TEST_P(ProjectBoxOnStoreTest, TypingTheStartOfAStoredNameCompletesIt) {
    typeInto(project(), QStringLiteral("al"));
    EXPECT_EQ(shown(), QStringLiteral("alpha"));
    // Two letters typed and "pha" added: the added part stays selected so that the next key
    // replaces it.
    EXPECT_EQ(selected(), QStringLiteral("pha"));
    EXPECT_EQ(prefix(), QStringLiteral("al"));
    // The record takes the completed name, not the two letters typed.
    EXPECT_EQ(record().Project, Variant(QStringLiteral("alpha")));
    // The next key types over the completed part.
    QTest::keyClicks(project(), QStringLiteral("p"));
    EXPECT_EQ(shown(), QStringLiteral("alpha"));
    // "p" replaces the selected "pha", which leaves "alp"; that is completed again, now with "ha"
    // selected.
    EXPECT_EQ(selected(), QStringLiteral("ha"));
    EXPECT_EQ(prefix(), QStringLiteral("alp"));
}

TEST_P(ProjectBoxOnStoreTest, TypingWithoutAMatchLeavesWhatWasTyped) {
    // After "al" the box shows "alpha"; the "x" replaces the selected "pha", and as no name starts
    // with "alx" nothing is added.
    typeInto(project(), QStringLiteral("alx"));
    EXPECT_EQ(shown(), QStringLiteral("alx"));
    EXPECT_EQ(prefix(), QStringLiteral("alx"));
    EXPECT_EQ(record().Project, Variant(QStringLiteral("alx")));
}

TEST_P(ProjectBoxOnStoreTest, SpecialCharactersAreTypedAndCompletedLiterally) {
    // The apostrophe ends a text literal in SQL, and the other characters are wildcards in pattern
    // matching. Taken as a wildcard, a lone "%" or "*" would complete to some stored name; taken
    // literally, it matches the start of none and stays alone.
    for (const auto& [typed, completed] : {std::pair{"O'", "O'Brien"},
                                           {"star*", "Star*Project"},
                                           {"100%_", "100%_done"},
                                           {"%", "%"},
                                           {"_", "_"},
                                           {"*", "*"}}) {
        SCOPED_TRACE(typed);
        // Clearing empties the text and moving the focus away empties the prefix, so no pair
        // builds on the one before.
        project()->lineEdit()->clear();
        line("txtCustFunctionName")->setFocus();
        typeInto(project(), QString::fromUtf8(typed));
        EXPECT_EQ(shown(), QString::fromUtf8(completed));
    }
}

TEST_F(ProjectBoxTest, ModifierKeysChangeNothing) {
    typeInto(project(), QStringLiteral("al"));
    for (const Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_CapsLock}) {
        QTest::keyClick(project(), key);
        EXPECT_EQ(shown(), QStringLiteral("alpha"));
        EXPECT_EQ(prefix(), QStringLiteral("al"));
    }
}

TEST_F(ProjectBoxTest, DeleteEmptiesBoxPrefixAndProject) {
    typeInto(project(), QStringLiteral("al"));
    QTest::keyClick(project(), Qt::Key_Delete);
    // Delete empties the whole box; removing just the selected "pha" would leave "al".
    EXPECT_EQ(shown(), QString());
    EXPECT_EQ(prefix(), QString());
    EXPECT_EQ(record().Project, Variant(QString()));
}

TEST_F(ProjectBoxTest, BackspaceStartsThePrefixAfreshFromWhatIsShown) {
    typeInto(project(), QStringLiteral("al"));
    QTest::keyClick(project(), Qt::Key_Backspace); // removes the completed part
    EXPECT_EQ(prefix(), QString());
    EXPECT_EQ(shown(), QStringLiteral("al"));
    // With the prefix empty, the next one is built from the text shown plus the key: "al" and "p"
    // give "alp", not "p" alone.
    QTest::keyClicks(project(), QStringLiteral("p"));
    EXPECT_EQ(shown(), QStringLiteral("alpha"));
    EXPECT_EQ(prefix(), QStringLiteral("alp"));
}

TEST_F(ProjectBoxTest, LeavingAndComingBackStartsAfresh) {
    typeInto(project(), QStringLiteral("al"));
    // The press of Tab alone moves the focus, so the release below goes to the widget that has it
    // by then, as from a real keyboard.
    QTest::keyPress(project(), Qt::Key_Tab);
    settle();
    ASSERT_NE(focused(), project());
    QTest::keyRelease(focused(), Qt::Key_Tab);
    EXPECT_EQ(prefix(), QString());
    project()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(prefix(), QString());
}

TEST_P(ProjectBoxOnStoreTest, EnterWithoutProcedureListsRowsAscendingAndKeepsFocusInTheBox) {
    typeInto(project(), QStringLiteral("billing"));
    QTest::keyClick(project(), Qt::Key_Return);
    settle();
    QAbstractItemModel* rows = grid(1)->model();
    // The grid may hold a new-row line after the records, so only a lower bound is checked and the
    // first four rows are read.
    ASSERT_GE(rows->rowCount(), 4);
    QList<qlonglong> numbers;
    for (int r = 0; r < 4; ++r) {
        numbers << rows->data(rows->index(r, 0)).toLongLong();
    }
    // Typing "billing" lists both spellings together: 32765 comes from BILLING, the other three
    // from Billing.
    EXPECT_EQ(numbers, (QList<qlonglong>{32760, 32765, 32766, 32767}));
    EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Error#"));
    EXPECT_EQ(focused(), project());
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ProjectBoxTest, DoubleClickBringsTheRecordListBack) {
    // Puts the second grid in place of the record list, so that the double click has something to
    // undo.
    trigger("mnuViewVBErrors");
    EXPECT_TRUE(grid(2)->isVisible());
    EXPECT_FALSE(grid(1)->isVisible());
    line("txtCustFunctionName")->setText(QStringLiteral("Proc"));
    QTest::mouseDClick(project()->lineEdit(), Qt::LeftButton);
    EXPECT_TRUE(grid(1)->isVisible());
    EXPECT_FALSE(grid(2)->isVisible());
    // With a procedure name filled nothing else happens: no rows are listed.
    EXPECT_EQ(grid(1)->model()->rowCount(), 0);
}

TEST_P(ProjectBoxOnStoreTest, DoubleClickWithoutProcedureListsTheRows) {
    project()->lineEdit()->setText(QStringLiteral("alpha"));
    QTest::mouseDClick(project()->lineEdit(), Qt::LeftButton);
    settle();
    EXPECT_EQ(grid(1)->model()->data(grid(1)->model()->index(0, 0)).toLongLong(), 32767);
    // Unlike Enter, which keeps the focus in the project box, the double click moves it on to the
    // procedure name.
    EXPECT_EQ(focused(), line("txtCustFunctionName"));
}

INSTANTIATE_TEST_SUITE_P(Engines, ProjectBoxOnStoreTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
