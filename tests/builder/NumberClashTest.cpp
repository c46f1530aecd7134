/*
 * Plays two windows against one store: Enter gives this window a number, then savedElsewhere
 * writes a row directly to the store before this window saves. If a different procedure holds the
 * number, the save puts up one box that offers the next free number, or says that none is left;
 * the same procedure or a loaded record is simply updated. m_boxes.answers holds the replies, so a
 * case fills it before saveCopyExit. The cases then check the window, the clipboard and the rows.
 */
#include "builder/LoadRecord.h"
#include "store/HandlerTemplates.h"
#include "support/MainWindowTest.h"

#include <QTest>

#include <map>

namespace tw::test {
namespace {

const QChar CR(13);

/// This window takes a number with Enter; meanwhile another window saves a row with it.
class NumberClashTest : public MainWindowTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    // The base set-up runs first; the store then exists before any case body, so a case can add
    // rows or a template ahead of open().
    void SetUp() override {
        MainWindowTest::SetUp();
        makeStore(GetParam());
    }
    void startHandler(const QString& procedure) {
        typeInto(line("txtCustFunctionName"), procedure);
        typeInto(project(), QStringLiteral("Billing"));
        // The box's type-ahead can complete typed letters to another project, so the exact name is
        // set before Enter.
        project()->lineEdit()->setText(QStringLiteral("Billing"));
        pressKey(project(), Qt::Key_Return);
        settle();
    }
    // Called before startHandler it lowers the number that will be handed out; called after it, it
    // takes the number this window already shows.
    void savedElsewhere(std::int64_t number, const QString& procedure) {
        insertRow(m_store, sampleRecord(QStringLiteral("Billing"), number, procedure));
    }
    /// Save, Copy, Exit; m_boxes.shown then holds only the boxes this save showed.
    void saveCopyExit() {
        m_boxes.shown.clear();
        trigger("mnuSaveCopyExit");
        settle();
    }
    /// Every text box of the window, by name.
    std::map<QString, QString> boxes() const {
        std::map<QString, QString> texts;
        for (const char* name : {"txtCustFunctionName", "txtCustErrNum", "txtCustErrStmt", "txtCustErrHandler",
                                 "txtCustErrMB1", "txtCustErrMB2", "txtCustErrMB3"}) {
            texts[QString::fromLatin1(name)] = boxText(name);
        }
        texts[QStringLiteral("cmbProject")] = project()->currentText();
        return texts;
    }
    QString procedureOf(std::int64_t number) const {
        engine::Database db = engine::Database::open(m_store);
        const engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
            QStringLiteral("SELECT [CustFunctionName] FROM [Custom Error Numbers] WHERE [CustErrNum] = ?1"),
            {Variant(number)}));
        return rs.RecordCount() == 1 ? rs.Field(QStringLiteral("CustFunctionName")).toText() : QStringLiteral("<none>");
    }
};

TEST_P(NumberClashTest, AnsweringNoStoresNothingAndLeavesTheWindowAsItWas) {
    open();
    startHandler(QStringLiteral("PrintInvoice"));
    // Title and exit option are changed by hand so that a rebuilt or reset handler would differ
    // from what is checked below.
    line("txtCustErrMB3")->setText(QStringLiteral("Invoices"));
    clickOption(17);
    savedElsewhere(32767, QStringLiteral("CalcTotal"));
    setClipboardText(QStringLiteral("pasted"));
    const auto before = boxes();
    m_boxes.answers = {answer::No};

    saveCopyExit();

    ASSERT_EQ(m_boxes.shown.size(), 1u);
    const QString& text = m_boxes.shown[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("Error number 32767 of project \"Billing\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"CalcTotal\""))) << "names the procedure that holds it";
    EXPECT_TRUE(text.contains(QStringLiteral("not been saved")));
    // The row saved elsewhere is now the project's lowest, so the offer is 32767 - 1 = 32766.
    EXPECT_TRUE(text.contains(QStringLiteral("next free number instead? That is 32766 now."))) << text.toStdString();
    EXPECT_EQ(m_boxes.shown[0].buttons, 36);
    EXPECT_EQ(m_boxes.shown[0].title, QStringLiteral("Trapwise"));

    ASSERT_FALSE(window() == nullptr) << "the window stays open";
    EXPECT_EQ(boxes(), before);
    EXPECT_EQ(selectedOption(5), 17);
    EXPECT_EQ(clipboardText(), QStringLiteral("pasted"));
    EXPECT_EQ(countAllRows(m_store), 1);
    EXPECT_EQ(procedureOf(32767), QStringLiteral("CalcTotal"));
}

