/*
 * Follows a project's stored template from the database to the clipboard, on both kinds of store.
 * The template is saved for Billing before the window opens; starting a handler there and then
 * saving it with another exit must both give the template's text. Payroll has no template and gets
 * the window's own layout.
 */
#include "platform/Engine.h"
#include "store/HandlerTemplates.h"
#include "support/MainWindowTest.h"
#include "support/StoreOfKind.h"

namespace tw::test {
namespace {

// Snippet lines are joined by a lone carriage return, although the template is stored with line
// feeds.
const QChar CR(13);

class TemplateWindowTest : public MainWindowTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    void startHandler(const QString& projectName) {
        typeInto(line("txtCustFunctionName"), QStringLiteral("CalcTotal"));
        typeInto(project(), projectName);
        project()->lineEdit()->setText(projectName);
        pressKey(project(), Qt::Key_Return);
        settle();
    }
    long rows() {
        engine::Database db = engine::Database::open(m_store);
        return db.OpenRecordset(QStringLiteral("Custom Error Numbers")).RecordCount();
    }
};

TEST_P(TemplateWindowTest, AProjectWithATemplateGetsItsTextAndOthersTheWindowsOwn) {
    makeStore(GetParam());
    {
        // The inner scope closes this connection before the window opens its own.
        engine::Database db = engine::Database::open(m_store);
        templates::set(
            db, QStringLiteral("Billing"),
            QStringLiteral("On Error GoTo {Label}\n{Body}\n{Label}:\n    Log \"{Procedure}\", \"{Message}\", "
                           "{Style}\n    {Exit}\n"));
    }
    open();
    // Upper case on purpose: the template stored for Billing must be found whatever the case.
    startHandler(QStringLiteral("BILLING"));
    // Stops just before the exit statement, so it serves both checks. The body placeholder becomes
    // an empty line, and the template's last line feed does not appear.
    const QString log = QStringLiteral("On Error GoTo err_32767") + CR + CR + QStringLiteral("err_32767:") + CR +
                        QStringLiteral("    Log \"CalcTotal\", \"Refer to Error number 32767 \", 0") + CR +
                        QStringLiteral("    ");
    EXPECT_EQ(clipboardText(), log + QStringLiteral("Exit Function"));

    clickOption(17); // Exit Sub
    trigger("mnuSaveCopyExit");
    settle();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(clipboardText(), log + QStringLiteral("Exit Sub"));

    open();
    // Gets 32767 again although Billing has used it, as numbers are taken per project.
    startHandler(QStringLiteral("Payroll"));
    EXPECT_EQ(clipboardText(),
              QStringLiteral("On Error GoTo err_32767") + CR + CR + QStringLiteral("err_32767:") + CR +
                  QStringLiteral("\tMsgBox \"Refer to Error number 32767 \" & Error$ , 0,\"Payroll\"") + CR +
                  QStringLiteral("Exit Function"));
}

INSTANTIATE_TEST_SUITE_P(Engines, TemplateWindowTest, kBothStores, storeKindName);

} // namespace
} // namespace tw::test
