/*
 * Drives the Save, Copy, Exit command through the window and checks how it ends: stopped at an
 * empty required box, failed with a reported error, or saved with the window closed. Most tests
 * start from a form that fillAll has made complete, spoil or change one thing, then read the
 * message boxes, the focus, the clipboard and the rows in the store. The store has to be made
 * before the window opens, except where its absence is the point. A stopped or failed save must
 * leave the store and the window's contents as they were.
 */
#include "builder/SaveHandler.h"
#include "support/MainWindowTest.h"

#include <QTest>

namespace tw::test {
namespace {

class SaveHandlerTest : public MainWindowTest {
protected:
    void fillAll() {
        typeInto(line("txtCustFunctionName"), QStringLiteral("CalcTotal"));
        typeInto(project(), QStringLiteral("Billing"));
        // Set outright after the typing, so the box holds exactly this name whatever the
        // keystrokes left in it.
        project()->lineEdit()->setText(QStringLiteral("Billing"));
        typeInto(line("txtCustErrNum"), QStringLiteral("32767"));
        typeInto(line("txtCustErrStmt"), QStringLiteral("On Error GoTo err_32767"));
        typeInto(line("txtCustErrHandler"), QStringLiteral("err_32767:"));
        typeInto(message(), QStringLiteral("Refer to Error number 32767 "));
        typeInto(line("txtCustErrMB3"), QStringLiteral("Billing"));
    }
    // Suits only a test whose store is empty and whose message list was cleared just before the
    // command, since it wants exactly one box and no rows. A failed ASSERT here leaves this helper
    // but not the test that called it.
    void expectStoppedAt(QWidget* focus) {
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text, kRequiredFieldsMessage);
        EXPECT_EQ(m_boxes.shown[0].buttons, 16);
        EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("Trapwise"));
        settle();
        EXPECT_EQ(focused(), focus);
        EXPECT_FALSE(window() == nullptr) << "the window stays open";
        EXPECT_EQ(countAllRows(m_store), 0);
    }
};

TEST_F(SaveHandlerTest, EachRequiredBoxAloneEmptyStopsWithItsFocus) {
    // txtCustErrNum is left out on purpose: an empty number is not stopped as a required field but
    // fails in the save as a type mismatch, which SaveFailures covers.
    const char* boxes[] = {"txtCustFunctionName", "cmbProject",    "txtCustErrStmt",
                           "txtCustErrHandler",   "txtCustErrMB1", "txtCustErrMB3"};
    makeStore();
    for (const char* name : boxes) {
        SCOPED_TRACE(name);
        open();
        fillAll();
        QWidget* target = window()->findChild<QWidget*>(QLatin1String(name));
        // The boxes are of different widget classes with no common clear(), so the class is found
        // by cast. The combo is cleared through its line edit, because QComboBox::clear() would
        // remove its list items too.
        if (auto* combo = qobject_cast<QComboBox*>(target)) {
            combo->lineEdit()->clear();
        } else if (auto* edit = qobject_cast<QLineEdit*>(target)) {
            edit->clear();
        } else {
            qobject_cast<QPlainTextEdit*>(target)->clear();
        }
        setClipboardText(QStringLiteral("before"));
        // The list outlives each pass, so without this the second box name would find two messages
        // instead of one.
        m_boxes.shown.clear();
        trigger("mnuSaveCopyExit");
        expectStoppedAt(target);
        EXPECT_EQ(clipboardText(), QStringLiteral("before"));
        window()->close();
        settle();
    }
}

// Statement, handler, MB1 and MB3 are all empty here, yet one message must cover them and the
// focus goes to the statement, the first of the four.
TEST_F(SaveHandlerTest, SeveralEmptyBoxesGiveOneMessageAndTheFirstFocus) {
    makeStore();
    open();
    typeInto(line("txtCustFunctionName"), QStringLiteral(" ")); // one blank counts as filled
    typeInto(project(), QStringLiteral("Billing"));
    typeInto(line("txtCustErrNum"), QStringLiteral("32767"));
    m_boxes.shown.clear();
    trigger("mnuSaveCopyExit");
    expectStoppedAt(line("txtCustErrStmt"));
}

class SaveOnStoreTest : public SaveHandlerTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(SaveOnStoreTest, NewPairAddsOneRowAndSavingAgainUpdatesIt) {
    makeStore(GetParam());
    // The same number under another project. It must survive both saves, which shows that a row is
    // found by project and number together.
    insertRow(m_store, sampleRecord(QStringLiteral("Payroll"), 32767));
    open();
    fillAll();
    trigger("mnuSaveCopyExit");
    settle();
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(window() == nullptr);
    EXPECT_EQ(countRows(m_store, QStringLiteral("Billing"), 32767), 1);