// Yes rewrites the number wherever the window carries it: in the number, statement, label and
// message boxes. Title, procedure and options stay, and the window remains open so that the user
// sees the number actually stored.
TEST_P(NumberClashTest, AnsweringYesSavesUnderTheNextNumberAtOnceAndKeepsTheOtherEdits) {
    open();
    startHandler(QStringLiteral("PrintInvoice"));
    line("txtCustErrMB3")->setText(QStringLiteral("Invoices"));
    clickOption(15); // Include ERROR$ "No"
    clickOption(17); // Exit Sub
    clickOption(9);  // Exclamation
    savedElsewhere(32767, QStringLiteral("CalcTotal"));
    m_boxes.answers = {answer::Yes};

    saveCopyExit();

    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.contains(QStringLiteral("That is 32766 now")))
        << m_boxes.shown[0].text.toStdString();
    EXPECT_EQ(procedureOf(32766), QStringLiteral("PrintInvoice")) << "Yes saves at once";
    EXPECT_EQ(countAllRows(m_store), 2);
    ASSERT_FALSE(window() == nullptr) << "the window stays open and shows what it saved";
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32766"));
    EXPECT_EQ(boxText("txtCustErrStmt"), QStringLiteral("On Error GoTo err_32766"));
    EXPECT_EQ(boxText("txtCustErrHandler"), QStringLiteral("err_32766:"));
    EXPECT_EQ(boxText("txtCustErrMB1"), QStringLiteral("Refer to Error number 32766 "));
    EXPECT_EQ(boxText("txtCustErrMB3"), QStringLiteral("Invoices"));
    EXPECT_EQ(boxText("txtCustFunctionName"), QStringLiteral("PrintInvoice"));
    EXPECT_EQ(boxText("txtCustErrMB2"), QStringLiteral("48"));
    EXPECT_EQ(record().CustErrNum.toText(), QStringLiteral("32766"));
    // Option 15 leaves out " & Error$ ", option 9 gives 48 and option 17 gives Exit Sub, so the
    // new text has to come from the edited window.
    const QString expected = QStringLiteral("On Error GoTo err_32766") + CR + CR + QStringLiteral("err_32766:") + CR +
                             QStringLiteral("\tMsgBox \"Refer to Error number 32766 \", 48,\"Invoices\"") + CR +
                             QStringLiteral("Exit Sub");
    EXPECT_EQ(clipboardText(), expected);

    // The row is the window's own now: saving again updates it and closes the window.
    saveCopyExit();
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(window() == nullptr);
    EXPECT_EQ(countAllRows(m_store), 2);
    EXPECT_EQ(procedureOf(32767), QStringLiteral("CalcTotal"));
    EXPECT_EQ(procedureOf(32766), QStringLiteral("PrintInvoice"));
    EXPECT_EQ(clipboardText(), expected);
}

TEST_P(NumberClashTest, YesPutsTheProjectsTemplateWithTheNextNumberOnTheClipboard) {
    {
        // The block ends the database object's life before the window opens on the same store.
        engine::Database db = engine::Database::open(m_store);
        // {Body} comes out as an empty line and {Label} as err_32766. The template's line feeds
        // turn into carriage returns, and its final one leaves no blank line at the end.
        templates::set(db, QStringLiteral("Billing"),
                       QStringLiteral("On Error GoTo {Label}\n{Body}\n{Label}:\n    Log \"{Procedure}\", "
                                      "\"{Message}\", {Number}\n    {Exit}\n"));
    }
    open();
    startHandler(QStringLiteral("PrintInvoice"));
    savedElsewhere(32767, QStringLiteral("CalcTotal"));
    m_boxes.answers = {answer::Yes};

    saveCopyExit();

    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(procedureOf(32766), QStringLiteral("PrintInvoice"));
    EXPECT_EQ(clipboardText(), QStringLiteral("On Error GoTo err_32766") + CR + CR + QStringLiteral("err_32766:") + CR +
                                   QStringLiteral("    Log \"PrintInvoice\", \"Refer to Error number 32766 \", 32766") +
                                   CR + QStringLiteral("    Exit Function"));
}

