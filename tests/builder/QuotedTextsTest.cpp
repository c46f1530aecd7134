/*
 * Checks how quotation marks travel from the input boxes to the generated handler on the clipboard
 * and to the store. startHandler enters a procedure and a project and presses Return, which puts a
 * first handler on the clipboard; saving then puts there one with the edited texts. The cases
 * compare the handler's fourth line, where the quotes are doubled, with the boxes or stored
 * fields, where they are not.
 */
#include "platform/Engine.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

#include <QTest>

namespace tw::test {
namespace {

const QChar CR(13);

// A project and a message with quotation marks, entered as a user does: the clipboard gets text
// that compiles, the store gets what was typed.
class QuotedTextsTest : public MainWindowTest {
protected:
    void startHandler(const QString& projectName) {
        typeInto(line("txtCustFunctionName"), QStringLiteral("ReadData"));
        typeInto(project(), projectName);
        // Typing can be completed to a stored name, so the exact text is set before Return.
        project()->lineEdit()->setText(projectName);
        pressKey(project(), Qt::Key_Return);
        settle();
    }
    // value() gives an empty string when there are fewer than four lines, so a short text fails
    // the comparison instead of reading out of range.
    QString line4() const { return clipboardText().split(CR).value(3); }
};

TEST_F(QuotedTextsTest, NewHandlerDoublesTheQuotesOfTheTitle) {
    makeStore();
    open();
    startHandler(QStringLiteral("The \"Big\" One"));

    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(boxText("txtCustErrMB3"), QStringLiteral("The \"Big\" One"));
    EXPECT_EQ(line4(),
              QStringLiteral("\tMsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"The \"\"Big\"\" One\""));
    EXPECT_EQ(m_state.HandlerSnippet, clipboardText());
}

class QuotedTextsOnStoreTest : public QuotedTextsTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(QuotedTextsOnStoreTest, SaveDoublesTheQuotesOnTheClipboardAndStoresTheTextAsTyped) {
    makeStore(GetParam());
    open();
    startHandler(QStringLiteral("Billing"));
    // Starting the handler fills boxes such as the title, so both are emptied before typing.
    message()->clear();
    typeInto(message(), QStringLiteral("File \"data.txt\" missing"));
    line("txtCustErrMB3")->clear();
    typeInto(line("txtCustErrMB3"), QStringLiteral("Say \"hi\""));
    trigger("mnuSaveCopyExit");
    settle();

    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(line4(), QStringLiteral("\tMsgBox \"File \"\"data.txt\"\" missing\" & Error$ , 0,\"Say \"\"hi\"\"\""));
    engine::Database db = engine::Database::open(m_store);
    const engine::Recordset rs = db.OpenRecordset(engine::Query::readOnly(
        QStringLiteral("SELECT [CustErrMB1], [CustErrMB3] FROM [Custom Error Numbers] WHERE [Project] = ?1"),
        {Variant(QStringLiteral("Billing"))}));
    // Ensures that there is a row before its fields are read.
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.Field(QStringLiteral("CustErrMB1")).toText(), QStringLiteral("File \"data.txt\" missing"));
    EXPECT_EQ(rs.Field(QStringLiteral("CustErrMB3")).toText(), QStringLiteral("Say \"hi\""));
}

INSTANTIATE_TEST_SUITE_P(Engines, QuotedTextsOnStoreTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