    open();
    fillAll();
    // The pair Billing and 32767 stays the same while the name and the exit option change, so the
    // second save has to update: two rows in all, not three.
    line("txtCustFunctionName")->setText(QStringLiteral("Renamed"));
    clickOption(17);
    trigger("mnuSaveCopyExit");
    settle();
    EXPECT_EQ(countRows(m_store, QStringLiteral("billing"), 32767), 1);
    EXPECT_EQ(countAllRows(m_store), 2);
    engine::Database db = engine::Database::open(m_store);
    const engine::Recordset rs = db.OpenRecordset(
        engine::Query::readOnly(QStringLiteral("SELECT * FROM [Custom Error Numbers] WHERE [Project] = 'Billing'")));
    EXPECT_EQ(rs.Field(QStringLiteral("CustFunctionName")).toText(), QStringLiteral("Renamed"));
    // Option 17 is stored as 2 and makes Exit Sub the snippet's last line.
    EXPECT_EQ(rs.Field(QStringLiteral("CustErrEF")).toInteger(), 2);
    EXPECT_TRUE(clipboardText().endsWith(QStringLiteral("\rExit Sub")));
}

INSTANTIATE_TEST_SUITE_P(Engines, SaveOnStoreTest, kBothStores, storeKindName);

struct BadNumber {
    const char* name;
    const char* number;
    const char* failure;
    // GoogleTest finds this by argument lookup and prints the case's name instead of the struct's
    // raw bytes.
    friend void PrintTo(const BadNumber& c, std::ostream* os) { *os << c.name; }
};

class SaveFailures : public SaveHandlerTest, public ::testing::WithParamInterface<std::tuple<StoreKind, BadNumber>> {};

TEST_P(SaveFailures, FailureKeepsWindowContentsAndClipboardAndWritesNothing) {
    const auto& [kind, bad] = GetParam();
    makeStore(kind);
    open();
    fillAll();
    line("txtCustErrNum")->setText(QString::fromUtf8(bad.number));
    // The focus is parked away from the bad box. A failed save must leave it there, unlike an
    // empty required box, which takes it.
    line("txtCustErrStmt")->setFocus();
    setClipboardText(QStringLiteral("before"));
    trigger("mnuSaveCopyExit");
    settle();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.startsWith(QStringLiteral("Refer to Error number 32759 ")));
    EXPECT_TRUE(m_boxes.shown[0].text.contains(QString::fromUtf8(bad.failure))) << m_boxes.shown[0].text.toStdString();
    EXPECT_EQ(m_boxes.shown[0].buttons, 0);
    EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("VB32Trapwise"));
    EXPECT_EQ(countAllRows(m_store), 0);
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));
    ASSERT_FALSE(window() == nullptr) << "the window stays open after a failed save";
    EXPECT_EQ(boxText("txtCustErrNum"), QString::fromUtf8(bad.number));
    EXPECT_EQ(boxText("txtCustFunctionName"), QStringLiteral("CalcTotal"));
    EXPECT_EQ(focused(), line("txtCustErrStmt"));
}

// Two stores times three numbers gives six tests. 12ab shows that leading digits are not enough,
// and 40000 is a proper number, so it is refused with the field's name and not as a type mismatch.
INSTANTIATE_TEST_SUITE_P(Cases, SaveFailures,
                         ::testing::Combine(kBothStores,
                                            ::testing::Values(BadNumber{"Letters", "12ab", "Type mismatch"},
                                                              BadNumber{"Empty", "", "Type mismatch"},
                                                              BadNumber{"OutOfRange", "40000", "CustErrNum"})),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + onStore(std::get<0>(info.param));
                         });

TEST_F(SaveHandlerTest, MissingStoreFailsBeforeAnyFieldIsTested) {
    open(); // no store, and every box empty
    // Opening without a store has already reported once. What is left must come from the save, and
    // it is the store failure, not the required-fields message, although every box is empty.
    m_boxes.shown.clear();
    trigger("mnuSaveCopyExit");
    settle();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.startsWith(QStringLiteral("Refer to Error number 32759 ")));
    EXPECT_TRUE(m_boxes.shown[0].text.contains(QStringLiteral("Tallowin.mdb")));
    EXPECT_FALSE(window() == nullptr);
    EXPECT_FALSE(QFile::exists(m_store));
}

} // namespace
} // namespace tw::test
