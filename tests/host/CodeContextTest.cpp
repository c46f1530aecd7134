/*
 * Tests how the add-in picks up its context from the host: the procedure under the caret, the file
 * and the project. The fixture prepares a store and an ini file, registers the add-in and builds a
 * real host window. A test then opens a module, places the caret and either asks the object model
 * directly or opens Trapwise from the menu and reads the boxes of its main window, along with the
 * record behind them.
 */
#include "addin/AddinModule.h"
#include "addin/Registration.h"
#include "host/CodePane.h"
#include "host/HostWindow.h"
#include "platform/ClassRegistry.h"
#include "support/FakeSeams.h"
#include "support/TempDirTest.h"
#include "ui/FrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

const QByteArray kModule = "Attribute VB_Name = \"modBilling\"\r\n" // 0
                           "Option Explicit\r\n"                    // 1
                           "Public Function Charge(ByVal a, _\r\n"  // 2
                           "                       ByVal b)\r\n"    // 3
                           "    Charge = a + b\r\n"                 // 4
                           "End Function\r\n"                       // 5
                           "Private Property Let Rate(ByVal r)\r\n" // 6
                           "End Property\r\n";                      // 7

/// Trapwise loaded in the host, as a user has it after ticking it in the Add-In Manager.
class CodeContextTest : public TempDirTest {
protected:
    // The order matters: the store, the ini entry and the registration are in place before the
    // host window is built on the registry.
    void SetUp() override {
        TempDirTest::SetUp();
        makeStore();
        writeIni("[Add-Ins32]\nTrapwise.ErrLogEvents=1\n");
        registerTrapwise(registry, module);
        window = std::make_unique<host::HostWindow>(registry, boxes);
        window->show();
    }
    // Closes the add-in's window, if a test opened one, while the host still exists; the host goes
    // next, and the temporary folder last.
    void TearDown() override {
        if (FrmMain* w = module->opener.window()) {
            w->close();
        }
        window.reset();
        TempDirTest::TearDown();
    }
    // Takes a zero-based line and puts the caret at its first column. It writes the module afresh,
    // so a test need not create it.
    void openModuleAt(int line) {
        writeFile(path(QStringLiteral("modBilling.bas")), kModule);
        ASSERT_TRUE(window->openFile(path(QStringLiteral("modBilling.bas"))));
        window->activePane()->setTextCursor(QTextCursor(window->activePane()->document()->findBlockByNumber(line)));
    }
    /// Add-Ins, Trapwise; returns the main window once it is shown.
    FrmMain* openTrapwise() {
        for (QAction* a : window->findChild<QMenu*>(QStringLiteral("menuAddIns"))->actions()) {
            if (a->text() == QStringLiteral("Trapwise")) {
                a->trigger();
            }
        }
        // Looked up after the action has run, as the window may not exist before. Null stands for
        // both a missing window and one that did not become visible in time, so callers assert on
        // the result.
        FrmMain* w = module->opener.window();
        if (w == nullptr || !QTest::qWaitFor([&] { return w->isVisible(); })) {
            return nullptr;
        }
        return w;
    }
    // The module holds the object weakly and the local shared_ptr ends on return, so the reference
    // is good only while another owner, in the running host, keeps the object alive.
    vbext::Application& application() {
        const auto app = module->host.lock();
        EXPECT_NE(app, nullptr);
        return *app;
    }

    // Members are destroyed in reverse order, so the boxes and the clipboard outlive the module
    // built with them, and the registry outlives the window.
    ScriptedBoxes boxes;
    MemoryClipboard clipboard;
    std::shared_ptr<AddinModule> module = std::make_shared<AddinModule>(boxes, clipboard);
    ClassRegistry registry;
    std::unique_ptr<host::HostWindow> window;
};