// The number offered is what was free when the clash was found; Yes takes the one free when the
// answer comes, so that a number saved meanwhile is never asked about again.
TEST_P(NumberClashTest, YesTakesTheNumberFreeWhenTheAnswerComes) {
    open();
    startHandler(QStringLiteral("PrintInvoice"));
    savedElsewhere(32767, QStringLiteral("CalcTotal"));
    // Runs while the question is on screen: 32766 was offered, but the new row makes it the
    // lowest, so Yes has to save under 32765.
    m_boxes.onShow = [&] { savedElsewhere(32766, QStringLiteral("Meanwhile")); };
    m_boxes.answers = {answer::Yes};

    saveCopyExit();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(procedureOf(32765), QStringLiteral("PrintInvoice"));
    EXPECT_EQ(boxText("txtCustErrNum"), QStringLiteral("32765"));
    EXPECT_EQ(countAllRows(m_store), 3);
}

// Procedure names match without regard to case, so CALCTOTAL is the same handler and no reply is
// prepared. The update then stores this window's spelling.
TEST_P(NumberClashTest, TheSameProcedureSavedElsewhereIsUpdatedWithoutAQuestion) {
    open();
    startHandler(QStringLiteral("CalcTotal"));
    savedElsewhere(32767, QStringLiteral("CALCTOTAL"));
    saveCopyExit();
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(window() == nullptr);
    EXPECT_EQ(countAllRows(m_store), 1);
    EXPECT_EQ(procedureOf(32767), QStringLiteral("CalcTotal"));
}

TEST_P(NumberClashTest, ARecordLoadedFromTheListUpdatesItsOwnRow) {
    open();
    startHandler(QStringLiteral("PrintInvoice"));
    ASSERT_EQ(boxText("txtCustErrNum"), QStringLiteral("32767"));
    // Another window saves 32767 first; this user then loads that row from the list and edits it.
    savedElsewhere(32767, QStringLiteral("CalcTotal"));
    // Loading makes the row the window's own, so the rename that follows is an edit and not a
    // clash, although the procedure names differ.
    DropOnErrNum(ctx(), 32767);
    ASSERT_EQ(boxText("txtCustFunctionName"), QStringLiteral("CalcTotal"));
    line("txtCustFunctionName")->setText(QStringLiteral("CalcGrandTotal"));
    saveCopyExit();
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(countAllRows(m_store), 1);
    EXPECT_EQ(procedureOf(32767), QStringLiteral("CalcGrandTotal"));
}

TEST_P(NumberClashTest, AClashOnTheLastNumberSaysNoneIsLeft) {
    // Inserted first, so Enter hands out -32767 - 1 = -32768. Once that is taken as well, the next
    // would be -32769, out of range, so the box only informs and no reply is prepared.
    savedElsewhere(-32767, QStringLiteral("Older"));
    open();
    startHandler(QStringLiteral("PrintInvoice"));
    ASSERT_EQ(boxText("txtCustErrNum"), QStringLiteral("-32768"));
    savedElsewhere(-32768, QStringLiteral("CalcTotal"));
    const auto before = boxes();
    saveCopyExit();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.contains(QStringLiteral("\"CalcTotal\"")));
    EXPECT_TRUE(m_boxes.shown[0].text.contains(QStringLiteral("no error number left below its lowest one, -32768")))
        << m_boxes.shown[0].text.toStdString();
    EXPECT_EQ(m_boxes.shown[0].buttons, 48);
    ASSERT_FALSE(window() == nullptr);
    EXPECT_EQ(boxes(), before);
    EXPECT_EQ(countAllRows(m_store), 2);
}

// Each case runs once per store kind, which SetUp reads through GetParam().
INSTANTIATE_TEST_SUITE_P(Engines, NumberClashTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