TEST_F(CodeContextTest, TheObjectModelTellsTheProcedureUnderTheCaretTheFileAndTheProject) {
    const std::vector<std::tuple<int, QString, QString>> expected = {
        {1, QString(), QString()},
        {2, QStringLiteral("Function"), QStringLiteral("Charge")},
        {3, QStringLiteral("Function"), QStringLiteral("Charge")},
        {5, QStringLiteral("Function"), QStringLiteral("Charge")},
        {6, QStringLiteral("Property Let"), QStringLiteral("Rate")},
        {8, QString(), QString()}};
    openModuleAt(0);
    EXPECT_EQ(application().ActiveCodePaneFile(), path(QStringLiteral("modBilling.bas")));
    // No project file is open yet, so the name is empty; the same call gives Billing at the end.
    EXPECT_EQ(application().ProjectName(), QString());
    for (const auto& [line, kind, name] : expected) {
        window->activePane()->setTextCursor(QTextCursor(window->activePane()->document()->findBlockByNumber(line)));
        const auto p = application().ProcedureAtCaret();
        EXPECT_EQ(p ? p->kind : QString(), kind) << "line " << line;
        EXPECT_EQ(p ? p->name : QString(), name) << "line " << line;
    }
    writeFile(path(QStringLiteral("Billing.vbp")),
              "Type=Exe\r\nModule=modBilling; modBilling.bas\r\nName=\"Billing\"\r\n");
    ASSERT_TRUE(window->openFile(path(QStringLiteral("Billing.vbp"))));
    EXPECT_EQ(application().ProjectName(), QStringLiteral("Billing"));
}

TEST_F(CodeContextTest, FrmMainOpensWithTheProcedureNameSelectedAndTheFocusInIt) {
    openModuleAt(4);
    FrmMain* w = openTrapwise();
    ASSERT_NE(w, nullptr);
    auto* name = w->control<QLineEdit>("txtCustFunctionName");
    EXPECT_EQ(name->text(), QStringLiteral("Charge"));
    EXPECT_EQ(name->selectedText(), QStringLiteral("Charge"));
    EXPECT_EQ(w->control<QComboBox>("cmbProject")->currentText(), QString());
    // Focus arrives through the event loop, so it is waited for; keys typed earlier could miss the
    // box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == name; }));
    // Typing replaces the name, and the record follows the box as for any edit.
    QTest::keyClicks(name, QStringLiteral("Rate"));
    // Rate, not ChargeRate: the typed text took the place of the selected name.
    EXPECT_EQ(name->text(), QStringLiteral("Rate"));
    EXPECT_EQ(module->state.CustErrRecord.CustFunctionName, QStringLiteral("Rate"));
}

TEST_F(CodeContextTest, WithAProjectOpenTheProjectBoxHoldsItsNameSelected) {
    writeFile(path(QStringLiteral("Billing.vbp")),
              "Type=Exe\r\nModule=modBilling; modBilling.bas\r\nName=\"Billing\"\r\n");
    ASSERT_TRUE(window->openFile(path(QStringLiteral("Billing.vbp"))));
    openModuleAt(6);
    FrmMain* w = openTrapwise();
    ASSERT_NE(w, nullptr);
    auto* project = w->control<QComboBox>("cmbProject");
    EXPECT_EQ(project->currentText(), QStringLiteral("Billing"));
    EXPECT_EQ(project->lineEdit()->selectedText(), QStringLiteral("Billing"));
    EXPECT_EQ(w->control<QLineEdit>("txtCustFunctionName")->text(), QStringLiteral("Rate"));
    // The record must hold the name although nobody typed it: filling the box has to update the
    // record too.
    EXPECT_EQ(module->state.CustErrRecord.Project.toText(), QStringLiteral("Billing"));
}

TEST_F(CodeContextTest, WithoutContextBothBoxesStayEmpty) {
    openModuleAt(1);
    FrmMain* w = openTrapwise();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->control<QLineEdit>("txtCustFunctionName")->text(), QString());
    EXPECT_EQ(w->control<QComboBox>("cmbProject")->currentText(), QString());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == w->control<QLineEdit>("txtCustFunctionName"); }));
}

} // namespace
} // namespace tw::test
